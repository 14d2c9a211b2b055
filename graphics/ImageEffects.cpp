/*
 * Whole-image effects, each working in place on the image's bitmap. Zoom, Zoom2 and Stretch
 * compute a pair of rectangles and pass the image to StretchDraw as both source and destination.
 * The colour effects build one 256-entry table per colour channel and map every pixel through
 * ApplyTables, leaving alpha as it was. Blur is a separable box blur: an across pass writes each
 * row's window averages into a work buffer, then a down pass reads that buffer and writes column
 * averages back into the bitmap. Each pass takes a 16-bit SSE2 path when its window is at most 256
 * pixels.
 */
#include "graphics/ImageEffects.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "graphics/BlendKernels.h"
#include "graphics/ImageDrawing.h"
#include "graphics/ImageScaling.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kel {

namespace {

// Coordinates far outside any picture behave alike; holding them here keeps the integer
// arithmetic of the stretch in range.
constexpr double kCoordinateLimit = 1 << 30;

// Half away from zero, held to +-2^30; false for NaN.
bool RoundHeld(double v, int32_t& out) {
  // A NaN coordinate makes the caller skip the whole effect instead of drawing at an undefined
  // place.
  if (std::isnan(v)) return false;
  // Clamping comes before rounding, so 3e9 becomes 2^30; std::round goes half away from zero, so
  // 1.5 gives 2 and -1.5 gives -2.
  out = int32_t(std::round(std::clamp(v, -kCoordinateLimit, kCoordinateLimit)));
  return true;
}

// The picture stretched over the rectangle whose top-left corner is (left, top).
void ZoomInto(TARGB8888& image, double left, double top, float scaleX, float scaleY) {
  const TALSGBitmap& b = *image.Bitmap();
  int32_t x1, y1, x2, y2;
  // The far corners are computed in double, so a large width times a float scale cannot overflow.
  // For example, width 100, scale 1.5 and left -25 give x1 = -25 and x2 = 125.
  if (!RoundHeld(left, x1) || !RoundHeld(top, y1) || !RoundHeld(left + double(b.Width) * scaleX, x2) ||
      !RoundHeld(top + double(b.Height) * scaleY, y2)) {
    return;
  }
  // The whole picture (0, 0)-(Width, Height) is the source rectangle, drawn over the rounded
  // destination corners.
  StretchDraw(image, image, x1, y1, x2, y2, 0, 0, b.Width, b.Height);
}

uint8_t Clamp255(int64_t v) { return uint8_t(std::clamp<int64_t>(v, 0, 255)); }

// Applies one table per colour channel (blue, green, red); alpha kept.
void ApplyTables(TALSGBitmap& b, const ChannelTable& blue, const ChannelTable& green, const ChannelTable& red) {
  for (int32_t y = 0; y < b.Height; ++y) {
    // Pixels are read through each row pointer for Width entries. Blue is the low byte, then
    // green, red and alpha.
    for (uint32_t* p = b.Rows[y]; p != b.Rows[y] + b.Width; ++p) {
      const uint32_t c = *p;
      *p = (c & 0xFF000000u) | uint32_t(red[(c >> 16) & 0xFF]) << 16 | uint32_t(green[(c >> 8) & 0xFF]) << 8 |
           blue[c & 0xFF];
    }
  }
}

// Blur's division: the reciprocal and the shifts for one window size.
struct BlurDivider {
  // A 16.16 reciprocal. It stays 0 when n is 0, so every average is then 0.
  uint64_t reciprocal = 0;
  int shifts = 0;
  explicit BlurDivider(uint64_t n) {
    if (n == 0) return;
    // Halving keeps n at most 256, so the reciprocal keeps at least 8 significant bits. For n =
    // 600, n becomes 300 and then 150, with 2 shifts; the reciprocal is 65685 / 150 = 437, and a
    // sum of 600 x 100 gives ((60000 x 437) >> 16) >> 2 = 400 >> 2 = 100.
    while (n > 256) {
      n >>= 1;
      ++shifts;
    }
    // Rounded up, so that a window of equal pixels keeps their value.
    reciprocal = (65536 + n - 1) / n;
  }
  // Truncating an odd n while halving can divide by slightly less than n. The min keeps such
  // results a byte.
  uint32_t operator()(uint64_t sum) const {
    return uint32_t(std::min<uint64_t>(((sum * reciprocal) >> 16) >> shifts, 255));
  }
};

// c is 0 for blue, 1 for green, 2 for red and 3 for alpha.
int64_t Channel(uint32_t p, int c) { return (p >> (8 * c)) & 0xFF; }

// Adds weight x every channel of the pixels of `line` to sums.
void Accumulate(int64_t* sums, const uint32_t* line, int32_t count, int64_t weight) {
  // weight may be negative: BlurDown passes -1 to take a leaving row out of the sums.
  for (int32_t i = 0; i < count; ++i)
    for (int c = 0; c < 4; ++c) sums[4 * i + c] += weight * Channel(line[i], c);
}

// Sums of the window [-half, half] of a line of count entries whose ends repeat beyond it:
// calls add(index, weight) for each entry the window takes.
template <typename Add>
void FirstWindow(int64_t half, int32_t count, Add add) {
  // Window positions -half..0 all clamp to entry 0, so entry 0 counts half + 1 times. For half 3
  // and count 2 the calls are add(0, 4), add(1, 1) and add(1, 2), a total weight of 7 = 2 x 3 + 1.
  add(0, half + 1);
  // When count is 1, inside is 0 and the loop adds nothing more.
  const int64_t inside = std::min<int64_t>(half, count - 1);
  for (int64_t j = 1; j <= inside; ++j) add(int32_t(j), 1);
  if (half > count - 1) add(count - 1, half - (count - 1));
}

int32_t ClampIndex(int64_t i, int32_t count) { return int32_t(std::clamp<int64_t>(i, 0, count - 1)); }

// Across: every row's window sums slide one pixel at a time.
void BlurAcross(const TALSGBitmap& b, std::vector<uint32_t>& out, int64_t half) {
  const BlurDivider divide(uint64_t(2 * half + 1));
  for (int32_t y = 0; y < b.Height; ++y) {
    const uint32_t* in = b.Rows[y];
    uint32_t* o = &out[size_t(y) * size_t(b.Width)];
    int64_t sums[4] = {};
    // These are the sums of the window centred on x = 0, with the edge pixels repeated.
    FirstWindow(half, b.Width, [&](int32_t i, int64_t w) { Accumulate(sums, in + i, 1, w); });
    for (int32_t x = 0; x < b.Width; ++x) {
      uint32_t p = 0;
      for (int c = 0; c < 4; ++c) p |= divide(uint64_t(sums[c])) << (8 * c);
      o[x] = p;
      // The output is written before sliding, so the sums always belong to the window of x. Both
      // indices clamp, so pixels beyond either end repeat the edge pixel.
      const uint32_t enter = in[ClampIndex(x + 1 + half, b.Width)], leave = in[ClampIndex(x - half, b.Width)];
      for (int c = 0; c < 4; ++c) sums[c] += Channel(enter, c) - Channel(leave, c);
    }
  }
}

// Down: the window sums of every column slide one row at a time.
void BlurDown(const std::vector<uint32_t>& in, TALSGBitmap& b, int64_t half) {
  const BlurDivider divide(uint64_t(2 * half + 1));
  const int32_t w = b.Width;
  // Row indices are clamped, so rows above the top and below the bottom repeat the edge rows.
  const auto row = [&](int64_t y) { return &in[size_t(ClampIndex(y, b.Height)) * size_t(w)]; };
  // The sums hold four channel totals per column, laid out as 4 x column + channel.
  std::vector<int64_t> sums(size_t(w) * 4, 0);
  FirstWindow(half, b.Height, [&](int32_t j, int64_t weight) { Accumulate(sums.data(), row(j), w, weight); });
  for (int32_t y = 0; y < b.Height; ++y) {
    uint32_t* o = b.Rows[y];
    for (int32_t x = 0; x < w; ++x) {
      uint32_t p = 0;
      for (int c = 0; c < 4; ++c) p |= divide(uint64_t(sums[4 * x + c])) << (8 * c);
      o[x] = p;
    }
    if (y + 1 == b.Height) break;
    // Adding row y + 1 + half and removing row y - half turns the window of row y into the window
    // of row y + 1.
    Accumulate(sums.data(), row(y + 1 + half), w, 1);
    Accumulate(sums.data(), row(y - half), w, -1);
  }
}

#if defined(__SSE2__)
// Windows of at most 256 pixels keep their sums below 2^16: both passes then run in 16-bit
// lanes, and the division is one high multiply by the reciprocal (no halving at that size).
constexpr int64_t kSse2BlurWindow = 256;

// The pixel's four bytes are zero-extended into the low four 16-bit lanes.
__m128i Widen(uint32_t p) { return _mm_unpacklo_epi8(_mm_cvtsi32_si128(int(p)), _mm_setzero_si128()); }

void BlurAcrossSse2(const TALSGBitmap& b, std::vector<uint32_t>& out, int64_t half) {
  // With 3 <= n <= 256 the divider makes no shifts, and the reciprocal, at most 21846, fits a
  // 16-bit lane.
  const __m128i r = _mm_set1_epi16(short(BlurDivider(uint64_t(2 * half + 1)).reciprocal));
  for (int32_t y = 0; y < b.Height; ++y) {
    const uint32_t* in = b.Rows[y];
    uint32_t* o = &out[size_t(y) * size_t(b.Width)];
    int64_t first[4] = {};
    FirstWindow(half, b.Width, [&](int32_t i, int64_t w) { Accumulate(first, in + i, 1, w); });
    // A window total is at most 255 x 256 = 65280, so each sum fits an unsigned 16-bit lane. The
    // upper four lanes stay 0.
    __m128i sums = _mm_set_epi16(0, 0, 0, 0, short(first[3]), short(first[2]), short(first[1]), short(first[0]));
    for (int32_t x = 0; x < b.Width; ++x) {
      // The unsigned high multiply gives (sum x reciprocal) >> 16, the same as BlurDivider without
      // shifts. packus saturates anything above 255, like its min.
      const __m128i q = _mm_mulhi_epu16(sums, r);
      o[x] = uint32_t(_mm_cvtsi128_si32(_mm_packus_epi16(q, q)));
      // Adding before subtracting can wrap the lane, but the subtraction brings it back exactly,
      // since the true window sum fits.
      sums = _mm_sub_epi16(_mm_add_epi16(sums, Widen(in[ClampIndex(x + 1 + half, b.Width)])),
                           Widen(in[ClampIndex(x - half, b.Width)]));
    }
  }
}

void BlurDownSse2(const std::vector<uint32_t>& in, TALSGBitmap& b, int64_t half) {
  const BlurDivider divide(uint64_t(2 * half + 1));
  const __m128i r = _mm_set1_epi16(short(divide.reciprocal));
  const __m128i zero = _mm_setzero_si128();
  const int32_t w = b.Width;
  const auto row = [&](int64_t y) { return &in[size_t(ClampIndex(y, b.Height)) * size_t(w)]; };
  std::vector<int64_t> first(size_t(w) * 4, 0);
  FirstWindow(half, b.Height, [&](int32_t j, int64_t weight) { Accumulate(first.data(), row(j), w, weight); });
  // Sums wrap modulo 2^16 in the lanes; each window's total fits, so every result is exact.
  std::vector<uint16_t> sums(first.begin(), first.end());
  uint16_t* s = sums.data();
  // wide is w rounded down to a multiple of 4. Four pixels are 16 channel sums, which fill two
  // 8-lane vectors.
  const int32_t wide = w & ~3;
  for (int32_t y = 0; y < b.Height; ++y) {
    uint32_t* o = b.Rows[y];
    for (int32_t x = 0; x < wide; x += 4) {
      // lo holds the sums of pixels x and x + 1, hi those of x + 2 and x + 3. packus(lo, hi) then
      // yields the four pixels in order.
      const __m128i lo = _mm_mulhi_epu16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 4 * x)), r);
      const __m128i hi = _mm_mulhi_epu16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 4 * x + 8)), r);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(o + x), _mm_packus_epi16(lo, hi));
    }
    // The columns left over use the scalar divider. Here n is at most 256, so it makes no shifts,
    // like the lanes.
    for (int32_t x = wide; x < w; ++x) {
      uint32_t p = 0;
      for (int c = 0; c < 4; ++c) p |= divide(s[4 * x + c]) << (8 * c);
      o[x] = p;
    }
    if (y + 1 == b.Height) break;
    const uint32_t* enter = row(y + 1 + half);
    const uint32_t* leave = row(y - half);
    for (int32_t x = 0; x < wide; x += 4) {
      // unpacklo of these 16 bytes gives pixels x and x + 1, matching lo; unpackhi gives x + 2 and
      // x + 3, matching hi.
      const __m128i e = _mm_loadu_si128(reinterpret_cast<const __m128i*>(enter + x));
      const __m128i l = _mm_loadu_si128(reinterpret_cast<const __m128i*>(leave + x));
      __m128i* lo = reinterpret_cast<__m128i*>(s + 4 * x);
      __m128i* hi = reinterpret_cast<__m128i*>(s + 4 * x + 8);
      _mm_storeu_si128(lo, _mm_sub_epi16(_mm_add_epi16(_mm_loadu_si128(lo), _mm_unpacklo_epi8(e, zero)),
                                         _mm_unpacklo_epi8(l, zero)));
      _mm_storeu_si128(hi, _mm_sub_epi16(_mm_add_epi16(_mm_loadu_si128(hi), _mm_unpackhi_epi8(e, zero)),
                                         _mm_unpackhi_epi8(l, zero)));
    }
    for (int32_t x = wide; x < w; ++x) {
      // The uint16_t cast wraps the same way the lanes do.
      for (int c = 0; c < 4; ++c) s[4 * x + c] = uint16_t(s[4 * x + c] + Channel(enter[x], c) - Channel(leave[x], c));
    }
  }
}
#endif

}  // namespace

