/*
 * Tests the quad renderer's conversion and classification helpers, then drawing: exact copies,
 * stretching, smoothing, clamping, clipping, interlace skipping, triangles, degenerate input,
 * effects, fills, masks and self-drawing. A final sweep requires the SSE2 backend to match the
 * scalar reference bit for bit. Paint fills bitmaps with seeded random pixels so any write is
 * visible. Rect and Turned build the four-vertex records the renderer takes, and WrittenRows
 * reports which rows a draw changed.
 */
#include "graphics/QuadRenderer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace kel {
namespace {

// A picture of distinct pixels; opaque unless withAlpha.
void Paint(TALSGBitmap& b, int w, int h, uint32_t seed, bool withAlpha) {
  // Seeded, so two calls with the same seed give identical bitmaps; several tests rely on this to
  // rebuild the starting target.
  b.SetSize(w, h);
  std::mt19937 gen(seed);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      uint32_t p = gen();
      b.Rows[y][x] = withAlpha ? p : (p | 0xFF000000u);
    }
  }
  // Runs after the pixels are set, so the edge copies and the alpha flag follow the final
  // contents.
  b.ReplicateEdges();
  b.UpdateHasAlpha();
}

// An axis-aligned quad from (x0, y0) to (x1, y1) showing texture (u0, v0)..(u1, v1).
TQuadRecord Rect(float x0, float y0, float x1, float y1, float u0 = 0, float v0 = 0, float u1 = 1,
                 float v1 = 1) {
  // Vertices go top-left, top-right, bottom-right, bottom-left in X/Y and U/V. U2/V2, the effect
  // image's coordinates, copy U/V.
  TQuadRecord q;
  const float xs[4] = {x0, x1, x1, x0}, ys[4] = {y0, y0, y1, y1};
  const float us[4] = {u0, u1, u1, u0}, vs[4] = {v0, v0, v1, v1};
  for (int k = 0; k < 4; ++k) {
    q.X[k] = xs[k];
    q.Y[k] = ys[k];
    q.U[k] = q.U2[k] = us[k];
    q.V[k] = q.V2[k] = vs[k];
  }
  return q;
}

// Turned by angle around (cx, cy), the whole texture, w x h.
TQuadRecord Turned(float cx, float cy, float w, float h, float angle) {
  TQuadRecord q = Rect(0, 0, 1, 1);
  const float dx[4] = {-w / 2, w / 2, w / 2, -w / 2}, dy[4] = {-h / 2, -h / 2, h / 2, h / 2};
  for (int k = 0; k < 4; ++k) {
    // Rotates each corner offset (dx, dy) by angle and adds the centre. An angle of 0 gives an
    // axis-aligned w × h rectangle centred on (cx, cy).
    q.X[k] = cx + dx[k] * std::cos(angle) - dy[k] * std::sin(angle);
    q.Y[k] = cy + dx[k] * std::sin(angle) + dy[k] * std::cos(angle);
  }
  return q;
}

// Uses default options except for the backend, so each test can pick one.
QuadDrawOptions Options(PixelBackend backend = DefaultPixelBackend()) {
  QuadDrawOptions o;
  o.backend = backend;
  return o;
}

// ToFixed16 gives 16.16 fixed point, saturating at the int32 limits and giving 0 for NaN.
// SaturatingTrunc truncates toward zero with the same saturation.
TEST(QuadRendererTest, FixedPointConversions) {
  struct Case {
    double f;
    int32_t fixed;
  };
  const Case cases[] = {
      {0.0, 0},
      {1.0, 65536},
      {0.5, 32768},
      {-1.0, -65536},
      {0.49 / 65536, 1},           // fractions of 0.49 and more go up
      {0.48 / 65536, 0},
      {-8192.0, -0x20000000},
      {1e30, std::numeric_limits<int32_t>::max()},
      {-1e30, std::numeric_limits<int32_t>::min()},
      {std::nan(""), 0},
  };
  for (const auto& c : cases) EXPECT_EQ(ToFixed16(c.f), c.fixed) << c.f;
  EXPECT_EQ(SaturatingTrunc(2.9), 2);
  EXPECT_EQ(SaturatingTrunc(-2.9), -2);
  EXPECT_EQ(SaturatingTrunc(1e20), std::numeric_limits<int32_t>::max());
  EXPECT_EQ(SaturatingTrunc(-1e20), std::numeric_limits<int32_t>::min());
  EXPECT_EQ(SaturatingTrunc(std::nan("")), 0);
  EXPECT_EQ(SaturatingTrunc(std::numeric_limits<double>::infinity()), std::numeric_limits<int32_t>::max());
}

