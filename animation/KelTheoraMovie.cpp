/*
 * Plays a movie through the Theora library. OpenLocked finds the stream and creates a picture
 * handle and a sound handle on it. Mix, called by the sound call-back list on the audio thread,
 * decodes 44100 Hz stereo samples into each mixed block and records when and from which sample
 * that block is heard. Update turns that record, elapsed time or a followed channel's position
 * into the time field, and Draw decodes the frame for that time and draws it as a quad. Each
 * public operation takes lock_ once, and the Locked helpers expect it held; block_ holds every
 * script-visible setting and is what is saved.
 */
#include "animation/KelTheoraMovie.h"

#include <algorithm>
#include <cmath>

#include "animation/ARGB8888Theora.h"
#include "animation/TheoraLib.h"
#include "foundation/SystemData.h"
#include "graphics/ARGB8888.h"
#include "graphics/ARGB8888CellDraw.h"
#include "platform/Clock.h"
#include "sound/SSoundCallBack.h"
#include "sound/Sound.h"

namespace kel {

namespace {

// The only rate the movie's own sound is mixed at; a sound track at another rate is treated as
// none.
constexpr int32_t kRate = 44100;

// Row callback for the decoder: the row of the target image's bitmap, or nullptr for a row outside
// it or when there is no bitmap.
uint32_t* PictureRow(void* target, int32_t y) {
  TALSGBitmap* b = static_cast<TARGB8888*>(target)->Bitmap();
  return b && y >= 0 && y < b->Height ? b->Rows[y] : nullptr;
}

// Size callback: at least 2x2, and the image is only remade when the size changes, then filled
// with one colour and its edges replicated.
void ResizePicture(void* target, int32_t width, int32_t height) {
  auto* image = static_cast<TARGB8888*>(target);
  const int32_t w = std::max(width, 2), h = std::max(height, 2);
  TALSGBitmap* b = image->Bitmap();
  if (b && b->Width == w && b->Height == h) return;
  image->SetSize(w, h);
  image->Bitmap()->FillRect(0, 0, w, h, 0x00888888);
  image->Bitmap()->ReplicateEdges();
}

}  // namespace

// Kinds 3..15 index the extra arrays at kind - 3, so kind 5 reads entry 2; a negative kind reaches
// default and returns 0 through the kind < 3 test.
int32_t MovieKindVolume(int32_t kind) {
  const TSystemData& c = SystemConfig();
  switch (kind) {
    case 0: return c.BGMMute == 1 ? 0 : c.BGMVolume;
    case 1: return c.VOICEMute == 1 ? 0 : c.VOICEVolume;
    case 2: return c.SEMute == 1 ? 0 : c.SEVolume;
    default:
      if (kind < 3 || kind > 15) return 0;
      return c.ExMute[kind - 3] == 1 ? 0 : c.ExVolume[kind - 3];
  }
}

// The volume kind is set before CloseLocked because CloseLocked carries it over from the record as
// it stands. The mix routine is added only after the defaults are in place.
TKelTheoraMovie::TKelTheoraMovie(TSound* sound, const void* owner, platform::Clock* clock, MovieFiles files)
    : sound_(sound), owner_(owner), clock_(clock), files_(std::move(files)) {
  block_.SetI32(kVolumeKind, 0);
  CloseLocked();
  if (sound_ && sound_->SoundCallBacks()) sound_->SoundCallBacks()->Add(&MixRoutine, this);
}

TKelTheoraMovie::~TKelTheoraMovie() {
  // The mix routine is removed before the handles are freed under the lock.
  if (sound_ && sound_->SoundCallBacks()) sound_->SoundCallBacks()->Remove(&MixRoutine, this);
  std::lock_guard guard(lock_);
  CloseLocked();
}

// data is the this pointer given to Add.
void TKelTheoraMovie::MixRoutine(void* data, int32_t* mix, uint32_t frames, int32_t syncMs, void* owner) {
  static_cast<TKelTheoraMovie*>(data)->Mix(mix, frames, syncMs, owner);
}

// Expects lock_ held. Frees both library handles, then rebuilds the record from zero with the
// carried fields and the defaults below.
void TKelTheoraMovie::CloseLocked() {
  const TTheoraLibDLL* lib = TheoraLib();
  if (lib && pictureHandle_) lib->theoralib_m_free(pictureHandle_);
  if (lib && soundHandle_) lib->theoralib_w_free(soundHandle_);
  pictureHandle_ = soundHandle_ = nullptr;
  picture_.reset();
  stream_.reset();
  // Position, depth, volume kind and texture filter outlive a close.
  Block kept = block_;
  block_.Zero();
  for (size_t f : {kX, kY, kZ, kVolumeKind}) block_.SetI32(f, kept.I32(f));
  block_.SetU8(kTextureFilter, kept.U8(kTextureFilter));
  block_.SetI32(kVolume, 256);
  block_.SetI32(kWidth, 256);
  block_.SetI32(kHeight, 256);
  block_.SetI32(kInput, 255);
  block_.SetI32(kOutputMask, 255);
  srcWidth_ = srcHeight_ = srcX_ = srcY_ = 0;
  totalTime_ = totalFrames_ = 0;
  startTime_ = 0;
  basePosition_ = 0;
  // These reset the sound clock, so the next Mix starts from its own block; -65535 marks that no
  // time has been reported.
  nextBlockStart_ = -1;
  soundDone_ = false;
  lastReported_ = -65535;
  scratch_.clear();
}

void TKelTheoraMovie::Close() {
  std::lock_guard guard(lock_);
  CloseLocked();
}

bool TKelTheoraMovie::Open(std::string_view name, bool noSound) {
  std::lock_guard guard(lock_);
  return OpenLocked(name, noSound);
}

bool TKelTheoraMovie::OpenLocked(std::string_view name, bool noSound) {
  CloseLocked();
  // The loose file is tried first and replaced when openData finds the name.
  std::unique_ptr<Stream> stream = files_.openLoose ? files_.openLoose(name) : nullptr;
  // The archives win over a loose file.
  if (files_.openData)
    if (std::unique_ptr<Stream> data = files_.openData(name)) stream = std::move(data);
  const TTheoraLibDLL* lib = TheoraLib();
  if (!stream || !lib) return false;
  // Both decoders read the one stream, through the read and size callbacks, from its start.
  stream->Seek(0, SeekOrigin::Begin);
  stream_ = std::move(stream);
  picture_ = std::make_unique<TARGB8888>(true);
  picture_->SetHasAlphaProvider([] { return false; });
  baseStamp_ = picture_->Stamp();
  pictureHandle_ = lib->theoralib_m_create();
  lib->theoralib_m_setvrevers(pictureHandle_, 1);
  lib->theoralib_m_load(pictureHandle_, stream_.get(), theora_callbacks::Read, theora_callbacks::Size, picture_.get(),
                        PictureRow, ResizePicture, 0);
  // The sound handle exists even with noSound; noOwnSound then stays true, so OwnSound is false
  // and Mix returns at once.
  soundHandle_ = lib->theoralib_w_create();
  bool noOwnSound = true;
  if (!noSound) {
    lib->theoralib_w_load(soundHandle_, stream_.get(), theora_callbacks::Read, theora_callbacks::Size);
    noOwnSound = lib->theoralib_w_exists(soundHandle_) == 0 || lib->theoralib_w_info(soundHandle_)[2] != kRate;
  }
  // With its own sound the time starts at -1, so Draw shows nothing until Update takes a time from
  // the clock that Mix starts.
  block_.SetI32(kTime, noOwnSound ? 0 : -1);
  block_.SetU8(kNoOwnSound, noOwnSound ? 1 : 0);
  block_.SetName(kName, name);
  const int32_t* info = lib->theoralib_m_info(pictureHandle_);
  // The visible region's size and offset in the decoded image, used by Draw as the quad's texture
  // coordinates.
  srcWidth_ = info[2];
  srcHeight_ = info[3];
  srcX_ = info[4];
  srcY_ = info[5];
  block_.SetI32(kWidth, srcWidth_);
  block_.SetI32(kHeight, srcHeight_);
  totalTime_ = lib->theoralib_m_totaltime(pictureHandle_);
  totalFrames_ = lib->theoralib_m_totalframe(pictureHandle_);
  // A stream without a picture is no movie: said so rather than opened as an empty one.
  if (!lib->theoralib_m_exists(pictureHandle_)) {
    // CloseLocked clears the fields set above.
    CloseLocked();
    return false;
  }
  return true;
}

// Only flags: Update advances the time and Mix feeds sound while kPlaying is set.
void TKelTheoraMovie::Play(bool loop) {
  std::lock_guard guard(lock_);
  block_.SetU8(kPlaying, 1);
  block_.SetU8(kLoop, loop ? 1 : 0);
}
void TKelTheoraMovie::Stop() { Set(kPlaying, 0); }
void TKelTheoraMovie::Show() { Set(kShown, 1); }
void TKelTheoraMovie::Hide() { Set(kShown, 0); }
void TKelTheoraMovie::SetPos(int32_t x, int32_t y, int32_t z) {
  std::lock_guard guard(lock_);
  block_.SetI32(kX, x);
  block_.SetI32(kY, y);
  block_.SetI32(kZ, z);
}
void TKelTheoraMovie::SetSize(int32_t w, int32_t h) {
  std::lock_guard guard(lock_);
  block_.SetI32(kWidth, w);
  block_.SetI32(kHeight, h);
}
void TKelTheoraMovie::SetOwnerAudioOnly(bool on) { Set(kOwnerOnly, on ? 1 : 0); }

namespace {
// Fields stored as one byte; every other field is read and written as 32 bits. A byte field set to
// 300 reads back 44.
bool ByteField(size_t f) {
  return f == TKelTheoraMovie::kPlaying || f == TKelTheoraMovie::kShown || f == TKelTheoraMovie::kNoOwnSound ||
         f == TKelTheoraMovie::kLoop || f == TKelTheoraMovie::kFollow || f == TKelTheoraMovie::kOwnerOnly ||
         f == TKelTheoraMovie::kTextureFilter;
}
}  // namespace

int32_t TKelTheoraMovie::Get(size_t field) {
  std::lock_guard guard(lock_);
  return ByteField(field) ? block_.U8(field) : block_.I32(field);
}

void TKelTheoraMovie::Set(size_t field, int32_t value) {
  std::lock_guard guard(lock_);
  if (ByteField(field)) block_.SetU8(field, static_cast<uint8_t>(value));
  else block_.SetI32(field, value);
}

std::string TKelTheoraMovie::Name() {
  std::lock_guard guard(lock_);
  return block_.Name(kName);
}

bool TKelTheoraMovie::IsOpen() {
  std::lock_guard guard(lock_);
  return pictureHandle_ != nullptr;
}

int32_t TKelTheoraMovie::GetLength() {
  std::lock_guard guard(lock_);
  return totalTime_;
}

int32_t TKelTheoraMovie::GetPosition() {
  std::lock_guard guard(lock_);
  return pictureHandle_ ? block_.I32(kTime) : 0;
}

bool TKelTheoraMovie::OwnSound() const { return block_.U8(kNoOwnSound) == 0; }

void TKelTheoraMovie::Seek(int32_t ms) {
  std::lock_guard guard(lock_);
  SeekLocked(ms);
}

// With its own sound, the seek is a two-frame decode at the target sample, which moves the decoder
// and leaves kTime to the clock; 1500 ms is sample 66150. Otherwise kTime is set directly.
void TKelTheoraMovie::SeekLocked(int32_t ms) {
  const TTheoraLibDLL* lib = TheoraLib();
  if (OwnSound() && soundHandle_ && lib) {
    scratch_.resize(std::max<size_t>(scratch_.size(), 4));
    lib->theoralib_w_decodesample(soundHandle_, scratch_.data(),
                                  static_cast<int32_t>(static_cast<int64_t>(ms) * kRate / 1000), 2);
  } else {
    block_.SetI32(kTime, ms);
  }
  // Cleared so the next Mix treats its block as a fresh start and the clock takes no step back as
  // jitter.
  nextBlockStart_ = -1;
  soundDone_ = false;
  lastReported_ = -65535;
}

// The time heard now: the start of the block being heard plus the time since it began, capped at
// two blocks when Mix stops being called. With 1024-frame blocks, scratch_ holds 2048 samples and
// blockMs is 1024 x 1000 / 44100 = 23. -1 before the first Mix.
int32_t TKelTheoraMovie::SoundClock() {
  if (startTime_ == 0 || !clock_) return -1;
  const int64_t blockMs = static_cast<int64_t>(scratch_.size() / 2) * 1000 / kRate;
  const int64_t elapsed = static_cast<int64_t>(clock_->NowMs()) - startTime_;
  int64_t t = basePosition_ + std::min(2 * blockMs, elapsed);
  if (const TTheoraLibDLL* lib = TheoraLib(); lib && soundHandle_) {
    const int64_t total = lib->theoralib_w_totaltime(soundHandle_);
    // A looped movie's blocks run on from its start: so does its clock.
    if (block_.U8(kLoop) != 0 && total > 0 && t >= total) t %= total;
    else t = std::min(t, total);
  }
  // A step back of less than 250 ms is held at the last time reported, so the picture never moves
  // back by a little; a larger jump, such as a loop wrap, goes through.
  if (lastReported_ != -65535 && t < lastReported_ && t > lastReported_ - 250) t = lastReported_;
  lastReported_ = static_cast<int32_t>(t);
  return lastReported_;
}

void TKelTheoraMovie::Update(int32_t elapsed) {
  std::lock_guard guard(lock_);
  if (!pictureHandle_ || block_.U8(kPlaying) == 0) return;
  const int32_t total = totalTime_;
  if (OwnSound()) {
    int64_t t = SoundClock();
    const TTheoraLibDLL* lib = TheoraLib();
    // soundDone_ is set by Mix only for a movie played once whose decoder has run out.
    if (soundDone_ && block_.U8(kLoop) == 0 && lib && t >= lib->theoralib_w_totaltime(soundHandle_)) {
      // The last of the sound has been heard: the picture runs on by elapsed time to its own
      // end, and the movie ends there, on its last frame.
      t = std::max<int64_t>(t, static_cast<int64_t>(block_.I32(kTime)) + elapsed);
      if (t >= total) {
        t = total;
        block_.SetU8(kPlaying, 0);
      }
    }
    block_.SetI32(kTime, static_cast<int32_t>(t));
  } else if (block_.U8(kFollow) == 0) {
    int64_t t = static_cast<int64_t>(block_.I32(kTime)) + elapsed;
    // Example with total 5000: t 5010 becomes 4999 and play stops, or 0 when looping.
    if (t > total - 1) {
      if (block_.U8(kLoop)) {
        t = 0;
      } else {
        t = std::max(total - 1, 0);
        block_.SetU8(kPlaying, 0);
      }
    }
    block_.SetI32(kTime, static_cast<int32_t>(t));
  } else {
    int64_t p = sound_ ? static_cast<int64_t>(sound_->Streams().GetPosition(block_.I32(kChannel))) : 0;
    const int64_t start = block_.I32(kLoopStart), length = block_.I32(kLoopLength);
    // The channel position is folded into [start, start + length): start 1000, length 4000, p 6500
    // gives 1500 % 4000 + 1000 = 2500; the second modulo keeps a position before start in range.
    if (length > 0) p = ((p - start) % length + length) % length + start;
    block_.SetI32(kTime, static_cast<int32_t>(std::clamp<int64_t>(p, 0, std::max(total - 1, 0))));
  }
}

void TKelTheoraMovie::Mix(int32_t* mix, uint32_t frames, int32_t syncMs, const void* owner) {
  std::lock_guard guard(lock_);
  const TTheoraLibDLL* lib = TheoraLib();
  // Returning with nextBlockStart_ at -1 makes the next mixing call take its own block as the one
  // heard.
  if (!lib || !OwnSound() || block_.U8(kPlaying) == 0 || !soundHandle_ || !lib->theoralib_w_exists(soundHandle_) ||
      (block_.U8(kOwnerOnly) != 0 && owner != owner_)) {
    nextBlockStart_ = -1;
    return;
  }
  // Two samples per frame, one per channel.
  scratch_.resize(static_cast<size_t>(frames) * 2);
  // kVolume times the kind's volume over 256: 256 and 256 give 256, 128 and 200 give 100.
  const int64_t gain = static_cast<int64_t>(block_.I32(kVolume)) * MovieKindVolume(block_.I32(kVolumeKind)) / 256;
  // The moment this block began to be heard: now less syncMs.
  startTime_ = static_cast<int64_t>(clock_ ? clock_->NowMs() : 0) - syncMs;
  const int32_t p = lib->theoralib_w_nowsample(soundHandle_);
  // The block heard now is the one the last call mixed; after a pause or a seek it holds
  // nothing of the movie, whose sound then begins with this block.
  const int64_t heard = nextBlockStart_ >= 0 ? nextBlockStart_ : static_cast<int64_t>(p) - frames;
  basePosition_ = static_cast<int32_t>(heard * 1000 / kRate);
  nextBlockStart_ = p;
  soundDone_ = false;
  uint32_t written = 0;
  for (int32_t at = p; written < frames;) {
    const int32_t n = lib->theoralib_w_decodesample(soundHandle_, scratch_.data() + 2 * written, at,
                                                     static_cast<int32_t>(frames - written));
    if (n > 0) {
      written += static_cast<uint32_t>(n);
      at += n;
      continue;
    }
    // The end of the sound. A looped movie goes on from its start in the same block, so its
    // loop has no gap; one that gives nothing from its start either is silent.
    if (block_.U8(kLoop) == 0) {
      soundDone_ = true;
      break;
    }
    // Nothing even from the start: stop rather than loop forever.
    if (at == 0) break;
    at = 0;
  }
  // Only the frames written are added; each sample is scaled by gain / 256, so a gain of 256 adds
  // it unchanged.
  for (uint32_t i = 0; i < written * 2; ++i) mix[i] += static_cast<int32_t>(scratch_[i] * gain / 256);
}

void TKelTheoraMovie::Draw(TARGB8888CellDraw* target, uint32_t layerMask, float offsetX, float offsetY, float scaleX,
                           float scaleY, float angle) {
  std::lock_guard guard(lock_);
  const TTheoraLibDLL* lib = TheoraLib();
  if (!target || !lib || !pictureHandle_ || block_.U8(kShown) == 0 ||
      (layerMask & static_cast<uint32_t>(block_.I32(kOutputMask))) == 0)
    return;
  const int32_t total = totalTime_;
  if (OwnSound() && block_.I32(kTime) < 0) return;
  // A followed channel whose position lies outside 1..total hides the picture.
  if (block_.U8(kFollow) && sound_) {
    const double p = sound_->Streams().GetPosition(block_.I32(kChannel));
    if (p < 1 || p > total) return;
  }
  // A movie of no length shows its first frame; the last instant never rounds past the end.
  int32_t frame = 0;
  if (total > 0 && totalFrames_ > 0) {
    const double t = std::clamp(block_.I32(kTime), 0, total - 1);
    // Example: total 10000 ms, 300 frames, time 5000 gives round(0.5 x 300) = 150; time 9999 gives
    // round(299.97) = 300, clamped to 299.
    frame = std::clamp(static_cast<int32_t>(std::lround(t / total * totalFrames_)), 0, totalFrames_ - 1);
  }
  // The frame is decoded only when it differs from the one the decoder holds.
  if (frame != lib->theoralib_m_nowframe(pictureHandle_)) {
    lib->theoralib_m_decodeframe(pictureHandle_, frame);
    if (picture_->Bitmap()) picture_->Bitmap()->ReplicateEdges();
  }
  // Each frame gets its own stamp, counted from the one taken at open.
  picture_->SetStamp(baseStamp_ + static_cast<uint32_t>(frame));

  const float x = static_cast<float>(block_.I32(kX)), y = static_cast<float>(block_.I32(kY));
  const float w = static_cast<float>(block_.I32(kWidth)), h = static_cast<float>(block_.I32(kHeight));
  TARGB8888CellDraw::Polygon2D q;
  const float xs[4] = {x, x + w, x + w, x}, ys[4] = {y, y, y + h, y + h};
  const float u1 = static_cast<float>(srcX_), v1 = static_cast<float>(srcY_);
  const float u2 = u1 + static_cast<float>(srcWidth_), v2 = v1 + static_cast<float>(srcHeight_);
  const float us[4] = {u1, u2, u2, u1}, vs[4] = {v1, v1, v2, v2};
  const float cx = static_cast<float>(SystemConfig().ScreenWidth) / 2;
  const float cy = static_cast<float>(SystemConfig().ScreenHeight) / 2;
  // Angle in turns: a whole number of turns means no turn, and 0.25 gives pi/2. The sine and
  // cosine are recomputed only when the angle changes.
  const bool turn = angle != std::floor(angle);
  if (turn) {
    const float radians = angle * 2.0f * static_cast<float>(M_PI);
    if (radians != angle_) {
      angle_ = radians;
      sin_ = std::sin(radians);
      cos_ = std::cos(radians);
    }
  }
  for (int k = 0; k < 4; ++k) {
    // Each corner is offset, made relative to the screen centre, scaled, turned and moved back.
    float px = (xs[k] + offsetX - cx) * scaleX, py = (ys[k] + offsetY - cy) * scaleY;
    if (turn) {
      const float rx = px * cos_ - py * sin_, ry = px * sin_ + py * cos_;
      px = rx;
      py = ry;
    }
    q.X[k] = px + cx;
    q.Y[k] = py + cy;
    q.U[k] = us[k];
    q.V[k] = vs[k];
  }
  const int32_t mode = block_.I32(kBlendMode);
  // Blend modes 2..8 are passed on as mode + 2; any other value as 3.
  target->DrawQuad(q, picture_.get(), block_.U8(kTextureFilter), mode >= 2 && mode <= 8 ? mode + 2 : 3, 0xFFFFFF, 0, 255,
                   0, 0, static_cast<float>(block_.I32(kZ)));
}

bool TKelTheoraMovie::SaveToStream(Stream& stream) {
  std::lock_guard guard(lock_);
  block_.SetI32(0, 0);
  return stream.WriteAll(block_.Bytes().data(), Block::kSize);
}

bool TKelTheoraMovie::LoadFromStream(Stream& stream) {
  std::lock_guard guard(lock_);
  CloseLocked();
  Block saved;
  if (!stream.ReadExact(saved.Bytes().data(), Block::kSize)) return false;
  const std::string name = saved.Name(kName);
  // Reopened by name with the saved sound choice; then the saved record replaces what the open
  // wrote. If the open fails, the record is still the saved one but no movie is open.
  if (!name.empty()) OpenLocked(name, saved.U8(kNoOwnSound) != 0);
  block_ = saved;
  // With its own sound this moves the decoder to the saved time; otherwise it sets kTime to it.
  SeekLocked(saved.I32(kTime));
  return true;
}

}  // namespace kel