void Zoom(TARGB8888& image, float x, float y, float scaleX, float scaleY) {
  if (!HasPixels(image)) return;
  const TALSGBitmap& b = *image.Bitmap();
  // The left edge is x - Width / 2 x scaleX, which puts the scaled copy's centre on (x, y). Width
  // 100, x 50 and scale 2 give left -50 and right 150.
  ZoomInto(image, double(x) - double(b.Width) / 2 * scaleX, double(y) - double(b.Height) / 2 * scaleY, scaleX,
           scaleY);
}

void Zoom2(TARGB8888& image, float x, float y, float scaleX, float scaleY) {
  if (!HasPixels(image)) return;
  const TALSGBitmap& b = *image.Bitmap();
  // The left edge is Width / 2 - x x scaleX, so source point x lands at left + x x scaleX = Width
  // / 2. Width 100, x 20 and scale 2 give left 10, and point 20 maps to 50.
  ZoomInto(image, double(b.Width) / 2 - double(x) * scaleX, double(b.Height) / 2 - double(y) * scaleY, scaleX,
           scaleY);
}

void Stretch(TARGB8888& image, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  // Reversed or empty source corners are rejected here, although StretchDraw itself would reorder
  // them.
  if (!HasPixels(image) || x1 >= x2 || y1 >= y2) return;
  const TALSGBitmap& b = *image.Bitmap();
  StretchDraw(image, image, 0, 0, b.Width, b.Height, x1, y1, x2, y2);
}