TEST(QuadRendererTest, ImageModesMapToKernels) {
  // image[i] must map to renderer[i]. For example, 0x84 gives 1 and 0x8A gives 7, the same as 4
  // and 10, while 0xFF gives 0.
  const uint8_t image[] = {0, 3, 4, 5, 9, 10, 11, 0x84, 0x8A, 0xFF};
  const uint8_t renderer[] = {0, 0, 1, 2, 6, 7, 0, 1, 7, 0};
  for (size_t i = 0; i < sizeof image; ++i) EXPECT_EQ(RendererModeForImageMode(image[i]), renderer[i]);
}

TEST(QuadRendererTest, QuadKinds) {
  const float tiny = 1.0f / 32768.0f;  // inside the axis tolerance of 2^-14
  struct Case {
    const char* what;
    TQuadRecord quad;
    QuadKind kind;
  };
  // A quad 32 pixels wide and high over a U/V span of 32 on each axis.
  TQuadRecord nearlyAligned = Rect(10, 20, 42, 52, 0, 0, 32, 32);
  nearlyAligned.X[3] += tiny;
  TQuadRecord notAligned = Rect(10, 20, 42, 52, 0, 0, 32, 32);
  // 1/8192 is 2^-13, twice the tolerance, so this quad leaves the unscaled class.
  notAligned.X[3] += 1.0f / 8192.0f;
  TQuadRecord triangle = Rect(10, 20, 42, 52, 0, 0, 32, 32);
  triangle.Count = 3;
  TQuadRecord countZero = Rect(10, 20, 42, 52, 0, 0, 32, 32);
  countZero.Count = 0;
  // x0 > x1 flips the quad horizontally, and it still classifies as a stretch.
  TQuadRecord mirrored = Rect(42, 20, 10, 52, 0, 0, 32, 32);
  const Case cases[] = {
      {"1:1", Rect(10, 20, 42, 52, 0, 0, 32, 32), QuadKind::Unscaled},
      {"1:1 within 0.1 texel", Rect(10, 20, 42.09f, 52, 0, 0, 32, 32), QuadKind::Unscaled},
      {"stretched", Rect(10, 20, 74, 52, 0, 0, 32, 32), QuadKind::Stretch},
      {"mirrored", mirrored, QuadKind::Stretch},
      {"nearly aligned", nearlyAligned, QuadKind::Unscaled},
      {"not aligned", notAligned, QuadKind::General},
      {"turned", Turned(50, 50, 32, 32, 0.3f), QuadKind::General},
      {"triangle", triangle, QuadKind::General},
      {"count 0 is a quad", countZero, QuadKind::Unscaled},
  };
  // The second argument tells ClassifyQuad whether to check U2/V2 as well.
  for (const auto& c : cases) EXPECT_EQ(ClassifyQuad(c.quad, false), c.kind) << c.what;
  // The effect image's rectangle must pass the same tests.
  TQuadRecord effectStretched = Rect(10, 20, 42, 52, 0, 0, 32, 32);
  // Doubling U2 stretches only the effect coordinates, so the answer depends on that flag.
  for (float& u : effectStretched.U2) u *= 2;
  EXPECT_EQ(ClassifyQuad(effectStretched, true), QuadKind::Stretch);
  EXPECT_EQ(ClassifyQuad(effectStretched, false), QuadKind::Unscaled);
}

