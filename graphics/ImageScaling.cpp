/*
 * Scaled copies between bitmaps. StretchDraw orders and clips the rectangles, then builds one tap
 * per destination column and per destination row. ScaledRows keeps the last two source rows scaled
 * across, so neighbouring destination rows reuse them, and MixDown blends each pair vertically.
 * DrawReduced averages a fixed block of source pixels for each destination pixel. AverageInto
 * halves both pictures byte by byte and adds them. Both copying functions read through
 * DistinctSource, whose result may be owned by a local holder until they return.
 */
#include "graphics/ImageScaling.h"

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#include "graphics/ImageDrawing.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kel {

namespace {

void Order(int32_t& a, int32_t& b) {
  if (a > b) std::swap(a, b);
}

// Cuts the rectangle to 0..width x 0..height; false when nothing is left.
bool CutTo(int32_t& x1, int32_t& y1, int32_t& x2, int32_t& y2, int32_t width, int32_t height) {
  // The rectangle (-5, 3)-(900, 40) cut to 640 x 480 becomes (0, 3)-(640, 40).
  x1 = std::max(x1, 0);
  y1 = std::max(y1, 0);
  x2 = std::min(x2, width);
  y2 = std::min(y2, height);
  return x1 < x2 && y1 < y2;
}

// StretchLerp on all four channels at once, two channels per 32-bit lane pair.
inline uint32_t Lerp4(uint32_t a, uint32_t b, uint32_t f) {
  const uint32_t g = 128 - f;
  // Masking puts two channels 16 bits apart; each product is at most 255 x 128 = 32640, so neither
  // half carries into the other.
  const uint32_t rb = (((a & 0x00FF00FFu) * g + (b & 0x00FF00FFu) * f) >> 7) & 0x00FF00FFu;
  const uint32_t ag = ((((a >> 8) & 0x00FF00FFu) * g + ((b >> 8) & 0x00FF00FFu) * f) >> 7) & 0x00FF00FFu;
  return rb | (ag << 8);
}

// Where one destination column or row samples: the two source indices and the 7-bit weight.
struct Tap {
  int32_t i0, i1;
  uint32_t f;
};

std::vector<Tap> Taps(int64_t first, int64_t last, int64_t origin, int64_t step, int32_t s1, int32_t s2) {
  std::vector<Tap> taps;
  taps.reserve(size_t(last - first));
  for (int64_t d = first; d < last; ++d) {
    const int64_t pos = (d - origin) * step;
    // Both indices are held to s2 - 1, so the last source column or row repeats.
    const int32_t i0 = int32_t(std::min<int64_t>(s1 + (pos >> 10), s2 - 1));
    taps.push_back({i0, std::min(i0 + 1, s2 - 1), uint32_t(pos & 1023) >> 3});
  }
  return taps;
}

// One source row scaled across: out[k] = Lerp4(row[i0], row[i1], f) of column k.
void ScaleAcross(const uint32_t* row, const std::vector<Tap>& cols, uint32_t* out, PixelBackend backend) {
  size_t k = 0;
#if defined(__SSE2__)
  if (backend == PixelBackend::Sse2) {
    const __m128i zero = _mm_setzero_si128(), full = _mm_set1_epi16(128);
    // Two columns per iteration: the first column's pixels fill lanes 0..3, the second's lanes
    // 4..7.
    for (; k + 2 <= cols.size(); k += 2) {
      const Tap& c0 = cols[k];
      const Tap& c1 = cols[k + 1];
      const __m128i a = _mm_unpacklo_epi8(
          _mm_unpacklo_epi32(_mm_cvtsi32_si128(int(row[c0.i0])), _mm_cvtsi32_si128(int(row[c1.i0]))), zero);
      const __m128i b = _mm_unpacklo_epi8(
          _mm_unpacklo_epi32(_mm_cvtsi32_si128(int(row[c0.i1])), _mm_cvtsi32_si128(int(row[c1.i1]))), zero);
      const __m128i f = _mm_unpacklo_epi64(_mm_set1_epi16(short(c0.f)), _mm_set1_epi16(short(c1.f)));
      const __m128i g = _mm_sub_epi16(full, f);
      // The weights sum to 128, so a x g + b x f stays within 255 x 128 and fits 16 bits; this
      // computes exactly what Lerp4 computes.
      const __m128i r = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(a, g), _mm_mullo_epi16(b, f)), 7);
      _mm_storel_epi64(reinterpret_cast<__m128i*>(out + k), _mm_packus_epi16(r, r));
    }
  }
#endif
  // This handles any column left over from the pairs, or every column when SSE2 is off.
  for (; k < cols.size(); ++k) out[k] = Lerp4(row[cols[k].i0], row[cols[k].i1], cols[k].f);
}