uint32_t BlurAverage(uint64_t sum, uint64_t n) { return BlurDivider(n)(sum); }

void Blur(TARGB8888& image, int32_t w, int32_t h, PixelBackend backend) {
  if (!HasPixels(image)) return;
  // Halves come from truncating division, so w = 4 gives 2 (a 5-pixel window) and w = 1 gives 0.
  int64_t hx = w / 2, hy = h / 2;
  if (hx < 1 && hy < 1) return;
  // Once either half is at least 1, the other is raised to 1. Blur(image, 5, 0) therefore still
  // averages 3 rows vertically.
  hx = std::max<int64_t>(hx, 1);
  hy = std::max<int64_t>(hy, 1);
  TALSGBitmap& b = *image.Bitmap();
  // The down pass needs rows of the across result both above and below the row it writes. Keeping
  // that result in a separate buffer stops those rows from being overwritten before they are read.
  std::vector<uint32_t> work(size_t(b.Width) * size_t(b.Height));
#if defined(__SSE2__)
  if (backend == PixelBackend::Sse2) {
    // Each pass picks its path from its own window size. Wider windows fall back to the scalar
    // pass, whose 64-bit sums and shifted divider handle any n.
    if (2 * hx + 1 <= kSse2BlurWindow) {
      BlurAcrossSse2(b, work, hx);
    } else {
      BlurAcross(b, work, hx);
    }
    if (2 * hy + 1 <= kSse2BlurWindow) {
      BlurDownSse2(work, b, hy);
    } else {
      BlurDown(work, b, hy);
    }
    return;
  }
#endif
  BlurAcross(b, work, hx);
  BlurDown(work, b, hy);
}