TEST(QuadRendererTest, UnscaledOpaqueDrawCopiesExactly) {
  TALSGBitmap src, dst;
  Paint(src, 13, 9, 1, false);
  Paint(dst, 40, 30, 2, true);
  // Snapshot of the target before drawing. The second pass draws the same pixels again, so before
  // still holds the area outside the quad.
  std::vector<uint32_t> before = dst.Storage();
  for (int count : {4, 0}) {  // a count of 0 draws a four-vertex quad
    TQuadRecord q = Rect(10, 20, 23, 29);
    q.Count = count;
    DrawQuad(dst, q, &src, Options());
    for (int y = 0; y < 30; ++y) {
      for (int x = 0; x < 40; ++x) {
        bool inside = x >= 10 && x < 23 && y >= 20 && y < 29;
        // Maps (x, y) to its offset in Storage through the pixel pointer, so the lookup follows
        // whatever row layout Storage has.
        uint32_t old = before[(dst.Pixel(x, y) - dst.Storage().data())];
        ASSERT_EQ(dst.Rows[y][x], inside ? src.Rows[y - 20][x - 10] : old) << x << "," << y;
      }
    }
    // dst was painted translucent, and the opaque copy leaves its flag set.
    EXPECT_EQ(dst.HasAlpha, 1);
  }
}

TEST(QuadRendererTest, SourceAlphaAnswerChoosesTheOpaquePath) {
  TALSGBitmap src, dst;
  Paint(src, 4, 4, 30, true);
  src.HasAlpha = 0;  // the buffer says opaque: its pixels are stored as they are
  Paint(dst, 4, 4, 31, false);
  // With HasAlpha 0 and no override, the source is copied as if it were opaque.
  DrawQuad(dst, Rect(0, 0, 4, 4), &src, Options());
  EXPECT_EQ(dst.Rows[1][2], src.Rows[1][2]);
  Paint(dst, 4, 4, 31, false);
  const uint32_t old = dst.Rows[1][2];
  QuadDrawOptions o = Options();
  // Setting sourceHasAlpha overrides the bitmap's own flag.
  o.sourceHasAlpha = 1;  // the image's own answer: blended
  DrawQuad(dst, Rect(0, 0, 4, 4), &src, o);
  EXPECT_EQ(dst.Rows[1][2], ReferenceBlend(kBlendPlain, src.Rows[1][2], old));
  // Bit 7 of the mode byte alone forces the general path: blended too.
  Paint(dst, 4, 4, 31, false);
  o.sourceHasAlpha = -1;
  o.mode = 0x80;
  DrawQuad(dst, Rect(0, 0, 4, 4), &src, o);
  EXPECT_EQ(dst.Rows[1][2], ReferenceBlend(kBlendPlain, src.Rows[1][2], old));
  // Confirms the sampled pixel is translucent, so that a blend and a copy can be told apart.
  EXPECT_NE(src.Rows[1][2] >> 24, 255u);
}

TEST(QuadRendererTest, StretchByTwoRepeatsTexels) {
  TALSGBitmap src, dst;
  Paint(src, 8, 5, 3, false);
  Paint(dst, 20, 12, 4, false);
  // Draws 16 × 10 pixels from an 8 × 5 texture, so each texel covers 2 × 2 pixels. For example,
  // pixel (5, 4) reads texel ((5-2)/2, (4-1)/2) = (1, 1).
  DrawQuad(dst, Rect(2, 1, 18, 11), &src, Options());
  for (int y = 1; y < 11; ++y)
    for (int x = 2; x < 18; ++x) ASSERT_EQ(dst.Rows[y][x], src.Rows[(y - 1) / 2][(x - 2) / 2]) << x << "," << y;
}

