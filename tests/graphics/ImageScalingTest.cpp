#include "graphics/ImageScaling.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <vector>

#include "tests/graphics/ImageFixtures.h"

namespace kel {
namespace {

using test::Paint;
using test::Fill;
using test::At;
using test::Row;

uint32_t ScaleNoise(int x, int y) {
  std::mt19937 gen(uint32_t(x * 7919 + y * 104729));
  return gen();
}

// Per channel, the interpolation of two pixels at weight f of 128.
uint32_t Mix(uint32_t a, uint32_t b, uint32_t f) {
  uint32_t out = 0;
  for (int c = 0; c < 32; c += 8) out |= StretchLerp((a >> c) & 0xFF, (b >> c) & 0xFF, f) << c;
  return out;
}

TEST(ImageScalingTest, StretchAtScaleOneCopiesExactly) {
  // Weights summing to 127 would turn white into 251 and opaque into alpha 251 here.
  TARGB8888 src, dst;
  Paint(src, 7, 5, [](int x, int y) { return ScaleNoise(x, y) | 0xFF000000u; });
  Fill(dst, 7, 5, 0x12345678);
  StretchDraw(src, dst, 0, 0, 7, 5, 0, 0, 7, 5);
  EXPECT_EQ(dst.GetHash(), src.GetHash());
  EXPECT_FALSE(dst.Bitmap()->HasAlpha);
  EXPECT_FALSE(dst.HasAlpha());

  // A uniform opaque picture stays uniform and opaque at every scale.
  for (int w : {3, 8, 13, 29}) {
    TARGB8888 white, out;
    Fill(white, 5, 4, 0xFFFFFFFF);
    Fill(out, w, w, 0);
    StretchDraw(white, out, 0, 0, w, w, 0, 0, 5, 4);
    for (int y = 0; y < w; ++y)
      for (int x = 0; x < w; ++x) ASSERT_EQ(At(out, x, y), 0xFFFFFFFFu) << w << ": " << x << "," << y;
  }
}

TEST(ImageScalingTest, StretchSteps) {
  const uint32_t a = 0xFF000000, b = 0x80FFFFFF, c = 0x00204060, d = 0xFF808080;
  TARGB8888 src;
  Paint(src, 4, 1, [&](int x, int) { return std::vector<uint32_t>{a, b, c, d}[x]; });
  struct Case {
    const char* name;
    int width;  // destination width, one row
    std::vector<uint32_t> expected;
  };
  const Case cases[] = {
      // Step 2048: every other source pixel.
      {"halved", 2, {a, c}},
      // Step 512: halfway pixels at weight 64; the last column repeats.
      {"doubled", 8, {a, Mix(a, b, 64), b, Mix(b, c, 64), c, Mix(c, d, 64), d, d}},
      // Step 4 x 1024 / 3 = 1365: positions 0, 1365, 2730; weights 341 >> 3 = 42 and 682 >> 3 = 85.
      {"three", 3, {a, Mix(b, c, 42), Mix(c, d, 85)}},
  };
  for (const Case& cs : cases) {
    SCOPED_TRACE(cs.name);
    TARGB8888 dst;
    Fill(dst, cs.width, 1, 0);
    StretchDraw(src, dst, 0, 0, cs.width, 1, 0, 0, 4, 1);
    EXPECT_EQ(Row(dst, 0), cs.expected);
    EXPECT_TRUE(dst.HasAlpha());
  }
}

TEST(ImageScalingTest, StretchIsHorizontalThenVertical) {
  const uint32_t p00 = 0xFF0000FF, p10 = 0xFF00FF00, p01 = 0xFFFF0000, p11 = 0x00FFFFFF;
  TARGB8888 src, dst;
  Paint(src, 2, 2, [&](int x, int y) { return y == 0 ? (x == 0 ? p00 : p10) : (x == 0 ? p01 : p11); });
  Fill(dst, 4, 4, 0);
  StretchDraw(src, dst, 0, 0, 4, 4, 0, 0, 2, 2);
  EXPECT_EQ(At(dst, 1, 1), Mix(Mix(p00, p10, 64), Mix(p01, p11, 64), 64));
  EXPECT_EQ(At(dst, 1, 0), Mix(p00, p10, 64));
  EXPECT_EQ(At(dst, 3, 3), p11);
}

TEST(ImageScalingTest, StretchClearsWhatItDoesNotCover) {
  TARGB8888 src;
  Fill(src, 2, 2, 0xFF00FF00);
  struct Case {
    const char* name;
    int x1, y1, x2, y2;
    uint32_t atOrigin, atFarCorner;
  };
  const Case cases[] = {
      {"inner rectangle: the rest is cleared", 2, 2, 4, 4, 0x00000000, 0x00000000},
      // Starts within 1 pixel of the origin and reaches within 2 of the far edges: no clear.
      {"nearly whole: no clear", 1, -1, 6, 6, 0xFFFFFFFF, 0xFFFFFFFF},
      {"starting further out: cleared", -3, 0, 7, 8, 0xFF00FF00, 0x00000000},
      {"reversed corners", 8, 8, 0, 0, 0xFF00FF00, 0xFF00FF00},
      {"empty destination: cleared", 3, 3, 3, 5, 0x00000000, 0x00000000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TARGB8888 dst;
    Fill(dst, 8, 8, 0xFFFFFFFF);
    StretchDraw(src, dst, c.x1, c.y1, c.x2, c.y2, 0, 0, 2, 2);
    EXPECT_EQ(At(dst, 0, 0), c.atOrigin);
    EXPECT_EQ(At(dst, 7, 7), c.atFarCorner);
  }
  TARGB8888 dst;
  Fill(dst, 8, 8, 0xFFFFFFFF);
  StretchDraw(src, dst, 0, 0, 8, 8, 5, 5, 9, 9);  // source rectangle outside the picture: nothing
  EXPECT_EQ(At(dst, 4, 4), 0xFFFFFFFFu);
}

TEST(ImageScalingTest, StretchOntoItselfAndPartlyOutside) {
  TARGB8888 image;
  Paint(image, 4, 4, [](int x, int y) { return 0xFF000000u | uint32_t(y * 4 + x); });
  // The top-left quarter doubled over the whole picture reads the picture as it was.
  StretchDraw(image, image, 0, 0, 4, 4, 0, 0, 2, 2);
  EXPECT_EQ(At(image, 0, 0), 0xFF000000u);
  EXPECT_EQ(At(image, 2, 0), 0xFF000001u);
  EXPECT_EQ(At(image, 0, 2), 0xFF000004u);

  // A destination starting left of the picture keeps the steps of the whole rectangle.
  TARGB8888 src, dst;
  Paint(src, 4, 1, [](int x, int) { return 0xFF000000u | uint32_t(x * 16); });
  Fill(dst, 4, 1, 0);
  StretchDraw(src, dst, -4, 0, 4, 1, 0, 0, 4, 1);
  EXPECT_EQ(Row(dst, 0), (std::vector<uint32_t>{0xFF000020, 0xFF000028, 0xFF000030, 0xFF000030}));
}

// The vector stretch gives the scalar reference's pixels.
TEST(ImageScalingTest, StretchBackendsAgree) {
  std::mt19937 gen(7);
  for (int round = 0; round < 200; ++round) {
    const int sw = 1 + int(gen() % 23), sh = 1 + int(gen() % 17), dw = 1 + int(gen() % 37), dh = 1 + int(gen() % 29);
    TARGB8888 src, reference, vector;
    Paint(src, sw, sh, [&](int, int) { return uint32_t(gen()); });
    Fill(reference, dw, dh, 0x55555555);
    Fill(vector, dw, dh, 0x55555555);
    const int r[8] = {int(gen() % 50) - 10, int(gen() % 50) - 10, int(gen() % 50) - 10, int(gen() % 50) - 10,
                      int(gen() % 30) - 3,  int(gen() % 30) - 3,  int(gen() % 30) - 3,  int(gen() % 30) - 3};
    StretchDraw(src, reference, r[0], r[1], r[2], r[3], r[4], r[5], r[6], r[7], PixelBackend::Reference);
    StretchDraw(src, vector, r[0], r[1], r[2], r[3], r[4], r[5], r[6], r[7], PixelBackend::Sse2);
    ASSERT_EQ(vector.GetHash(), reference.GetHash()) << round;
  }
}

TEST(ImageScalingTest, DrawReducedAveragesBlocks) {
  TARGB8888 src, dst;
  // Channels 10, 11, 11 in the blue byte; alpha 255, 255, 0.
  const uint32_t row[6] = {0xFF00000A, 0xFF00000B, 0x0000000B, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF};
  Paint(src, 6, 1, [&](int x, int) { return row[x]; });
  Fill(dst, 3, 1, 0x12345678);
  DrawReduced(src, dst, 0, 0, 2, 1, 0, 0, 6, 1);
  // (32 + 1) div 3 = 11; alpha (510 + 1) div 3 = 170; white stays white.
  EXPECT_EQ(Row(dst, 0), (std::vector<uint32_t>{0xAA00000B, 0xFFFFFFFF, 0x12345678}));
  EXPECT_TRUE(dst.HasAlpha());

  // 4 x 4 to 2 x 2: 2 x 2 blocks.
  Paint(src, 4, 4, [](int x, int y) { return 0xFF000000u | uint32_t(x + 4 * y); });
  Fill(dst, 2, 2, 0);
  DrawReduced(src, dst, 0, 0, 2, 2, 0, 0, 4, 4);
  // Block (0..1, 0..1): 0 + 1 + 4 + 5 = 10, (10 + 2) div 4 = 3.
  EXPECT_EQ(At(dst, 0, 0), 0xFF000003u);
  EXPECT_EQ(At(dst, 1, 1), 0xFF00000Du);  // 10 + 11 + 14 + 15 = 50 -> 13
}

TEST(ImageScalingTest, AverageInto) {
  TARGB8888 work, frame;
  Fill(work, 4, 2, 0xFF8001FF);
  Fill(frame, 3, 3, 0xFF7F0301);
  AverageInto(work, frame, 1, 5, 9, 1);  // reversed, clipped to both: x 1..2, row 1
  EXPECT_EQ(At(frame, 0, 1), 0xFF7F0301u);
  EXPECT_EQ(At(frame, 1, 1), 0xFE7F017Fu);  // 7F+7F, 40+3F, 00+01, 7F+00
  EXPECT_EQ(At(frame, 2, 1), 0xFE7F017Fu);
  EXPECT_EQ(At(frame, 1, 0), 0xFF7F0301u);
  EXPECT_TRUE(frame.HasAlpha());
}

TEST(ImageScalingTest, EmptyImagesAreLeftAlone) {
  TARGB8888 empty, image;
  Fill(image, 3, 3, 0xFF102030);
  const std::string before = image.GetHash();
  StretchDraw(empty, image, 0, 0, 1, 1, 0, 0, 1, 1);
  StretchDraw(image, empty, 0, 0, 1, 1, 0, 0, 1, 1);
  DrawReduced(empty, image, 0, 0, 1, 1, 0, 0, 1, 1);
  DrawReduced(image, empty, 0, 0, 1, 1, 0, 0, 1, 1);
  AverageInto(empty, image, 0, 0, 3, 3);
  AverageInto(image, empty, 0, 0, 3, 3);
  EXPECT_EQ(image.GetHash(), before);
  EXPECT_EQ(empty.Bitmap(), nullptr);
}

}  // namespace
}  // namespace kel
