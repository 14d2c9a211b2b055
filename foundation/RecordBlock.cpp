/*
 * Reads and writes fields of a fixed-size byte record. Each accessor first checks through Fits
 * that the field lies wholly inside the record, so outside offsets read 0 or an empty span and
 * writes are dropped; floats reuse the 32-bit path by bit reinterpretation.
 */
#include "foundation/RecordBlock.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "foundation/LittleEndian.h"
#include "foundation/TextRoutines.h"

namespace kel {

std::string GetShortString(std::span<const uint8_t> field) {
  if (field.empty()) return {};
  // The length byte is clamped to the field: an 8-byte field whose length byte holds 200 yields 7
  // characters.
  const size_t n = std::min<size_t>(field[0], field.size() - 1);
  return std::string(reinterpret_cast<const char*>(field.data() + 1), n);
}

void PutShortString(std::span<uint8_t> field, std::string_view text) {
  if (field.empty()) return;
  const size_t limit = std::min<size_t>(field.size() - 1, 255);
  size_t n = 0;
  while (n < text.size()) {
    // A lead byte keeps its trail byte with it, so with limit 3 and "ab" plus a double-byte
    // character, n stops at 2. Zeroing the field afterwards clears the bytes of any longer earlier
    // string.
    const size_t step = IsSJISLeadByte(text[n]) && n + 1 < text.size() ? 2 : 1;
    if (n + step > limit) break;
    n += step;
  }
  std::fill(field.begin(), field.end(), uint8_t{0});
  field[0] = static_cast<uint8_t>(n);
  std::copy_n(reinterpret_cast<const uint8_t*>(text.data()), n, field.data() + 1);
}

int32_t RoundToInt32(float v) {
  if (std::isnan(v)) return 0;
  const double r = std::round(static_cast<double>(v));
  // Clamping in double before the cast avoids an out-of-range conversion; std::round sends -2.5 to
  // -3.
  if (r <= -2147483648.0) return INT32_MIN;
  if (r >= 2147483647.0) return INT32_MAX;
  return static_cast<int32_t>(r);
}

uint8_t RecordBlock::U8(size_t offset) const { return Fits(offset, 1) ? bytes_[offset] : 0; }

void RecordBlock::SetU8(size_t offset, uint8_t v) {
  if (Fits(offset, 1)) bytes_[offset] = v;
}

uint32_t RecordBlock::U32(size_t offset) const { return Fits(offset, 4) ? GetU32(bytes_.data() + offset) : 0; }

void RecordBlock::SetU32(size_t offset, uint32_t v) {
  if (Fits(offset, 4)) PutU32(bytes_.data() + offset, v);
}

float RecordBlock::F32(size_t offset) const { return std::bit_cast<float>(U32(offset)); }

void RecordBlock::SetF32(size_t offset, float v) { SetU32(offset, std::bit_cast<uint32_t>(v)); }

std::string RecordBlock::ShortString(size_t offset, size_t fieldSize) const {
  return GetShortString(Bytes(offset, fieldSize));
}

void RecordBlock::SetShortString(size_t offset, size_t fieldSize, std::string_view text) {
  PutShortString(Bytes(offset, fieldSize), text);
}

std::span<uint8_t> RecordBlock::Bytes(size_t offset, size_t n) {
  return Fits(offset, n) ? std::span<uint8_t>(bytes_.data() + offset, n) : std::span<uint8_t>();
}

std::span<const uint8_t> RecordBlock::Bytes(size_t offset, size_t n) const {
  return Fits(offset, n) ? std::span<const uint8_t>(bytes_.data() + offset, n) : std::span<const uint8_t>();
}

bool RecordBlock::ReadFrom(Stream& stream) {
  std::vector<uint8_t> incoming(bytes_.size());
  // Reading into a separate buffer after the length check leaves bytes_ unchanged on failure.
  if (stream.Remaining() < static_cast<int64_t>(incoming.size()) || !stream.ReadExact(incoming.data(), incoming.size()))
    return false;
  bytes_ = std::move(incoming);
  return true;
}

}  // namespace kel
