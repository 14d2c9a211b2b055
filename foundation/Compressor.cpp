#include "foundation/Compressor.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "foundation/LittleEndian.h"

namespace kel {

namespace {

constexpr size_t kBlockSize = 8192;     // most source bytes in one block
constexpr int kMaxDistinct = 200;       // a block stops growing at this many byte values
constexpr size_t kPairSlots = 8192;     // pair-count table, linear probing
constexpr int kMinPairCount = 3;        // rarer pairs are not worth a code

// Byte-pair encoding of one source after Gage. The pair-count table never frees a slot (a
// replaced pair keeps count 1), so it can fill up; a block then ends its replacements
// instead of probing for a free slot that does not exist.
class PairEncoder {
 public:
  PairEncoder(std::string_view source, bool u16Lengths, std::string& out)
      : src_(source), u16Lengths_(u16Lengths), out_(out) {}

  void Run() {
    do {
      Fill();
      Replace();
      WriteBlock();
    } while (pos_ < src_.size());
  }

 private:
  // Index of the pair's slot (claimed when empty), or -1 when the table is full without it.
  int Lookup(uint8_t a, uint8_t b) {
    size_t index = (a ^ (b << 5)) & (kPairSlots - 1);
    for (size_t probes = 0; probes < kPairSlots; ++probes) {
      if ((left_[index] == a && right_[index] == b) || count_[index] == 0) {
        left_[index] = a;
        right_[index] = b;
        return static_cast<int>(index);
      }
      index = (index + 1) & (kPairSlots - 1);
    }
    return -1;
  }
  void Increment(size_t index) {
    if (count_[index] < 255) ++count_[index];
  }
  void Decrement(size_t index) {
    if (count_[index] > 1) --count_[index];
  }
  // Moves the counts of pair (a, b) to pair (a, c); false when the table is full.
  bool Shift(uint8_t a, uint8_t b, uint8_t c, uint8_t d) {
    int from = Lookup(a, b);
    if (from < 0) return false;
    Decrement(static_cast<size_t>(from));
    int to = Lookup(c, d);
    if (to < 0) return false;
    Increment(static_cast<size_t>(to));
    return true;
  }

  void Fill() {
    count_.fill(0);
    for (int c = 0; c < 256; ++c) {
      leftCode_[c] = static_cast<uint8_t>(c);
      rightCode_[c] = 0;  // doubles as "occurs in the block" while a code is a literal
    }
    size_ = 0;
    int used = 0;
    while (size_ < kBlockSize && used < kMaxDistinct && pos_ < src_.size()) {
      uint8_t c = static_cast<uint8_t>(src_[pos_++]);
      // A block has at most 8191 pairs, so the table cannot be full while filling.
      if (size_ > 0) Increment(static_cast<size_t>(Lookup(buffer_[size_ - 1], c)));
      buffer_[size_++] = c;
      if (!rightCode_[c]) {
        rightCode_[c] = 1;
        ++used;
      }
    }
  }

  void Replace() {
    int code = 256;
    for (;;) {
      for (--code; code >= 0; --code) {
        if (code == leftCode_[code] && !rightCode_[code]) break;
      }
      if (code < 0) return;
      int best = kMinPairCount - 1;
      uint8_t leftCh = 0, rightCh = 0;
      for (size_t i = 0; i < kPairSlots; ++i) {
        if (count_[i] > best) {
          best = count_[i];
          leftCh = left_[i];
          rightCh = right_[i];
        }
      }
      if (best < kMinPairCount) return;

      const auto newCode = static_cast<uint8_t>(code);
      bool full = false;
      size_t oldSize = size_ - 1;
      size_t w = 0, r = 0;
      for (; r < oldSize; ++r) {
        if (buffer_[r] == leftCh && buffer_[r + 1] == rightCh) {
          // Once the table is full the counts no longer matter: this is the last pass.
          if (r > 0 && !full) full = !Shift(buffer_[w - 1], leftCh, buffer_[w - 1], newCode);
          if (r + 1 < oldSize && !full) full = !Shift(rightCh, buffer_[r + 2], newCode, buffer_[r + 2]);
          buffer_[w++] = newCode;
          ++r;
          --size_;
        } else {
          buffer_[w++] = buffer_[r];
        }
      }
      if (r == oldSize) buffer_[w] = buffer_[r];
      leftCode_[code] = leftCh;
      rightCode_[code] = rightCh;
      int replaced = Lookup(leftCh, rightCh);
      if (replaced >= 0) count_[static_cast<size_t>(replaced)] = 1;
      if (full) return;
    }
  }

