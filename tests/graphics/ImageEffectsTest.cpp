/*
 * Tests the whole-picture effects: zoom and stretch, box blur, tone lines, range, brightness and
 * contrast, gamma, chroma, colour effects and mirroring. Pictures are painted with Noise, Coord or
 * constant pixels. Results are compared against values built directly in the test: ReferenceBlur,
 * the gamma formula, tone-line points, BlendKernels references and StretchDraw. The scalar and
 * SSE2 blur backends run on the same input and must agree pixel for pixel. Further tests check
 * that effects on an empty picture create no bitmap and that effects never write the pixels just
 * outside the picture.
 */
#include "graphics/ImageEffects.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <random>
#include <vector>

#include "graphics/BlendKernels.h"
#include "graphics/ImageScaling.h"

#include "tests/graphics/ImageFixtures.h"

namespace kel {
namespace {

using test::Paint;
using test::At;
using test::Coord;
using test::Row;

// Seeds a fresh generator from x and y and returns its first output. Each position therefore
// always yields the same full 32-bit pixel, alpha included, and a picture can be repainted to its
// original state.
uint32_t Noise(int x, int y) {
  std::mt19937 gen(uint32_t(x * 7919 + y * 104729 + 1));
  return gen();
}

// Packs the four bytes as ARGB without masking, so each argument must already be 0..255.
uint32_t Grey(uint32_t alpha, uint32_t r, uint32_t g, uint32_t b) { return alpha << 24 | r << 16 | g << 8 | b; }

TEST(ImageEffectsTest, EveryEffectOnAnEmptyImageDoesNothing) {
  TARGB8888 empty;
  Zoom(empty, 1, 1, 2, 2);
  Zoom2(empty, 1, 1, 2, 2);
  Stretch(empty, 0, 0, 2, 2);
  Blur(empty, 4, 4);
  Bright(empty, 0.5f, 0.5f);
  Gamma(empty, 2);
  Chroma(empty, 1);
  Range(empty, 0, 100);
  ToneLine(empty, 0, 0, 255, 255);
  ColorEffect(empty, 0xFFFFFFFF, 4);
  Mirror(empty, true, true);
  EXPECT_EQ(empty.Bitmap(), nullptr);
}

// Pixels one step outside the 5 x 4 picture, on each side, are read through Pixel before and after
// a chain of effects and must not change.
TEST(ImageEffectsTest, EffectsLeaveTheGuardRing) {
  TARGB8888 image;
  Paint(image, 5, 4, Noise);
  const std::vector<uint32_t> ring = {*image.Bitmap()->Pixel(-1, 0), *image.Bitmap()->Pixel(5, 3),
                                      *image.Bitmap()->Pixel(2, -1), *image.Bitmap()->Pixel(2, 4)};
  Mirror(image, true, true);
  Blur(image, 3, 3);
  Gamma(image, 2);
  Chroma(image, 0.5f);
  Zoom(image, 2, 2, 2, 2);
  EXPECT_EQ(ring, (std::vector<uint32_t>{*image.Bitmap()->Pixel(-1, 0), *image.Bitmap()->Pixel(5, 3),
                                         *image.Bitmap()->Pixel(2, -1), *image.Bitmap()->Pixel(2, 4)}));
}

TEST(ImageEffectsTest, BlurAverage) {
  // Equal pixels keep their value for every window up to 256 pixels.
  for (uint64_t n = 1; n <= 256; ++n)
    for (uint64_t v = 0; v < 256; ++v) ASSERT_EQ(BlurAverage(v * n, n), v) << n << " " << v;
  // A window of 3 multiplies by 21846 and shifts right by 16, which truncates: 11 / 3 = 3.67 gives
  // 3.
  EXPECT_EQ(BlurAverage(10, 3), 3u);                  // 10 x 21846 >> 16
  EXPECT_EQ(BlurAverage(11, 3), 3u);                  // 3.67 stays 3
  EXPECT_EQ(BlurAverage(100 * 1001, 1001), 100u);     // halved twice to 250: (100100 x 263 >> 16) >> 2
  EXPECT_EQ(BlurAverage(255 * 1001, 1001), 255u);     // held to 255
  // A zero count gives 0 rather than a division.
  EXPECT_EQ(BlurAverage(0, 0), 0u);
}

// The box blur computed directly: window sums over clamped positions, across then down.
std::vector<std::vector<uint32_t>> ReferenceBlur(const TARGB8888& image, int hx, int hy) {
  const int w = image.Bitmap()->Width, h = image.Bitmap()->Height;
  const auto pass = [](const std::vector<std::vector<uint32_t>>& in, int pw, int ph, int half, bool across) {
    std::vector<std::vector<uint32_t>> out(ph, std::vector<uint32_t>(pw));
    for (int y = 0; y < ph; ++y) {
      for (int x = 0; x < pw; ++x) {
        uint64_t sum[4] = {};
        for (int j = -half; j <= half; ++j) {
          const uint32_t p = across ? in[y][std::clamp(x + j, 0, pw - 1)] : in[std::clamp(y + j, 0, ph - 1)][x];
          for (int c = 0; c < 4; ++c) sum[c] += (p >> (8 * c)) & 0xFF;
        }
        // out starts zeroed by its constructor, so or-ing each averaged channel into place builds
        // the pixel.
        for (int c = 0; c < 4; ++c) out[y][x] |= BlurAverage(sum[c], uint64_t(2 * half + 1)) << (8 * c);
      }
    }
    return out;
  };
  std::vector<std::vector<uint32_t>> rows;
  for (int y = 0; y < h; ++y) rows.push_back(Row(image, y));
  return pass(pass(rows, w, h, hx, true), w, h, hy, false);
}

std::vector<std::vector<uint32_t>> Rows(const TARGB8888& image) {
  std::vector<std::vector<uint32_t>> rows;
  for (int y = 0; y < image.Bitmap()->Height; ++y) rows.push_back(Row(image, y));
  return rows;
}

TEST(ImageEffectsTest, Blur) {
  struct Case {
    int w, h, hx, hy;  // hx, hy: the reference window halves (0: unchanged)
  };
  // Each Blur size is paired with the window halves it should produce, for example 5 x 21 with 2
  // and 10, and 40 x 2 with 20 and 1. Sizes of 1, 0 or below on both axes must leave the picture
  // unchanged.
  const Case cases[] = {
      {1, 1, 0, 0}, {0, 0, 0, 0}, {-4, 1, 0, 0}, {2, 0, 1, 1}, {2, 2, 1, 1}, {3, 3, 1, 1},
      {5, 21, 2, 10}, {21, 5, 10, 2}, {40, 2, 20, 1},  // windows wider than the picture
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << " x " << c.h);
    TARGB8888 image;
    Paint(image, 9, 7, Noise);
    const auto expected = (c.hx == 0 && c.hy == 0) ? Rows(image) : ReferenceBlur(image, c.hx, c.hy);
    Blur(image, c.w, c.h);
    EXPECT_EQ(Rows(image), expected);
  }
  // An opaque picture stays opaque; a uniform one unchanged.
  TARGB8888 image;
  // Averaging alpha bytes that are all 255 gives 255, since BlurAverage keeps equal values. So an
  // opaque picture stays opaque and has-alpha stays false.
  Paint(image, 6, 5, [](int x, int y) { return Noise(x, y) | 0xFF000000u; });
  Blur(image, 21, 21);
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 6; ++x) ASSERT_EQ(At(image, x, y) >> 24, 0xFFu);
  EXPECT_FALSE(image.HasAlpha());
  Paint(image, 3, 3, [](int, int) { return 0xFFFFFFFFu; });
  // A width of a billion must neither overflow nor change a uniform picture.
  Blur(image, 1000000000, 5);
  EXPECT_EQ(Row(image, 1), (std::vector<uint32_t>{0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF}));
}

