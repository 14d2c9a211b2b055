/*
 * Rasterises textured or filled polygons of three or four vertices onto a TALSGBitmap. Texture
 * coordinates come in as 0..1 and are scaled to source pixels; ScanQuadEdges then walks each edge
 * down the rows and keeps, in the target's Edges buffer, each row's leftmost and rightmost x with
 * the interpolated coordinates there. SetUpSpan turns one row's record into a pixel run with 16.16
 * fixed-point coordinates, and a SpanRenderer built from the chosen pixel pipeline draws it.
 * ClassifyQuad picks the path: axis-aligned quads reuse one span set-up for all rows, and general
 * quads set up each row.
 */
#include "graphics/QuadRenderer.h"

#include <algorithm>
#include <cmath>

namespace kel {

namespace {

// Coordinates closer than 1/16384 count as equal when testing for horizontal and vertical edges.
constexpr float kAxisTolerance = 1.0f / 16384.0f;

// Any count other than 3 or 4 is drawn as a four-vertex quad.
int32_t VertexCount(int32_t count) { return (count < 3 || count > 4) ? 4 : count; }

// A negative (or NaN) coordinate becomes 0, one of 1.0 or more becomes 1.0.
float ClampUnit(float t) {
  if (!(t > 0.0f)) return 0.0f;
  return t >= 1.0f ? 1.0f : t;
}

// Vertices 0 and 1 share y, as do 3 and 2, while 0 and 3 share x, as do 1 and 2; the same test
// serves texture coordinates.
bool IsAxisAlignedQuad(const float* x, const float* y) {
  return std::fabs(x[0] - x[3]) < kAxisTolerance && std::fabs(x[1] - x[2]) < kAxisTolerance &&
         std::fabs(y[0] - y[1]) < kAxisTolerance && std::fabs(y[3] - y[2]) < kAxisTolerance;
}

// Unscaled when the diagonal from vertex 0 to 2 has non-negative extents that agree on screen and
// in the texture within 0.1 pixel; x 10..110 with u 0..100 passes, u 0..50 does not.
bool IsUnscaledQuad(const float* x, const float* y, const float* u, const float* v) {
  float dx = x[2] - x[0], dy = y[2] - y[0], du = u[2] - u[0], dv = v[2] - v[0];
  return dx >= 0 && dy >= 0 && du >= 0 && dv >= 0 && std::fabs(double(dx) - double(du)) < 0.1 &&
         std::fabs(double(dy) - double(dv)) < 0.1;
}

// Strictly between 0.49 and 0.51: a pixel-centred start that needs no smoothing.
bool HalfFraction(float f) {
  double frac = std::fabs(double(f) - std::trunc(double(f)));
  return frac > 0.49 && frac < 0.51;
}

// The mask takes part only when its size equals the target's.
bool SameSizeMask(const TALSGBitmap& target) {
  return target.Mask != nullptr && target.Mask->Width == target.Width &&
         target.Mask->Height == target.Height;
}

SpanTexture TextureOf(const TALSGBitmap& b) {
  return {reinterpret_cast<const uint8_t*>(b.Rows0()), b.Stride, b.Width, b.Height};
}

// skipParity 0 or 1 leaves out rows of that parity; a negative value or one above 1 draws every
// row.
bool DrawsRow(int32_t y, int32_t skipParity) { return skipParity < 0 || (y & 1) != skipParity; }

// A step of 2 goes from one drawn row to the next of the same parity, so loops must start on a
// drawn row.
int32_t RowStep(int32_t skipParity) { return skipParity == 0 || skipParity == 1 ? 2 : 1; }

struct RowRange {
  int32_t first = 0, last = -1;
  bool Empty() const { return last < first; }
};

// Scans the polygon's edges into target.Edges and returns the rows to draw.
RowRange ScanQuadEdges(TALSGBitmap& target, const TQuadRecord& q, int32_t count, int32_t clipTop,
                       int32_t clipBottom) {
  const int32_t height = target.Height;
  const int32_t skip = target.SkipParity;
  // The buffer holds one record per target row and is rebuilt only when its size differs from the
  // height.
  if (target.EdgeCount != height || target.Edges.size() != static_cast<size_t>(height)) {
    target.Edges.assign(static_cast<size_t>(height), TSpanRecord{});
    target.EdgeCount = height;
  }
  float minY = q.Y[0], maxY = q.Y[0];
  for (int32_t k = 1; k < count; ++k) {
    minY = std::min(minY, q.Y[k]);
    maxY = std::max(maxY, q.Y[k]);
  }
  // Only rows the polygon can touch, widened by two and clipped, are reset to default records
  // before the edges are merged in.
  const int32_t resetFirst = std::max({SaturatingTrunc(double(minY) - 2.0), 0, clipTop});
  const int32_t resetLast = std::min({SaturatingTrunc(double(maxY) + 2.0), height - 1, clipBottom});
  for (int32_t y = resetFirst; y <= resetLast; ++y) target.Edges[y] = TSpanRecord{};

  // Starts inverted, so the first edge that covers rows sets both ends.
  RowRange drawn{0x7FFFFFFF, -0x7FFFFFFF};
  for (int32_t i = 0; i < count; ++i) {
    int32_t a = i, b = (i + 1) % count;
    // Each edge is walked downwards, its endpoints swapped when needed.
    if (q.Y[b] < q.Y[a]) std::swap(a, b);
    const float ya = q.Y[a], yb = q.Y[b];
    // Edges flatter than 0.001 row, or lying wholly outside the target or the clip rows, add
    // nothing.
    if (yb - ya < 0.001f || ya > float(height - 1) || yb < 0.0f || ya > float(clipBottom) ||
        yb < float(clipTop)) {
      continue;
    }
    const float inv = 1.0f / (yb - ya);
    const float sx = (q.X[b] - q.X[a]) * inv;
    const float su = (q.U[b] - q.U[a]) * inv, sv = (q.V[b] - q.V[a]) * inv;
    const float su2 = (q.U2[b] - q.U2[a]) * inv, sv2 = (q.V2[b] - q.V2[a]) * inv;
    // Example: ya 2.3 and yb 5.0 give rows 3 and 4; an edge ending exactly on row 5 does not cover
    // it.
    int32_t ys = SaturatingTrunc(double(ya) + 0.9999);
    int32_t ye = SaturatingTrunc(double(yb) - 0.0001);
    ys = std::max({ys, clipTop, 0});
    ye = std::min({ye, clipBottom, height - 1});
    if (ye < ys) continue;
    drawn.first = std::min(drawn.first, ys);
    drawn.last = std::max(drawn.last, ye);
    float off = float(ys) - ya;
    // off is negative only when ya lies less than 0.0001 past a row, and is then taken as 0.
    if (off < 0.0f) off = 0.0f;
    float x = q.X[a] + sx * off;
    float u = q.U[a] + su * off, v = q.V[a] + sv * off;
    float u2 = q.U2[a] + su2 * off, v2 = q.V2[a] + sv2 * off;
    for (int32_t y = ys; y <= ye; ++y) {
      // Rows of the skipped parity still advance the interpolants below, so later rows stay exact.
      if (DrawsRow(y, skip)) {
        TSpanRecord& r = target.Edges[y];
        // Each row keeps the leftmost and rightmost x met over all edges, with the coordinates at
        // those points.
        if (x < r.XMin) {
          r.XMin = x;
          r.ULeft = u;
          r.VLeft = v;
          r.U2Left = u2;
          r.V2Left = v2;
        }
        if (x > r.XMax) {
          r.XMax = x;
          r.URight = u;
          r.VRight = v;
          r.U2Right = u2;
          r.V2Right = v2;
        }
      }
      x += sx;
      u += su;
      v += sv;
      u2 += su2;
      v2 += sv2;
    }
  }
  if (drawn.Empty()) return drawn;
  drawn.first = std::max({drawn.first, clipTop, 0});
  // The last row is capped at height - 1 and at clipBottom - 1.
  drawn.last = static_cast<int32_t>(
      std::min<int64_t>({drawn.last, int64_t(height) - 1, int64_t(clipBottom) - 1}));
  // A first row of the skipped parity moves down one, so stepping by 2 visits only drawn rows.
  if (!drawn.Empty() && !DrawsRow(drawn.first, skip)) ++drawn.first;
  return drawn;
}

// The pixels of one row's span and its texture coordinates at the first pixel.
struct RowSpan {
  int32_t xs = 0, count = 0;
  float width = 0;
  SpanCoords tex, effectTex;
};

// Span set-up of one edge record; false when the row draws nothing.
bool SetUpSpan(const TSpanRecord& r, int32_t width, RowSpan& s) {
  // A span wholly left or right of the target draws nothing.
  if (r.XMax < 0.0f || r.XMin > float(width - 1)) return false;
  s.width = r.XMax - r.XMin;
  if (s.width < 0.0f) return false;
  // A span under 0.001 pixel gets zero steps instead of a huge slope.
  const float inv = s.width > 0.001f ? 1.0f / s.width : 0.0f;
  const float du = (r.URight - r.ULeft) * inv, dv = (r.VRight - r.VLeft) * inv;
  const float du2 = (r.U2Right - r.U2Left) * inv, dv2 = (r.V2Right - r.V2Left) * inv;
  // Example: XMin 10.2 and XMax 20.0 give pixels 11 to 19, a count of 9.
  int32_t xs = SaturatingTrunc(double(r.XMin) + 0.9999);
  int32_t xe = SaturatingTrunc(double(r.XMax) - 0.0001);
  xs = std::max(xs, 0);
  xe = std::min(xe, width - 1);
  if (xe < xs) return false;
  float off = float(xs) - r.XMin;
  if (off < 0.0f) off = 0.0f;
  s.xs = xs;
  s.count = xe - xs + 1;
  // Coordinates are advanced to the first pixel and turned into 16.16 fixed point.
  s.tex = {ToFixed16(r.ULeft + du * off), ToFixed16(r.VLeft + dv * off), ToFixed16(du), ToFixed16(dv)};
  s.effectTex = {ToFixed16(r.U2Left + du2 * off), ToFixed16(r.V2Left + dv2 * off), ToFixed16(du2),
                 ToFixed16(dv2)};
  return true;
}

SpanRow RowAt(const TALSGBitmap& target, const TALSGBitmap* mask, int32_t y, const RowSpan& s) {
  SpanRow row;
  // Points at the span's first pixel in the target and, when a mask is given, at the same place in
  // the mask.
  row.dst = target.Pixel(s.xs, y);
  row.mask = mask ? mask->Pixel(s.xs, y) : nullptr;
  row.count = s.count;
  row.tex = s.tex;
  row.effectTex = s.effectTex;
  return row;
}

// The shared body of the plain and the effect draws.
void DrawQuadImpl(TALSGBitmap& target, const TQuadRecord& quad, const TALSGBitmap* source,
                  const QuadDrawOptions& o, const EffectParams* effect, const TALSGBitmap* effectImage) {
  const int32_t alpha = std::clamp(o.alpha, 0, 255);
  if (source == nullptr || alpha == 0 || target.Width < 1 || target.Height < 1 || source->Width < 1 ||
      source->Height < 1) {
    return;
  }
  // An effect draw needs a non-empty effect image.
  if (effect && (effectImage == nullptr || effectImage->Width < 1 || effectImage->Height < 1)) return;
  // A picture drawn onto itself is read from a copy, so no pixel is read after it was written.
  if (source == &target || effectImage == &target) {
    TALSGBitmap copy;
    copy.Assign(&target);
    // The call sees the copy in place of the target, so it draws once without copying again.
    DrawQuadImpl(target, quad, source == &target ? &copy : source, o, effect,
                 effectImage == &target ? &copy : effectImage);
    return;
  }
  TQuadRecord q = quad;
  const int32_t count = VertexCount(q.Count);
  q.Count = count;
  for (int32_t k = 0; k < count; ++k) {
    // A non-finite vertex cancels the draw; texture coordinates need no check since ClampUnit
    // turns NaN into 0.
    if (!std::isfinite(q.X[k]) || !std::isfinite(q.Y[k])) return;
  }
  for (int32_t k = 0; k < 4; ++k) {
    // All four slots are scaled even for a triangle; u 0.5 on a 256-wide source becomes 128.
    q.U[k] = ClampUnit(q.U[k]) * float(source->Width);
    q.V[k] = ClampUnit(q.V[k]) * float(source->Height);
    q.U2[k] = effect ? ClampUnit(q.U2[k]) * float(effectImage->Width) : 0.0f;
    q.V2[k] = effect ? ClampUnit(q.V2[k]) * float(effectImage->Height) : 0.0f;
  }
  const QuadKind kind = ClassifyQuad(q, effect != nullptr);
  // Smoothing is dropped for an unscaled quad whose screen and texture starts all lie on pixel
  // centres.
  bool bilinear = o.smooth;
  if (kind == QuadKind::Unscaled && HalfFraction(q.X[0]) && HalfFraction(q.Y[0]) &&
      HalfFraction(q.U[0]) && HalfFraction(q.V[0]) &&
      (!effect || (HalfFraction(q.U2[0]) && HalfFraction(q.V2[0])))) {
    bilinear = false;
  }
  const bool masked = SameSizeMask(target);
  // Effect draws always take the general path; otherwise the path depends on masking, mode, alpha
  // and source alpha, where a negative sourceHasAlpha defers to the bitmap's own flag.
  const SpanPath path =
      effect ? SpanPath::General
             : SpanPathClass(masked, o.mode, alpha,
                             o.sourceHasAlpha < 0 ? source->HasAlpha != 0 : o.sourceHasAlpha != 0);

  SpanDraw draw;
  draw.bilinear = bilinear;
  draw.pipeline = MakePixelPipeline(path, o.mode, o.tint, o.addColor, alpha, masked);
  // Plain copy only when nothing alters pixel values: unscaled, opaque path, white tint and zero
  // add colour.
  draw.plainCopy = !effect && kind == QuadKind::Unscaled && path == SpanPath::Opaque &&
                   (o.tint & 0xFFFFFF) == 0xFFFFFF && (o.addColor & 0xFFFFFF) == 0;
  draw.texture = TextureOf(*source);
  if (effect) {
    draw.effect = *effect;
    draw.effectTexture = TextureOf(*effectImage);
  }
  // The target is marked as having alpha for every draw that gets this far, whatever was drawn.
  target.HasAlpha = 1;

  const RowRange rows = ScanQuadEdges(target, q, count, o.clipTop, o.clipBottom);
  if (rows.Empty()) return;
  // The mask is passed only when the pipeline uses it.
  const TALSGBitmap* mask = draw.pipeline.mask ? target.Mask : nullptr;
  const int32_t step = RowStep(target.SkipParity);

  if (kind != QuadKind::General) {
    // Axis-aligned: one span set-up from the first drawn row serves every row.
    draw.stepping = kind == QuadKind::Unscaled ? SpanStepping::Copy : SpanStepping::Stretch;
    RowSpan span;
    // The first drawn row supplies start, count and horizontal steps for every row; a span under
    // 0.001 pixel or a u start below -1.0 in 16.16 draws nothing.
    if (!SetUpSpan(target.Edges[rows.first], target.Width, span) || span.width < 0.001f ||
        span.tex.u < -65536) {
      return;
    }
    const SpanRenderer renderer(draw, o.backend);
    for (int32_t y = rows.first; y <= rows.last; y += step) {
      // Only v differs by row, taken from each row's left end with no step along the row.
      span.tex.v = ToFixed16(target.Edges[y].VLeft);
      span.tex.dv = 0;
      span.effectTex.v = ToFixed16(target.Edges[y].V2Left);
      span.effectTex.dv = 0;
      renderer.Render(RowAt(target, mask, y, span));
    }
    return;
  }

  // General quads: spans whose v does not move along the row take the stretch renderer (effect
  // draws excepted).
  draw.stepping = SpanStepping::Map;
  // The two renderers share every setting but the stepping.
  const SpanRenderer mapRenderer(draw, o.backend);
  draw.stepping = SpanStepping::Stretch;
  const SpanRenderer rowRenderer(draw, o.backend);
  for (int32_t y = rows.first; y <= rows.last; y += step) {
    RowSpan span;
    if (!SetUpSpan(target.Edges[y], target.Width, span)) continue;
    // Spans starting below -1.0 texel in 16.16 are skipped.
    if (span.tex.u < -65536 || span.tex.v < -65536) continue;
    // A v step within one 16.16 unit per pixel counts as constant.
    const bool constantV = !effect && span.tex.dv >= -1 && span.tex.dv <= 1;
    (constantV ? rowRenderer : mapRenderer).Render(RowAt(target, mask, y, span));
  }
}

}  // namespace

// Truncates toward zero, with NaN giving 0 and values past int32 pinned to its ends; -2.7 gives -2
// and 3e9 gives 2147483647.
int32_t SaturatingTrunc(double f) {
  if (std::isnan(f)) return 0;
  if (f >= 2147483647.0) return 0x7FFFFFFF;
  if (f <= -2147483648.0) return INT32_MIN;
  return static_cast<int32_t>(f);
}

// Turns f into 16.16 fixed point as floor(f × 65536 + 0.51): the 8192 offset keeps values above
// -8192 positive, so trunc acts as floor. Example: 1.5 gives 98304, and -0.00001 gives -1 where
// plain truncation would give 0.
int32_t ToFixed16(double f) {
  double scaled = std::trunc((f + 8192.0) * 65536.0 + 0.51);
  if (std::isnan(scaled)) return 0;
  return static_cast<int32_t>(std::clamp(scaled - 536870912.0, -2147483648.0, 2147483647.0));
}

// The renderer's mode number is the enum value that BlendKernelForImageMode returns.
uint8_t RendererModeForImageMode(uint8_t imageMode) {
  return static_cast<uint8_t>(BlendKernelForImageMode(imageMode));
}

// Compares in the units given, so DrawQuadImpl calls it after scaling textures to pixels;
// triangles are always general, and axis-aligned quads are Stretch unless their texture spans also
// match the screen spans.
QuadKind ClassifyQuad(const TQuadRecord& q, bool withEffect) {
  if (VertexCount(q.Count) != 4) return QuadKind::General;
  if (!IsAxisAlignedQuad(q.X, q.Y) || !IsAxisAlignedQuad(q.U, q.V)) return QuadKind::General;
  if (withEffect && !IsAxisAlignedQuad(q.U2, q.V2)) return QuadKind::General;
  if (!IsUnscaledQuad(q.X, q.Y, q.U, q.V)) return QuadKind::Stretch;
  if (withEffect && !IsUnscaledQuad(q.X, q.Y, q.U2, q.V2)) return QuadKind::Stretch;
  return QuadKind::Unscaled;
}

void DrawQuad(TALSGBitmap& target, const TQuadRecord& quad, const TALSGBitmap* source,
              const QuadDrawOptions& options) {
  DrawQuadImpl(target, quad, source, options, nullptr, nullptr);
}

void DrawQuadWithEffectImage(TALSGBitmap& target, const TQuadRecord& quad, const TALSGBitmap* source,
                             const QuadDrawOptions& options, const EffectParams& effect,
                             const TALSGBitmap* effectImage) {
  // PixelEffect::None draws nothing here, unlike effect 0 in DrawQuadEffect.
  if (effect.effect == PixelEffect::None) return;
  DrawQuadImpl(target, quad, source, options, &effect, effectImage);
}

void DrawQuadEffect(TALSGBitmap& target, const TQuadRecord& quad, const TALSGBitmap* source,
                    const QuadDrawOptions& options, int effect, uint32_t softness, int value,
                    const TALSGBitmap* effectImage) {
  // Effect 0 is a plain draw, 1 to 3 build effect parameters, and any other value draws nothing;
  // HasAlpha is set here even if DrawQuad returns early.
  if (effect == 0) {
    target.HasAlpha = 1;
    DrawQuad(target, quad, source, options);
  } else if (effect >= 1 && effect <= 3) {
    DrawQuadWithEffectImage(target, quad, source, options, MakeEffectParams(effect, softness, value),
                            effectImage);
  }
}

void FillQuad(TALSGBitmap& target, const TQuadRecord& quad, uint32_t color1, uint32_t color2,
              const QuadDrawOptions& o) {
  const int32_t alpha = std::clamp(o.alpha, 0, 255);
  if (alpha == 0 || target.Width < 1 || target.Height < 1) return;
  TQuadRecord q = quad;
  const int32_t count = VertexCount(q.Count);
  q.Count = count;
  for (int32_t k = 0; k < count; ++k) {
    if (!std::isfinite(q.X[k]) || !std::isfinite(q.Y[k])) return;
  }
  // Texture slots are zeroed, since a fill samples nothing.
  for (int32_t k = 0; k < 4; ++k) q.U[k] = q.V[k] = q.U2[k] = q.V2[k] = 0.0f;
  const bool masked = SameSizeMask(target);
  // Only an unmasked, fully opaque fill in mode 0 takes the opaque path and plain copy.
  const bool opaque = !masked && alpha == 255 && o.mode == 0;
  SpanDraw draw;
  draw.stepping = SpanStepping::Copy;
  draw.fill = true;
  // The two colours are combined, and alpha replaces the top byte of the result.
  draw.fillColor = (AddColorsSaturated(color1, color2) & 0x00FFFFFF) | (uint32_t(alpha) << 24);
  draw.pipeline = MakePixelPipeline(opaque ? SpanPath::Opaque : SpanPath::General, o.mode, 0xFFFFFF, 0,
                                    alpha, masked);
  // The colour already carries the alpha: the fill runs neither tint nor add.
  draw.pipeline.tint = 0xFFFFFFFF;
  draw.plainCopy = opaque;
  target.HasAlpha = 1;

  const RowRange rows = ScanQuadEdges(target, q, count, o.clipTop, o.clipBottom);
  if (rows.Empty()) return;
  const TALSGBitmap* mask = draw.pipeline.mask ? target.Mask : nullptr;
  const SpanRenderer renderer(draw, o.backend);
  for (int32_t y = rows.first; y <= rows.last; y += RowStep(target.SkipParity)) {
    RowSpan span;
    // Each row sets up its own span, since fills have no axis-aligned shortcut.
    if (!SetUpSpan(target.Edges[y], target.Width, span)) continue;
    renderer.Render(RowAt(target, mask, y, span));
  }
}

}  // namespace kel