  void Put(uint8_t b) { out_.push_back(static_cast<char>(b)); }

  void WriteBlock() {
    int c = 0;
    while (c < 256) {
      int len;
      if (c == leftCode_[c]) {
        len = 1;
        ++c;
        while (len < 127 && c < 256 && c == leftCode_[c]) {
          ++len;
          ++c;
        }
        Put(static_cast<uint8_t>(len + 127));
        len = 0;
        if (c == 256) break;
      } else {
        len = 0;
        ++c;
        while ((len < 127 && c < 256 && c != leftCode_[c]) ||
               (len < 125 && c < 254 && c + 1 != leftCode_[c + 1])) {
          ++len;
          ++c;
        }
        Put(static_cast<uint8_t>(len));
        c -= len + 1;
      }
      for (int i = 0; i <= len; ++i, ++c) {
        Put(leftCode_[c]);
        if (c != leftCode_[c]) Put(rightCode_[c]);
      }
    }
    uint8_t n[4];
    if (u16Lengths_) {
      PutU16(n, static_cast<uint16_t>(size_));
      out_.append(reinterpret_cast<const char*>(n), 2);
    } else {
      PutU32(n, static_cast<uint32_t>(size_));
      out_.append(reinterpret_cast<const char*>(n), 4);
    }
    out_.append(reinterpret_cast<const char*>(buffer_.data()), size_);
  }

  std::string_view src_;
  bool u16Lengths_;
  std::string& out_;
  size_t pos_ = 0;

  std::array<uint8_t, kBlockSize> buffer_{};
  size_t size_ = 0;
  std::array<uint8_t, 256> leftCode_{}, rightCode_{};
  std::array<uint8_t, kPairSlots> left_{}, right_{}, count_{};
};

}  // namespace

void EncodePairBlocks(std::string_view data, bool u16Lengths, std::string& out) {
  auto encoder = std::make_unique<PairEncoder>(data, u16Lengths, out);
  encoder->Run();
}

namespace {

// Expands one block's codes into a growing output. A pair code's expansion is written once
// and later copied from where it first landed, which is what makes decoding fast; the
// result is the same as expanding every code through the 256-entry byte stack. A code that
// reaches itself would overflow that stack (an acyclic table never can), and output past the
// declared size is refused, so a hostile table stops either way.
class PairDecoder {
 public:
  PairDecoder(std::string& out, size_t expectedSize, size_t inputSize) : out_(out), limit_(expectedSize) {
    // Grow towards the declared size as the data arrives rather than trusting it up front.
    // Bytes already in `out` are reused as they are: nothing past the write position is
    // ever kept.
    size_t initial = std::min(expectedSize, std::max<size_t>(inputSize * 8, 65536));
    if (out_.size() < initial) out_.resize(initial);
    d_ = reinterpret_cast<uint8_t*>(out_.data());
    cap_ = std::min(out_.size(), limit_);
  }

  void StartBlock(const uint8_t* left, const uint8_t* right) {
    left_ = left;
    right_ = right;
    std::memset(state_, kUnknown, sizeof state_);
  }

  // The hot loop keeps the write position in a local: every byte store could otherwise
  // alias it and force a reload.
  bool Packed(const uint8_t* p, size_t n) {
    size_t w = w_;
    for (size_t i = 0; i < n; ++i) {
      uint8_t c = p[i];
      if (left_[c] == c) {
        if (w == cap_) {
          w_ = w;
          if (!Reserve(1)) return false;
        }
        d_[w++] = c;
      } else if (state_[c] == kDone) {
        size_t len = length_[c];
        if (cap_ - w < len + 16) {
          w_ = w;
          if (cap_ - w < len && !Reserve(len)) return false;
        }
        const uint8_t* src = d_ + pos_[c];
        if (cap_ - w >= 16 && len <= 16) {
          // The source ends at or before w, so reading 16 bytes stays inside the buffer; the
          // bytes past len are overwritten by what follows.
          uint8_t tmp[16];
          std::memcpy(tmp, src, 16);
          std::memcpy(d_ + w, tmp, 16);
        } else {
          std::memcpy(d_ + w, src, len);
        }
        w += len;
      } else {
        w_ = w;
        if (!Expand(c)) return false;
        w = w_;
      }
    }
    w_ = w;
    return true;
  }

  size_t Written() const { return w_; }

 private:
  enum : uint8_t { kUnknown, kExpanding, kDone };

