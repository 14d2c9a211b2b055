/*
 * Tests ScrambleBlock and CipherName. ScrambleBlock scrambles a buffer in place in 8-byte blocks,
 * keyed by a number and the buffer length. CipherName maps a name to another string and back.
 * Round trips, the untouched tail, the chaining from block to block and one pinned output fix the
 * behaviour that stored data depends on.
 */
#include "foundation/Scrambler.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace kel {
namespace {

std::string ScrambleInput(size_t n, uint32_t seed) {
  std::mt19937 rng(seed);
  std::string s(n, '\0');
  for (char& c : s) c = static_cast<char>(rng());
  return s;
}

// s is taken by value, so the caller's string is left as it was.
std::string Scrambled(std::string s, ScrambleMode mode, uint32_t key, size_t length) {
  ScrambleBlock(s.data(), length, mode, key);
  return s;
}

TEST(ScrambleBlockTest, RoundTripsAndLeavesTheTail) {
  for (size_t len = 0; len <= 17; ++len) {
    std::string plain = ScrambleInput(len, static_cast<uint32_t>(len));
    std::string cipher = Scrambled(plain, ScrambleMode::Encipher, 0x1234u, len);
    // Only whole blocks change: at length 17, 16 bytes are scrambled and one byte is left as it
    // was.
    size_t covered = len / 8 * 8;
    EXPECT_EQ(cipher.substr(covered), plain.substr(covered)) << len;
    if (covered) {
      EXPECT_NE(cipher.substr(0, covered), plain.substr(0, covered)) << len;
    }
    EXPECT_EQ(Scrambled(cipher, ScrambleMode::Decipher, 0x1234u, len), plain) << len;
  }
}

TEST(ScrambleBlockTest, KeyDependsOnLengthKeyAndEarlierPlainText) {
  std::string plain = ScrambleInput(32, 1);
  std::string base = Scrambled(plain, ScrambleMode::Encipher, 5, 32);
  // Another length or key changes every block from the first on.
  EXPECT_NE(Scrambled(plain, ScrambleMode::Encipher, 5, 24).substr(0, 8), base.substr(0, 8));
  EXPECT_NE(Scrambled(plain, ScrambleMode::Encipher, 6, 32).substr(0, 8), base.substr(0, 8));
  // A change in block 1 leaves block 0 and changes every block after it.
  std::string changed = plain;
  // Byte 9 lies in block 1, which spans bytes 8 to 15.
  changed[9] ^= 1;
  std::string c2 = Scrambled(changed, ScrambleMode::Encipher, 5, 32);
  EXPECT_EQ(c2.substr(0, 8), base.substr(0, 8));
  EXPECT_NE(c2.substr(16, 8), base.substr(16, 8));
  EXPECT_NE(c2.substr(24, 8), base.substr(24, 8));
}

TEST(ScrambleBlockTest, StoredFormIsStable) {
  // Data already written must stay readable: this pins the scrambler's constants.
  std::string s = Scrambled("0123456789abcdef", ScrambleMode::Encipher, 0, 16);
  std::string hex;
  for (unsigned char c : s) {
    char b[3];
    snprintf(b, sizeof b, "%02x", c);
    hex += b;
  }
  EXPECT_EQ(hex, "bf06d8b0bb02dcb440b972731fe07273");
}

TEST(CipherNameTest, SelfInverseAndKeyedByTheLowByte) {
  const std::string name = "System\\etc\\\x83\x5C\x83t\x83g.txt";  // ソフト
  for (uint32_t key : {0u, 1u, 0x3Du, 0xFFFFFFFFu}) {
    std::string once = CipherName(name, false, key);
    EXPECT_NE(once, name);
    EXPECT_EQ(CipherName(once, true, key), name);
    // Only the key's low byte matters, so key + 256 gives the same result.
    EXPECT_EQ(CipherName(name, false, key + 256), once);
  }
  EXPECT_EQ(CipherName("", false, 9), "");
  // n = 1, key 0: k = (1 + 0xA7) & 0xFF = 0xA8; t = ((1 ^ 0xA8) + 1) & 0xFF = 0xAA.
  EXPECT_EQ(CipherName("a", false, 0), "\xCB");
}

}  // namespace
}  // namespace kel
