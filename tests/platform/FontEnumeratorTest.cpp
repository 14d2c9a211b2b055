/*
 * Two font enumerators are checked here: a fixed list that offers the usual Windows faces with no
 * host family behind them, and a fontconfig one whose offered families must be Shift-JIS, named in
 * CP932 and each resolvable to an installed family. The fontconfig test skips when no Japanese
 * font or no gothic face is installed, so its later checks run only on machines that have one.
 */
#include "platform/FontEnumerator.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/Cp932.h"
#include "platform/headless/FixedFontEnumerator.h"

namespace kel::platform {
namespace {

const std::string kGothic = "\x82l\x82r \x83S\x83V\x83" "b\x83N";  // ＭＳ ゴシック
const std::string kMincho = "\x82l\x82r \x96\xBE\x92\xA9";         // ＭＳ 明朝

TEST(FontEnumeratorTest, FixedListIsTheCommonWindowsFaces) {
  FixedFontEnumerator fonts;
  auto families = fonts.Families();
  ASSERT_GE(families.size(), 4u);
  // The fixed list puts the gothic face first, with the Shift-JIS character set and fixed pitch.
  EXPECT_EQ(families[0], (FontFamily{kGothic, kShiftJisCharSet, kFixedPitch}));
  EXPECT_EQ(fonts.HostFamily(kGothic), "");
}

TEST(FontEnumeratorTest, FontconfigOffersWindowsFacesForInstalledJapaneseFamilies) {
  auto fonts = MakeFontconfigEnumerator();
  auto families = fonts->Families();
  if (families.empty()) GTEST_SKIP() << "no Japanese font installed";
  for (const FontFamily& f : families) {
    EXPECT_EQ(f.charSet, kShiftJisCharSet);
    // A name with bytes that do not decode would come back changed through this round trip, as a
    // bad byte becomes U+FFFD and that re-encodes as "?".
    EXPECT_EQ(Cp932ToUtf8(Utf8ToCp932(Cp932ToUtf8(f.name))), Cp932ToUtf8(f.name)) << "names are CP932";
    // Each family must carry a fixed or a variable pitch bit.
    EXPECT_NE(f.pitchAndFamily & (kFixedPitch | kVariablePitch), 0);
  }
  auto gothic = std::find_if(families.begin(), families.end(), [](const FontFamily& f) { return f.name == kGothic; });
  if (gothic == families.end()) GTEST_SKIP() << "no gothic family to alias";
  EXPECT_EQ(gothic->pitchAndFamily, kFixedPitch);
  // Unlike the fixed list, the fontconfig enumerator maps the Windows face to a real host family.
  EXPECT_FALSE(fonts->HostFamily(kGothic).empty());
  EXPECT_FALSE(fonts->HostFamily("ms ui gothic").empty());  // faces match without regard to case
  EXPECT_EQ(fonts->HostFamily("No Such Face"), "");
  // Every face offered resolves to an installed family.
  for (const FontFamily& f : families) EXPECT_FALSE(fonts->HostFamily(f.name).empty()) << Cp932ToUtf8(f.name);
  (void)kMincho;
}

}  // namespace
}  // namespace kel::platform