  bool Reserve(size_t n) {
    if (n > limit_ - w_) return false;
    size_t size = cap_;
    while (size - w_ < n) size = std::min(limit_, std::max<size_t>(size * 2, 65536));
    if (out_.size() < size) out_.resize(size);
    d_ = reinterpret_cast<uint8_t*>(out_.data());
    cap_ = size;
    return true;
  }

  // Depth is bounded: every level marks another code as expanding.
  bool Expand(uint8_t c) {
    if (left_[c] == c) {
      if (w_ == cap_ && !Reserve(1)) return false;
      d_[w_++] = c;
      return true;
    }
    if (state_[c] == kDone) {
      size_t n = length_[c];
      if (cap_ - w_ < n && !Reserve(n)) return false;
      std::memcpy(d_ + w_, d_ + pos_[c], n);
      w_ += n;
      return true;
    }
    if (state_[c] == kExpanding) return false;
    state_[c] = kExpanding;
    size_t start = w_;
    if (!Expand(left_[c]) || !Expand(right_[c])) return false;
    state_[c] = kDone;
    pos_[c] = start;
    length_[c] = w_ - start;
    return true;
  }

  std::string& out_;
  size_t limit_;
  uint8_t* d_ = nullptr;
  size_t cap_ = 0;
  size_t w_ = 0;
  const uint8_t* left_ = nullptr;
  const uint8_t* right_ = nullptr;
  uint8_t state_[256];
  size_t pos_[256];
  size_t length_[256];
};

}  // namespace

bool DecodePairBlocks(std::string_view blocks, bool u16Lengths, size_t expectedSize, std::string& out) {
  const auto* in = reinterpret_cast<const uint8_t*>(blocks.data());
  const size_t n = blocks.size();
  auto decoder = std::make_unique<PairDecoder>(out, expectedSize, n);
  uint8_t left[256], right[256];
  size_t pos = 0;
  while (pos < n) {
    for (int c = 0; c < 256; ++c) left[c] = static_cast<uint8_t>(c);
    unsigned c = 0;
    for (;;) {
      if (pos >= n) return false;
      unsigned count = in[pos++];
      if (count > 127) {
        c += count - 127;
        count = 0;
      }
      if (c > 255) break;
      if (c + count > 255) return false;  // entries for codes that do not exist
      for (unsigned i = 0; i <= count; ++i, ++c) {
        if (pos >= n) return false;
        uint8_t l = in[pos++];
        left[c] = l;
        if (l != c) {
          if (pos >= n) return false;
          right[c] = in[pos++];
        }
      }
      if (c > 255) break;
    }
    size_t len;
    if (u16Lengths) {
      if (n - pos < 2) return false;
      len = GetU16(in + pos);
      pos += 2;
    } else {
      if (n - pos < 4) return false;
      len = GetU32(in + pos);
      pos += 4;
    }
    if (len > n - pos) return false;
    decoder->StartBlock(left, right);
    if (!decoder->Packed(in + pos, len)) return false;
    pos += len;
  }
  if (decoder->Written() != expectedSize) return false;
  out.resize(expectedSize);
  return true;
}

std::string CompressBytes(std::string_view data) {
  std::string out(12, '\0');
  auto* h = reinterpret_cast<uint8_t*>(out.data());
  PutU32(h, kCompressedMagic);
  PutU32(h + 4, 1);
  PutU32(h + 8, static_cast<uint32_t>(data.size()));
  EncodePairBlocks(data, true, out);
  return out;
}

bool DecompressBytes(std::string_view packed, bool strict, std::string& out) {
  const auto* p = reinterpret_cast<const uint8_t*>(packed.data());
  if (packed.size() < 4) return false;
  uint32_t flags = 0, size = 0;
  size_t start;
  if (GetU32(p) == kCompressedMagic) {
    if (packed.size() < 12) return false;
    flags = GetU32(p + 4);
    size = GetU32(p + 8);
    start = 12;
  } else {
    if (strict) return false;
    size = GetU32(p);
    start = 4;
  }
  if (size > kMaxDecompressedSize) return false;
  return DecodePairBlocks(packed.substr(start), (flags & 1) != 0, size, out);
}

std::unique_ptr<MemoryStream> CompressStream(const MemoryStream& source, CompressMode mode, bool strict) {
  if (mode == CompressMode::Compress) return std::make_unique<MemoryStream>(CompressBytes(source.Bytes()));
  std::string out;
  if (!DecompressBytes(source.Bytes(), strict, out)) return nullptr;
  return std::make_unique<MemoryStream>(std::move(out));
}

}  // namespace kel
