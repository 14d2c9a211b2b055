/*
 * Carries out the header's image operations on the images' TALSGBitmap buffers. Each public
 * operation first returns when an image lacks pixels and orders reversed corners. A source that is
 * also the target is swapped for a copy through DistinctSource, and the target's row parity is set
 * through ApplyInterlace. The polygon then goes to the quad renderer as a TQuadRecord with
 * size-normalised texture coordinates, plus QuadDrawOptions built from the DrawStyle, and
 * afterwards the buffer's has-alpha byte is copied into the image's flag. The rule blit is
 * computed here: a 256-entry weight table indexed by source alpha, applied row by row, with an
 * SSE2 path and a scalar tail. One static holds the interlace option and field for the whole
 * process.
 */
#include "graphics/ImageDrawing.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <utility>

#include "graphics/QuadRenderer.h"
#include "graphics/RectClipping.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kel {

namespace {

struct InterlaceState {
  bool on = false;
  int32_t field = 0;
};

// A function-local static, created on first use and shared by every caller; it starts with the
// option off and field 0.
InterlaceState& Interlace() {
  static InterlaceState state;
  return state;
}

// Rectangle corners far outside any picture behave alike; holding them here keeps widths and
// position shifts within 32 bits.
int32_t HoldCorner(int32_t v) { return std::clamp(v, -(1 << 29), 1 << 29); }

void Order(int32_t& a, int32_t& b) {
  if (a > b) std::swap(a, b);
}

void SyncAlphaFlag(TARGB8888& image) { image.SetAlphaFlag(image.Bitmap()->HasAlpha != 0); }

// The polygon with texture coordinates divided by the images' sizes.
TQuadRecord QuadOf(const TImagePolygon& p, const TALSGBitmap* image, const TALSGBitmap* second) {
  // Texture coordinates become fractions of the image size: U = 32 on a 64-pixel-wide image gives
  // 0.5. A null image divides by 1, so fill coordinates stay unchanged. Every vertex sits at depth
  // 1000, the draw log's screen plane.
  TQuadRecord q;
  q.Count = p.Count;
  const float w = image ? float(image->Width) : 1.0f, h = image ? float(image->Height) : 1.0f;
  const float w2 = second ? float(second->Width) : 1.0f, h2 = second ? float(second->Height) : 1.0f;
  for (int k = 0; k < 4; ++k) {
    q.X[k] = p.X[k];
    q.Y[k] = p.Y[k];
    q.U[k] = p.U[k] / w;
    q.V[k] = p.V[k] / h;
    q.U2[k] = p.U2[k] / w2;
    q.V2[k] = p.V2[k] / h2;
    q.Z[k] = 1000.0f;
  }
  return q;
}

// Only filter 2 selects smooth sampling. Both colours lose their top byte, and alpha is clamped,
// so a style alpha of 300 draws as 255.
QuadDrawOptions OptionsOf(const DrawStyle& s) {
  QuadDrawOptions o;
  o.clipTop = s.rowFrom;
  o.clipBottom = s.rowTo;
  o.smooth = s.filter == 2;
  o.mode = RendererModeForImageMode(s.mode);
  o.addColor = s.addColour & 0x00FFFFFF;
  o.tint = s.mulColour & 0x00FFFFFF;
  o.alpha = std::clamp(s.alpha, 0, 255);
  return o;
}

// The two-image effect draws: effect 1..3 with its softness and value.
void DrawEffect(const TARGB8888& first, const TARGB8888& second, TARGB8888& target, const TImagePolygon& polygon,
                const DrawStyle& style, int effect, uint32_t softness, int32_t value) {
  // Both sources are made distinct from the output, so a target that is also first or second is
  // read from a snapshot. The value is clamped to 0..255, while the softness passes through
  // unchanged.
  TALSGBitmap& out = *target.Bitmap();
  std::unique_ptr<TALSGBitmap> h1, h2;
  const TALSGBitmap* a = DistinctSource(first.Bitmap(), &out, h1);
  const TALSGBitmap* b = DistinctSource(second.Bitmap(), &out, h2);
  ApplyInterlace(out);
  DrawQuadEffect(out, QuadOf(polygon, a, b), a, OptionsOf(style), effect, softness, std::clamp(value, 0, 255), b);
  SyncAlphaFlag(target);
}

bool CanDrawEffect(const TARGB8888& first, const TARGB8888& second, const TARGB8888& target,
                   const DrawStyle& style) {
  return HasPixels(first) && HasPixels(second) && HasPixels(target) && style.alpha > 0;
}

// Rule blend weights w2 = clamp((a - o) x step, 0, 255) >> 1 for every rule value a.
std::array<uint8_t, 256> RuleWeights(int32_t threshold, int32_t sharpness) {
  // Example with threshold 128 and sharpness 0: step 1, k 256, o = 128 × 511 / 255 − 256 = 0, so
  // w2 = a >> 1 and a rule value of 200 weighs 100. Threshold 255 gives o = 255 and every weight
  // 0, keeping the source. Threshold 0 gives o = −256 and every weight 127.
  const int32_t t = std::clamp(threshold, 0, 255);
  const int32_t n = std::clamp(sharpness, 0, 7);
  const int32_t step = 1 << n;
  const int32_t k = 256 / step;
  const int32_t o = t * (k + 255) / 255 - k;
  std::array<uint8_t, 256> w{};
  // Capping at 255 before the shift keeps weights at most 127, so (d − s) × w2 stays within ±32385
  // and fits the 16-bit SSE2 lanes.
  for (int32_t a = 0; a < 256; ++a) w[a] = static_cast<uint8_t>(std::clamp((a - o) * step, 0, 255) >> 1);
  return w;
}

// s + ((d - s) x w2) >> 7 per channel, alpha included (the shift rounds toward minus infinity).
uint32_t RuleMix(uint32_t s, uint32_t d, int32_t w2) {
  uint32_t out = 0;
  for (int c = 0; c < 32; c += 8) {
    const int32_t sc = int32_t((s >> c) & 0xFF), dc = int32_t((d >> c) & 0xFF);
    // Example: channel s 200, d 100, w2 64 gives 200 + (−6400 >> 7) = 150. With w2 at most 127,
    // every result lies between sc and dc, so no channel carries into the next.
    out |= uint32_t(sc + (((dc - sc) * w2) >> 7)) << c;
  }
  return out;
}

// One row of the rule blend: d[i] = RuleMix(s[i], d[i], weights[rule of s[i]]).
void RuleRow(const uint32_t* s, uint32_t* d, int32_t count, const std::array<uint8_t, 256>& weights,
             PixelBackend backend) {
  // The index is shared, so the scalar loop finishes the pixels SSE2 left over (count not a
  // multiple of 4). Without the SSE2 backend it does the whole row.
  int32_t i = 0;
#if defined(__SSE2__)
  if (backend == PixelBackend::Sse2) {
    const __m128i zero = _mm_setzero_si128();
    const auto mix = [](__m128i sv, __m128i dv, __m128i w) {
      // The arithmetic shift matches the scalar floor shift exactly, and packus never saturates
      // because results stay within 0..255.
      return _mm_add_epi16(sv, _mm_srai_epi16(_mm_mullo_epi16(_mm_sub_epi16(dv, sv), w), 7));
    };
    for (; i + 4 <= count; i += 4) {
      const __m128i sp = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
      const __m128i dp = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i));
      // Each pixel's weight, taken from its own source alpha, fills four 16-bit lanes, one per
      // channel. Pairing two pixels per register lines wlo up with the two low pixels widened and
      // whi with the two high ones.
      const __m128i wlo = _mm_unpacklo_epi64(_mm_set1_epi16(short(weights[s[i] >> 24])),
                                             _mm_set1_epi16(short(weights[s[i + 1] >> 24])));
      const __m128i whi = _mm_unpacklo_epi64(_mm_set1_epi16(short(weights[s[i + 2] >> 24])),
                                             _mm_set1_epi16(short(weights[s[i + 3] >> 24])));
      const __m128i lo = mix(_mm_unpacklo_epi8(sp, zero), _mm_unpacklo_epi8(dp, zero), wlo);
      const __m128i hi = mix(_mm_unpackhi_epi8(sp, zero), _mm_unpackhi_epi8(dp, zero), whi);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), _mm_packus_epi16(lo, hi));
    }
  }
