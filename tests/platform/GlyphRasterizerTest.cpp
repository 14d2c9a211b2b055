/*
 * Glyphs are drawn here into a byte-per-pixel surface, and the returned extent is checked. The
 * fontconfig test skips unless the pinned font file exists. An unknown face still draws through
 * fontconfig's fallback, and a rasterizer pinned to a missing font file returns a zero extent and
 * leaves the surface blank.
 */
#include "platform/GlyphRasterizer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

namespace kel::platform {
namespace {

// Only fully inked pixels (255) are counted, which matches the rasterizer writing just 0 and 255.
int Inked(const std::vector<uint8_t>& surface) {
  int n = 0;
  for (uint8_t v : surface) n += v == 255;
  return n;
}

TEST(GlyphRasterizerTest, FontconfigDrawsTheWindowsFacesWithAnInstalledFamily) {
  if (!std::filesystem::exists(kPinnedFontFile)) GTEST_SKIP() << "no Japanese font installed";
  auto rasterizer = MakeFontconfigRasterizer();
  FontDescription font;
  font.height = 48;
  font.width = 24;
  font.face = "\x82l\x82r \x83S\x83V\x83" "b\x83N";  // ＭＳ ゴシック
  std::vector<uint8_t> surface(48 * 48, 0);
  // With a font width of 24, this double-byte code takes 48 pixels across, twice the single-byte
  // 'A' below.
  TextExtent hiragana = rasterizer->Render(font, 0x82A0, 0, surface.data(), 48, 48);
  EXPECT_EQ(hiragana.x, 48);
  EXPECT_EQ(hiragana.y, 48);
  // More than 100 of the 2304 pixels inked shows a real glyph was drawn, not a blank box.
  EXPECT_GT(Inked(surface), 100);
  std::fill(surface.begin(), surface.end(), 0);
  EXPECT_EQ(rasterizer->Render(font, 'A', 0, surface.data(), 48, 48).x, 24);
  // Only 0 and 255 are written: the text is drawn without anti-aliasing.
  for (uint8_t v : surface) ASSERT_TRUE(v == 0 || v == 255);
  font.face = "No Such Face Anywhere";  // falls back to fontconfig's choice for Japanese text
  std::fill(surface.begin(), surface.end(), 0);
  rasterizer->Render(font, 0x82A0, 0, surface.data(), 48, 48);
  EXPECT_GT(Inked(surface), 100);
}

TEST(GlyphRasterizerTest, MissingFontFileDrawsNothing) {
  // The rasterizer is still made for a missing file, and Render then returns a zero extent without
  // touching the surface.
  auto rasterizer = MakePinnedFontRasterizer("/nonexistent/font.ttf");
  FontDescription font;
  font.height = 24;
  font.width = 12;
  std::vector<uint8_t> surface(24 * 24, 0);
  TextExtent e = rasterizer->Render(font, 'A', 0, surface.data(), 24, 24);
  EXPECT_EQ(e.x, 0);
  EXPECT_EQ(Inked(surface), 0);
}

}  // namespace
}  // namespace kel::platform
