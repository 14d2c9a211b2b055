// The integer triangle rasteriser. Positions go to 28.4 fixed point, pixels are sampled at
// their centres with the top-left rule (two triangles sharing an edge never both paint a
// pixel of it), colours and texel positions are interpolated from exact barycentric
// weights, the texture is sampled at the nearest texel, and blending is rounded integer
// arithmetic: the same pixels on every machine and compiler.

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/TriangleRasterizer.h"

namespace kel::platform {

namespace {

constexpr int kSubBits = 4;
constexpr int64_t kOne = int64_t{1} << kSubBits;
// Positions are held within this many pixels of the origin, so that every product of the
// set-up fits 64 bits; dialog geometry never comes near it.
constexpr float kReach = 32768.0f;
constexpr int kTexelBits = 8;

struct Point {
  int64_t x = 0, y = 0;   // 28.4
  int64_t tu = 0, tv = 0;  // texel coordinates, 24.8
  uint32_t colour = 0;
};

int64_t Fixed(float value, float scale) {
  const float clamped = std::clamp(value, -kReach, kReach);
  return std::llround(static_cast<double>(clamped) * scale);
}

bool Usable(const RasterVertex& v) {
  return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.u) && std::isfinite(v.v);
}

Point ToPoint(const RasterVertex& v, const RasterTexture& texture) {
  Point p;
  p.x = Fixed(v.x, static_cast<float>(kOne));
  p.y = Fixed(v.y, static_cast<float>(kOne));
  // Texel coordinates stay within a few texture sizes of the texture.
  const float reachU = static_cast<float>(std::max(texture.width, 1)) * 4.0f;
  const float reachV = static_cast<float>(std::max(texture.height, 1)) * 4.0f;
  p.tu = std::llround(std::clamp(static_cast<double>(v.u) * texture.width, -double{reachU}, double{reachU}) *
                      (1 << kTexelBits));
  p.tv = std::llround(std::clamp(static_cast<double>(v.v) * texture.height, -double{reachV}, double{reachV}) *
                      (1 << kTexelBits));
  p.colour = v.colour;
  return p;
}

// Positive inside a triangle whose corners run p, q, r with a positive area.
int64_t Edge(const Point& p, const Point& q, int64_t x, int64_t y) {
  return (q.x - p.x) * (y - p.y) - (q.y - p.y) * (x - p.x);
}

// A pixel centre exactly on an edge belongs to the triangle when the edge is a top edge
// (level, the inside below it) or a left edge (the inside to its right).
int64_t EdgeBias(const Point& p, const Point& q) {
  const int64_t dx = q.x - p.x, dy = q.y - p.y;
  return (dy < 0 || (dy == 0 && dx > 0)) ? 0 : 1;
}

// Smallest pixel whose centre (i * 16 + 8) is at or above `fixed`.
int64_t FirstPixel(int64_t fixed) {
  const int64_t n = fixed - kOne / 2;
  return n >= 0 ? (n + kOne - 1) / kOne : -((-n) / kOne);
}
// Largest pixel whose centre is at or below `fixed`.
int64_t LastPixel(int64_t fixed) {
  const int64_t n = fixed - kOne / 2;
  return n >= 0 ? n / kOne : -((-n + kOne - 1) / kOne);
}

uint32_t Channel(uint32_t colour, int shift) { return colour >> shift & 0xFF; }

// x / 255 for x up to 65534, without a divide.
constexpr uint32_t Div255(uint32_t x) { return (x + 1 + (x >> 8)) >> 8; }

uint32_t Blend(uint32_t dst, uint32_t r, uint32_t g, uint32_t b, uint32_t alpha) {
  if (alpha == 0) return dst;
  const uint32_t keep = 255 - alpha;
  const uint32_t dr = dst >> 16 & 0xFF, dg = dst >> 8 & 0xFF, db = dst & 0xFF;
  const uint32_t outR = Div255(r * alpha + dr * keep + 127);
  const uint32_t outG = Div255(g * alpha + dg * keep + 127);
  const uint32_t outB = Div255(b * alpha + db * keep + 127);
  return (dst & 0xFF000000u) | outR << 16 | outG << 8 | outB;
}

static_assert(Div255(65534) == 65534 / 255 && Div255(255 * 255 + 127) == (255 * 255 + 127) / 255);

// Narrows [first, last] to the steps k at which an edge function w + k * step stays at or
// above 0.
void InsideRun(int64_t w, int64_t step, int64_t& first, int64_t& last) {
  if (step == 0) {
    if (w < 0) last = first - 1;
  } else if (step > 0) {
    // k >= ceil(-w / step)
    if (w < 0) first = std::max(first, (-w + step - 1) / step);
  } else {
    // k <= floor(w / -step); none when w < 0
    if (w < 0) {
      last = first - 1;
    } else {
      last = std::min(last, w / -step);
    }
  }
}

class SoftwareRasterizer : public TriangleRasterizer {
 public:
  void Draw(const RasterTarget& target, const RasterRect& clip, std::span<const RasterVertex> vertices,
            std::span<const uint32_t> indices, const RasterTexture& texture) override {
    if (!target.pixels || target.width <= 0 || target.height <= 0) return;
    const RasterRect box{std::max(clip.left, 0), std::max(clip.top, 0), std::min(clip.right, target.width),
                         std::min(clip.bottom, target.height)};
    if (box.left >= box.right || box.top >= box.bottom) return;
    for (size_t i = 0; i + 2 < indices.size(); i += 3) {
      const uint32_t ia = indices[i], ib = indices[i + 1], ic = indices[i + 2];
      if (ia >= vertices.size() || ib >= vertices.size() || ic >= vertices.size()) continue;
      if (!Usable(vertices[ia]) || !Usable(vertices[ib]) || !Usable(vertices[ic])) continue;
      Triangle(target, box, ToPoint(vertices[ia], texture), ToPoint(vertices[ib], texture),
               ToPoint(vertices[ic], texture), texture);
    }
  }

