/*
 * Tests the drawing operations on TARGB8888 pictures: copies, rectangle fills, alpha setting,
 * scrolling, blend-mode fills, polygon draws, effect polygons and rule blits. Each test builds
 * small pictures with the fixture helpers Paint and Fill, runs one operation, and reads back
 * single pixels with At or whole rows with Pixels. Expected values often come from the reference
 * kernels of BlendKernels (ReferenceBlend, ReferenceEffect, ReferenceTint, ReferenceAdd).
 * Interlacing is process-wide state set through SetInterlaceOption and ToggleInterlaceField, so
 * tests that turn it on hold an InterlaceGuard that puts it back before the next test runs.
 */
#include "graphics/ImageDrawing.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <random>
#include <vector>

#include "graphics/BlendKernels.h"

#include "tests/graphics/ImageFixtures.h"

namespace kel {
namespace {

using test::Paint;
using test::Fill;
using test::At;
using test::Coord;

// The picture as rows of pixels.
std::vector<std::vector<uint32_t>> Pixels(const TARGB8888& image) {
  // Copies only the Width pixels of each row starting at Rows[y], so comparisons never see memory
  // past the visible picture.
  std::vector<std::vector<uint32_t>> rows;
  for (int y = 0; y < image.Bitmap()->Height; ++y)
    rows.emplace_back(image.Bitmap()->Rows[y], image.Bitmap()->Rows[y] + image.Bitmap()->Width);
  return rows;
}

// Restores the process-wide interlace state when a test ends, even when an ASSERT returns early.
// The option goes off and the field goes back to 0; the field is toggled only when it is not
// already 0. Without this, a later test that asserts field 0 after turning the option on would
// fail.
class InterlaceGuard {
 public:
  ~InterlaceGuard() {
    SetInterlaceOption(false);
    if (InterlaceField() != 0) ToggleInterlaceField();
  }
};

// The empty picture has no bitmap, and each operation takes it either as the source or as the
// target. Nothing may be drawn into the filled picture, and the empty one must not gain a bitmap.
TEST(ImageDrawingTest, EveryOperationOnAnEmptyImageDoesNothing) {
  TARGB8888 empty, picture;
  Fill(picture, 4, 4, 0xFF336699);
  const std::string before = picture.GetHash();
  // The first four numbers are the destination rectangle and the last four the texture rectangle
  // in source pixels (see DrawPolygonTakesTextureCoordinatesInPixels).
  const TImagePolygon quad = RectPolygon(0, 0, 4, 4, 0, 0, 4, 4);
  const DrawStyle style;
  const std::vector<std::function<void()>> ops = {
      [&] { CopyTo(empty, picture, 0, 0, 0, 0, 4, 4, 0); },
      [&] { CopyTo(picture, empty, 0, 0, 0, 0, 4, 4, 0); },
      [&] { FillRect(empty, 0, 0, 4, 4, 0); },
      [&] { SetAlphaRect(empty, 0, 0, 4, 4, 0); },
      [&] { Scroll(empty, 1, 1, 0); },
      [&] { UpdateEdges(empty); },
      [&] { FillRectF(empty, 0xFF000000, 0, 0, 0, 4, 4, 0, 1024); },
      [&] { FillRectAdd(empty, 0xFF000000, 0, 0, 0, 4, 4, 255, 0, 0, 1024); },
      [&] { FillPolygon(empty, quad, 0, style); },
      [&] { DrawPolygon(empty, picture, quad, style); },
      [&] { DrawPolygon(picture, empty, quad, style); },
      [&] { DrawRectTo(empty, picture, 0, 0, 0, 0, 4, 4, style); },
      [&] { DrawCrossFade(picture, empty, picture, quad, style, 100); },
      [&] { DrawCrossFade(empty, picture, picture, quad, style, 0); },
      [&] { DrawEffectPolygon1(picture, empty, picture, quad, style, 0); },
      [&] { DrawEffectPolygon2(picture, empty, picture, quad, style, 255, 0); },
      [&] { RuleBlit(empty, picture, 0, 0, 0, 0, 4, 4, 255, 0, 0, 1024); },
      [&] { RuleBlit(picture, empty, 0, 0, 0, 0, 4, 4, 255, 0, 0, 1024); },
  };
  // The checks run after every call, so the reported index names the first operation that changed
  // something.
  for (size_t i = 0; i < ops.size(); ++i) {
    ops[i]();
    EXPECT_EQ(picture.GetHash(), before) << "operation " << i;
    EXPECT_EQ(empty.Bitmap(), nullptr) << "operation " << i;
  }
}

// Each case copies from a 4 x 3 source of coordinate pixels into a 4 x 3 target filled with
// 0x11111111. It then checks which source pixel, if any, reached the destination pixels (0,0),
// (1,0) and (0,1), and whether the target is marked as having alpha.
TEST(ImageDrawingTest, CopyTo) {
  struct Case {
    const char* name;
    int x, y, sx1, sy1, sx2, sy2;
    uint32_t orMask;
    uint32_t sourceAlpha;
    // Expected: which source pixel lands at each destination pixel ((-1, -1) = untouched).
    std::vector<std::pair<int, int>> at00_at10_at01;
    bool hasAlpha;
  };
  // Has-alpha is cleared only when the whole target is overwritten with opaque pixels. A partial
  // copy leaves some 0x11-alpha background, so it reports alpha. For example, at (-2, -1) target
  // (0,0) gets source (2,1), and target row 2 keeps the background.
  const Case cases[] = {
      {"whole opaque copy clears has-alpha", 0, 0, 0, 0, 4, 3, 0, 0xFF, {{0, 0}, {1, 0}, {0, 1}}, false},
      {"reversed corners are swapped", 0, 0, 4, 3, 0, 0, 0, 0xFF, {{0, 0}, {1, 0}, {0, 1}}, false},
      {"or mask makes a whole copy opaque", 0, 0, 0, 0, 4, 3, 0xFF000000, 0x80, {{0, 0}, {1, 0}, {0, 1}}, false},
      {"written alpha below 255 sets has-alpha", 0, 0, 0, 0, 4, 3, 0, 0x80, {{0, 0}, {1, 0}, {0, 1}}, true},
      {"negative position cuts the source", -2, -1, 0, 0, 4, 3, 0, 0xFF, {{2, 1}, {3, 1}, {2, 2}}, true},
      {"source rectangle beyond the picture", 1, 0, 2, 1, 9, 9, 0, 0xFF, {{-1, -1}, {2, 1}, {-1, -1}}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TARGB8888 src, dst;
    // The source keeps each pixel's coordinate code in the low 24 bits and puts the case's alpha
    // in the top byte.
    Paint(src, 4, 3, [&](int x, int y) { return (Coord(x, y) & 0xFFFFFF) | c.sourceAlpha << 24; });
    Fill(dst, 4, 3, 0x11111111);
    CopyTo(src, dst, c.x, c.y, c.sx1, c.sy1, c.sx2, c.sy2, c.orMask);
    const std::pair<int, int> where[3] = {{0, 0}, {1, 0}, {0, 1}};
    for (int k = 0; k < 3; ++k) {
      const auto [sx, sy] = c.at00_at10_at01[k];
      const uint32_t expected =
          sx < 0 ? 0x11111111u : (((Coord(sx, sy) & 0xFFFFFF) | c.sourceAlpha << 24) | c.orMask);
      EXPECT_EQ(At(dst, where[k].first, where[k].second), expected) << k;
    }
    // Both the bitmap's raw HasAlpha field and the picture's HasAlpha() must agree with the case.
    EXPECT_EQ(dst.Bitmap()->HasAlpha != 0, c.hasAlpha);
    EXPECT_EQ(dst.HasAlpha(), c.hasAlpha);
  }
}

// Copying columns 0..2 one step right over themselves must read the row as it was. A copy that
// read already-written pixels would repeat Coord(0,0) across the row.
TEST(ImageDrawingTest, CopyOntoItselfReadsThePictureAsItWas) {
  TARGB8888 image;
  Paint(image, 4, 1, Coord);
  CopyTo(image, image, 1, 0, 0, 0, 3, 1, 0);
  EXPECT_EQ(Pixels(image)[0], (std::vector<uint32_t>{Coord(0, 0), Coord(0, 0), Coord(1, 0), Coord(2, 0)}));
}

// Rectangles are half-open: x 1..2 means columns 1 and 2. A partial fill with alpha 0x80 sets
// has-alpha, and an opaque fill of the whole picture clears it again.
TEST(ImageDrawingTest, FillRectAndSetAlphaRect) {
  TARGB8888 image;
  Fill(image, 4, 2, 0xFF000000);
  FillRect(image, 3, 5, 1, -1, 0x80123456);  // reversed and clipped: x 1..2, rows 0..1
  EXPECT_EQ(Pixels(image)[0], (std::vector<uint32_t>{0xFF000000, 0x80123456, 0x80123456, 0xFF000000}));
  EXPECT_TRUE(image.HasAlpha());
  FillRect(image, 0, 0, 4, 2, 0xFF0000FF);
  EXPECT_FALSE(image.HasAlpha());

  SetAlphaRect(image, 0, 0, 1, 2, 0);  // narrower than 2 pixels: left alone
  EXPECT_EQ(At(image, 0, 0), 0xFF0000FFu);
  // An alpha of -5 is clamped to 0, so only the alpha byte of columns 1..2 in row 0 becomes zero
  // and the colour bytes stay.
  SetAlphaRect(image, 1, 0, 3, 1, -5);
  EXPECT_EQ(Pixels(image)[0], (std::vector<uint32_t>{0xFF0000FF, 0x000000FF, 0x000000FF, 0xFF0000FF}));
  EXPECT_TRUE(image.HasAlpha());
  SetAlphaRect(image, 0, 0, 4, 2, 300);  // clamped to 255, whole picture: opaque again
  EXPECT_EQ(Pixels(image)[0], (std::vector<uint32_t>{0xFF0000FF, 0xFF0000FF, 0xFF0000FF, 0xFF0000FF}));
  EXPECT_FALSE(image.HasAlpha());
}

// Scroll by (1, -1) moves the content right by one and up by one. Row 1 shifted right becomes row
// 0, and the uncovered column and bottom row take the fill colour. That colour has alpha 0, which
// sets has-alpha.
TEST(ImageDrawingTest, ScrollMovesThePictureAndFillsTheRest) {
  TARGB8888 image;
  Paint(image, 3, 2, Coord);
  Scroll(image, 1, -1, 0x00ABCDEF);
  EXPECT_EQ(Pixels(image), (std::vector<std::vector<uint32_t>>{{0x00ABCDEF, Coord(0, 1), Coord(1, 1)},
                                                                {0x00ABCDEF, 0x00ABCDEF, 0x00ABCDEF}}));
  EXPECT_TRUE(image.HasAlpha());
}

// Every blend-mode byte fills as the pixel pipeline's kernel for it; bit 7 changes nothing.
TEST(ImageDrawingTest, FillRectFUsesTheKernelOfEachMode) {
  const uint32_t dst = 0xFF40A0C0, colour = 0xC0806020;
  for (int mode = 0; mode < 256; ++mode) {
    SCOPED_TRACE(mode);
    TARGB8888 image;
    Fill(image, 4, 4, dst);
    FillRectF(image, colour, uint8_t(mode), 0, 0, 4, 4, 0, 1024);
    const int m = mode & 127;
    const int kernel = (m >= 4 && m <= 10) ? m - 3 : kBlendPlain;
    EXPECT_EQ(At(image, 1, 1), ReferenceBlend(kernel, colour, dst));
  }
}

// The last two arguments of the fills are a half-open row range. Rows 2..4 here change rows 2 and
// 3 only, and a range of 0..1024 covers the whole picture. FillRectAdd adds its two colours per
// channel onto the pixel and saturates at 255.
TEST(ImageDrawingTest, FillsAddTheirColoursAndKeepToTheRows) {
  TARGB8888 image;
  Fill(image, 4, 6, 0xFF000000);
  FillRectAdd(image, 0x00F01010, 0x00201020, 0, 0, 4, 6, 255, 0, 2, 4);
  EXPECT_EQ(At(image, 0, 1), 0xFF000000u);
  EXPECT_EQ(At(image, 0, 2), 0xFFFF2030u);  // red saturates
  EXPECT_EQ(At(image, 3, 3), 0xFFFF2030u);
  EXPECT_EQ(At(image, 0, 4), 0xFF000000u);

  DrawStyle style;
  style.addColour = 0x00000005;
  style.alpha = 0;
  // FillPolygon adds style.addColour to the fill colour, so blue 0xF0 + 0x05 gives 0xF5. A style
  // alpha of 0 skips the draw entirely.
  FillPolygon(image, RectPolygon(0, 0, 4, 6), 0x000000F0, style);  // alpha 0: nothing
  EXPECT_EQ(At(image, 0, 0), 0xFF000000u);
  style.alpha = 255;
  TImagePolygon triangle = RectPolygon(0, 0, 4, 6);
  triangle.Count = 3;  // (0,0), (4,0), (4,6): the upper-right half
  FillPolygon(image, triangle, 0x000000F0, style);
  EXPECT_EQ(At(image, 3, 0), 0xFF0000F5u);
  EXPECT_EQ(At(image, 0, 5), 0xFF000000u);
}

// With the option on and field 0, only odd rows are drawn; after the toggle, only even rows are.
// With the option off again, the bitmap's SkipParity reads -1 and every row is drawn.
TEST(ImageDrawingTest, InterlaceDrawsTheRowsOfTheOtherParity) {
  InterlaceGuard guard;
  TARGB8888 image;
  Fill(image, 2, 4, 0xFF000000);
  SetInterlaceOption(true);
  ASSERT_EQ(InterlaceField(), 0);
  FillRectF(image, 0xFF0000FF, 0, 0, 0, 2, 4, 0, 1024);
  EXPECT_EQ(At(image, 0, 0), 0xFF000000u);
  EXPECT_EQ(At(image, 0, 1), 0xFF0000FFu);
  EXPECT_EQ(At(image, 0, 2), 0xFF000000u);
  ToggleInterlaceField();
  FillRectF(image, 0xFF00FF00, 0, 0, 0, 2, 4, 0, 1024);
  EXPECT_EQ(At(image, 0, 0), 0xFF00FF00u);
  EXPECT_EQ(At(image, 0, 1), 0xFF0000FFu);
  SetInterlaceOption(false);
  FillRectF(image, 0xFFFF0000, 0, 0, 0, 2, 4, 0, 1024);
  EXPECT_EQ(image.Bitmap()->SkipParity, -1);
  EXPECT_EQ(At(image, 0, 1), 0xFFFF0000u);
  EXPECT_EQ(At(image, 0, 2), 0xFFFF0000u);
}

// Destination rectangle (0,0)-(2,1) maps the texture rectangle (1,1)-(3,2), so destination (0,0)
// shows source (1,1) and column 2 stays black.
TEST(ImageDrawingTest, DrawPolygonTakesTextureCoordinatesInPixels) {
  TARGB8888 src, dst;
  Paint(src, 4, 3, Coord);
  Fill(dst, 4, 3, 0xFF000000);
  DrawStyle style;
  DrawPolygon(src, dst, RectPolygon(0, 0, 2, 1, 1, 1, 3, 2), style);
  EXPECT_EQ(At(dst, 0, 0), Coord(1, 1));
  EXPECT_EQ(At(dst, 1, 0), Coord(2, 1));
  EXPECT_EQ(At(dst, 2, 0), 0xFF000000u);

  style.addColour = 0x00000010;
  style.mulColour = 0x00FF80FF;
  DrawPolygon(src, dst, RectPolygon(0, 1, 4, 2, 0, 2, 4, 3), style);
  // Tint (its alpha byte is the draw's 255), then add; an opaque source is stored unblended.
  EXPECT_EQ(At(dst, 3, 1), ReferenceAdd(ReferenceTint(Coord(3, 2), 0xFFFF80FF), 0x10));

  // Onto itself: reads the picture as it was.
  DrawPolygon(dst, dst, RectPolygon(1, 0, 3, 1, 0, 0, 2, 1), DrawStyle{});
  // The draw maps old columns 0..1 onto columns 1..2. Column 2 gets the old Coord(2,1) at (1,0);
  // reading the updated picture would have given Coord(1,1) there.
  EXPECT_EQ(At(dst, 1, 0), Coord(1, 1));
  EXPECT_EQ(At(dst, 2, 0), Coord(2, 1));
}

// The source rectangle starts at column -1, outside the picture. That column is cut off and the
// destination start moves from x 1 to x 2, so only source columns 0 and 1 land at columns 2 and 3.
TEST(ImageDrawingTest, DrawRectToIsUnscaledNearestAndCutToTheSource) {
  TARGB8888 src, dst;
  Paint(src, 4, 3, Coord);
  Fill(dst, 6, 4, 0xFF000000);
  DrawStyle style;
  style.filter = 2;  // not used: the copy is never smoothed
  DrawRectTo(src, dst, 1.0f, 0.0f, -1, 0, 2, 1, style);
  // The column left of the source moves the destination right by one.
  EXPECT_EQ(At(dst, 1, 0), 0xFF000000u);
  EXPECT_EQ(At(dst, 2, 0), Coord(0, 0));
  EXPECT_EQ(At(dst, 3, 0), Coord(1, 0));
  EXPECT_EQ(At(dst, 4, 0), 0xFF000000u);
}

// Opaque a and half-transparent b are combined over a black target. The expected pixel is the
// effect kernel's output blended plainly onto the target. A result that is itself opaque, such as
// a alone, is stored as is.
TEST(ImageDrawingTest, EffectPolygons) {
  const uint32_t a = 0xFF204060, b = 0x80C0A0F0, dst = 0xFF000000;
  const TImagePolygon quad = RectPolygon(0, 0, 2, 2, 0, 0, 2, 2);
  struct Case {
    const char* name;
    std::function<void(TARGB8888&, TARGB8888&, TARGB8888&)> draw;
    uint32_t expected;
  };
  const DrawStyle style;
  // The plain blend of an effect result s over the black target, as the draw itself does for
  // non-opaque results.
  const auto blend = [&](uint32_t s) { return ReferenceBlend(kBlendPlain, s, dst); };
  const Case cases[] = {
      {"cross-fade 0: first alone", [&](auto& f, auto& s, auto& t) { DrawCrossFade(f, s, t, quad, style, 0); }, a},
      {"cross-fade 255: second alone", [&](auto& f, auto& s, auto& t) { DrawCrossFade(f, s, t, quad, style, 255); },
       blend(b)},
      {"cross-fade 100", [&](auto& f, auto& s, auto& t) { DrawCrossFade(f, s, t, quad, style, 100); },
       blend(ReferenceEffect(MakeEffectParams(3, 0, 100), a, b))},
      {"mask fade 0: plain", [&](auto& f, auto& s, auto& t) { DrawEffectPolygon1(f, s, t, quad, style, 0); }, a},
      {"mask fade 255", [&](auto& f, auto& s, auto& t) { DrawEffectPolygon1(f, s, t, quad, style, 255); },
       blend(ReferenceEffect(MakeEffectParams(1, 0, 255), a, b))},
      {"threshold 255: plain", [&](auto& f, auto& s, auto& t) { DrawEffectPolygon2(f, s, t, quad, style, 255, 3); },
       a},
      {"threshold 0 hides all", [&](auto& f, auto& s, auto& t) { DrawEffectPolygon2(f, s, t, quad, style, 0, 0); },
       dst},
      {"threshold 200, softness 2",
       [&](auto& f, auto& s, auto& t) { DrawEffectPolygon2(f, s, t, quad, style, 200, 2); },
       blend(ReferenceEffect(MakeEffectParams(2, 2, 200), a, b))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TARGB8888 first, second, target;
    Fill(first, 2, 2, a);
    Fill(second, 2, 2, b);
    Fill(target, 2, 2, dst);
    c.draw(first, second, target);
    EXPECT_EQ(At(target, 1, 1), c.expected);
  }
  // Alpha 0 draws nothing.
  TARGB8888 first, second, target;
  Fill(first, 2, 2, a);
  Fill(second, 2, 2, b);
  Fill(target, 2, 2, dst);
  // A style alpha of 0 draws nothing for both the cross-fade and the mask-fade polygon, whatever
  // their fade level.
  DrawStyle none;
  none.alpha = 0;
  DrawCrossFade(first, second, target, quad, none, 0);
  DrawEffectPolygon1(first, second, target, quad, none, 0);
  EXPECT_EQ(At(target, 1, 1), dst);
}

// Corners at the ends of the 32-bit range draw nothing and stay defined.
TEST(ImageDrawingTest, ExtremeRectanglesAreSafe) {
  constexpr int32_t lo = INT32_MIN, hi = INT32_MAX;
  TARGB8888 src, dst;
  Paint(src, 4, 4, Coord);
  Fill(dst, 4, 4, 0xFF000000);
  const std::string before = dst.GetHash();
  RuleBlit(src, dst, 0, 0, lo, lo, hi, hi, 255, 0, 0, 99);
  RuleBlit(src, dst, 1.0e9f, -1.0e9f, 0, 0, 4, 4, 255, 0, lo, hi);
  CopyTo(src, dst, hi, hi, lo, lo, hi, hi, 0);
  DrawRectTo(src, dst, 3.0e9f, 0, lo, lo, hi, hi, DrawStyle{});
  EXPECT_EQ(dst.GetHash(), before);
  RuleBlit(src, dst, 0, 0, lo, 0, 2, 4, 255, 0, 0, 99);  // only the picture's columns 0..1, shifted far off
  // A fill from INT32_MIN to INT32_MAX clips to the whole picture, so the far corner (3,3) is
  // filled.
  FillRect(dst, lo, lo, hi, hi, 0xFF00FF00);
  EXPECT_EQ(At(dst, 3, 3), 0xFF00FF00u);
}

TEST(ImageDrawingTest, RuleBlendPixel) {
  // Each case gives the threshold and sharpness with a source and destination pixel and the
  // blended result. The inline notes trace the intermediate offset o and weights for the less
  // obvious cases.
  struct Case {
    int threshold, sharpness;
    uint32_t s, d, expected;
  };
  const Case cases[] = {
      {255, 0, 0xC8102030, 0xFF908070, 0xC8102030},  // o = 255: the source everywhere
      {0, 0, 0xFF000000, 0xFFFFFFFF, 0xFFFDFDFD},    // o = -256: w2 = 127, nearly the destination
      // o = 128 x 287 div 255 - 32 = 112; rule 120: w = 64, w2 = 32.
      {128, 3, 0x78101010, 0xFF909090, 0x99303030},
      // Rule 128: w2 = 64; d - s = -1 rounds toward minus infinity.
      {128, 3, 0x80111111, 0x80101010, 0x80101010},
      {128, 3, 0x6F111111, 0xFF000000, 0x6F111111},  // rule below o: source
      {128, 9, 0x78101010, 0xFF909090, RuleBlendPixel(0x78101010, 0xFF909090, 128, 7)},  // sharpness held to 7
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RuleBlendPixel(c.s, c.d, c.threshold, c.sharpness), c.expected)
        << c.threshold << " " << c.sharpness << " " << std::hex << c.s;
  }
}

// The vector rows give the scalar reference's pixels for every threshold and sharpness.
TEST(ImageDrawingTest, RuleBlitBackendsAgree) {
  std::mt19937 gen(3);
  for (int round = 0; round < 100; ++round) {
    const int w = 2 + int(gen() % 21), h = 1 + int(gen() % 5);
    TARGB8888 rule, reference, vector;
    Paint(rule, w, h, [&](int, int) { return uint32_t(gen()); });
    Paint(reference, w, h, [&](int, int) { return uint32_t(gen()); });
    vector.Assign(&reference);
    const int threshold = int(gen() % 300) - 20, sharpness = int(gen() % 10) - 1;
    RuleBlit(rule, reference, 0, 0, 0, 0, w, h, threshold, sharpness, 0, 99, PixelBackend::Reference);
    RuleBlit(rule, vector, 0, 0, 0, 0, w, h, threshold, sharpness, 0, 99, PixelBackend::Sse2);
    ASSERT_EQ(Pixels(vector), Pixels(reference)) << round;
  }
}

// The source pixels have alpha 0 and distinct low bytes, so each differs from the opaque grey
// background. Threshold 255 puts the source everywhere, so every drawn pixel is a plain
// replacement.
TEST(ImageDrawingTest, RuleBlitPlacesClipsAndKeepsToTheRows) {
  InterlaceGuard guard;
  TARGB8888 src, dst;
  Paint(src, 3, 3, [](int x, int y) { return 0x00000000u | uint32_t(x + 1) << 4 | uint32_t(y); });
  const uint32_t back = 0xFF808080;
  struct Case {
    const char* name;
    float x, y;
    int sx1, sx2, rowFrom, rowTo;
    bool interlace;
    std::vector<std::vector<int>> shown;  // per row: 1 where the source replaced the background
  };
  // The positions round half up, so 0.5 gives 1, -0.5 gives 0 and -1.4 gives -1. At -1, source
  // column 0 falls left of the picture and only columns 1..2 land at 0..1. In the interlaced case
  // the guard leaves field 0, so only row 1 of rows 0..2 is drawn.
  const Case cases[] = {
      {"halves round up", 0.5f, -0.5f, 0, 3, 0, 99, false, {{0, 1, 1, 1}, {0, 1, 1, 1}, {0, 1, 1, 1}, {0, 0, 0, 0}}},
      {"negative position is clipped", -1.4f, 1.0f, 0, 3, 0, 99, false,
       {{0, 0, 0, 0}, {1, 1, 0, 0}, {1, 1, 0, 0}, {1, 1, 0, 0}}},
      {"narrower than 2 pixels: nothing", 0, 0, 1, 2, 0, 99, false, {{0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}}},
      {"rows", 0, 0, 0, 3, 1, 2, false, {{0, 0, 0, 0}, {1, 1, 1, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}}},
      {"interlaced", 0, 0, 0, 3, 0, 99, true, {{0, 0, 0, 0}, {1, 1, 1, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetInterlaceOption(c.interlace);
    Fill(dst, 4, 4, back);
    RuleBlit(src, dst, c.x, c.y, c.sx1, 0, c.sx2, 3, 255, 0, c.rowFrom, c.rowTo);
    for (int y = 0; y < 4; ++y) {
      for (int x = 0; x < 4; ++x) {
        EXPECT_EQ(At(dst, x, y) != back, c.shown[y][x] == 1) << x << "," << y;
      }
    }
  }
  SetInterlaceOption(false);
  Fill(dst, 4, 4, back);
  // Placed at x 1, source (0,0) lands at (1,0). The alpha-0 source pixels then set has-alpha.
  RuleBlit(src, dst, 1, 0, 0, 0, 3, 3, 255, 0, 0, 99);
  EXPECT_EQ(At(dst, 1, 0), At(src, 0, 0));
  EXPECT_EQ(At(dst, 3, 2), At(src, 2, 2));
  EXPECT_TRUE(dst.HasAlpha());
}

}  // namespace
}  // namespace kel