ChannelTable ToneLineTable(int32_t inLow, int32_t outLow, int32_t outHigh, int32_t inHigh) {
  ChannelTable t{};
  for (int32_t c = 0; c < 256; ++c) {
    // This test comes first, so equal outputs give a flat table even when inLow equals inHigh.
    // Values outside 0..255 are held by Clamp255.
    if (outLow == outHigh) {
      t[c] = Clamp255(outLow);
    } else if (inLow == inHigh) {
      // With a single input point the line becomes a step: 0 below inLow and 255 from it upward.
      t[c] = c < inLow ? 0 : 255;
    } else {
      // Doubles keep large parameters from overflowing. For example, (0, 0)-(128, 255) maps c = 64
      // to 127.5, which rounds to 128.
      const double v = double(outLow) +
                       double(int64_t(c) - inLow) * (double(outHigh) - outLow) / (double(inHigh) - inLow);
      t[c] = uint8_t(std::round(std::clamp(v, 0.0, 255.0)));
    }
  }
  return t;
}

void ToneLine(TARGB8888& image, int32_t inLow, int32_t outLow, int32_t outHigh, int32_t inHigh) {
  if (!HasPixels(image)) return;
  const ChannelTable t = ToneLineTable(inLow, outLow, outHigh, inHigh);
  ApplyTables(*image.Bitmap(), t, t, t);
}