 private:
  static void Triangle(const RasterTarget& target, const RasterRect& box, Point a, Point b, Point c,
                       const RasterTexture& texture) {
    int64_t area = (b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y);
    if (area == 0) return;
    if (area < 0) {
      std::swap(b, c);
      area = -area;
    }
    const int64_t left = std::max<int64_t>(box.left, FirstPixel(std::min({a.x, b.x, c.x})));
    const int64_t right = std::min<int64_t>(box.right - 1, LastPixel(std::max({a.x, b.x, c.x})));
    const int64_t top = std::max<int64_t>(box.top, FirstPixel(std::min({a.y, b.y, c.y})));
    const int64_t bottom = std::min<int64_t>(box.bottom - 1, LastPixel(std::max({a.y, b.y, c.y})));
    if (left > right || top > bottom) return;

    const bool flatColour = a.colour == b.colour && b.colour == c.colour;
    const bool flatTexel = a.tu == b.tu && b.tu == c.tu && a.tv == b.tv && b.tv == c.tv;
    const bool textured = texture.coverage && texture.width > 0 && texture.height > 0;
    auto coverageAt = [&](int64_t tu, int64_t tv) -> uint32_t {
      if (!textured) return 255;
      const int64_t x = std::clamp<int64_t>(tu >> kTexelBits, 0, texture.width - 1);
      const int64_t y = std::clamp<int64_t>(tv >> kTexelBits, 0, texture.height - 1);
      return texture.coverage[y * texture.width + x];
    };
    const uint32_t flatCoverage = flatTexel ? coverageAt(a.tu, a.tv) : 0;

    // Weights of a, b and c at the first pixel centre, and their steps.
    const int64_t bias0 = EdgeBias(b, c), bias1 = EdgeBias(c, a), bias2 = EdgeBias(a, b);
    const int64_t startX = left * kOne + kOne / 2, startY = top * kOne + kOne / 2;
    int64_t row0 = Edge(b, c, startX, startY), row1 = Edge(c, a, startX, startY), row2 = Edge(a, b, startX, startY);
    const int64_t stepX0 = -(c.y - b.y) * kOne, stepX1 = -(a.y - c.y) * kOne, stepX2 = -(b.y - a.y) * kOne;
    const int64_t stepY0 = (c.x - b.x) * kOne, stepY1 = (a.x - c.x) * kOne, stepY2 = (b.x - a.x) * kOne;

    const bool flat = flatColour && flatTexel;
    const uint32_t flatAlpha = Div255(Channel(a.colour, 24) * flatCoverage + 127);
    if (flat && flatAlpha == 0) return;  // paints nothing
    for (int64_t y = top; y <= bottom; ++y) {
      uint32_t* row = target.pixels + y * target.stride;
      // The run of this row inside all three edges, found from the edge functions so that
      // only its pixels are visited: the same pixels as a test at every one.
      int64_t first = 0, last = right - left;
      InsideRun(row0 - bias0, stepX0, first, last);
      InsideRun(row1 - bias1, stepX1, first, last);
      InsideRun(row2 - bias2, stepX2, first, last);
      int64_t w0 = row0 + first * stepX0, w1 = row1 + first * stepX1, w2 = row2 + first * stepX2;
      if (flat) {
        const uint32_t red = Channel(a.colour, 16), green = Channel(a.colour, 8), blue = Channel(a.colour, 0);
        if (flatAlpha == 255) {
          const uint32_t rgb = a.colour & 0xFFFFFFu;
          for (int64_t x = left + first; x <= left + last; ++x) row[x] = (row[x] & 0xFF000000u) | rgb;
        } else {
          for (int64_t x = left + first; x <= left + last; ++x) row[x] = Blend(row[x], red, green, blue, flatAlpha);
        }
        first = last + 1;  // the run is done
      }
      for (int64_t x = left + first; x <= left + last; ++x, w0 += stepX0, w1 += stepX1, w2 += stepX2) {
        uint32_t colour = a.colour;
        if (!flatColour) {
          colour = 0;
          for (int shift = 0; shift < 32; shift += 8) {
            const int64_t v = (w0 * Channel(a.colour, shift) + w1 * Channel(b.colour, shift) +
                               w2 * Channel(c.colour, shift)) / area;
            colour |= static_cast<uint32_t>(v) << shift;
          }
        }
        uint32_t coverage = flatCoverage;
        if (!flatTexel)
          coverage = coverageAt((w0 * a.tu + w1 * b.tu + w2 * c.tu) / area, (w0 * a.tv + w1 * b.tv + w2 * c.tv) / area);
        const uint32_t alpha = Div255(Channel(colour, 24) * coverage + 127);
        row[x] = Blend(row[x], Channel(colour, 16), Channel(colour, 8), Channel(colour, 0), alpha);
      }
      row0 += stepY0;
      row1 += stepY1;
      row2 += stepY2;
    }
  }
};

}  // namespace

std::unique_ptr<TriangleRasterizer> MakeSoftwareRasterizer() { return std::make_unique<SoftwareRasterizer>(); }

}  // namespace kel::platform