TEST(QuadRendererTest, PixelCentredUnscaledQuadDropsSmoothing) {
  TALSGBitmap src, dst;
  Paint(src, 16, 16, 5, false);
  Paint(dst, 48, 48, 6, false);
  QuadDrawOptions o = Options();
  o.smooth = true;
  // Half-pixel start with half-texel coordinates: drawn nearest, an exact copy.
  DrawQuad(dst, Rect(10.5f, 20.5f, 25.5f, 35.5f, 0.5f / 16, 0.5f / 16, 15.5f / 16, 15.5f / 16), &src, o);
  // Pixel centres fall on texel centres here, so pixel (11, 21) reads texel (1, 1).
  EXPECT_EQ(dst.Rows[21][11], src.Rows[1][1]);
  EXPECT_EQ(dst.Rows[30][20], src.Rows[10][10]);
  // Whole-pixel start: stays bilinear, each pixel between four texels.
  DrawQuad(dst, Rect(10, 20, 26, 36), &src, o);
  const SpanTexture tex{reinterpret_cast<const uint8_t*>(src.Rows0()), src.Stride, 16, 16};
  for (int k = 1; k < 15; ++k) {
    // Coordinates are 16.16, and k × 65536 - 0x8000 is k - 0.5. For k = 1 that is 0x8000.
    EXPECT_EQ(dst.Rows[20 + k][10 + k], SampleBilinear(tex, k * 65536 - 0x8000, k * 65536 - 0x8000)) << k;
  }
  // A nearest copy would give this texel, so bilinear sampling must differ from it.
  EXPECT_NE(dst.Rows[25][15], src.Rows[5][5]);
}

TEST(QuadRendererTest, TextureCoordinatesAreClampedToTheTexture) {
  TALSGBitmap src, a, b;
  Paint(src, 10, 10, 7, true);
  Paint(a, 30, 30, 8, true);
  b.Assign(&a);
  // The test requires U/V outside 0..1 to be clamped to 0..1, so this draw must equal the 0..1
  // draw on b.
  DrawQuad(a, Rect(3, 4, 23, 24, -0.5f, 0, 1.5f, 1.5f), &src, Options());
  DrawQuad(b, Rect(3, 4, 23, 24, 0, 0, 1, 1), &src, Options());
  EXPECT_EQ(a.Storage(), b.Storage());
}

// Rows that each draw may write.
std::vector<int> WrittenRows(TALSGBitmap& dst, const TQuadRecord& q, const TALSGBitmap& src,
                             const QuadDrawOptions& o) {
  // A row counts only if some pixel changed value; the random pixels from Paint make an unchanged
  // write unlikely.
  std::vector<uint32_t> before(dst.Storage());
  DrawQuad(dst, q, &src, o);
  std::vector<int> rows;
  for (int y = 0; y < dst.Height; ++y) {
    for (int x = 0; x < dst.Width; ++x) {
      if (dst.Rows[y][x] != before[dst.Pixel(x, y) - dst.Storage().data()]) {
        rows.push_back(y);
        break;
      }
    }
  }
  return rows;
}

TEST(QuadRendererTest, ClipRowsAndInterlace) {
  TALSGBitmap src, dst;
  Paint(src, 8, 8, 9, false);
  std::vector<int> want;
  for (int y = 100; y < 200; ++y) want.push_back(y);
  Paint(dst, 20, 300, 10, true);
  QuadDrawOptions o = Options();
  // clipTop is inclusive and clipBottom exclusive, so rows 100..199 are written.
  o.clipTop = 100;
  o.clipBottom = 200;
  EXPECT_EQ(WrittenRows(dst, Rect(0, 0, 20, 300), src, o), want);

  for (int parity : {0, 1}) {
    Paint(dst, 20, 30, 11, true);
    // Rows whose parity equals SkipParity are left alone. Parity 0 keeps the even rows, so rows 3,
    // 5, ..., 25 are written.
    dst.SkipParity = parity;
    std::vector<int> rows = WrittenRows(dst, Rect(0, 3, 20, 27), src, Options());
    want.clear();
    for (int y = 3; y < 27; ++y)
      if ((y & 1) != parity) want.push_back(y);
    EXPECT_EQ(rows, want) << parity;
  }
}

