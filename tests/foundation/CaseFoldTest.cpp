#include "foundation/CaseFold.h"

#include <gtest/gtest.h>

namespace kel {
namespace {

struct ModeGuard {
  explicit ModeGuard(bool on) { SetMultiByteNames(on); }
  ~ModeGuard() { SetMultiByteNames(false); }
};

TEST(CaseFoldTest, CodePageLowerCasing) {
  ModeGuard mode(false);
  EXPECT_EQ(CaseFold("GameData\\BG01.PNG"), "gamedata\\bg01.png");
  EXPECT_EQ(CaseFold("\x82\x60\x82\x79"), "\x82\x81\x82\x9A");  // ＡＺ -> ａｚ
  EXPECT_EQ(CaseFold("\x83\x9F\x83\xB6"), "\x83\xBF\x83\xD6");  // ΑΩ -> αω
  EXPECT_EQ(CaseFold("\x84\x40\x84\x4E\x84\x4F\x84\x60"), "\x84\x70\x84\x7E\x84\x80\x84\x91");  // АНОЯ
  EXPECT_EQ(CaseFold("\x83\x41X"), "\x83\x41x");  // ア: its trail byte 'A' is not a letter
  EXPECT_EQ(CaseFold("A\x83"), "a\x83");          // a lead byte at the end stays
}

TEST(CaseFoldTest, MultiByteModeFoldsAsciiOnly) {
  ModeGuard mode(true);
  EXPECT_EQ(CaseFold("\x83\x41X\x82\x60"), "\x83\x41x\x82\x60");
  EXPECT_EQ(CompareNames("Script\\A.s", "SCRIPT\\a.S"), 0);
  EXPECT_LT(CompareNames("a", "B"), 0);
  // The code page's lower-casing of settings keys and cache keys ignores the mode.
  EXPECT_EQ(AnsiLowerCase("\x82\x60X\x83\x41"), "\x82\x81x\x83\x41");
  EXPECT_TRUE(SameTextAnsi("\x82\x60PS", "\x82\x81ps"));
  EXPECT_FALSE(SameTextAnsi("ab", "abc"));
}

// Folding a byte at a time, as the rules say, against the folding under test (which takes
// runs of ASCII eight bytes at a time) over every ASCII byte and double-byte characters
// placed at every offset.
std::string ByteWiseFold(std::string_view s, bool asciiOnly) {
  std::string out(s);
  for (size_t i = 0; i < out.size(); ++i) {
    auto c = static_cast<uint8_t>(out[i]);
    if ((c >= 0x81 && c <= 0x9F) || c >= 0xE0) {
      if (i + 1 < out.size() && !asciiOnly && c == 0x82 && static_cast<uint8_t>(out[i + 1]) >= 0x60 &&
          static_cast<uint8_t>(out[i + 1]) <= 0x79) {
        out[i + 1] = static_cast<char>(static_cast<uint8_t>(out[i + 1]) + 0x21);
      }
      ++i;
    } else if (c >= 'A' && c <= 'Z') {
      out[i] = static_cast<char>(c + 32);
    }
  }
  return out;
}

TEST(CaseFoldTest, AgreesWithByteWiseFolding) {
  std::string ascii;
  for (int c = 0; c < 128; ++c) ascii.push_back(static_cast<char>(c));
  const std::string fragments[] = {ascii, "\x82\x60", "\x83\x41", "\x95\x5C", "A", "Z", "@[`{", "\x82"};
  uint32_t state = 1;
  for (bool mode : {false, true}) {
    ModeGuard guard(mode);
    for (int round = 0; round < 2000; ++round) {
      std::string s;
      int parts = round % 9;
      for (int p = 0; p < parts; ++p) {
        state = state * 1103515245u + 12345u;
        const std::string& fragment = fragments[(state >> 16) % std::size(fragments)];
        size_t from = (state >> 8) % fragment.size();
        s += fragment.substr(from, 1 + (state >> 4) % 20);
      }
      ASSERT_EQ(CaseFold(s), ByteWiseFold(s, mode)) << round;
      std::string reused = "previous contents that are longer";
      CaseFold(s, reused);
      ASSERT_EQ(reused, CaseFold(s));
    }
  }
  EXPECT_EQ(AnsiLowerCase("ABC\x82\x60"), "abc\x82\x81");
  ModeGuard on(true);
  EXPECT_EQ(AnsiLowerCase("ABC\x82\x60"), "abc\x82\x81");  // whatever the mode
}

}  // namespace
}  // namespace kel
