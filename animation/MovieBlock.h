#pragma once
// Fixed-size state records of the movie objects, kept as the bytes a game save stores and
// read and written field by field at their offsets.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace kel {

template <size_t N>
class MovieBlock {
 public:
  static constexpr size_t kSize = N;

  void Zero() { bytes_.fill(0); }
  std::array<uint8_t, N>& Bytes() { return bytes_; }
  const std::array<uint8_t, N>& Bytes() const { return bytes_; }

  int32_t I32(size_t at) const {
    return static_cast<int32_t>(uint32_t{bytes_[at]} | uint32_t{bytes_[at + 1]} << 8 | uint32_t{bytes_[at + 2]} << 16 |
                                uint32_t{bytes_[at + 3]} << 24);
  }
  void SetI32(size_t at, int32_t v) {
    for (size_t i = 0; i < 4; ++i) bytes_[at + i] = static_cast<uint8_t>((static_cast<uint32_t>(v) >> (8 * i)) & 0xFF);
  }
  uint8_t U8(size_t at) const { return bytes_[at]; }
  void SetU8(size_t at, uint8_t v) { bytes_[at] = v; }
  // A 128-byte short string: its length byte, at most 127 bytes of text, the rest zero.
  std::string Name(size_t at) const {
    const size_t n = std::min<size_t>(bytes_[at], 127);
    return std::string(reinterpret_cast<const char*>(bytes_.data() + at + 1), n);
  }
  void SetName(size_t at, std::string_view text) {
    const size_t n = CutLength(text, 127);
    for (size_t i = 0; i < 128; ++i) bytes_[at + i] = 0;
    bytes_[at] = static_cast<uint8_t>(n);
    for (size_t i = 0; i < n; ++i) bytes_[at + 1 + i] = static_cast<uint8_t>(text[i]);
  }

  // The length of text cut to at most max bytes without splitting a double-byte character.
  static size_t CutLength(std::string_view text, size_t max) {
    size_t i = 0;
    while (i < text.size()) {
      const auto c = static_cast<uint8_t>(text[i]);
      const size_t step = ((c >= 0x81 && c <= 0x9F) || c >= 0xE0) && i + 1 < text.size() ? 2 : 1;
      if (i + step > max) break;
      i += step;
    }
    return i;
  }

 private:
  std::array<uint8_t, N> bytes_{};
};

}  // namespace kel
