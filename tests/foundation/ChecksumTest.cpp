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