// The inputs a..b are stretched over 0..255, in either order. For example, (200, 50) becomes
// ToneLine(50, 0, 255, 200).
void Range(TARGB8888& image, int32_t a, int32_t b) { ToneLine(image, std::min(a, b), 0, 255, std::max(a, b)); }

void Bright(TARGB8888& image, float brightness, float contrast) {
  if (!HasPixels(image)) return;
  // A non-negative contrast narrows the input range. Contrast 0.5 gives k = 63.5, so inLow is 64
  // and inHigh is round(191.5) = 192.
  const double k = 127.0 * contrast;
  int32_t inLow = 0, inHigh = 255, outLow = 0, outHigh = 255, lift = 0;
  // Brightness x 100 is added to both output ends: brightness 0.2 lifts them by 20, and the table
  // clamps the results to 0..255.
  bool ok = RoundHeld(double(brightness) * 100.0, lift);
  if (contrast >= 0) {
    ok = ok && RoundHeld(k, inLow) && RoundHeld(255.0 - k, inHigh);
  } else {
    ok = ok && RoundHeld(k, outLow) && RoundHeld(255.0 + k, outHigh);
  }
  // Any NaN parameter leaves the image unchanged.
  if (!ok) return;
  ToneLine(image, inLow, outLow + lift, outHigh + lift, inHigh);
}