#endif
  for (; i < count; ++i) d[i] = RuleMix(s[i], d[i], weights[s[i] >> 24]);
}

}  // namespace

void SetInterlaceOption(bool on) { Interlace().on = on; }
bool InterlaceOption() { return Interlace().on; }
void ToggleInterlaceField() { Interlace().field ^= 1; }
int32_t InterlaceField() { return Interlace().field; }

// −1 leaves every row drawable.
void ApplyInterlace(TALSGBitmap& bitmap) { bitmap.SkipParity = Interlace().on ? Interlace().field : -1; }

const TALSGBitmap* DistinctSource(const TALSGBitmap* source, const TALSGBitmap* target,
                                  std::unique_ptr<TALSGBitmap>& holder) {
  if (source != target) return source;
  // Assign copies the pixels, so the draw reads the picture as it was before any write.
  holder = std::make_unique<TALSGBitmap>();
  holder->Assign(source);
  return holder.get();
}

bool HasPixels(const TARGB8888& image) {
  const TALSGBitmap* b = image.Bitmap();
  return b != nullptr && b->Width >= 1 && b->Height >= 1;
}

TImagePolygon RectPolygon(float x1, float y1, float x2, float y2, float u1, float v1, float u2, float v2) {
  TImagePolygon p;
  // Corners go top-left, top-right, bottom-right, bottom-left; the second image's coordinates
  // repeat the first's.
  const float xs[4] = {x1, x2, x2, x1}, ys[4] = {y1, y1, y2, y2};
  const float us[4] = {u1, u2, u2, u1}, vs[4] = {v1, v1, v2, v2};
  for (int k = 0; k < 4; ++k) {
    p.X[k] = xs[k];
    p.Y[k] = ys[k];
    p.U[k] = p.U2[k] = us[k];
    p.V[k] = p.V2[k] = vs[k];
  }
  return p;
}

