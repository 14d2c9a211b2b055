#pragma once
// A fixed-size record of a stream form, read and written raw: numbers and short strings at
// fixed offsets. Saved states of display objects and the script state are such records;
// bytes no field names are kept as they were read, so a record round-trips whole.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/Stream.h"

namespace kel {

// A short string field of field.size() bytes: a length byte, then the text, the rest
// zero. The length read is clamped to the field, whatever byte a file holds.
std::string GetShortString(std::span<const uint8_t> field);
// Stores the text cut to field.size() - 1 bytes (at most 255), never splitting a
// double-byte character; the rest of the field is zeroed.
void PutShortString(std::span<uint8_t> field, std::string_view text);

// The 0 <-> -1 encoding of stored numbers whose zero marks an older record without the
// field: a 0 is written as -1; reading, a stored 0 gives the default and -1 gives 0.
constexpr int32_t ZeroAsMinusOne(int32_t v) { return v == 0 ? -1 : v; }
constexpr int32_t StoredOrDefault(int32_t stored, int32_t fallback) {
  return stored == 0 ? fallback : stored == -1 ? 0 : stored;
}

// A float rounded half away from zero into 32 bits, NaN as 0 and the rest clamped.
int32_t RoundToInt32(float v);

class RecordBlock {
 public:
  explicit RecordBlock(size_t size) : bytes_(size, 0) {}

  size_t Size() const { return bytes_.size(); }
  // Accessors outside the record read 0 and write nothing.
  uint8_t U8(size_t offset) const;
  void SetU8(size_t offset, uint8_t v);
  uint32_t U32(size_t offset) const;
  void SetU32(size_t offset, uint32_t v);
  int32_t I32(size_t offset) const { return static_cast<int32_t>(U32(offset)); }
  void SetI32(size_t offset, int32_t v) { SetU32(offset, static_cast<uint32_t>(v)); }
  float F32(size_t offset) const;
  void SetF32(size_t offset, float v);
  std::string ShortString(size_t offset, size_t fieldSize) const;
  void SetShortString(size_t offset, size_t fieldSize, std::string_view text);
  // n bytes at offset (empty when they do not fit).
  std::span<uint8_t> Bytes(size_t offset, size_t n);
  std::span<const uint8_t> Bytes(size_t offset, size_t n) const;

  // All or nothing: a short stream leaves the record as it was and answers false.
  bool ReadFrom(Stream& stream);
  bool WriteTo(Stream& stream) const { return stream.WriteAll(bytes_.data(), bytes_.size()); }

 private:
  bool Fits(size_t offset, size_t n) const { return offset <= bytes_.size() && n <= bytes_.size() - offset; }
  std::vector<uint8_t> bytes_;
};

}  // namespace kel
