#include "graphics/BitmapFont.h"

#include <gtest/gtest.h>

#include "graphics/ARGB8888Font.h"
#include "tests/graphics/OfWriter.h"
#include "tests/graphics/TestImage.h"

namespace kel {
namespace {

using test::OfFont;
using test::TestImage;

// Glyph 'A' in cell 4 of page 0 (map entry 0 means no glyph): row 0 holds palette bytes
// 1, 2, 0, 1; 'B' (half advance)
// in cell 0x11 of page 1; the full-width space has an advance and a glyph.
OfFont SmallFont(uint8_t colourMode) {
  OfFont f;
  f.colourMode = colourMode;
  f.palette = {{1, 0xFF808080u}, {2, 0x80FF0000u}, {3, 0xFF000000u}};
  f.glyphs = {{'A', 0, 0x04, 128, 128}, {'B', 1, 0x11, 64, 96}, {0x0140, 0, 0x01, 128, 128}, {'C', 0, 0x02}};
  f.pages.assign(2, std::vector<uint8_t>(64 * 64, 0));
  uint8_t* row0 = f.pages[0].data() + 16;
  row0[0] = 1, row0[1] = 2, row0[2] = 0, row0[3] = 1;
  for (int y = 0; y < 4; ++y)
    for (int x = 4; x < 8; ++x) f.pages[0][y * 64 + x] = 1;  // the full-width space's cell is inked
  for (int y = 0; y < 4; ++y)
    for (int x = 8; x < 12; ++x) f.pages[0][y * 64 + x] = 3;  // 'C': a black square
  return f;
}

TBitmapFont Load(const OfFont& f) {
  MemoryStream s(f.Bytes());
  TBitmapFont font;
  EXPECT_TRUE(font.Load(&s, nullptr));
  return font;
}

TEST(BitmapFontTest, GlyphIndexOfShiftJisCodes) {
  const std::pair<uint32_t, uint32_t> cases[] = {{0x41, 0x41},     {0xFF, 0xFF},     {0x8140, 0x0140},
                                                 {0x9FFC, 0x1FFC}, {0xE040, 0x2040}, {0xFFFF, 0x3FFF},
                                                 {0x0100, 0},      {0x80FF, 0},      {0xA000, 0},
                                                 {0xDFFF, 0}};
  for (auto [code, index] : cases) EXPECT_EQ(TBitmapFont::GlyphIndex(code), index) << std::hex << code;
}

TEST(BitmapFontTest, AdvancesScaleWithTheRequestedCell) {
  TBitmapFont font = Load(SmallFont(0));
  EXPECT_EQ(font.GetCharSize('A', 4, false, 4), (FontSize{4, 4}));
  EXPECT_EQ(font.GetCharSize('B', 4, false, 4), (FontSize{2, 3}));
  EXPECT_EQ(font.GetCharSize('B', 8, false, 12), (FontSize{4, 9}));
  EXPECT_EQ(font.GetCharSize('Z', 4, false, 4), (FontSize{0, 0}));
  EXPECT_EQ(font.GetCharSize(0xA041, 4, false, 4), (FontSize{0, 0}));  // glyph 0 has no map entry
  EXPECT_EQ(font.GetTextSize("BA", 4, false, 4), (FontSize{2, 3}));     // the first character counts
  EXPECT_EQ(font.GetCharSize('A', 4, true, 4), (FontSize{0, 0}));       // no vertical file
}

TEST(BitmapFontTest, MultiplyModeDrawsHandComputedPixels) {
  TBitmapFont font = Load(SmallFont(0));
  TestImage img(8, 8, 0xFF0000FFu);
  img.At(1, 0) = 0;
  img.At(3, 0) = 0x00123456u;
  font.DrawText(img.Target(), 0, 0, false, 0xFFFF8000u, 4, 4, "A");
  // Palette 0xFF808080 × colour 0xFFFF8000 = 0xFE7F4000, blended over opaque blue with weight 127.
  EXPECT_EQ(img.At(0, 0), 0xFF7E3F01u);
  // Onto alpha 0 the coloured pixel is stored as it is: 0x80FF0000 × colour.
  EXPECT_EQ(img.At(1, 0), 0x7FFE0000u);
  EXPECT_EQ(img.At(2, 0), 0xFF0000FFu);  // byte 0 is skipped
  EXPECT_EQ(img.At(3, 0), 0xFE7F4000u);
  EXPECT_EQ(img.At(0, 1), 0xFF0000FFu);
}

TEST(BitmapFontTest, TintModeAddsTheColourAndScalesAlpha) {
  TBitmapFont font = Load(SmallFont(1));
  TestImage img(8, 8, 0);
  font.DrawText(img.Target(), 0, 0, false, 0xFFFF8000u, 4, 4, "A");
  EXPECT_EQ(img.At(0, 0), 0xFEFEFE7Fu);
  TestImage red(8, 8, 0);
  font.DrawText(red.Target(), 0, 0, false, 0xFFFF0000u, 4, 4, "C");  // black drawn in red is red
  EXPECT_EQ(red.At(1, 1), 0xFEFE0000u);
  TBitmapFont multiply = Load(SmallFont(0));
  TestImage black(8, 8, 0);
  multiply.DrawText(black.Target(), 0, 0, false, 0xFFFF0000u, 4, 4, "C");  // multiply keeps it black
  EXPECT_EQ(black.At(1, 1), 0xFE000000u);
}

TEST(BitmapFontTest, NothingDrawnForSpacesTransparentColourOrOneColumn) {
  TBitmapFont font = Load(SmallFont(0));
  TestImage img(8, 8, 0xFF0000FFu);
  EXPECT_EQ(font.DrawChar(img.Target(), 0, 0, 0x8140, 0xFFFFFFFFu, false), (FontSize{4, 4}));
  font.DrawText(img.Target(), 0, 0, false, 0x00FFFFFFu, 4, 4, "C");
  font.DrawText(img.Target(), 7, 0, false, 0xFFFFFFFFu, 4, 4, "C");  // one column left after clipping
  EXPECT_EQ(img.Changed(0xFF0000FFu).count, 0);
  font.DrawText(img.Target(), INT32_MAX - 1, 0, false, 0xFFFFFFFFu, 4, 4, "C");  // far away, no overflow
  font.DrawText(img.Target(), 0, INT32_MIN, false, 0xFFFFFFFFu, INT32_MAX, 4, "C");
  font.DrawText(img.Target(), 6, 0, false, 0xFFFFFFFFu, 4, 4, "C");  // two columns are drawn
  EXPECT_EQ(img.Changed(0xFF0000FFu).count, 8);
}

TEST(BitmapFontTest, ScaledDrawingInterpolatesFromThePage) {
  OfFont f = SmallFont(0);
  for (int y = 0; y < 4; ++y)
    for (int x = 16; x < 20; ++x) f.pages[0][y * 64 + x] = 1;  // 'A' a solid grey square
  TBitmapFont font = Load(f);
  TestImage img(16, 16, 0);
  font.DrawText(img.Target(), 0, 0, false, 0xFFFFFFFFu, 8, 8, "A");
  // Near weights 127/128 twice, then the multiply by white.
  EXPECT_EQ(img.At(0, 0), 0xFA7D7D7Du);
  EXPECT_EQ(img.At(1, 1), 0xFA7D7D7Du);
  // The last column mixes with the page's next column (palette 0 = transparent black).
  EXPECT_EQ(img.At(7, 0), 0x7B3D3D3Du);
  EXPECT_EQ(img.Changed(0).right, 8);
  EXPECT_EQ(img.Changed(0).bottom, 8);
}

TEST(BitmapFontTest, DamagedFilesGiveAnEmptyOrShorterFont) {
  OfFont shortFont = SmallFont(0);
  shortFont.declaredPages = 2;
  std::string bytes = shortFont.Bytes();
  bytes.resize(bytes.size() - 100);  // the second page is cut
  MemoryStream s(bytes);
  TBitmapFont font;
  ASSERT_TRUE(font.Load(&s, nullptr));
  EXPECT_EQ(font.HeaderOf(false).pageCount, 1);
  TestImage img(8, 8, 0);
  font.DrawText(img.Target(), 0, 0, false, 0xFFFFFFFFu, 4, 4, "B");  // on the lost page
  EXPECT_EQ(img.Changed(0).count, 0);

  OfFont zeroCell = SmallFont(0);
  zeroCell.cellWidth = 0;
  TBitmapFont empty = Load(zeroCell);
  EXPECT_EQ(empty.HeaderOf(false).pageCount, 0);
  EXPECT_EQ(empty.GetCharSize('A', 4, false, 4), (FontSize{0, 0}));
  empty.DrawText(img.Target(), 0, 0, false, 0xFFFFFFFFu, 8, 8, "A");

  OfFont hugePages = SmallFont(0);
  hugePages.pageWidth = 0xFFFF;
  hugePages.pageHeight = 0xFFFF;
  hugePages.declaredPages = 255;
  EXPECT_EQ(Load(hugePages).HeaderOf(false).pageCount, 0);

  MemoryStream tiny(std::string(10, '\x01'));
  TBitmapFont truncated;
  EXPECT_TRUE(truncated.Load(&tiny, nullptr));
  EXPECT_EQ(truncated.HeaderOf(false).pageCount, 0);
}

TEST(BitmapFontTest, FontObjectKeepsItsFontWhenBothStreamsAreMissing) {
  TARGB8888Font f;
  f.SetSystemFont("face", 0, false, 2);
  EXPECT_FALSE(f.LoadBitmapFont("bmp", nullptr, nullptr));
  EXPECT_EQ(f.Name(), "face");
  EXPECT_NE(f.SystemFont(), nullptr);
  MemoryStream vertical(SmallFont(0).Bytes());
  EXPECT_TRUE(f.LoadBitmapFont("bmp", nullptr, &vertical));
  EXPECT_EQ(f.Name(), "bmp");
  EXPECT_EQ(f.SystemFont(), nullptr);
  EXPECT_EQ(f.GetCharSize("A", 4, true, 4), (FontSize{4, 4}));
  EXPECT_EQ(f.GetCharSize("A", 4, false, 4), (FontSize{0, 0}));
}

}  // namespace
}  // namespace kel