// Two scaled rows mixed down: out[k] = Lerp4(top[k], bottom[k], f).
void MixDown(const uint32_t* top, const uint32_t* bottom, uint32_t f, size_t count, uint32_t* out,
             PixelBackend backend) {
  size_t k = 0;
#if defined(__SSE2__)
  if (backend == PixelBackend::Sse2) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i fw = _mm_set1_epi16(short(f)), gw = _mm_set1_epi16(short(128 - f));
    const auto mix = [&](__m128i a, __m128i b) {
      return _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(a, gw), _mm_mullo_epi16(b, fw)), 7);
    };
    // Four pixels per iteration: lo mixes the first two, hi the last two.
    for (; k + 4 <= count; k += 4) {
      const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(top + k));
      const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bottom + k));
      const __m128i lo = mix(_mm_unpacklo_epi8(a, zero), _mm_unpacklo_epi8(b, zero));
      const __m128i hi = mix(_mm_unpackhi_epi8(a, zero), _mm_unpackhi_epi8(b, zero));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + k), _mm_packus_epi16(lo, hi));
    }
  }
#endif
  for (; k < count; ++k) out[k] = Lerp4(top[k], bottom[k], f);
}

// The last two source rows scaled across, so that destination rows sharing a source row scale
// it once.
class ScaledRows {
 public:
  ScaledRows(const TALSGBitmap& source, const std::vector<Tap>& cols, PixelBackend backend)
      : source_(source), cols_(cols), backend_(backend) {
    for (Slot& s : slots_) s.pixels.resize(cols.size());
  }
  // The scaled row j; keep is a row that must stay cached.
  const uint32_t* Get(int32_t j, int32_t keep) {
    for (Slot& s : slots_) {
      if (s.row == j) return s.pixels.data();
    }
    // The slot not holding keep is replaced. With keep = -1, slot 1 is taken while slot 0 is still
    // empty. Otherwise slot 0 is taken, which is harmless because the caller needs only row j at
    // that moment.
    Slot& s = slots_[0].row == keep ? slots_[1] : slots_[0];
    s.row = j;
    ScaleAcross(source_.Rows[j], cols_, s.pixels.data(), backend_);
    return s.pixels.data();
  }

 private:
  struct Slot {
    int32_t row = -1;
    std::vector<uint32_t> pixels;
  };
  // References are stored, so the bitmap and the column taps must outlive this object.
  const TALSGBitmap& source_;
  const std::vector<Tap>& cols_;
  PixelBackend backend_;
  Slot slots_[2];
};

}  // namespace

void StretchDraw(const TARGB8888& source, TARGB8888& dest, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                 int32_t sx1, int32_t sy1, int32_t sx2, int32_t sy2, PixelBackend backend) {
  if (!HasPixels(source) || !HasPixels(dest)) return;
  TALSGBitmap& out = *dest.Bitmap();
  std::unique_ptr<TALSGBitmap> holder;
  const TALSGBitmap* from = DistinctSource(source.Bitmap(), &out, holder);
  Order(x1, x2);
  Order(y1, y2);
  Order(sx1, sx2);
  Order(sy1, sy2);
  // If the source rectangle is empty after cutting, dest is left untouched.
  if (!CutTo(sx1, sy1, sx2, sy2, from->Width, from->Height)) return;
  const auto near = [](int64_t v, int64_t edge, int64_t by) { return v >= edge - by && v <= edge + by; };
  // On a 640 x 480 dest, (1, 0)-(642, 481) counts as covering and skips the clear, while (10,
  // 10)-(630, 470) clears first, so the border ends up transparent.
  if (!(near(x1, 0, 1) && near(y1, 0, 1) && near(x2, out.Width, 2) && near(y2, out.Height, 2))) {
    out.FillRect(0, 0, out.Width, out.Height, 0x00000000);
  }
  // 64-bit sizes keep extreme corners from overflowing.
  const int64_t dw = int64_t(x2) - x1, dh = int64_t(y2) - y1;
  const int64_t cx1 = std::max<int64_t>(x1, 0), cx2 = std::min<int64_t>(x2, out.Width);
  const int64_t cy1 = std::max<int64_t>(y1, 0), cy2 = std::min<int64_t>(y2, out.Height);
  if (dw >= 1 && dh >= 1 && cx1 < cx2 && cy1 < cy2) {
    // Taps run over the clipped range but measure from the unclipped corner x1, so clipping does
    // not shift the sampling.
    const std::vector<Tap> cols = Taps(cx1, cx2, x1, (int64_t(sx2 - sx1) << 10) / dw, sx1, sx2);
    const std::vector<Tap> rows = Taps(cy1, cy2, y1, (int64_t(sy2 - sy1) << 10) / dh, sy1, sy2);
    ScaledRows scaled(*from, cols, backend);
    for (size_t r = 0; r < rows.size(); ++r) {
      const Tap& t = rows[r];
      uint32_t* d = out.Rows[cy1 + int64_t(r)] + cx1;
      const uint32_t* top = scaled.Get(t.i0, -1);
      // A zero vertical weight needs no second row, so the scaled row is copied as it is.
      if (t.f == 0) {
        std::copy(top, top + cols.size(), d);
      } else {
        // Passing t.i0 as keep stops fetching the lower row from evicting the upper one.
        MixDown(top, scaled.Get(t.i1, t.i0), t.f, cols.size(), d, backend);
      }
    }
    // Opaque pixels over the whole picture make it opaque, as a whole copy does.
    if (from->HasAlpha) {
      out.HasAlpha = 1;
    } else if (cx1 == 0 && cy1 == 0 && cx2 == out.Width && cy2 == out.Height) {
      out.HasAlpha = 0;
    }
  }
  // The image's own flag is brought in line with the bitmap's.
  dest.SetAlphaFlag(out.HasAlpha != 0);
}

