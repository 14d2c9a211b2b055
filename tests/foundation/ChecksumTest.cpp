#include "foundation/Checksum.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace kel {
namespace {

uint32_t Sum(std::string_view s) { return Checksum64(s.data(), s.size()); }
std::string Crc(std::string_view s) { return Crc16Hex(s.data(), s.size()); }

TEST(Checksum64Test, KnownValuesAndUncoveredTail) {
  EXPECT_EQ(Sum("abcdefgh"), 0x0C040404u);
  EXPECT_EQ(Sum("abcdefghij"), 0x0C040404u);
  EXPECT_EQ(Sum("abcdefghijklmnop"), 0x30080008u);
  EXPECT_EQ(Sum("abcdefg"), 0u);
  EXPECT_EQ(Sum(""), 0u);
}

// The checksum as its definition reads: per whole 8-byte block, every key lane += 0x0307
// and every sum lane += word XOR key, all 16-bit.
uint32_t DefinitionChecksum(std::string_view s) {
  uint16_t sum[4] = {}, key[4] = {};
  for (size_t at = 0; at + 8 <= s.size(); at += 8) {
    for (int j = 0; j < 4; ++j) {
      key[j] = static_cast<uint16_t>(key[j] + 0x0307);
      auto word = static_cast<uint16_t>(static_cast<uint8_t>(s[at + 2 * j]) | static_cast<uint8_t>(s[at + 2 * j + 1]) << 8);
      sum[j] = static_cast<uint16_t>(sum[j] + (word ^ key[j]));
    }
  }
  return (sum[0] | static_cast<uint32_t>(sum[1]) << 16) ^ (sum[2] | static_cast<uint32_t>(sum[3]) << 16);
}

TEST(Checksum64Test, AgreesWithItsDefinitionAtEveryLength) {
  std::mt19937 rng(3);
  std::string data(70000, '\0');
  for (char& c : data) c = static_cast<char>(rng());
  for (size_t len = 0; len < 600; ++len) ASSERT_EQ(Sum(std::string_view(data).substr(3, len)), DefinitionChecksum(data.substr(3, len))) << len;
  // Long enough for the 0x0307 keys to wrap around 16 bits many times.
  EXPECT_EQ(Sum(std::string_view(data).substr(1, 69990)), DefinitionChecksum(data.substr(1, 69990)));
}

// CRC-16/KERMIT (reflected 0x8408, init 0, no final xor) in its usual table-free form; the
// system's CRC takes the data bit in at the top, so it equals KERMIT over the message
// followed by two zero bytes.
uint16_t Kermit(std::string_view s) {
  uint16_t crc = 0;
  for (unsigned char c : s) {
    crc ^= c;
    for (int i = 0; i < 8; ++i) crc = (crc & 1) ? static_cast<uint16_t>((crc >> 1) ^ 0x8408) : static_cast<uint16_t>(crc >> 1);
  }
  return crc;
}

TEST(Crc16HexTest, KnownValues) {
  EXPECT_EQ(Crc("abc"), "11ED");
  EXPECT_EQ(Crc(""), "0000");
  EXPECT_EQ(Kermit("123456789"), 0x2189);  // the catalogued check value of CRC-16/KERMIT
  EXPECT_EQ(Crc(std::string("123456789\0\0", 11)), "2189");
}

TEST(Crc16HexTest, EqualsKermitOfTheMessageWithTwoZeroBytes) {
  std::mt19937 rng(7);
  for (size_t len : {1u, 2u, 7u, 64u, 1000u}) {
    std::string m(len, '\0');
    for (char& c : m) c = static_cast<char>(rng());
    char expect[5];
    snprintf(expect, sizeof expect, "%04X", Kermit(m));
    EXPECT_EQ(Crc(m + std::string(2, '\0')), expect) << len;
  }
}

}  // namespace
}  // namespace kel
