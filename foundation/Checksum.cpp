#include "foundation/Checksum.h"

#include "foundation/LittleEndian.h"

namespace kel {

uint32_t Checksum64(const void* buffer, size_t length) {
  const auto* p = static_cast<const uint8_t*>(buffer);
  // The four key lanes always hold the same value, so one key serves them all.
  uint16_t s0 = 0, s1 = 0, s2 = 0, s3 = 0, k = 0;
  for (size_t b = length / 8; b > 0; --b, p += 8) {
    k = static_cast<uint16_t>(k + 0x0307);
    s0 = static_cast<uint16_t>(s0 + (GetU16(p) ^ k));
    s1 = static_cast<uint16_t>(s1 + (GetU16(p + 2) ^ k));
    s2 = static_cast<uint16_t>(s2 + (GetU16(p + 4) ^ k));
    s3 = static_cast<uint16_t>(s3 + (GetU16(p + 6) ^ k));
  }
  return (s0 | (static_cast<uint32_t>(s1) << 16)) ^ (s2 | (static_cast<uint32_t>(s3) << 16));
}

std::string Crc16Hex(const void* buffer, size_t length) {
  const auto* p = static_cast<const uint8_t*>(buffer);
  uint32_t v = 0;
  for (size_t i = 0; i < length; ++i) {
    for (int bit = 0; bit < 8; ++bit) {
      uint32_t f = v & 1;
      v = (v >> 1) | (((p[i] >> bit) & 1u) << 15);
      if (f) v ^= 0x8408;
    }
  }
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out(4, '0');
  for (int i = 0; i < 4; ++i) out[i] = kHex[(v >> (12 - 4 * i)) & 15];
  return out;
}

}  // namespace kel
