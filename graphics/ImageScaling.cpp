#include "graphics/ImageScaling.h"

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#include "graphics/ImageDrawing.h"

namespace kel {

namespace {

void Order(int32_t& a, int32_t& b) {
  if (a > b) std::swap(a, b);
}

// Cuts the rectangle to 0..width x 0..height; false when nothing is left.
bool CutTo(int32_t& x1, int32_t& y1, int32_t& x2, int32_t& y2, int32_t width, int32_t height) {
  x1 = std::max(x1, 0);
  y1 = std::max(y1, 0);
  x2 = std::min(x2, width);
  y2 = std::min(y2, height);
  return x1 < x2 && y1 < y2;
}

// StretchLerp on all four channels at once, two channels per 32-bit lane pair.
inline uint32_t Lerp4(uint32_t a, uint32_t b, uint32_t f) {
  const uint32_t g = 128 - f;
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
    const int32_t i0 = int32_t(std::min<int64_t>(s1 + (pos >> 10), s2 - 1));
    taps.push_back({i0, std::min(i0 + 1, s2 - 1), uint32_t(pos & 1023) >> 3});
  }
  return taps;
}

}  // namespace

void StretchDraw(const TARGB8888& source, TARGB8888& dest, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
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
  if (!(x1 <= 1 && y1 <= 1 && x2 >= out.Width - 2 && y2 >= out.Height - 2)) {
    out.FillRect(0, 0, out.Width, out.Height, 0x00000000);
  }
  const int64_t dw = int64_t(x2) - x1, dh = int64_t(y2) - y1;
  const int64_t cx1 = std::max<int64_t>(x1, 0), cx2 = std::min<int64_t>(x2, out.Width);
  const int64_t cy1 = std::max<int64_t>(y1, 0), cy2 = std::min<int64_t>(y2, out.Height);
  if (dw >= 1 && dh >= 1 && cx1 < cx2 && cy1 < cy2) {
    const std::vector<Tap> cols = Taps(cx1, cx2, x1, (int64_t(sx2 - sx1) << 10) / dw, sx1, sx2);
    const std::vector<Tap> rows = Taps(cy1, cy2, y1, (int64_t(sy2 - sy1) << 10) / dh, sy1, sy2);
    for (size_t r = 0; r < rows.size(); ++r) {
      const uint32_t* top = from->Rows[rows[r].i0];
      const uint32_t* bottom = from->Rows[rows[r].i1];
      const uint32_t fy = rows[r].f;
      uint32_t* d = out.Rows[cy1 + int64_t(r)] + cx1;
      for (const Tap& c : cols) {
        const uint32_t upper = Lerp4(top[c.i0], top[c.i1], c.f);
        const uint32_t lower = Lerp4(bottom[c.i0], bottom[c.i1], c.f);
        *d++ = Lerp4(upper, lower, fy);
      }
    }
    // Opaque pixels over the whole picture make it opaque, as a whole copy does.
    if (from->HasAlpha) {
      out.HasAlpha = 1;
    } else if (cx1 == 0 && cy1 == 0 && cx2 == out.Width && cy2 == out.Height) {
      out.HasAlpha = 0;
    }
  }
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
  const int64_t bx = std::max<int64_t>(1, sw / dw), by = std::max<int64_t>(1, sh / dh);
  const int64_t n = bx * by;
  const int64_t cx1 = std::max<int64_t>(x1, 0), cx2 = std::min<int64_t>(x2, out.Width);
  const int64_t cy1 = std::max<int64_t>(y1, 0), cy2 = std::min<int64_t>(y2, out.Height);
  if (cx1 >= cx2 || cy1 >= cy2) return;
  for (int64_t y = cy1; y < cy2; ++y) {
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
      for (int c = 0; c < 4; ++c) p |= uint32_t((sum[c] + n / 2) / n) << (8 * c);
      d[x] = p;
    }
  }
  if (from->HasAlpha) out.HasAlpha = 1;
  dest.SetAlphaFlag(out.HasAlpha != 0);
}

void AverageInto(const TARGB8888& source, TARGB8888& dest, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  if (!HasPixels(source) || !HasPixels(dest)) return;
  TALSGBitmap& out = *dest.Bitmap();
  const TALSGBitmap& from = *source.Bitmap();
  Order(x1, x2);
  Order(y1, y2);
  if (!CutTo(x1, y1, x2, y2, std::min(out.Width, from.Width), std::min(out.Height, from.Height))) return;
  for (int32_t y = y1; y < y2; ++y) {
    const uint32_t* s = from.Rows[y];
    uint32_t* d = out.Rows[y];
    for (int32_t x = x1; x < x2; ++x) d[x] = ((d[x] >> 1) & 0x7F7F7F7Fu) + ((s[x] >> 1) & 0x7F7F7F7Fu);
  }
  // Two opaque pixels average to alpha 254.
  out.HasAlpha = 1;
  dest.SetAlphaFlag(true);
}

}  // namespace kel
