/*
 * Checks DecipherEntry and EncipherEntry against ReferenceDecipher, which spells out generator
 * modes 2 and 3 with separate 32-bit halves. Other modes must match ScrambleBlock, and mode 0 must
 * leave data untouched. Le32 and PutLe32 read and write little-endian words inside strings for
 * that reference.
 */
#include "foundation/EntryCipher.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "foundation/ArchiveKeys.h"
#include "foundation/MTRandom.h"
#include "foundation/Scrambler.h"

namespace kel {
namespace {

// Builds the value from the highest byte down, so byte at+3 ends up in bits 24..31.
uint32_t Le32(const std::string& s, size_t at) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<uint8_t>(s[at + static_cast<size_t>(i)]);
  return v;
}
void PutLe32(std::string& s, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) s[at + static_cast<size_t>(i)] = static_cast<char>(v >> (8 * i));
}

// Modes 2 and 3 deciphered step by step as written, with separate 32-bit halves and
// byte-by-byte and quarter-by-quarter sums instead of lanes inside one word.
std::string ReferenceDecipher(std::string data, uint32_t mode, std::string_view name, uint32_t packKey,
                              std::string_view keyStream) {
  // Each mode has its own seeds, masks and tempering constants.
  const keys::GeneratorCipherKeys& k = mode == 3 ? keys::kCipherMode3 : keys::kCipherMode2;
  uint32_t a = k.seedA, b = k.seedB;
  // Folds the name into a and b. Each byte is weighted by its index modulo 256, so bytes 0, 256,
  // 512... add nothing to a.
  for (size_t i = 0; i < name.size(); ++i) {
    a = a + static_cast<uint8_t>(name[i]) * static_cast<uint32_t>(i % 256);
    b = b ^ a;
  }
  const auto len = static_cast<uint32_t>(data.size());
  // The seed mixes the length, the name hash and the pack key, and keeps only the low 24 bits
  // before it is multiplied by 9.
  uint32_t s = (len ^ k.lengthMask ^ a) + a + len;
  s = ((s + (len & 0xFFFFFF) * 7) ^ packKey) + b;
  s = s & 0xFFFFFF;
  TMTRandom gen(64, 39);
  gen.TemperB = k.temperB;
  gen.TemperC = k.temperC;
  gen.InitMultiplier = k.initMultiplier;
  if (keyStream.empty()) {
    gen.SetSeed(s * 9);
  } else {
    // At most 2496 bytes of the key stream are used, so the 3000-byte key stream in the test is
    // cut.
    gen.SetSeedWithKey(s * 9, keyStream.data(), std::min<size_t>(keyStream.size(), 2496));
  }
  std::string table(164, '\0');
  // A 41-word (164-byte) key table comes first, then two words for the running state. All 43 words
  // are drawn even when the data is shorter than 8 bytes and stays as it is.
  for (size_t i = 0; i < 41; ++i) PutLe32(table, 4 * i, gen.Next());
  uint32_t wLow = gen.Next(), wHigh = gen.Next();
  if (len < 8) return data;
  uint32_t r = gen.Next();
  // The start offset is any byte 0..127 in mode 2 and a multiple of 8 up to 120 in mode 3. The
  // furthest 8-byte read, at 127..134, still lies inside the 164-byte table.
  size_t p = mode == 2 ? (r & 0x7F) : (r & 15) * 8;
  const size_t step = mode == 2 ? 4 : 8;
  for (size_t at = 0; at + 8 <= data.size(); at += 8) {
    uint32_t kLow = Le32(table, p), kHigh = Le32(table, p + 4);
    // The key words first enter the running state, by XOR then addition; the plain words are the
    // stored words XORed with that state.
    wLow ^= kLow;
    wHigh ^= kHigh;
    wLow += kLow;
    wHigh += kHigh;
    uint32_t pLow = Le32(data, at) ^ wLow, pHigh = Le32(data, at + 4) ^ wHigh;
    PutLe32(data, at, pLow);
    PutLe32(data, at + 4, pHigh);
    if (mode == 2) {
      // Mode 2 feeds the plain block back as one 64-bit addition with carries across the halves,
      // then XORs it in.
      uint64_t w = (static_cast<uint64_t>(wHigh) << 32 | wLow) + (static_cast<uint64_t>(pHigh) << 32 | pLow);
      w ^= static_cast<uint64_t>(pHigh) << 32 | pLow;
      wLow = static_cast<uint32_t>(w);
      wHigh = static_cast<uint32_t>(w >> 32);
    } else {
      uint8_t w[8], q[8];
      for (int i = 0; i < 4; ++i) {
        w[i] = static_cast<uint8_t>(wLow >> (8 * i));
        w[4 + i] = static_cast<uint8_t>(wHigh >> (8 * i));
        q[i] = static_cast<uint8_t>(pLow >> (8 * i));
        q[4 + i] = static_cast<uint8_t>(pHigh >> (8 * i));
      }
      // Mode 3 adds and XORs byte by byte without carries, shifts each half left by one bit
      // (dropping its top bit), then adds the plain block in 16-bit lanes.
      for (int i = 0; i < 8; ++i) w[i] = static_cast<uint8_t>((w[i] + q[i]) ^ q[i]);
      wLow = (static_cast<uint32_t>(w[0]) | w[1] << 8 | w[2] << 16 | static_cast<uint32_t>(w[3]) << 24) << 1;
      wHigh = (static_cast<uint32_t>(w[4]) | w[5] << 8 | w[6] << 16 | static_cast<uint32_t>(w[7]) << 24) << 1;
      uint16_t wq[4] = {static_cast<uint16_t>(wLow), static_cast<uint16_t>(wLow >> 16), static_cast<uint16_t>(wHigh),
                        static_cast<uint16_t>(wHigh >> 16)};
      uint16_t pq[4] = {static_cast<uint16_t>(pLow), static_cast<uint16_t>(pLow >> 16), static_cast<uint16_t>(pHigh),
                        static_cast<uint16_t>(pHigh >> 16)};
      for (int i = 0; i < 4; ++i) wq[i] = static_cast<uint16_t>(wq[i] + pq[i]);
      wLow = wq[0] | static_cast<uint32_t>(wq[1]) << 16;
      wHigh = wq[2] | static_cast<uint32_t>(wq[3]) << 16;
    }
    // Mode 2 steps 4 bytes and mode 3 steps 8 bytes; & 0x7F wraps the offset back into 0..127.
    p = (p + step) & 0x7F;
  }
  return data;
}

