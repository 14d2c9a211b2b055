#include "graphics/ImageText.h"

#include <gtest/gtest.h>

#include "graphics/ARGB8888.h"
#include "graphics/ARGB8888Font.h"
#include "graphics/SystemFontCache.h"
#include "tests/support/FontTableReset.h"
#include "tests/graphics/FakeRasterizer.h"
#include "tests/graphics/OfWriter.h"
#include "tests/graphics/TestImage.h"

namespace kel {
namespace {

// Slot 0 a system font whose glyphs advance a quarter of the cell; slot 3 a bitmap font that
// has only 'A' (half advance).
struct SlotFixture : ::testing::Test {
  SlotFixture() {
    auto r = std::make_unique<test::FakeRasterizer>();
    r->advance16 = 4;
    GlyphCache().SetRasterizer(std::move(r));
    FontSlot(0).SetSystemFont("face", 0, false, 1);
    test::OfFont of;
    of.glyphs = {{'A', 0, 0x01, 64, 64}};
    of.palette = {{1, 0xFFFFFFFFu}};
    of.pages.assign(1, std::vector<uint8_t>(64 * 64, 0));
    for (int y = 0; y < 4; ++y)
      for (int x = 4; x < 8; ++x) of.pages[0][y * 64 + x] = 1;
    MemoryStream s(of.Bytes()), v(of.Bytes());
    FontSlot(3).LoadBitmapFont("bmp", &s, &v);
  }
  ~SlotFixture() override {
    GlyphCache().SetRasterizer(nullptr);
    test::ResetFontTable();
  }
};

TEST_F(SlotFixture, MeasuringFallsBackToSlotZero) {
  EXPECT_EQ(MeasureChar("A", 8, 3, false, 8), (FontSize{4, 4}));
  EXPECT_EQ(MeasureChar("B", 8, 3, false, 8), (FontSize{2, 8}));  // slot 3 has no 'B'
  EXPECT_EQ(MeasureChar("A", 8, 9, false, 8), (FontSize{2, 8}));  // slot 9 is slot 0
  EXPECT_EQ(MeasureChar("A", 8, -1, false, 8), (FontSize{2, 8}));
}

TEST_F(SlotFixture, PenAdvancesByTheFontActuallyUsed) {
  test::TestImage img(64, 64, 0);
  EXPECT_EQ(DrawTextGlyphs(img.Target(), 0, 0, "ABA", 0xFFFFFFFFu, 8, 8, 3, false), (FontSize{10, 0}));
  EXPECT_EQ(img.At(0, 0), 0xFAFAFAFAu);    // 'A' from the bitmap font, scaled to 8 × 8
  EXPECT_EQ(img.At(12, 0), 0xFAFAFAFAu);   // the second 'A' at x = 6
  EXPECT_EQ(img.Changed(0).right, 6 + 8);
  test::TestImage b(16, 16, 0);
  DrawTextGlyphs(b.Target(), 0, 0, "B", 0xFFFFFFFFu, 8, 8, 3, false);  // drawn by slot 0
  EXPECT_EQ(b.At(7, 7), 0xFFFFFFFFu);
  EXPECT_EQ(b.Changed(0).right, 8);
  EXPECT_EQ(DrawTextGlyphs(img.Target(), 0, 0, "AB", 0xFFFFFFFFu, 8, 8, 3, true), (FontSize{0, 6}));
  // Double-byte characters stay whole; a lone lead byte at the end is a character of its own.
  EXPECT_EQ(DrawTextGlyphs(img.Target(), 0, 0, "\x82\xA0" "A\x82", 0xFFFFFFFFu, 8, 8, 0, false), (FontSize{6, 0}));
  EXPECT_EQ(DrawTextGlyphs(img.Target(), 0, 0, "", 0xFFFFFFFFu, 8, 8, 0, false), (FontSize{0, 0}));
}

TEST_F(SlotFixture, ImagesTakeTextIntoTheirCurrentBuffer) {
  TARGB8888 image;
  image.SetSize(20, 10);
  DrawText(image, 3, 2, "B", 0xFF102030u, 8, 8, 0, false);
  TALSGBitmap& b = *image.Bitmap();
  EXPECT_EQ(*b.Pixel(3, 2), 0xFF102030u);
  EXPECT_EQ(*b.Pixel(10, 9), 0xFF102030u);
  EXPECT_EQ(*b.Pixel(11, 9), 0u);
  EXPECT_EQ(*b.Pixel(2, 2), 0u);
  EXPECT_EQ(*b.Pixel(3, 1), 0u);
  TARGB8888 empty;
  empty.Clear();
  DrawText(empty, 0, 0, "B", 0xFFFFFFFFu, 8, 8, 0, false);  // no buffer: nothing
}

}  // namespace
}  // namespace kel