TEST(QuadRendererTest, TriangleIgnoresTheFourthVertex) {
  TALSGBitmap src, a, b;
  Paint(src, 8, 8, 12, false);
  Paint(a, 32, 32, 13, false);
  b.Assign(&a);
  TQuadRecord t = Turned(16, 16, 24, 20, 0.4f);
  // A count of 3 draws from the first three vertices only, so moving the fourth far away must
  // change nothing.
  t.Count = 3;
  DrawQuad(a, t, &src, Options());
  t.X[3] = 1000;
  t.Y[3] = -1000;
  DrawQuad(b, t, &src, Options());
  EXPECT_EQ(a.Storage(), b.Storage());
  // The triangle covers about half of the turned rectangle.
  int changed = 0;
  TALSGBitmap c;
  Paint(c, 32, 32, 13, false);
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) changed += a.Rows[y][x] != c.Rows[y][x];
  // The 24 × 20 rectangle has an area of 480, so the triangle should change about 240 pixels, with
  // 40 of slack for edge pixels.
  EXPECT_GT(changed, 24 * 20 / 2 - 40);
  EXPECT_LT(changed, 24 * 20 / 2 + 40);
}

TEST(QuadRendererTest, DegenerateInputDrawsNothing) {
  TALSGBitmap src, dst, empty;
  Paint(src, 8, 8, 14, true);
  Paint(dst, 16, 16, 15, true);
  empty.SetSize(0, 0);
  const std::vector<uint32_t> before = dst.Storage();
  const float nan = std::nanf("");
  const float inf = std::numeric_limits<float>::infinity();
  // Only 0.0005 pixels tall.
  TQuadRecord flat = Rect(1, 5, 15, 5.0005f);
  TQuadRecord above = Rect(0, -40, 16, -10);
  TQuadRecord below = Rect(0, 17, 16, 40);
  // Ends at x = -1.5, wholly left of the target.
  TQuadRecord left = Rect(-40, 0, -1.5f, 16);
  TQuadRecord withNan = Rect(0, 0, 16, 16);
  withNan.Y[2] = nan;
  TQuadRecord withInf = Rect(0, 0, 16, 16);
  withInf.X[1] = inf;
  QuadDrawOptions o = Options();
  // Null and empty sources and an empty target must each draw nothing.
  DrawQuad(dst, Rect(0, 0, 16, 16), nullptr, o);
  DrawQuad(dst, Rect(0, 0, 16, 16), &empty, o);
  DrawQuad(empty, Rect(0, 0, 16, 16), &src, o);
  for (const TQuadRecord& q : {flat, above, below, left, withNan, withInf}) DrawQuad(dst, q, &src, o);
  // Alpha 0 turns both the draw and the fill into no-ops.
  o.alpha = 0;
  DrawQuad(dst, Rect(0, 0, 16, 16), &src, o);
  FillQuad(dst, Rect(0, 0, 16, 16), 0xFFFFFF, 0, o);
  o.alpha = 255;
  // An equal top and bottom clip leaves no rows.
  o.clipTop = 10;
  o.clipBottom = 10;
  DrawQuad(dst, Rect(0, 0, 16, 16), &src, o);
  // An effect call with effect 4, and one with effect 1 but no effect image, must also leave dst
  // unchanged.
  DrawQuadEffect(dst, Rect(0, 0, 16, 16), &src, Options(), 4, 0, 0, &src);
  DrawQuadEffect(dst, Rect(0, 0, 16, 16), &src, Options(), 1, 0, 0, nullptr);
  // Every call above must leave dst exactly as painted.
  EXPECT_EQ(dst.Storage(), before);
}