// The vector passes give the scalar reference's pixels, windows above 256 pixels included.
TEST(ImageEffectsTest, BlurBackendsAgree) {
  std::mt19937 gen(11);
  // The window sizes run past 256 pixels and past the 1..19 x 1..13 pictures, so the large-window
  // division path and edge clamping are both compared.
  const int sizes[][2] = {{2, 2}, {5, 5}, {21, 21}, {3, 40}, {510, 4}, {4, 513}, {600, 600}};
  for (const auto& size : sizes) {
    for (int round = 0; round < 8; ++round) {
      const int w = 1 + int(gen() % 19), h = 1 + int(gen() % 13);
      TARGB8888 reference, vector;
      Paint(reference, w, h, [&](int, int) { return uint32_t(gen()); });
      vector.Assign(&reference);
      Blur(reference, size[0], size[1], PixelBackend::Reference);
      Blur(vector, size[0], size[1], PixelBackend::Sse2);
      ASSERT_EQ(Rows(vector), Rows(reference)) << size[0] << " x " << size[1] << " on " << w << " x " << h;
    }
  }
}

TEST(ImageEffectsTest, ToneLineTables) {
  struct Case {
    int inLow, outLow, outHigh, inHigh;
    std::vector<std::pair<int, int>> points;  // (input, output)
  };
  const Case cases[] = {
      {100, 0, 255, 100, {{0, 0}, {99, 0}, {100, 255}, {255, 255}}},  // equal input bounds: a step
      {0, 50, 50, 255, {{0, 50}, {255, 50}}},                         // equal output bounds: constant
      {0, 400, 400, 255, {{7, 255}}},                                  // held to 0..255
      {0, 0, 255, 255, {{0, 0}, {77, 77}, {255, 255}}},
      {0, 0, 127, 254, {{1, 1}, {3, 2}, {254, 127}, {255, 128}}},     // halves round up (away from zero)
      {100, 0, 255, 200, {{0, 0}, {150, 128}, {200, 255}, {250, 255}}},
      {0, 255, 0, 255, {{0, 255}, {1, 254}, {255, 0}}},               // falling line
      {10, -20, 300, 20, {{10, 0}, {11, 12}, {20, 255}}},
  };
  for (const Case& c : cases) {
    // Arguments are (inLow, outLow, outHigh, inHigh). Inputs up to inLow give outLow and inputs
    // from inHigh give outHigh, with a rounded straight line between, held to 0..255. For example,
    // (10, -20, 300, 20) at 11 gives -20 + 320 / 10 = 12, and at 10 gives -20, held to 0.
    const ChannelTable t = ToneLineTable(c.inLow, c.outLow, c.outHigh, c.inHigh);
    for (auto [in, out] : c.points) {
      EXPECT_EQ(t[in], out) << c.inLow << "," << c.outLow << "," << c.outHigh << "," << c.inHigh << " at " << in;
    }
  }
}

