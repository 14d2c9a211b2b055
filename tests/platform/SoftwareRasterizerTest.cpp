// The dialogs' triangle rasteriser: exact coverage by the top-left rule, interpolation,
// texture sampling, clipping and hostile geometry.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "platform/TriangleRasterizer.h"

namespace kel::platform {
namespace {

constexpr uint32_t kGround = 0xFF000000u;

struct Canvas {
  Canvas(int w, int h) : width(w), height(h), pixels(static_cast<size_t>(w) * h, kGround) {}
  RasterTarget Target() { return {pixels.data(), width, height, width}; }
  uint32_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
  int width, height;
  std::vector<uint32_t> pixels;
};

RasterVertex V(float x, float y, uint32_t colour, float u = 0, float v = 0) { return {x, y, u, v, colour}; }

void Draw(Canvas& canvas, const std::vector<RasterVertex>& vertices, const std::vector<uint32_t>& indices,
          RasterRect clip = {0, 0, 1 << 20, 1 << 20}, const RasterTexture& texture = {}) {
  MakeSoftwareRasterizer()->Draw(canvas.Target(), clip, vertices, indices, texture);
}

// A rectangle as two triangles, the way the dialogs' geometry comes.
void Rect(Canvas& canvas, float x0, float y0, float x1, float y1, uint32_t colour, RasterRect clip = {0, 0, 1 << 20, 1 << 20}) {
  Draw(canvas, {V(x0, y0, colour), V(x1, y0, colour), V(x1, y1, colour), V(x0, y1, colour)}, {0, 1, 2, 0, 2, 3}, clip);
}

TEST(SoftwareRasterizer, RectanglesCoverExactlyTheirPixelsOnce) {
  struct Case {
    float x0, y0, x1, y1;
    int left, top, right, bottom;  // the pixels expected, right and bottom exclusive
  };
  const Case cases[] = {
      {2, 3, 7, 6, 2, 3, 7, 6},
      {2.5f, 3, 7.5f, 6, 2, 3, 7, 6},   // centres on the left edge belong, on the right edge not
      {2, 3.5f, 7, 6.5f, 2, 3, 7, 6},   // the same for top and bottom
      {2.25f, 3.25f, 2.75f, 3.75f, 2, 3, 3, 4},
      {2.6f, 3, 2.9f, 6, 0, 0, 0, 0},   // no centre inside
  };
  for (const Case& c : cases) {
    Canvas canvas(12, 10);
    // Half-transparent: a pixel painted twice (along the shared diagonal) would show it.
    Rect(canvas, c.x0, c.y0, c.x1, c.y1, 0x80FFFFFFu);
    for (int y = 0; y < canvas.height; ++y)
      for (int x = 0; x < canvas.width; ++x) {
        const bool inside = x >= c.left && x < c.right && y >= c.top && y < c.bottom;
        EXPECT_EQ(canvas.At(x, y), inside ? 0xFF808080u : kGround) << c.x0 << "," << c.y0 << " at " << x << "," << y;
      }
  }
}

TEST(SoftwareRasterizer, NeighbouringTrianglesShareEdgesWithoutGapsOrOverlap) {
  // A fan of triangles about an off-grid centre tiles its square exactly.
  Canvas canvas(20, 20);
  const uint32_t c = 0x80FFFFFFu;
  const std::vector<RasterVertex> v = {V(10.3f, 9.7f, c), V(2, 2, c),  V(11.5f, 2, c), V(18, 2, c),
                                       V(18, 18, c),      V(7, 18, c), V(2, 18, c)};
  Draw(canvas, v, {0, 1, 2, 0, 2, 3, 0, 3, 4, 0, 4, 5, 0, 5, 6, 0, 6, 1});
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 20; ++x) {
      const bool inside = x >= 2 && x < 18 && y >= 2 && y < 18;
      EXPECT_EQ(canvas.At(x, y), inside ? 0xFF808080u : kGround) << x << "," << y;
    }
}

// Random triangles, slivers and clipped ones among them, paint exactly the pixels whose
// centres a per-pixel test of the edges (the top-left rule on 1/16-pixel positions) finds
// inside: the rasteriser's runs skip none and add none.
TEST(SoftwareRasterizer, RowRunsMatchAPerPixelTest) {
  std::mt19937 random(7);
  std::uniform_int_distribution<int> coord(-80, 48 * 16);  // 1/16 pixels, some outside
  for (int round = 0; round < 400; ++round) {
    int64_t p[3][2];
    for (auto& point : p) point[0] = coord(random), point[1] = coord(random);
    if (round % 4 == 0) p[2][1] = p[1][1] + (round % 8 == 0 ? 0 : 3);  // level edges and slivers
    const RasterRect clip{round % 3 == 0 ? 5 : 0, round % 5 == 0 ? 7 : 0, round % 3 == 0 ? 30 : 40, 40};
    Canvas canvas(40, 40);
    const uint32_t c = 0x80FFFFFFu;
    Draw(canvas,
         {V(p[0][0] / 16.0f, p[0][1] / 16.0f, c), V(p[1][0] / 16.0f, p[1][1] / 16.0f, c),
          V(p[2][0] / 16.0f, p[2][1] / 16.0f, c)},
         {0, 1, 2}, clip);
    // The reference: corners turned to a positive area, then every pixel centre tested.
    int64_t area = (p[1][0] - p[0][0]) * (p[2][1] - p[0][1]) - (p[2][0] - p[0][0]) * (p[1][1] - p[0][1]);
    if (area < 0) std::swap(p[1], p[2]);
    auto inside = [&](int64_t x, int64_t y) {
      if (area == 0) return false;
      for (int e = 0; e < 3; ++e) {
        const int64_t* a = p[e == 0 ? 1 : e == 1 ? 2 : 0];
        const int64_t* b = p[e == 0 ? 2 : e == 1 ? 0 : 1];
        const int64_t dx = b[0] - a[0], dy = b[1] - a[1];
        const int64_t w = dx * (y - a[1]) - dy * (x - a[0]);
        const bool topLeft = dy < 0 || (dy == 0 && dx > 0);
        if (w < 0 || (w == 0 && !topLeft)) return false;
      }
      return true;
    };
    for (int y = 0; y < 40; ++y)
      for (int x = 0; x < 40; ++x) {
        const bool in = x >= clip.left && x < clip.right && y >= clip.top && y < clip.bottom &&
                        inside(x * 16 + 8, y * 16 + 8);
        ASSERT_EQ(canvas.At(x, y), in ? 0xFF808080u : kGround) << "round " << round << " at " << x << "," << y;
      }
  }
}

TEST(SoftwareRasterizer, BlendsByAlphaAndKeepsTheTopByte) {
  struct Case {
    uint32_t ground, colour, expected;
  };
  const Case cases[] = {
      {0xFF000000u, 0xFFFF8040u, 0xFFFF8040u},  // opaque replaces
      {0x12345678u, 0x00FFFFFFu, 0x12345678u},  // clear leaves it
      {0x00000000u, 0x80FFFFFFu, 0x00808080u},  // 128/255 of white, rounded; the top byte stays
      {0xFFFFFFFFu, 0x40000000u, 0xFFBFBFBFu},  // 255 * 191 / 255
  };
  for (const Case& c : cases) {
    Canvas canvas(4, 4);
    canvas.pixels.assign(canvas.pixels.size(), c.ground);
    Rect(canvas, 0, 0, 4, 4, c.colour);
    EXPECT_EQ(canvas.At(1, 1), c.expected) << std::hex << c.colour;
  }
}

TEST(SoftwareRasterizer, InterpolatesColourAcrossTheTriangle) {
  Canvas canvas(11, 1);
  // Black at the left, red at the right: the red rises with x.
  Draw(canvas, {V(0, 0, 0xFF000000u), V(11, 0, 0xFFFF0000u), V(11, 1, 0xFFFF0000u), V(0, 1, 0xFF000000u)},
       {0, 1, 2, 0, 2, 3});
  uint32_t last = 0;
  for (int x = 0; x < 11; ++x) {
    const uint32_t red = canvas.At(x, 0) >> 16 & 0xFF;
    EXPECT_GE(red, last);
    EXPECT_EQ(canvas.At(x, 0) & 0xFFFF, 0u);
    // The centre x + 0.5 lies (x + 0.5) / 11 of the way.
    EXPECT_NEAR(static_cast<double>(red), 255.0 * (x + 0.5) / 11, 1.0) << x;
    last = red;
  }
}

TEST(SoftwareRasterizer, SamplesTheNearestTexelAsCoverage) {
  // A 4 x 2 coverage map drawn at twice its size.
  const uint8_t coverage[] = {0, 255, 128, 0, 255, 0, 64, 255};
  const RasterTexture texture{coverage, 4, 2};
  Canvas canvas(8, 4);
  Draw(canvas, {V(0, 0, 0xFFFFFFFFu, 0, 0), V(8, 0, 0xFFFFFFFFu, 1, 0), V(8, 4, 0xFFFFFFFFu, 1, 1),
                V(0, 4, 0xFFFFFFFFu, 0, 1)},
       {0, 1, 2, 0, 2, 3}, {0, 0, 8, 4}, texture);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 8; ++x) {
      const uint32_t c = coverage[(y / 2) * 4 + x / 2];
      EXPECT_EQ(canvas.At(x, y), 0xFF000000u | c << 16 | c << 8 | c) << x << "," << y;
    }
}