void CopyTo(const TARGB8888& source, TARGB8888& dest, int32_t x, int32_t y, int32_t sx1, int32_t sy1, int32_t sx2,
            int32_t sy2, uint32_t orMask) {
  if (!HasPixels(source) || !HasPixels(dest)) return;
  // Only the source rectangle is ordered; (x, y) is where its top-left corner lands.
  Order(sx1, sx2);
  Order(sy1, sy2);
  std::unique_ptr<TALSGBitmap> holder;
  const TALSGBitmap* from = DistinctSource(source.Bitmap(), dest.Bitmap(), holder);
  dest.Bitmap()->CopyRect(from, x, y, sx1, sy1, sx2, sy2, orMask);
  SyncAlphaFlag(dest);
}

void FillRect(TARGB8888& image, int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t color) {
  if (!HasPixels(image)) return;
  Order(x1, x2);
  Order(y1, y2);
  image.Bitmap()->FillRect(x1, y1, x2, y2, color);
  SyncAlphaFlag(image);
}

void SetAlphaRect(TARGB8888& image, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t alpha) {
  if (!HasPixels(image)) return;
  TALSGBitmap& b = *image.Bitmap();
  Order(x1, x2);
  Order(y1, y2);
  x1 = std::max(x1, 0);
  y1 = std::max(y1, 0);
  x2 = std::min(x2, b.Width);
  y2 = std::min(y2, b.Height);
  // Tested after clipping: (−5, 0)-(1, 10) becomes (0, 0)-(1, 10), only 1 wide, so nothing is
  // written.
  if (x2 - x1 < 2 || y2 - y1 < 1) return;
  const uint32_t a = uint32_t(std::clamp(alpha, 0, 255)) << 24;
  for (int32_t row = y1; row < y2; ++row) {
    for (uint32_t* p = b.Rows[row] + x1; p != b.Rows[row] + x2; ++p) *p = (*p & 0x00FFFFFF) | a;
  }
  // Any alpha below 255 marks the buffer as having alpha. Opaque alpha clears the byte only when
  // the whole picture was covered, since translucent pixels may remain elsewhere.
  if (a != 0xFF000000u) {
    b.HasAlpha = 1;
  } else if (x1 == 0 && y1 == 0 && x2 == b.Width && y2 == b.Height) {
    b.HasAlpha = 0;
  }
  SyncAlphaFlag(image);
}

void Scroll(TARGB8888& image, int32_t dx, int32_t dy, uint32_t color) {
  if (!HasPixels(image)) return;
  TALSGBitmap& b = *image.Bitmap();
  TALSGBitmap copy;
  // The copy is needed because the moved picture overlaps itself in one buffer; the fill then
  // shows wherever the moved picture does not reach.
  copy.Assign(&b);
  b.FillRect(0, 0, b.Width, b.Height, color);
  b.CopyRect(&copy, dx, dy, 0, 0, copy.Width, copy.Height, 0);
  SyncAlphaFlag(image);
}

void UpdateEdges(TARGB8888& image) {
  if (HasPixels(image)) image.Bitmap()->ReplicateEdges();
}