TEST(ImageEffectsTest, ToneLineRangeAndBrightOnPixels) {
  struct Case {
    const char* name;
    std::function<void(TARGB8888&)> apply;
    uint32_t in, out;
  };
  // Range with bounds 200 and 100 is treated as 100..200 spread over 0..255, so 150 gives 127.5,
  // which rounds to 128.
  const Case cases[] = {
      {"tone line keeps alpha", [](auto& i) { ToneLine(i, 100, 0, 255, 100); }, Grey(0x40, 99, 100, 200),
       Grey(0x40, 0, 255, 255)},
      {"range with swapped bounds", [](auto& i) { Range(i, 200, 100); }, Grey(0xFF, 150, 99, 201),
       Grey(0xFF, 128, 0, 255)},
      {"bright 0, 0: unchanged", [](auto& i) { Bright(i, 0, 0); }, Grey(0xFF, 1, 128, 254), Grey(0xFF, 1, 128, 254)},
      // Brightness 0.5 lifts both output bounds by 50.
      {"brightness", [](auto& i) { Bright(i, 0.5f, 0); }, Grey(0xFF, 0, 100, 255), Grey(0xFF, 50, 150, 255)},
      // Contrast 0.5: k = 63.5, inputs round(63.5) = 64 .. round(191.5) = 192 spread over 0..255;
      // 128 -> 127.5 -> 128.
      {"contrast", [](auto& i) { Bright(i, 0, 0.5f); }, Grey(0xFF, 64, 128, 192), Grey(0xFF, 0, 128, 255)},
      // Contrast -0.5: inputs 0..255 onto outputs round(-63.5) = -64 .. 192; 128 -> 64.502 -> 65.
      {"negative contrast", [](auto& i) { Bright(i, 0, -0.5f); }, Grey(0xFF, 0, 128, 255), Grey(0xFF, 0, 65, 192)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TARGB8888 image;
    Paint(image, 2, 2, [&](int, int) { return c.in; });
    c.apply(image);
    EXPECT_EQ(At(image, 1, 1), c.out);
  }
}

TEST(ImageEffectsTest, Gamma) {
  struct Case {
    float g;
    std::vector<std::pair<int, int>> points;
  };
  const Case cases[] = {
      {1.0f, {{0, 0}, {77, 77}, {255, 255}}},
      {2.0f, {{0, 0}, {64, 128}, {255, 255}}},      // 255 x sqrt(64 / 255) = 127.75
      {0.5f, {{16, 1}, {128, 64}, {255, 255}}},     // c^2 / 255
  };
  for (const Case& c : cases) {
    const ChannelTable t = GammaTable(c.g);
    for (auto [in, out] : c.points) EXPECT_EQ(t[in], out) << c.g << " at " << in;
    for (int in = 0; in < 256; ++in) {
      // Every table entry must equal 255 x (in / 255) ^ (1 / g), rounded to the nearest integer.
      EXPECT_EQ(t[in], int(std::lround(255.0 * std::pow(in / 255.0, 1.0 / c.g)))) << c.g << " at " << in;
    }
  }
  // A gamma of zero, below zero or NaN leaves the picture exactly as it was.
  for (float g : {0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN()}) {
    TARGB8888 image;
    Paint(image, 2, 2, [](int x, int y) { return Noise(x, y); });
    const std::string before = image.GetHash();
    Gamma(image, g);
    EXPECT_EQ(image.GetHash(), before) << g;
  }
  TARGB8888 image;
  Paint(image, 2, 1, [](int, int) { return Grey(0x12, 0, 64, 255); });
  Gamma(image, 2);
  // Only the colour channels go through the table; alpha 0x12 is kept.
  EXPECT_EQ(At(image, 0, 0), Grey(0x12, 0, 128, 255));
}

TEST(ImageEffectsTest, ChromaIsHeldToTheChannelRange) {
  const uint32_t in = Grey(0x80, 200, 100, 50);
  struct Case {
    float v;
    uint32_t out;
  };
  // Every case keeps alpha 0x80 and holds each channel to 0..255. Factors of plus or minus 1e30
  // drive the channels to the ends instead of overflowing.
  const Case cases[] = {
      {0.0f, Grey(0x80, 199, 99, 49)},   // k = 0: c x 255 >> 8
      // k = -85: red 72250 >> 8 = 282 -> 255; green 21250 >> 8 = 83; blue -4250 >> 8 -> 0.
      {1.0f, Grey(0x80, 255, 83, 0)},
      {-1.0f, Grey(0x80, 116, 116, 116)},  // k = 85: (c + others) x 85 >> 8
      {-2.0f, Grey(0x80, 33, 132, 182)},   // k = 170: c x -85 + others x 170
      {1.0e30f, Grey(0x80, 255, 0, 0)},
      {-1.0e30f, Grey(0x80, 0, 255, 255)},
  };
  for (const Case& c : cases) {
    TARGB8888 image;
    Paint(image, 2, 2, [&](int, int) { return in; });
    Chroma(image, c.v);
    EXPECT_EQ(At(image, 1, 0), c.out) << c.v << std::hex << " got " << At(image, 1, 0);
  }
}

TEST(ImageEffectsTest, ColorEffect) {
  const uint32_t colour = 0x80FF4010;
  TARGB8888 image;
  Paint(image, 16, 16, [](int x, int y) { return Noise(x, y); });
  const auto original = Rows(image);
  ColorEffect(image, colour, 3);
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 16; ++x) {
      const uint32_t p = original[y][x];
      uint32_t expected = p & 0xFF000000u;
      // Mode 3 mixes each colour channel as (pixel x 127 + colour x 128) >> 8 and keeps the
      // pixel's own alpha; the colour's alpha byte is not used. For example, red channel 0 with
      // colour red 0xFF gives 0xFF x 128 >> 8 = 127.
      for (int c = 0; c < 24; c += 8) expected |= ((((p >> c) & 0xFF) * 127 + ((colour >> c) & 0xFF) * 128) >> 8) << c;
      ASSERT_EQ(At(image, x, y), expected);
    }
  }
  // Modes 4..8: the blend kernels with the colour as source, alpha kept.
  for (int mode = 4; mode <= 8; ++mode) {
    // The picture is repainted because the previous mode changed it; Noise makes it equal to
    // original again.
    Paint(image, 16, 16, [](int x, int y) { return Noise(x, y); });
    ColorEffect(image, colour, mode);
    for (int y = 0; y < 16; ++y) {
      for (int x = 0; x < 16; ++x) {
        const uint32_t p = original[y][x];
        ASSERT_EQ(At(image, x, y), (p & 0xFF000000u) | (ReferenceBlend(mode - 3, colour, p) & 0x00FFFFFF))
            << mode;
      }
    }
  }
  // Modes outside 3..8 leave every pixel unchanged.
  for (int mode : {0, 2, 9, 255}) {
    Paint(image, 16, 16, [](int x, int y) { return Noise(x, y); });
    ColorEffect(image, colour, mode);
    EXPECT_EQ(Rows(image), original) << mode;
  }
}

