/*
 * Reads a motion movie. Open takes the stream, reads the header, sound and movie blocks and the
 * frame index, and records where the frame area starts. SeekFrame and SeekTime move current_ and
 * currentOffset_ by walking frame records from the nearest known point, which is either an index
 * entry or the frame already reached. DecodeCurrentFrame follows a record's link chain to the
 * record that holds the pixels and decodes it into picture_ only when that picture differs from
 * the last one decoded. JPEG pictures arrive through loader callbacks, set in the constructor,
 * that read alphaPass_ to tell a colour pass from an alpha pass.
 */
#include "animation/MotionMovie.h"

#include <algorithm>
#include <cstring>

#include "foundation/ErrorLog.h"

namespace kel {

namespace {

constexpr uint32_t kEmptyPixel = 0x00888888;

int32_t I32At(const uint8_t* p) {
  // Assembles four bytes little-endian.
  return static_cast<int32_t>(uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24);
}
uint32_t U32At(const uint8_t* p) { return static_cast<uint32_t>(I32At(p)); }

// A block tag and a run of 32-bit values.
bool ReadBlock(Stream& s, uint32_t* values, size_t count) {
  // The tag is read and dropped; only the values after it are kept.
  uint8_t tag[8];
  if (!s.ReadExact(tag, sizeof tag)) return false;
  for (size_t i = 0; i < count; ++i)
    if (!s.ReadU32(values[i])) return false;
  return true;
}

}  // namespace

TMotionMovie::TMotionMovie() {
  jpeg_.SetHeaderCallback([this](int32_t w, int32_t h, int32_t format) {
    if (!alphaPass_) {
      // A colour pass's header sets the picture size and format.
      SizePicture(format, w, h);
      return;
    }
    // The alpha picture must match its colour picture, or its bytes would land elsewhere.
    alphaFits_ = w == width_ && h == height_;
    if (!alphaFits_) Warn("alpha picture of another size");
  });
  jpeg_.SetColourLineCallback([this](const uint8_t* line, int32_t y) {
    // Lines past the picture's height are dropped. n stays within both the frame width and the
    // buffer width, since the buffer can be wider than the frame.
    if (alphaPass_ || y >= picture_.Height) return;
    uint32_t* row = picture_.Rows[y];
    const int32_t n = std::min(width_, picture_.Width);
    for (int32_t x = 0; x < n; ++x, line += 3)
      row[x] = 0xFF000000u | uint32_t{line[2]} << 16 | uint32_t{line[1]} << 8 | line[0];
  });
  jpeg_.SetGreyLineCallback([this](const uint8_t* line, int32_t y) {
    if (y >= picture_.Height) return;
    uint32_t* row = picture_.Rows[y];
    const int32_t n = std::min(width_, picture_.Width);
    if (alphaPass_) {
      if (!alphaFits_) return;
      // Only the top byte is replaced, so the colour written by the colour pass stays.
      for (int32_t x = 0; x < n; ++x) row[x] = (row[x] & 0x00FFFFFFu) | uint32_t{line[x]} << 24;
      return;
    }
    // The grey byte is copied into R, G and B, for example 0x40 * 0x010101 = 0x404040.
    for (int32_t x = 0; x < n; ++x) row[x] = 0xFF000000u | uint32_t{line[x]} * 0x010101u;
  });
  // The empty picture is the empty grey too, so a first picture below 2 x 2 leaves it around.
  picture_.FillRect(0, 0, picture_.Width, picture_.Height, kEmptyPixel);
  picture_.ReplicateEdges();
  Close();
}

void TMotionMovie::Close() {
  stream_.reset();
  sound_.clear();
  std::fill(std::begin(soundValues_), std::end(soundValues_), 0);
  std::fill(std::begin(movie_), std::end(movie_), 0);
  index_.clear();
  areaStart_ = areaSize_ = 0;
  current_ = 0;
  currentOffset_ = 0;
  // -1 matches no frame, so the first DecodeCurrentFrame call always decodes.
  lastDecoded_ = lastRequested_ = -1;
  hasAlpha_ = 0;
  warned_ = false;
}

bool TMotionMovie::Open(std::unique_ptr<Stream> stream) {
  Close();
  if (!stream) return false;
  Stream& s = *stream;
  s.Seek(0, SeekOrigin::Begin);
  uint32_t header = 0;
  // The header block carries one value and the sound block three; the sound block's second value
  // is the sound size.
  if (!ReadBlock(s, &header, 1) || !ReadBlock(s, soundValues_, 3)) return false;
  const uint32_t soundSize = soundValues_[1];
  if (soundSize > 0) {
    // The size is compared with what remains before reading, so a size larger than the file is
    // never read.
    if (static_cast<uint64_t>(soundSize) > static_cast<uint64_t>(std::max<int64_t>(s.Remaining(), 0)) ||
        !s.ReadBytes(sound_, soundSize)) {
      sound_.clear();
      return false;
    }
  }
  if (!ReadBlock(s, movie_, 6)) {
    std::fill(std::begin(movie_), std::end(movie_), 0);
    return false;
  }
  areaStart_ = s.Position();
  // Record offsets are counted from areaStart_, and areaSize_ bounds them.
  areaSize_ = s.Size() - areaStart_;
  stream_ = std::move(stream);

  // An index that cannot be read whole is left out: the walks then start from frames
  // already reached.
  const int64_t indexAt = areaStart_ + movie_[5];
  // unused takes the index block's single value.
  uint32_t unused = 0, count = 0;
  // Each index entry is 8 bytes, frame then offset, so the whole index must fit in what remains
  // before it is read.
  if (indexAt <= s.Size() && s.Seek(indexAt, SeekOrigin::Begin) >= 0 && ReadBlock(s, &unused, 1) &&
      s.ReadU32(count) && uint64_t{count} * 8 <= static_cast<uint64_t>(s.Remaining())) {
    std::string raw;
    if (s.ReadBytes(raw, size_t{count} * 8)) {
      index_.resize(count);
      const auto* p = reinterpret_cast<const uint8_t*>(raw.data());
      for (uint32_t i = 0; i < count; ++i) index_[i] = {U32At(p + i * 8), U32At(p + i * 8 + 4)};
    }
  }
  // Leaves the stream at the start of the frame area whether or not the index was read.
  s.Seek(areaStart_, SeekOrigin::Begin);
  return true;
}

void TMotionMovie::Warn(const char* what) {
  // Only the first warning after Open is logged, because Close clears warned_.
  if (warned_) return;
  warned_ = true;
  LogWarning("motion movie", what);
}

bool TMotionMovie::ReadRecord(int64_t offset, TMotionFrameRecord& r) {
  // The whole 28-byte header must lie inside the area: offset <= areaSize_ - 28.
  if (!stream_ || offset < 0 || offset > areaSize_ - TMotionFrameRecord::kHeaderSize) return false;
  uint8_t b[TMotionFrameRecord::kHeaderSize];
  if (stream_->Seek(areaStart_ + offset, SeekOrigin::Begin) < 0 || !stream_->ReadExact(b, sizeof b)) return false;
  r.Next = I32At(b);
  r.Previous = I32At(b + 4);
  r.Frame = I32At(b + 8);
  r.Reserved = I32At(b + 12);
  r.Link = I32At(b + 16);
  r.DataSize = U32At(b + 20);
  r.Kind = I32At(b + 24);
  return true;
}

TMotionMovie::IndexEntry TMotionMovie::NearestIndexEntry(int64_t f) const {
  const int64_t n = static_cast<int64_t>(index_.size());
  if (n < 2) return {};
  // Entries equally spaced at 0 would divide by zero; the search then starts at the front.
  const int64_t spacing = std::max<int64_t>(std::abs(index_[1].frame - index_[0].frame), 1);
  // Assumes evenly spaced entries. With frames 0, 30, 60, 90, 120 and f = 95, guess is 95 / 30 - 1
  // = 2. The scan stops at j = 4 (frame 120), and 90 (5 away) beats 120 (25 away).
  const int64_t guess = std::clamp<int64_t>(f / spacing - 1, 0, n - 1);
  int64_t j = guess;
  while (j < n && index_[j].frame <= f) ++j;
  // Every entry from the guess on is at or below f, so the last entry is taken.
  if (j == n) return index_[n - 1];
  const IndexEntry& above = index_[j];
  const IndexEntry& below = index_[j > 0 ? j - 1 : 0];
  // On a tie, the entry above wins.
  return std::abs(below.frame - f) < std::abs(above.frame - f) ? below : above;
}

bool TMotionMovie::Walk(int64_t frame, int64_t offset, int64_t target, int64_t& result) {
  // Each step must move at least one header in the walk's direction, so a walk ends
  // within the file's size in steps whatever its distances say.
  TMotionFrameRecord r;
  while (frame != target) {
    if (!ReadRecord(offset, r)) return false;
    if (frame < target) {
      if (r.Next < TMotionFrameRecord::kHeaderSize) return false;
      offset += r.Next;
      ++frame;
    } else {
      if (r.Previous > -TMotionFrameRecord::kHeaderSize) return false;
      offset += r.Previous;
      --frame;
    }
  }
  // The target's own header is read too, so the result always points at a readable record.
  if (!ReadRecord(offset, r)) return false;
  result = offset;
  return true;
}

void TMotionMovie::SeekFrame(int64_t n) {
  const int64_t count = movie_[2];
  if (count == 0) return;
  n = std::clamp<int64_t>(n, 0, count - 1);
  if (n == current_) return;
  int64_t fromFrame = current_, fromOffset = currentOffset_;
  const IndexEntry entry = NearestIndexEntry(n);
  // An index entry is used only when it is strictly nearer. For example, with current at 10, a
  // target of 500 and an entry at 480, the walk is 20 steps instead of 490.
  if (std::abs(entry.frame - n) < std::abs(fromFrame - n)) {
    fromFrame = entry.frame;
    fromOffset = entry.offset;
  }
  int64_t offset = 0;
  if (!Walk(fromFrame, fromOffset, n, offset)) {
    // A lying index entry may still be passed by walking from the frame already reached.
    if (fromFrame == current_ || !Walk(current_, currentOffset_, n, offset)) {
      Warn("frame records out of order or outside the file");
      return;
    }
  }
  current_ = n;
  currentOffset_ = offset;
}

void TMotionMovie::SeekTime(int64_t ms) {
  const int64_t duration = movie_[1];
  if (duration == 0) {
    SeekFrame(0);
    return;
  }
  const int64_t t = std::clamp<int64_t>(ms, 0, duration);
  // Proportional mapping: 100 frames over 4000 ms puts 2000 ms at frame 50. A time equal to the
  // duration gives 100, which SeekFrame clamps to 99.
  SeekFrame(static_cast<int64_t>(movie_[2]) * t / duration);
}

TALSGBitmap* TMotionMovie::DecodeCurrentFrame() {
  if (movie_[2] == 0) return nullptr;
  // lastRequested_ also stops a frame whose record failed from being retried on every call.
  if (current_ == lastRequested_ || current_ == lastDecoded_) return &picture_;
  lastRequested_ = current_;
  int64_t offset = currentOffset_;
  TMotionFrameRecord r;
  if (!ReadRecord(offset, r)) {
    Warn("frame record outside the file");
    return &picture_;
  }
  // A chain longer than the records the file can hold has looped.
  const int64_t maxLinks = areaSize_ / TMotionFrameRecord::kHeaderSize + 1;
  // Each link is an offset relative to the record it was read from.
  for (int64_t hops = 0; r.Link != 0; ++hops) {
    offset += r.Link;
    if (hops >= maxLinks || !ReadRecord(offset, r)) {
      Warn("picture link outside the file or in a loop");
      return &picture_;
    }
  }
  // Frames that link to the same picture share a record, so a picture already decoded is not
  // decoded again.
  if (r.Frame != lastDecoded_) {
    Decode(r, offset);
    lastDecoded_ = r.Frame;
  }
  return &picture_;
}

void TMotionMovie::Decode(const TMotionFrameRecord& r, int64_t offset) {
  const int64_t dataAt = offset + TMotionFrameRecord::kHeaderSize;
  // ReadRecord kept the header inside the area, so areaSize_ - dataAt is never negative here.
  if (r.DataSize > static_cast<uint64_t>(areaSize_ - dataAt)) {
    Warn("frame data outside the file");
    return;
  }
  stream_->Seek(areaStart_ + dataAt, SeekOrigin::Begin);
  if (!stream_->ReadBytes(data_, r.DataSize)) {
    Warn("frame data cut short");
    return;
  }
  const auto* d = reinterpret_cast<const uint8_t*>(data_.data());
  const size_t size = data_.size();
  switch (r.Kind) {
    case kMotionJpegColour:
    case kMotionJpegGrey:
      // hasAlpha_ changes only on a successful decode, so a failed frame keeps the previous
      // picture and its flag.
      if (DecodeJpeg(d, size, false)) hasAlpha_ = 0;
      break;
    case kMotionJpegAlpha: {
      if (size < 4) break;
      // Layout: a u32 a, then a bytes of colour JPEG, then a u32 b, then b bytes of grey JPEG.
      // These checks keep both sizes and the second word inside the data.
      const size_t a = U32At(d);
      if (a > size - 4 || size - 4 - a < 4) {
        Warn("alpha frame sizes outside its data");
        break;
      }
      const size_t b = U32At(d + 4 + a);
      if (b > size - 8 - a) {
        Warn("alpha frame sizes outside its data");
        break;
      }
      if (DecodeJpeg(d + 4, a, false)) {
        // Set before the alpha pass; the header callback clears it when the sizes differ.
        alphaFits_ = true;
        // The alpha pass's result is not checked; the frame counts as having alpha once its colour
        // picture decoded.
        DecodeJpeg(d + 8 + a, b, true);
        hasAlpha_ = 1;
      }
      break;
    }
    case kMotionRawBgr:
    case kMotionRaw565:
      if (DecodeRaw(r.Kind, d, size)) hasAlpha_ = 0;
      break;
    case kMotionRawBgra:
    case kMotionRaw4444:
      if (DecodeRaw(r.Kind, d, size)) hasAlpha_ = 1;
      break;
    default: break;  // other kinds keep the picture there is
  }
  picture_.HasAlpha = hasAlpha_;
  picture_.ReplicateEdges();
}

bool TMotionMovie::DecodeJpeg(const uint8_t* data, size_t size, bool alphaPass) {
  // The callbacks read alphaPass_ during LoadFromStream, and it is reset afterwards even when an
  // exception was caught.
  alphaPass_ = alphaPass;
  MemoryStream s(std::string(reinterpret_cast<const char*>(data), size));
  bool ok = false;
  try {
    // A JpegLoadError becomes a warning and a false result instead of leaving this method.
    ok = jpeg_.LoadFromStream(&s);
  } catch (const JpegLoadError& e) {
    Warn(e.what());
    ok = false;
  }
  alphaPass_ = false;
  return ok;
}

void TMotionMovie::SizePicture(int32_t format, int32_t width, int32_t height) {
  format_ = format;
  width_ = width;
  height_ = height;
  // The buffer is at least 2 x 2 while width_ and height_ keep the frame's size. A 1 x 1 frame
  // gets a 2 x 2 buffer, and the callbacks write only its first column.
  const int32_t w = std::max(width, 2), h = std::max(height, 2);
  // At the same size the old pixels stay. A new size is refilled with the empty pixel.
  if (w == picture_.Width && h == picture_.Height) return;
  picture_.SetSize(w, h);
  picture_.FillRect(0, 0, w, h, kEmptyPixel);
  picture_.ReplicateEdges();
}

bool TMotionMovie::DecodeRaw(int32_t kind, const uint8_t* d, size_t size) {
  if (size < 8) {
    Warn("raw frame without its size");
    return false;
  }
  const uint32_t w = U32At(d), h = U32At(d + 4);
  const uint32_t bytesPerPixel = kind == kMotionRawBgr ? 3 : kind == kMotionRawBgra ? 4 : 2;
  // Both sides are capped and the product is taken in 64 bits, so it cannot overflow. A 100 x 50
  // BGR frame needs 15000 bytes after its 8-byte size.
  if (w > static_cast<uint32_t>(kMaxBitmapSide) || h > static_cast<uint32_t>(kMaxBitmapSide) ||
      uint64_t{w} * h * bytesPerPixel > size - 8) {
    Warn("raw frame larger than its data");
    return false;
  }
  const int32_t format = kind == kMotionRawBgr ? 6 : kind == kMotionRawBgra ? 7 : 5;
  SizePicture(format, static_cast<int32_t>(w), static_cast<int32_t>(h));
  const uint8_t* p = d + 8;
  for (uint32_t y = 0; y < h; ++y) {
    uint32_t* row = picture_.Rows[y];
    for (uint32_t x = 0; x < w; ++x, p += bytesPerPixel) {
      switch (kind) {
        case kMotionRawBgr: row[x] = 0xFF000000u | uint32_t{p[2]} << 16 | uint32_t{p[1]} << 8 | p[0]; break;
        // BGRA bytes read little-endian already form an ARGB value.
        case kMotionRawBgra: row[x] = U32At(p); break;
        case kMotionRaw565: {
          const uint32_t v = uint32_t{p[0]} | uint32_t{p[1]} << 8;
          const uint32_t r = v >> 11, g = (v >> 5) & 63, b = v & 31;
          // Widens to 8 bits by repeating the top bits: red 16 gives 128 + 2 = 130, and green 63
          // gives 252 + 3 = 255.
          row[x] = 0xFF000000u | (r * 8 + r / 8) << 16 | (g * 4 + g / 16) << 8 | (b * 8 + b / 8);
          break;
        }
        default: {
          const uint32_t v = uint32_t{p[0]} | uint32_t{p[1]} << 8;
          // Each 4-bit channel times 17 fills 8 bits, so 15 gives 255 and 8 gives 136. The top
          // nibble is alpha.
          row[x] = ((v >> 12) & 15) * 17 << 24 | ((v >> 8) & 15) * 17 << 16 | ((v >> 4) & 15) * 17 << 8 | (v & 15) * 17;
          break;
        }
      }
    }
  }
  return true;
}

}  // namespace kel