void FillRectF(TARGB8888& image, uint32_t color, uint8_t mode, float x1, float y1, float x2, float y2,
               int32_t rowFrom, int32_t rowTo) {
  // The fill's alpha comes from color's top byte, with no add colour.
  FillRectAdd(image, color, 0, x1, y1, x2, y2, int32_t(color >> 24), mode, rowFrom, rowTo);
}

void FillRectAdd(TARGB8888& image, uint32_t color1, uint32_t color2, float x1, float y1, float x2, float y2,
                 int32_t alpha, uint8_t mode, int32_t rowFrom, int32_t rowTo) {
  DrawStyle style;
  style.addColour = color2;
  style.alpha = alpha;
  style.mode = mode;
  style.rowFrom = rowFrom;
  style.rowTo = rowTo;
  // The texture coordinates stay at zero, since a fill samples no image.
  FillPolygon(image, RectPolygon(x1, y1, x2, y2), color1, style);
}

void FillPolygon(TARGB8888& image, const TImagePolygon& polygon, uint32_t fillColour, const DrawStyle& style) {
  // An alpha of zero or below returns before the buffer's parity is touched.
  if (!HasPixels(image) || style.alpha <= 0) return;
  TALSGBitmap& out = *image.Bitmap();
  ApplyInterlace(out);
  FillQuad(out, QuadOf(polygon, nullptr, nullptr), fillColour, style.addColour, OptionsOf(style));
  SyncAlphaFlag(image);
}

void DrawPolygon(const TARGB8888& source, TARGB8888& target, const TImagePolygon& polygon, const DrawStyle& style) {
  if (!HasPixels(source) || !HasPixels(target) || style.alpha <= 0) return;
  TALSGBitmap& out = *target.Bitmap();
  std::unique_ptr<TALSGBitmap> holder;
  const TALSGBitmap* from = DistinctSource(source.Bitmap(), &out, holder);
  ApplyInterlace(out);
  DrawQuad(out, QuadOf(polygon, from, nullptr), from, OptionsOf(style));
  SyncAlphaFlag(target);
}

void DrawRectTo(const TARGB8888& source, TARGB8888& dest, float x, float y, int32_t sx1, int32_t sy1, int32_t sx2,
                int32_t sy2, const DrawStyle& style) {
  if (!HasPixels(source) || !HasPixels(dest)) return;
  const TALSGBitmap& b = *source.Bitmap();
  Order(sx1, sx2);
  Order(sy1, sy2);
  // Cut to the picture, moving the destination with the cut-off part, so the texture is never
  // squeezed by the renderer's clamping of its coordinates.
  if (sx1 < 0) {
    x -= float(sx1);
    sx1 = 0;
  }
  if (sy1 < 0) {
    y -= float(sy1);
    sy1 = 0;
  }
  // Right and bottom are only cut, since the top-left does not move. For example, sx1 = −5 at x =
  // 10 has already become sx1 = 0 at x = 15.
  sx2 = std::min(sx2, b.Width);
  sy2 = std::min(sy2, b.Height);
  if (sx2 <= sx1 || sy2 <= sy1) return;
  DrawStyle nearest = style;
  // The quad matches the source size, so nearest sampling maps pixel to pixel.
  nearest.filter = 0;
  DrawPolygon(source, dest,
              RectPolygon(x, y, x + float(sx2 - sx1), y + float(sy2 - sy1), float(sx1), float(sy1), float(sx2),
                          float(sy2)),
              nearest);
}

void DrawCrossFade(const TARGB8888& first, const TARGB8888& second, TARGB8888& target,
                   const TImagePolygon& polygon, const DrawStyle& style, int32_t weight) {
  if (!CanDrawEffect(first, second, target, style)) return;
  const int32_t w = std::clamp(weight, 0, 255);
  // At the two ends the plain polygon draw is used instead of the effect.
  if (w == 0) {
    DrawPolygon(first, target, polygon, style);
  } else if (w == 255) {
    TImagePolygon p = polygon;
    // DrawPolygon reads only U and V, so the second image's coordinates are moved into them.
    std::copy(std::begin(p.U2), std::end(p.U2), p.U);
    std::copy(std::begin(p.V2), std::end(p.V2), p.V);
    DrawPolygon(second, target, p, style);
  } else {
    DrawEffect(first, second, target, polygon, style, 3, 0, w);
  }
}