TEST(EntryCipherTest, GeneratorModesFollowTheSteps) {
  std::mt19937 rng(77);
  const std::string names[] = {"", "a", "Script\\StartUp.s", "\x95\x5C\x8E\xA6\\\x83\x5C.png", std::string(300, 'n')};
  const std::string keyStreams[] = {"", "abcde", std::string(3000, '\x33')};
  for (int round = 0; round < 300; ++round) {
    // The first 40 rounds cover every length 0..39, so all lengths below one 8-byte block and
    // every tail size are hit. Later rounds use random lengths up to 2999.
    size_t len = round < 40 ? static_cast<size_t>(round) : rng() % 3000;
    std::string stored(len, '\0');
    for (char& c : stored) c = static_cast<char>(rng());
    // Rounds alternate between modes 2 and 3, while names and key streams cycle at their own
    // periods.
    const uint32_t mode = 2 + static_cast<uint32_t>(round % 2);
    const std::string& name = names[static_cast<size_t>(round) % std::size(names)];
    const std::string& keyStream = keyStreams[static_cast<size_t>(round) % std::size(keyStreams)];
    const uint32_t packKey = rng() & 0x0FFFFFFF;

    std::string got = stored;
    DecipherEntry(got.data(), got.size(), mode, name, packKey, keyStream);
    ASSERT_EQ(got, ReferenceDecipher(stored, mode, name, packKey, keyStream)) << round;
    EXPECT_EQ(got.substr(len / 8 * 8), stored.substr(len / 8 * 8));  // the tail stays
    EncipherEntry(got.data(), got.size(), mode, name, packKey, keyStream);
    // Enciphering the deciphered bytes must restore the stored bytes exactly.
    ASSERT_EQ(got, stored) << round;
  }
}

TEST(EntryCipherTest, OtherModes) {
  std::string data = "twenty-four bytes of it!";
  std::string copy = data;
  DecipherEntry(copy.data(), copy.size(), 0, "n", 5, "");
  EXPECT_EQ(copy, data);
  // These modes must act as the scrambler deciphering with the pack key 5; the key stream passed
  // has no effect on them.
  for (uint32_t mode : {1u, 4u, 0xFFFFFFFFu}) {
    std::string viaCipher = data, viaScrambler = data;
    DecipherEntry(viaCipher.data(), viaCipher.size(), mode, "n", 5, "ignored");
    ScrambleBlock(viaScrambler.data(), viaScrambler.size(), ScrambleMode::Decipher, 5);
    EXPECT_EQ(viaCipher, viaScrambler) << mode;
  }
}

}  // namespace
}  // namespace kel