TEST(QuadRendererTest, EffectsAndFills) {
  TALSGBitmap src, fx, dst;
  Paint(src, 12, 12, 16, true);
  Paint(fx, 12, 12, 17, true);
  Paint(dst, 12, 12, 18, false);
  // Cross-fade at V = 255 is the effect image's pixel, then blended by its alpha.
  DrawQuadEffect(dst, Rect(0, 0, 12, 12), &src, Options(), 3, 0, 255, &fx);
  TALSGBitmap want;
  Paint(want, 12, 12, 18, false);
  for (int y = 0; y < 12; ++y)
    for (int x = 0; x < 12; ++x) want.Rows[y][x] = ReferenceBlend(kBlendPlain, fx.Rows[y][x], want.Rows[y][x]);
  for (int y = 0; y < 12; ++y)
    for (int x = 0; x < 12; ++x) ASSERT_EQ(dst.Rows[y][x], want.Rows[y][x]);

  // An opaque fill stores the summed colour; a blended fill goes through the kernel.
  FillQuad(dst, Rect(2, 2, 10, 10), 0x00F08000, 0x00204080, Options());
  EXPECT_EQ(dst.Rows[2][2], 0xFFFFC080u);
  EXPECT_EQ(dst.Rows[9][9], 0xFFFFC080u);
  EXPECT_NE(dst.Rows[1][1], 0xFFFFC080u);
  QuadDrawOptions o = Options();
  o.alpha = 128;
  o.mode = kBlendMultiply;
  const uint32_t old = dst.Rows[0][0];
  FillQuad(dst, Rect(0, 0, 1, 1), 0x00808080, 0, o);
  // With alpha 128, the fill reaches the blend as 0x80808080, with the alpha in the top byte.
  EXPECT_EQ(dst.Rows[0][0], ReferenceBlend(kBlendMultiply, 0x80808080u, old));

  // A same-size mask with blue 0 hides everything on the general path.
  TALSGBitmap mask;
  // The test expects this freshly sized mask to hide every pixel of the draw.
  mask.SetSize(12, 12);
  dst.Mask = &mask;
  const std::vector<uint32_t> before = dst.Storage();
  DrawQuad(dst, Rect(0, 0, 12, 12), &src, Options());
  EXPECT_EQ(dst.Storage(), before);
}

TEST(QuadRendererTest, PictureDrawnOntoItselfReadsTheOldPixels) {
  TALSGBitmap a, copy, want;
  Paint(a, 20, 10, 40, true);
  copy.Assign(&a);
  want.Assign(&a);
  // want is drawn from a separate copy of the start. Drawing a onto itself must match it, so
  // source reads see the pixels as they were before the draw.
  DrawQuad(want, Rect(3, 0, 23, 10), &copy, Options());
  DrawQuad(a, Rect(3, 0, 23, 10), &a, Options());
  EXPECT_EQ(a.Storage(), want.Storage());
}