void DrawEffectPolygon1(const TARGB8888& first, const TARGB8888& second, TARGB8888& target,
                        const TImagePolygon& polygon, const DrawStyle& style, int32_t p) {
  if (!CanDrawEffect(first, second, target, style)) return;
  if (p == 0) {
    DrawPolygon(first, target, polygon, style);
  } else {
    // The effect runs with softness 0 and p as its value, clamped in DrawEffect.
    DrawEffect(first, second, target, polygon, style, 1, 0, p);
  }
}

void DrawEffectPolygon2(const TARGB8888& first, const TARGB8888& second, TARGB8888& target,
                        const TImagePolygon& polygon, const DrawStyle& style, int32_t q, int32_t p) {
  if (!CanDrawEffect(first, second, target, style)) return;
  if (q == 255) {
    DrawPolygon(first, target, polygon, style);
  } else {
    // Here q is the effect value and p the softness, cast to unsigned.
    DrawEffect(first, second, target, polygon, style, 2, uint32_t(p), q);
  }
}

uint32_t RuleBlendPixel(uint32_t s, uint32_t d, int32_t threshold, int32_t sharpness) {
  // Builds the whole 256-entry table on every call, whereas RuleBlitBuffer builds it once per
  // blit.
  return RuleMix(s, d, RuleWeights(threshold, sharpness)[s >> 24]);
}

void RuleBlit(const TARGB8888& source, TARGB8888& dest, float x, float y, int32_t sx1, int32_t sy1, int32_t sx2,
              int32_t sy2, int32_t threshold, int32_t sharpness, int32_t rowFrom, int32_t rowTo,
              PixelBackend backend) {
  if (!HasPixels(source) || !HasPixels(dest)) return;
  TALSGBitmap& out = *dest.Bitmap();
  std::unique_ptr<TALSGBitmap> holder;
  const TALSGBitmap* from = DistinctSource(source.Bitmap(), &out, holder);
  // The source is a snapshot when both images share a buffer, as RuleBlitBuffer requires.
  RuleBlitBuffer(*from, out, x, y, sx1, sy1, sx2, sy2, threshold, sharpness, rowFrom, rowTo, backend);
  SyncAlphaFlag(dest);
}

void RuleBlitBuffer(const TALSGBitmap& from, TALSGBitmap& out, float x, float y, int32_t sx1, int32_t sy1,
                    int32_t sx2, int32_t sy2, int32_t threshold, int32_t sharpness, int32_t rowFrom, int32_t rowTo,
                    PixelBackend backend) {
  if (from.Width < 1 || from.Height < 1 || out.Width < 1 || out.Height < 1) return;
  // The negated comparisons also reject NaN, since any comparison with NaN is false; the 1e9 bound
  // keeps the rounded positions within int32.
  if (!(std::fabs(x) < 1.0e9f) || !(std::fabs(y) < 1.0e9f)) return;
  // Halves round up: 2.5 becomes 3 and −2.5 becomes −2.
  int32_t dx = int32_t(std::floor(double(x) + 0.5));
  int32_t dy = int32_t(std::floor(double(y) + 0.5));
  IntRect src{HoldCorner(sx1), HoldCorner(sy1), HoldCorner(sx2), HoldCorner(sy2)};
  // A true result ends the blit; otherwise dx, dy and src hold the clipped placement.
  if (ClipBlitRects(dx, dy, src, from.Width, from.Height, out.Width, out.Height)) return;
  if (src.Width() < 2) return;
  ApplyInterlace(out);
  const int32_t first = std::max({dy, rowFrom, 0});
  // Computed in 64 bits because dy plus the height can pass the int32 range.
  const int32_t last = int32_t(std::min<int64_t>({int64_t(dy) + src.Height(), int64_t(rowTo), out.Height}));
  const std::array<uint8_t, 256> weights = RuleWeights(threshold, sharpness);
  for (int32_t row = first; row < last; ++row) {
    // Rows of the skipped field are left untouched.
    if (out.SkipParity >= 0 && (row & 1) == out.SkipParity) continue;
    // The source row is offset by how far the drawn row lies below dy.
    const uint32_t* s = from.Rows[src.Top + (row - dy)] + src.Left;
    uint32_t* d = out.Rows[row] + dx;
    RuleRow(s, d, src.Width(), weights, backend);
  }
  // Raised whenever the row range is non-empty, even if parity skipped every row.
  if (first < last && from.HasAlpha) out.HasAlpha = 1;
}

}  // namespace kel