void DrawReduced(const TARGB8888& source, TARGB8888& dest, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                 int32_t sx1, int32_t sy1, int32_t sx2, int32_t sy2) {
  if (!HasPixels(source) || !HasPixels(dest)) return;
  TALSGBitmap& out = *dest.Bitmap();
  std::unique_ptr<TALSGBitmap> holder;
  const TALSGBitmap* from = DistinctSource(source.Bitmap(), &out, holder);
  Order(x1, x2);
  Order(y1, y2);
  Order(sx1, sx2);
  Order(sy1, sy2);
  if (!CutTo(sx1, sy1, sx2, sy2, from->Width, from->Height)) return;
  const int64_t dw = int64_t(x2) - x1, dh = int64_t(y2) - y1;
  const int64_t sw = sx2 - sx1, sh = sy2 - sy1;
  if (dw < 1 || dh < 1) return;
  // The block is the integer ratio, at least 1: 400 -> 100 gives 4, and 150 -> 100 gives 1.
  const int64_t bx = std::max<int64_t>(1, sw / dw), by = std::max<int64_t>(1, sh / dh);
  const int64_t n = bx * by;
  const int64_t cx1 = std::max<int64_t>(x1, 0), cx2 = std::min<int64_t>(x2, out.Width);
  const int64_t cy1 = std::max<int64_t>(y1, 0), cy2 = std::min<int64_t>(y2, out.Height);
  if (cx1 >= cx2 || cy1 >= cy2) return;
  for (int64_t y = cy1; y < cy2; ++y) {
    // Block corners are scaled by truncating division, so blocks do not have to tile the source
    // exactly.
    const int64_t top = sy1 + (y - y1) * sh / dh;
    uint32_t* d = out.Rows[y];
    for (int64_t x = cx1; x < cx2; ++x) {
      const int64_t left = sx1 + (x - x1) * sw / dw;
      int64_t sum[4] = {};
      for (int64_t j = top; j < top + by; ++j) {
        const uint32_t* s = from->Rows[j] + left;
        for (int64_t i = 0; i < bx; ++i) {
          for (int c = 0; c < 4; ++c) sum[c] += (s[i] >> (8 * c)) & 0xFF;
        }
      }
      uint32_t p = 0;
      // Adding n / 2 rounds the average: with n = 4, a sum of 10 gives 12 / 4 = 3.
      for (int c = 0; c < 4; ++c) p |= uint32_t((sum[c] + n / 2) / n) << (8 * c);
      d[x] = p;
    }
  }
  // The alpha flag is only ever set here, never cleared.
  if (from->HasAlpha) out.HasAlpha = 1;
  dest.SetAlphaFlag(out.HasAlpha != 0);
}

void AverageInto(const TARGB8888& source, TARGB8888& dest, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  if (!HasPixels(source) || !HasPixels(dest)) return;
  TALSGBitmap& out = *dest.Bitmap();
  const TALSGBitmap& from = *source.Bitmap();
  Order(x1, x2);
  Order(y1, y2);
  // The same coordinates are used in both pictures, so the rectangle is cut to the smaller of each
  // dimension.
  if (!CutTo(x1, y1, x2, y2, std::min(out.Width, from.Width), std::min(out.Height, from.Height))) return;
  for (int32_t y = y1; y < y2; ++y) {
    const uint32_t* s = from.Rows[y];
    uint32_t* d = out.Rows[y];
    // Shifting the whole word right moves each byte's low bit into the byte below; the mask drops
    // it. Each byte sum is at most 127 + 127 = 254, so no byte carries.
    for (int32_t x = x1; x < x2; ++x) d[x] = ((d[x] >> 1) & 0x7F7F7F7Fu) + ((s[x] >> 1) & 0x7F7F7F7Fu);
  }
  // Two opaque pixels average to alpha 254.
  out.HasAlpha = 1;
  dest.SetAlphaFlag(true);
}

}  // namespace kel