// The SSE2 renderers against the scalar reference over a spread of quads and draw settings.
TEST(QuadRendererTest, Sse2EqualsReference) {
  TALSGBitmap src, fx, mask, base, ref, vec;
  Paint(src, 37, 29, 20, true);
  Paint(fx, 23, 31, 21, true);
  Paint(base, 96, 80, 22, true);
  Paint(mask, 96, 80, 23, true);
  TALSGBitmap opaqueSrc;
  Paint(opaqueSrc, 37, 29, 24, false);

  std::vector<TQuadRecord> quads = {
      Rect(10, 12, 47, 41),                                   // unscaled
      Rect(10.5f, 12.5f, 47.5f, 41.5f, 0.5f / 37, 0.5f / 29, 37.5f / 37, 29.5f / 29),
      Rect(-5.3f, 3.7f, 90.2f, 70.9f),                        // stretched
      Rect(80, 70, 3, 2, 0.1f, 0.2f, 0.9f, 0.7f),             // mirrored and cropped
      Turned(48, 40, 60, 40, 0.5f),                           // rotated
      Turned(48, 40, 200, 150, 2.0f),                         // rotated, larger than the target
      Turned(30, 30, 5, 3, 1.0f),                             // small
  };
  // Corners are set by hand so that no two sides are parallel, and one U and one V2 are moved off
  // the rectangle's values.
  TQuadRecord trapezoid = Rect(0, 0, 1, 1);  // perspective-like: sides not parallel
  const float tx[4] = {30, 66, 90, 5}, ty[4] = {5, 5, 75, 78};
  for (int k = 0; k < 4; ++k) {
    trapezoid.X[k] = tx[k];
    trapezoid.Y[k] = ty[k];
  }
  trapezoid.U[2] = 0.8f;
  trapezoid.V2[1] = 0.3f;
  quads.push_back(trapezoid);
  // Coordinates far outside the 16.16 range must still give the same pixels on both backends.
  TQuadRecord huge = Rect(-3e7f, -2e7f, 4e7f, 5e7f);
  quads.push_back(huge);
  TQuadRecord hugeTurned = Turned(48, 40, 1e9f, 2e9f, 0.7f);
  quads.push_back(hugeTurned);
  // A sliver only 0.01 pixels thick.
  TQuadRecord sliver = Turned(40, 40, 70, 0.01f, 0.2f);
  quads.push_back(sliver);

  std::mt19937 gen(25);
  int draws = 0;
  for (size_t qi = 0; qi < quads.size(); ++qi) {
    // 24 variants per quad; each setting is switched on by a different modulus, so the
    // combinations vary from variant to variant.
    for (int variant = 0; variant < 24; ++variant) {
      QuadDrawOptions o;
      o.smooth = variant & 1;
      // Blend modes 0..8, with bit 7 set on every fifth variant.
      o.mode = static_cast<uint8_t>((variant >> 1) % 9);
      if (variant % 5 == 0) o.mode |= 0x80;
      // Alpha is 255 on every third variant and otherwise in 1..255.
      o.alpha = (variant % 3 == 0) ? 255 : static_cast<int>(gen() % 255 + 1);
      o.tint = (variant % 4 == 1) ? (gen() & 0xFFFFFF) : 0xFFFFFF;
      o.addColor = (variant % 6 == 2) ? (gen() & 0x3F3F3F) : 0;
      o.clipTop = (variant % 7 == 3) ? 20 : 0;
      o.clipBottom = (variant % 7 == 3) ? 61 : 0x7FFFFFFF;
      const int effect = (variant % 8 == 5) ? 1 + static_cast<int>(gen() % 3) : 0;
      const int value = static_cast<int>(gen() % 256);
      const uint32_t softness = gen() % 10;
      const bool masked = variant % 9 == 4;
      // -1 means no skipping; otherwise the parity alternates with the quad index.
      const int skip = (variant % 11 == 6) ? static_cast<int>(qi & 1) : -1;
      // The opaque source is used only when alpha is 255 and there is no mask.
      const TALSGBitmap* source = (variant % 3 == 0 && !masked) ? &opaqueSrc : &src;
      // All random values are drawn before the backend loop, so both backends see identical
      // settings.
      const uint32_t fillColor = gen() & 0xFFFFFF;
      for (PixelBackend backend : {PixelBackend::Reference, PixelBackend::Sse2}) {
        TALSGBitmap& out = backend == PixelBackend::Reference ? ref : vec;
        // Each backend starts from the same base picture.
        out.Assign(&base);
        out.Mask = masked ? &mask : nullptr;
        out.SkipParity = skip;
        o.backend = backend;
        if (variant % 10 == 7) {
          FillQuad(out, quads[qi], fillColor, 0x102030, o);
        } else if (effect) {
          DrawQuadEffect(out, quads[qi], source, o, effect, softness, value, &fx);
        } else {
          DrawQuad(out, quads[qi], source, o);
        }
      }
      ++draws;
      // The two results must be bit-exact after every draw.
      ASSERT_EQ(ref.Storage(), vec.Storage()) << "quad " << qi << " variant " << variant;
    }
  }
  // 11 quads × 24 variants give 264 draws.
  EXPECT_GT(draws, 200);
}

}  // namespace
}  // namespace kel
