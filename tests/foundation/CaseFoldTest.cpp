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

}  // namespace
}  // namespace kel
