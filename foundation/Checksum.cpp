#include "foundation/Checksum.h"

#include "foundation/LittleEndian.h"

namespace kel {

namespace {

// Eight blocks at a time: 32 independent 16-bit sums, lane i taking word i % 4 of block
// i / 4 with that block's key. All sums wrap at 16 bits, so they can be folded into the
// four lanes at the end. The loop has no dependency from one group to the next but the
// adds, and vectorises on any target.
constexpr size_t kGroupBlocks = 8;
constexpr size_t kGroupWords = kGroupBlocks * 4;

}  // namespace

uint32_t Checksum64(const void* buffer, size_t length) {
  const auto* p = static_cast<const uint8_t*>(buffer);
  size_t blocks = length / 8;
  // The four key lanes always hold the same value: 0x0307 times the block's number.
  uint16_t s[4] = {0, 0, 0, 0};
  uint16_t k = 0;

  if (blocks >= kGroupBlocks) {
    uint16_t acc[kGroupWords] = {};
    uint16_t key[kGroupWords];
    for (size_t i = 0; i < kGroupWords; ++i) key[i] = static_cast<uint16_t>(0x0307 * (i / 4 + 1));
    const auto step = static_cast<uint16_t>(0x0307 * kGroupBlocks);
    size_t groups = blocks / kGroupBlocks;
    for (size_t g = 0; g < groups; ++g, p += kGroupWords * 2) {
      for (size_t i = 0; i < kGroupWords; ++i) {
        acc[i] = static_cast<uint16_t>(acc[i] + (GetU16(p + 2 * i) ^ key[i]));
        key[i] = static_cast<uint16_t>(key[i] + step);
      }
    }
    for (size_t i = 0; i < kGroupWords; ++i) s[i % 4] = static_cast<uint16_t>(s[i % 4] + acc[i]);
    k = static_cast<uint16_t>(0x0307 * groups * kGroupBlocks);
    blocks -= groups * kGroupBlocks;
  }
  for (; blocks > 0; --blocks, p += 8) {
    k = static_cast<uint16_t>(k + 0x0307);
    for (int j = 0; j < 4; ++j) s[j] = static_cast<uint16_t>(s[j] + (GetU16(p + 2 * j) ^ k));
  }
  return (s[0] | (static_cast<uint32_t>(s[1]) << 16)) ^ (s[2] | (static_cast<uint32_t>(s[3]) << 16));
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