ChannelTable GammaTable(float g) {
  ChannelTable t{};
  for (int c = 0; c < 256; ++c) {
    // !(g > 0) also catches NaN, and gives an identity table.
    if (!(g > 0)) {
      t[c] = uint8_t(c);
      continue;
    }
    // For g = 2, c = 64 gives 255 x sqrt(0.251), about 127.7, which rounds to 128.
    const double v = 255.0 * std::pow(c / 255.0, 1.0 / double(g));
    t[c] = uint8_t(std::round(std::clamp(v, 0.0, 255.0)));
  }
  return t;
}

void Gamma(TARGB8888& image, float g) {
  // Gamma returns early instead of applying the identity table.
  if (!HasPixels(image) || !(g > 0)) return;
  const ChannelTable t = GammaTable(g);
  ApplyTables(*image.Bitmap(), t, t, t);
}

void Chroma(TARGB8888& image, float v) {
  if (!HasPixels(image) || std::isnan(v)) return;
  // Clamping to +-2^24 keeps the products in the lambda well inside int64. For v = 1, k is -85.
  const int64_t k = int64_t(std::round(std::clamp(-double(v) * 85.0, -double(1 << 24), double(1 << 24))));
  TALSGBitmap& b = *image.Bitmap();
  for (int32_t y = 0; y < b.Height; ++y) {
    for (uint32_t* p = b.Rows[y]; p != b.Rows[y] + b.Width; ++p) {
      const int64_t r = (*p >> 16) & 0xFF, g = (*p >> 8) & 0xFF, bl = *p & 0xFF;
      // The channel's own weight 255 - 2k and the others' weights k sum to 255 for any k. A grey
      // pixel of 100 with k = -85 gives (42500 - 17000) >> 8 = 99.
      const auto channel = [k](int64_t c, int64_t others) { return Clamp255((c * (255 - 2 * k) + others * k) >> 8); };
      *p = (*p & 0xFF000000u) | uint32_t(channel(r, g + bl)) << 16 | uint32_t(channel(g, r + bl)) << 8 |
           channel(bl, r + g);
    }
  }
}

void ColorEffect(TARGB8888& image, uint32_t color, int32_t mode) {
  // Modes outside 3..8 leave the image unchanged.
  if (!HasPixels(image) || mode < 3 || mode > 8) return;
  const uint32_t a = color >> 24;
  ChannelTable tables[3];
  for (int ch = 0; ch < 3; ++ch) {
    // ch 0 is blue, 1 is green and 2 is red, matching the order of ApplyTables.
    const uint32_t C = (color >> (8 * ch)) & 0xFF;
    for (uint32_t c = 0; c < 256; ++c) {
      if (mode == 3) {
        // Mode 3 moves toward the colour by a / 256: for a = 128, c = 0 and C = 255 the result is
        // (255 x 128) >> 8 = 127.
        tables[ch][c] = uint8_t((c * (255 - a) + C * a) >> 8);
      } else {
        const uint32_t grey = c * 0x010101u;
        // The colour is blended with a pixel whose three colour bytes all equal c, and the table
        // keeps byte ch of the result. Modes 4..8 reach ReferenceBlend as 1..5.
        tables[ch][c] = uint8_t(ReferenceBlend(mode - 3, color, grey) >> (8 * ch));
      }
    }
  }
  ApplyTables(*image.Bitmap(), tables[0], tables[1], tables[2]);
}

void Mirror(TARGB8888& image, bool horizontal, bool vertical) {
  if (!HasPixels(image)) return;
  TALSGBitmap& b = *image.Bitmap();
  if (horizontal) {
    for (int32_t y = 0; y < b.Height; ++y) std::reverse(b.Rows[y], b.Rows[y] + b.Width);
  }
  if (vertical) {
    // Row y swaps with row Height - 1 - y for y below Height / 2, so the middle row of an odd
    // height stays in place.
    for (int32_t y = 0; y < b.Height / 2; ++y) std::swap_ranges(b.Rows[y], b.Rows[y] + b.Width, b.Rows[b.Height - 1 - y]);
  }
}

}  // namespace kel