TEST(SoftwareRasterizer, StaysInsideTheClipAndTheTarget) {
  Canvas canvas(10, 10);
  Rect(canvas, -100, -100, 100, 100, 0xFFFFFFFFu, {3, 4, 6, 8});
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 10; ++x)
      EXPECT_EQ(canvas.At(x, y), x >= 3 && x < 6 && y >= 4 && y < 8 ? 0xFFFFFFFFu : kGround) << x << "," << y;
}

TEST(SoftwareRasterizer, HostileGeometryDrawsNothingAndNeverReadsOutside) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    std::vector<RasterVertex> vertices;
    std::vector<uint32_t> indices;
  };
  const uint32_t c = 0xFFFFFFFFu;
  const Case cases[] = {
      {{V(0, 0, c), V(5, 0, c), V(0, 5, c)}, {0, 1, 7}},         // an index past the vertices
      {{V(0, 0, c), V(5, 0, c), V(nan, 5, c)}, {0, 1, 2}},       // not a number
      {{V(0, 0, c), V(inf, 0, c), V(0, 5, c)}, {0, 1, 2}},       // infinite
      {{V(0, 0, c), V(5, 5, c), V(10, 10, c)}, {0, 1, 2}},       // no area
      {{V(0, 0, c), V(5, 0, c), V(0, 5, c)}, {0, 1}},            // a partial triangle
      {{V(0, 0, c, -1e30f, 1e30f), V(5, 0, c, 1e30f, -1e30f), V(0, 5, c, nan, 0)}, {0, 1, 2}},
  };
  for (const Case& k : cases) {
    Canvas canvas(8, 8);
    const uint8_t coverage[] = {255};
    Draw(canvas, k.vertices, k.indices, {0, 0, 8, 8}, RasterTexture{coverage, 1, 1});
    for (uint32_t p : canvas.pixels) EXPECT_EQ(p, kGround);
  }
  // Far-off corners are held near the picture: a huge triangle still paints what it covers.
  Canvas canvas(8, 8);
  Draw(canvas, {V(-1e9f, -1e9f, c), V(1e9f, -1e9f, c), V(0, 1e9f, c)}, {0, 1, 2});
  EXPECT_EQ(canvas.At(4, 4), 0xFFFFFFFFu);
}

}  // namespace
}  // namespace kel::platform