TEST(ImageEffectsTest, Mirror) {
  struct Case {
    bool h, v;
    std::vector<std::vector<uint32_t>> rows;
  };
  const Case cases[] = {
      {false, false, {{Coord(0, 0), Coord(1, 0), Coord(2, 0)}, {Coord(0, 1), Coord(1, 1), Coord(2, 1)}}},
      {true, false, {{Coord(2, 0), Coord(1, 0), Coord(0, 0)}, {Coord(2, 1), Coord(1, 1), Coord(0, 1)}}},
      {false, true, {{Coord(0, 1), Coord(1, 1), Coord(2, 1)}, {Coord(0, 0), Coord(1, 0), Coord(2, 0)}}},
      {true, true, {{Coord(2, 1), Coord(1, 1), Coord(0, 1)}, {Coord(2, 0), Coord(1, 0), Coord(0, 0)}}},
  };
  for (const Case& c : cases) {
    TARGB8888 image;
    Paint(image, 3, 2, Coord);
    Mirror(image, c.h, c.v);
    EXPECT_EQ(Rows(image), c.rows) << c.h << c.v;
  }
}

TEST(ImageEffectsTest, ZoomZoom2AndStretch) {
  const auto mix = [](uint32_t a, uint32_t b) {
    uint32_t out = 0;
    // Each channel is interpolated by StretchLerp with weight 64, matching the sample that zoom 2
    // takes between (1,1) and (2,1).
    for (int c = 0; c < 32; c += 8) out |= StretchLerp((a >> c) & 0xFF, (b >> c) & 0xFF, 64) << c;
    return out;
  };
  struct Case {
    const char* name;
    std::function<void(TARGB8888&)> apply;
    std::vector<std::pair<std::pair<int, int>, uint32_t>> points;
  };
  const Case cases[] = {
      {"zoom 1 about the centre: unchanged", [](auto& i) { Zoom(i, 2, 2, 1, 1); },
       {{{0, 0}, Coord(0, 0)}, {{3, 3}, Coord(3, 3)}}},
      // Centre at the origin: (-2, -2)-(2, 2); the rest cleared.
      {"zoom about the origin", [](auto& i) { Zoom(i, 0, 0, 1, 1); },
       {{{0, 0}, Coord(2, 2)}, {{1, 1}, Coord(3, 3)}}},
      {"zoom 2", [](auto& i) { Zoom(i, 2, 2, 2, 2); },
       {{{0, 0}, Coord(1, 1)}, {{1, 0}, mix(Coord(1, 1), Coord(2, 1))}}},
      {"zoom2 brings the point to the centre", [](auto& i) { Zoom2(i, 1, 1, 2, 2); },
       {{{0, 0}, Coord(0, 0)}, {{2, 2}, Coord(1, 1)}}},
      {"zoom by 0 leaves nothing", [](auto& i) { Zoom(i, 2, 2, 0, 0); }, {{{1, 1}, 0}}},
      {"zoom with NaN does nothing", [](auto& i) { Zoom(i, std::nanf(""), 2, 1, 1); }, {{{1, 1}, Coord(1, 1)}}},
      // Held to +-2^30: the step rounds to 0.
      {"huge zoom", [](auto& i) { Zoom(i, 2, 2, 1.0e30f, 1.0e30f); }, {{{0, 0}, Coord(0, 0)}}},
      {"stretch", [](auto& i) { Stretch(i, 1, 1, 3, 3); }, {{{0, 0}, Coord(1, 1)}, {{2, 2}, Coord(2, 2)}}},
      {"stretch of a reversed rectangle does nothing", [](auto& i) { Stretch(i, 3, 0, 1, 4); },
       {{{0, 0}, Coord(0, 0)}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TARGB8888 image;
    Paint(image, 4, 4, Coord);
    c.apply(image);
    for (auto [where, pixel] : c.points) EXPECT_EQ(At(image, where.first, where.second), pixel);
  }
}

// The destination rectangles, each corner rounded half away from zero.
TEST(ImageEffectsTest, ZoomRectangles) {
  struct Case {
    const char* name;
    std::function<void(TARGB8888&)> apply;
    int x1, y1, x2, y2;
  };
  const Case cases[] = {
      {"zoom: -0.5 rounds to -1, 3.5 to 4", [](auto& i) { Zoom(i, 1.5f, 2, 1, 1); }, -1, 0, 4, 4},
      {"zoom 2", [](auto& i) { Zoom(i, 2, 2, 2, 2); }, -2, -2, 6, 6},
      {"zoom 0.5 x 1.5", [](auto& i) { Zoom(i, 10, 5, 0.5f, 1.5f); }, 9, 2, 11, 8},
      {"zoom2", [](auto& i) { Zoom2(i, 1, 1, 2, 2); }, 0, 0, 8, 8},
      {"zoom2: 1.5 rounds to 2, 5.5 to 6", [](auto& i) { Zoom2(i, 3, 0.5f, 1, 1); }, -1, 2, 3, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TARGB8888 image, copy, expected;
    Paint(image, 4, 4, Noise);
    copy.Assign(&image);
    expected.Assign(&image);
    // The expected picture is drawn from a separate copy, so StretchDraw never reads pixels it has
    // already written.
    StretchDraw(copy, expected, c.x1, c.y1, c.x2, c.y2, 0, 0, 4, 4);
    c.apply(image);
    EXPECT_EQ(Rows(image), Rows(expected));
  }
}

}  // namespace
}  // namespace kel
