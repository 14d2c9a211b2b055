#include "graphics/SystemFont.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "graphics/ARGB8888Font.h"
#include "graphics/ImageText.h"
#include "graphics/SystemFontCache.h"
#include "tests/graphics/FakeRasterizer.h"
#include "tests/graphics/TestImage.h"

namespace kel {
namespace {

using test::FakeRasterizer;
using test::TestImage;

// The pixel rule written out channel by channel, with its signed difference.
uint32_t ReferenceBlend(uint32_t d, uint32_t c, uint32_t g) {
  uint32_t g8 = g + (g >> 7);
  if ((d >> 24) == 0) return (c & 0xFFFFFF) | ((c >> 24) * g8 >> 8) << 24;
  int w = static_cast<int>(g8 >> 1);
  uint32_t out = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    int dv = (d >> shift) & 0xFF, cv = (c >> shift) & 0xFF;
    out |= static_cast<uint32_t>(std::clamp(dv + (((cv - dv) * w) >> 7), 0, 255)) << shift;
  }
  return out;
}

TEST(GlyphPixelTest, MatchesTheChannelRuleForEveryCoverage) {
  uint32_t seed = 1;
  auto next = [&] { return seed = seed * 1664525u + 1013904223u; };
  for (uint32_t g = 0; g < 256; ++g) {
    for (int i = 0; i < 2000; ++i) {
      uint32_t d = next(), c = next();
      if (i % 7 == 0) d &= 0x00FFFFFF;
      if (i % 5 == 0) d = (d & 0xFF00FF00u) | 0x00FF00FFu;  // extremes in two channels
      ASSERT_EQ(BlendGlyphPixel(d, c, g), ReferenceBlend(d, c, g)) << std::hex << d << " " << c << " " << g;
    }
  }
}

// Glyphs from the fake rasteriser through the process-wide cache.
struct FakeGlyphs : ::testing::Test {
  FakeGlyphs() {
    auto r = std::make_unique<FakeRasterizer>();
    fake = r.get();
    GlyphCache().SetRasterizer(std::move(r));
  }
  ~FakeGlyphs() override { GlyphCache().SetRasterizer(nullptr); }
  FakeRasterizer* fake = nullptr;
};

TEST_F(FakeGlyphs, FullCoverageGivesTheColour) {
  TSystemFont font("face", 0, false, TFontLayers::Default(), 1);
  TestImage img(8, 4, 0xFF000000u);
  img.At(1, 0) = 0;
  font.DrawChar(img.Target(), 0, 0, 'A', 0xFF806040u, false, 2, 2);
  EXPECT_EQ(img.At(0, 0), 0xFF806040u);  // over opaque: weight 128 reaches the colour
  EXPECT_EQ(img.At(1, 0), 0xFF806040u);  // over alpha 0: the colour, alpha × 256 >> 8
  EXPECT_EQ(img.At(2, 0), 0xFF000000u);
}

TEST_F(FakeGlyphs, PartialCoverageFollowsTheTwoRules) {
  // Cell 8 × 2 at supersampling 2: a 16 × 4 surface whose column 0 is inked, so cell
  // column 0 has coverage 510 / 4 = 127.
  fake->inkRight = 1;
  TSystemFont font("face", 0, false, TFontLayers::Default(), 2);
  TestImage img(8, 4, 0xFF000000u);
  img.At(0, 1) = 0;
  font.DrawChar(img.Target(), 0, 0, 'B', 0xFF806040u, false, 8, 2);
  // Opaque destination: w = 63, each channel 0 + (c × 63) >> 7; alpha stays 255.
  EXPECT_EQ(img.At(0, 0), 0xFF3F2F1Fu);
  // Transparent destination: the colour with alpha 255 × 127 >> 8.
  EXPECT_EQ(img.At(0, 1), 0x7E806040u);
  EXPECT_EQ(img.At(1, 0), 0xFF000000u);
  // A translucent colour moves an opaque pixel's alpha toward its own: 255 + (-127 × 63) >> 7.
  TestImage translucent(8, 4, 0xFF000000u);
  font.DrawChar(translucent.Target(), 0, 0, 'B', 0x80806040u, false, 8, 2);
  EXPECT_EQ(translucent.At(0, 0) >> 24, 192u);
}

TEST_F(FakeGlyphs, LayersDrawInOrderWithOffsetsAndOwnColours) {
  fake->inkLeft = 0, fake->inkRight = 16;
  TFontLayers layers;
  layers.color[0] = 0x66112233u;  // a shadow that keeps its own RGB
  layers.offsetX[0] = 2;
  layers.offsetY[0] = 2;
  layers.flags[0] = 1;
  layers.color[1] = 0;  // alpha 0: left out
  layers.color[15] = 0xFFFFFFFFu;
  TSystemFont font("face", 0, false, layers, 1);
  TestImage img(8, 8, 0);
  font.DrawChar(img.Target(), 0, 0, 'A', 0xFFFF0000u, false, 3, 3);
  EXPECT_EQ(img.At(0, 0), 0xFFFF0000u);
  EXPECT_EQ(img.At(4, 4), 0x66112233u);  // shadow alone: alpha 0x66 × 0xFF / 255
  EXPECT_EQ(img.At(2, 2), 0xFFFF0000u);  // text over shadow: full coverage gives the text colour
  EXPECT_EQ(img.At(5, 5), 0u);
  font.DrawChar(img.Target(), INT32_MAX, INT32_MIN, 'A', 0xFFFF0000u, false, 3, 3);  // far away, no overflow
  TestImage none(8, 8, 0);
  font.DrawChar(none.Target(), 0, 0, 'A', 0x00FFFFFFu, false, 3, 3);
  EXPECT_EQ(none.Changed(0).count, 0);
}

TEST_F(FakeGlyphs, SpacesMeasureTheCellAndDrawNothing) {
  TSystemFont font("face", 0, false, TFontLayers::Default(), 2);
  EXPECT_EQ(font.GetCharSize(0x20, 24, false, 20), (FontSize{12, 20}));
  EXPECT_EQ(font.GetCharSize(0x20, 24, true, 20), (FontSize{24, 10}));
  EXPECT_EQ(font.GetCharSize(0x8140, 24, false, 20), (FontSize{24, 20}));
  TestImage img(30, 30, 0);
  font.DrawText(img.Target(), 0, 0, "\x81\x40 ", 0xFFFFFFFFu, false, 24, 20);
  EXPECT_EQ(img.Changed(0).count, 0);
  fake->advance16 = 4;  // a quarter of the surface width
  EXPECT_EQ(font.GetCharSize('A', 24, false, 20), (FontSize{6, 20}));
  EXPECT_EQ(font.GetCharSize('A', 24, true, 20), (FontSize{20, 6}));
}

TEST_F(FakeGlyphs, CentringMovesNarrowGlyphsToTheMiddle) {
  fake->inkLeft = 0, fake->inkRight = 4;  // the first quarter of the cell
  fake->advance16 = 4;
  TSystemFont centred("face", 0, true, TFontLayers::Default(), 1);
  TestImage img(16, 4, 0);
  centred.DrawChar(img.Target(), 0, 0, 'A', 0xFFFFFFFFu, false, 8, 2);
  EXPECT_EQ(img.Changed(0).left, 3);  // (8 - 2) / 2
  TestImage v(16, 8, 0);
  centred.DrawChar(v.Target(), 0, 0, 'A', 0xFFFFFFFFu, true, 8, 2);  // no centring for vertical text
  EXPECT_EQ(v.Changed(0).left, 0);
}

TEST_F(FakeGlyphs, FontObjectMeasuresTheLastCharacter) {
  fake->advance16 = 4;
  TARGB8888Font f;
  EXPECT_EQ(f.GetCharSize("A", 8, false, 8), (FontSize{0, 0}));  // no font
  f.SetSystemFont("face", 0, false, 1);
  EXPECT_EQ(f.GetCharSize("A ", 8, false, 8), (FontSize{4, 8}));
  EXPECT_EQ(f.GetCharSize(" A", 8, false, 8), (FontSize{2, 8}));
  EXPECT_EQ(f.Name(), "face");
}

// The pinned font file: the metrics that message layout depends on.
struct PinnedGlyphs : ::testing::Test {
  void SetUp() override {
    if (!std::filesystem::exists(platform::kPinnedFontFile)) GTEST_SKIP() << "pinned font file missing";
    GlyphCache().SetRasterizer(platform::MakePinnedFontRasterizer(platform::kPinnedFontFile));
  }
  void TearDown() override { GlyphCache().SetRasterizer(nullptr); }
};

TEST_F(PinnedGlyphs, AdvancesOfHalfAndFullWidthCharacters) {
  struct Case {
    const char* what;
    uint32_t code;
    FontSize horizontal, vertical;
  };
  const Case cases[] = {
      {"ASCII letter", 'A', {12, 24}, {24, 12}},
      {"ASCII digit", '7', {12, 24}, {24, 12}},
      {"space", 0x20, {12, 24}, {24, 12}},
      {"half-width katakana", 0xB1, {12, 24}, {24, 12}},
      {"hiragana", 0x82A0, {24, 24}, {24, 24}},
      {"kanji", 0x88EA, {24, 24}, {24, 24}},
      {"full-width space", 0x8140, {24, 24}, {24, 24}},
  };
  for (uint32_t s : {1u, 2u, 4u, 8u}) {
    TSystemFont font("face", 0, false, TFontLayers::Default(), s);
    for (const Case& c : cases) {
      EXPECT_EQ(font.GetCharSize(c.code, 24, false, 24), c.horizontal) << c.what << " at " << s;
      EXPECT_EQ(font.GetCharSize(c.code, 24, true, 24), c.vertical) << c.what << " at " << s;
    }
  }
  // A line as message layout measures it: kana, ASCII, the full-width space, half-width kana.
  FontSlot(0).SetSystemFont("face", 0, false, 4);
  std::vector<uint32_t> pixels(400 * 40);
  GlyphTarget line{pixels.data(), 400, 400, 40};
  const char* text = "\x82\xA0\x82\xA2\x82\xA4" "ABC" "\x81\x40" "\xB1\xB2";
  EXPECT_EQ(DrawTextGlyphs(line, 0, 0, text, 0xFFFFFFFFu, 24, 24, 0, false), (FontSize{3 * 24 + 3 * 12 + 24 + 2 * 12, 0}));
  EXPECT_EQ(DrawTextGlyphs(line, 0, 0, text, 0xFFFFFFFFu, 24, 24, 0, true), (FontSize{0, 3 * 24 + 3 * 12 + 24 + 2 * 12}));
  FontSlot(0).SetSystemFont("", 0, false, 2);
  TSystemFont small("face", 0, false, TFontLayers::Default(), 4);
  EXPECT_EQ(small.GetCharSize('A', 16, false, 16), (FontSize{8, 16}));
  EXPECT_EQ(small.GetCharSize(0x82A0, 16, false, 16), (FontSize{16, 16}));
}

TEST_F(PinnedGlyphs, GlyphsLieInTheirCellAndVerticalTextTurnsHalfWidthOnly) {
  TSystemFont font("face", 0, false, TFontLayers::Default(), 4);
  auto box = [&](const char* text, bool vertical) {
    TestImage img(40, 40, 0);
    font.DrawText(img.Target(), 8, 8, text, 0xFFFFFFFFu, vertical, 24, 24);
    return img.Changed(0);
  };
  auto a = box("A", false);
  EXPECT_GT(a.count, 20);
  EXPECT_GE(a.left, 8);
  EXPECT_LE(a.right, 8 + 12);
  EXPECT_GE(a.top, 8);
  EXPECT_LE(a.bottom, 8 + 24);
  // A half-width hyphen is wide and flat across, tall and thin down the column.
  auto dashAcross = box("-", false), dashDown = box("-", true);
  EXPECT_GT(dashAcross.right - dashAcross.left, dashAcross.bottom - dashAcross.top);
  EXPECT_GT(dashDown.bottom - dashDown.top, dashDown.right - dashDown.left);
  EXPECT_GE(dashDown.left, 8);
  EXPECT_LE(dashDown.right, 8 + 24);
  EXPECT_LE(dashDown.bottom, 8 + 12);
  // The kanji "one" stays upright: flat in both directions.
  auto oneAcross = box("\x88\xEA", false), oneDown = box("\x88\xEA", true);
  EXPECT_GT(oneAcross.right - oneAcross.left, 3 * (oneAcross.bottom - oneAcross.top));
  EXPECT_GT(oneDown.right - oneDown.left, 3 * (oneDown.bottom - oneDown.top));
  // Vertical faces use the font's vertical forms: the long vowel mark runs down the column.
  auto barAcross = box("\x81\x5B", false), barDown = box("\x81\x5B", true);
  EXPECT_GT(barAcross.right - barAcross.left, 3 * (barAcross.bottom - barAcross.top));
  EXPECT_GT(barDown.bottom - barDown.top, 3 * (barDown.right - barDown.left));
  // The ideographic full stop sits in the top-right quarter of its cell when vertical.
  auto stopAcross = box("\x81\x42", false), stopDown = box("\x81\x42", true);
  EXPECT_LT(stopAcross.right, 8 + 12);
  EXPECT_GT(stopAcross.top, 8 + 12);
  EXPECT_GT(stopDown.left, 8 + 12);
  EXPECT_LT(stopDown.bottom, 8 + 12);
  // Bold is wider in ink than regular.
  TFontLayers bold = TFontLayers::Default();
  bold.weight[0] = 3;
  TSystemFont heavy("face", 0, false, bold, 4);
  TestImage regular(40, 40, 0), thick(40, 40, 0);
  font.DrawText(regular.Target(), 0, 0, "\x88\xEA", 0xFFFFFFFFu, false, 24, 24);
  heavy.DrawText(thick.Target(), 0, 0, "\x88\xEA", 0xFFFFFFFFu, false, 24, 24);
  EXPECT_GT(thick.Changed(0).count, regular.Changed(0).count);
}

}  // namespace
}  // namespace kel
