/*
 * SSE2 row routine. Stepped coordinates are checked against the guard ring at both ends of the
 * row, and rows that would leave it go to the scalar reference. Unscaled nearest rows hand the
 * source row straight to the pipeline routine. Other rows are sampled in chunks of kChunk texels
 * into a stack buffer, combined with the effect image's texels when there is an effect, and passed
 * to the pipeline with the matching slice of the mask. Bilinear sampling uses the same 7-bit
 * weights and flooring shifts as SampleBilinear.
 */
#include "graphics/SpanRendererSse2.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "graphics/BlendKernelsSse2.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kel {

namespace {

// Each chunk buffer is 1 KiB on the stack; longer rows are done in several chunks.
constexpr int32_t kChunk = 256;

// Coordinates step in wrapping 32-bit arithmetic, as the reference does.
inline int32_t Add(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
inline int32_t Mul(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
}

inline const uint8_t* TexelAddress(const SpanTexture& t, int32_t i, int32_t j) {
  return t.row0 + static_cast<ptrdiff_t>(j) * t.stride + 4 * static_cast<ptrdiff_t>(i);
}

// Whether start, start + step, ..., start + step * (count - 1) stays inside 32 bits and its
// texel index (value >> 16) inside lo..hi. The values are linear, so both ends decide.
bool AxisInside(int32_t start, int32_t step, int32_t count, int32_t lo, int32_t hi) {
  // Computed in 64 bits: wrapped steps are no longer linear, so the two ends would not bound them,
  // and such rows must take the reference path.
  int64_t last = static_cast<int64_t>(start) + static_cast<int64_t>(step) * (count - 1);
  if (last < INT32_MIN || last > INT32_MAX) return false;
  // The arithmetic shift floors, so -0x8000 gives index -1.
  int64_t a = start >> 16, b = last >> 16;
  return std::min(a, b) >= lo && std::max(a, b) <= hi;
}

// Bilinear sampling reads one texel right and below its index; both stay in the guard ring.
bool InsideRing(const SpanTexture& t, const SpanCoords& c, bool bilinear, int32_t count) {
  // These limits equal the reference clamps (-2..width+1 nearest, -2..width bilinear), so inside
  // them the clamps change nothing and both paths read the same texels.
  int32_t reach = bilinear ? 0 : 1;
  return AxisInside(c.u, c.du, count, -2, t.width + reach) &&
         AxisInside(c.v, c.dv, count, -2, t.height + reach);
}

void SampleNearestSpan(const SpanTexture& t, SpanStepping stepping, SpanCoords c, uint32_t* out,
                       int32_t count) {
  if (stepping != SpanStepping::Map) {
    // Copy and Stretch rows have dv 0, so the row address is computed once.
    const uint8_t* row = TexelAddress(t, 0, c.v >> 16);
    for (int32_t k = 0; k < count; ++k, c.u = Add(c.u, c.du)) std::memcpy(out + k, row + 4 * (c.u >> 16), 4);
    return;
  }
  for (int32_t k = 0; k < count; ++k, c.u = Add(c.u, c.du), c.v = Add(c.v, c.dv)) {
    std::memcpy(out + k, TexelAddress(t, c.u >> 16, c.v >> 16), 4);
  }
}

void Sample(const SpanTexture& t, bool bilinear, SpanStepping stepping, SpanCoords c, uint32_t* out,
            int32_t count) {
  if (bilinear) {
    SampleBilinearSpanSse2(t, stepping, c, out, count);
  } else {
    SampleNearestSpan(t, stepping, c, out, count);
  }
}

SpanCoords Advance(SpanCoords c, int32_t pixels) {
  // A wrapping multiply and add give the same value as stepping that many pixels one by one, so a
  // chunk starting at done samples what the reference would.
  c.u = Add(c.u, Mul(c.du, pixels));
  c.v = Add(c.v, Mul(c.dv, pixels));
  return c;
}

#if defined(__SSE2__)

// One pixel's top and bottom rows, each interpolated across: lanes 0..3 the top, 4..7 the bottom.
// p addresses the top-left texel; fu holds the pixel's horizontal weight in every lane.
inline __m128i Horizontal(const uint8_t* p, ptrdiff_t stride, __m128i fu) {
  // Eight bytes give the texel at p and its right neighbour, for the top row and the row below.
  __m128i a = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
  __m128i b = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p + stride));
  __m128i pairs = _mm_unpacklo_epi32(a, b);  // left top, left bottom, right top, right bottom
  __m128i left = _mm_unpacklo_epi8(pairs, _mm_setzero_si128());
  __m128i right = _mm_unpackhi_epi8(pairs, _mm_setzero_si128());
  // (right - left) lies within ±255 and the weight is at most 127, so the 16-bit product cannot
  // overflow; the arithmetic shift floors as the reference does.
  return _mm_add_epi16(left, _mm_srai_epi16(_mm_mullo_epi16(_mm_sub_epi16(right, left), fu), 7));
}

// Two pixels from their Horizontal results: lanes 0..3 the first, 4..7 the second.
inline __m128i Vertical(__m128i x0, __m128i x1, __m128i fv) {
  // The top rows of both pixels come from the low halves and the bottom rows from the high halves.
  __m128i top = _mm_unpacklo_epi64(x0, x1);
  __m128i bottom = _mm_unpackhi_epi64(x0, x1);
  return _mm_add_epi16(top, _mm_srai_epi16(_mm_mullo_epi16(_mm_sub_epi16(bottom, top), fv), 7));
}

// The 7-bit weights of four 16.16 coordinates, each in both 16-bit halves of its 32-bit lane.
inline __m128i Weights(__m128i coords) {
  __m128i f = _mm_srli_epi32(_mm_and_si128(coords, _mm_set1_epi32(0xFFFF)), 9);
  // Having the weight in both halves lets a 32-bit shuffle spread one pixel's weight over four
  // 16-bit lanes.
  return _mm_or_si128(f, _mm_slli_epi32(f, 16));
}

inline __m128i Weight(int32_t coord) { return _mm_set1_epi16(static_cast<short>((coord & 0xFFFF) >> 9)); }

template <bool FixedRow>
void BilinearSpan(const SpanTexture& t, SpanCoords c, uint32_t* out, int32_t count) {
  // With FixedRow (Copy or Stretch, dv 0) the row address and the vertical weight are set once for
  // the whole span.
  const __m128i fixedFv = Weight(c.v);
  const uint8_t* fixedRow = TexelAddress(t, 0, c.v >> 16);
  auto address = [&](int32_t u, int32_t v) {
    return FixedRow ? fixedRow + 4 * static_cast<ptrdiff_t>(u >> 16) : TexelAddress(t, u >> 16, v >> 16);
  };
  // us holds u of the next four pixels and feeds their weights; the scalars u0..u3 give the texel
  // addresses.
  __m128i us = _mm_set_epi32(Add(c.u, Mul(3, c.du)), Add(c.u, Mul(2, c.du)), Add(c.u, c.du), c.u);
  __m128i vs = _mm_set_epi32(Add(c.v, Mul(3, c.dv)), Add(c.v, Mul(2, c.dv)), Add(c.v, c.dv), c.v);
  const __m128i du4 = _mm_set1_epi32(Mul(4, c.du)), dv4 = _mm_set1_epi32(Mul(4, c.dv));
  int32_t k = 0;
  for (; k + 4 <= count; k += 4) {
    int32_t u0 = c.u, u1 = Add(u0, c.du), u2 = Add(u1, c.du), u3 = Add(u2, c.du);
    int32_t v0 = c.v, v1 = v0, v2 = v0, v3 = v0;
    if constexpr (!FixedRow) {
      v1 = Add(v0, c.dv);
      v2 = Add(v1, c.dv);
      v3 = Add(v2, c.dv);
    }
    const __m128i fu = Weights(us);
    __m128i fv01 = fixedFv, fv23 = fixedFv;
    if constexpr (!FixedRow) {
      const __m128i fv = Weights(vs);
      // 0x50 places pixel 0's vertical weight in lanes 0..3 and pixel 1's in lanes 4..7, the
      // layout Vertical expects; 0xFA does the same for pixels 2 and 3.
      fv01 = _mm_shuffle_epi32(fv, 0x50);
      fv23 = _mm_shuffle_epi32(fv, 0xFA);
      vs = _mm_add_epi32(vs, dv4);
    }
    __m128i p01 = Vertical(Horizontal(address(u0, v0), t.stride, _mm_shuffle_epi32(fu, 0x00)),
                           Horizontal(address(u1, v1), t.stride, _mm_shuffle_epi32(fu, 0x55)), fv01);
    __m128i p23 = Vertical(Horizontal(address(u2, v2), t.stride, _mm_shuffle_epi32(fu, 0xAA)),
                           Horizontal(address(u3, v3), t.stride, _mm_shuffle_epi32(fu, 0xFF)), fv23);
    // Packing with unsigned saturation turns the two pixel pairs into four 8-bit pixels.
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + k), _mm_packus_epi16(p01, p23));
    us = _mm_add_epi32(us, du4);
    c.u = Add(u3, c.du);
    if constexpr (!FixedRow) c.v = Add(v3, c.dv);
  }
  for (; k < count; ++k) {
    __m128i x = Horizontal(address(c.u, c.v), t.stride, Weight(c.u));
    __m128i fv = FixedRow ? fixedFv : Weight(c.v);
    // Both halves of Vertical(x, x) hold the same pixel; the low 32 bits of the packed result are
    // that pixel.
    out[k] = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(Vertical(x, x, fv), x)));
    c.u = Add(c.u, c.du);
    if constexpr (!FixedRow) c.v = Add(c.v, c.dv);
  }
}

#endif

}  // namespace

#if defined(__SSE2__)

void SampleBilinearSpanSse2(const SpanTexture& t, SpanStepping stepping, SpanCoords c, uint32_t* out,
                            int32_t count) {
  if (stepping == SpanStepping::Map) {
    BilinearSpan<false>(t, c, out, count);
  } else {
    BilinearSpan<true>(t, c, out, count);
  }
}

#else

void SampleBilinearSpanSse2(const SpanTexture& t, SpanStepping stepping, SpanCoords c, uint32_t* out,
                            int32_t count) {
  // Without SSE2 each texel goes through the scalar SampleBilinear; Copy and Stretch rows add dv 0
  // and keep their row.
  for (int32_t k = 0; k < count; ++k, c.u = Add(c.u, c.du), c.v = Add(c.v, c.dv)) {
    out[k] = SampleBilinear(t, c.u, c.v);
  }
}

#endif

void RenderSpanSse2(const SpanDraw& d, PipelineSpanFn pipeline, const SpanRow& r) {
  const SpanCoords t = SteppedCoords(d.stepping, d.bilinear, r.tex);
  const SpanCoords e = SteppedCoords(d.stepping, d.bilinear, r.effectTex);
  const bool effect = d.effect.effect != PixelEffect::None;
  // A fill has no texture to check; the effect image is checked whenever an effect is on.
  if ((!d.fill && !InsideRing(d.texture, t, d.bilinear, r.count)) ||
      (effect && !InsideRing(d.effectTexture, e, d.bilinear, r.count))) {
    RenderSpanReference(d, r);
    return;
  }
  // Unscaled nearest rows read the source row in place, in one run.
  const bool inPlace = !d.fill && !d.bilinear && d.stepping == SpanStepping::Copy;
  if (inPlace && !effect) {
    const auto* src = reinterpret_cast<const uint32_t*>(TexelAddress(d.texture, t.u >> 16, t.v >> 16));
    if (d.plainCopy) {
      std::memcpy(r.dst, src, 4 * static_cast<size_t>(r.count));
    } else {
      pipeline(d.pipeline, src, r.dst, r.mask, r.count);
    }
    return;
  }
  alignas(16) std::array<uint32_t, kChunk> texels;
  alignas(16) std::array<uint32_t, kChunk> effectTexels;
  if (d.fill) std::fill(texels.begin(), texels.end(), d.fillColor);
  for (int32_t done = 0; done < r.count; done += kChunk) {
    const int32_t n = std::min(kChunk, r.count - done);
    uint32_t* dst = r.dst + done;
    const uint32_t* src = texels.data();
    if (inPlace) {
      // A chunk's in-place source starts done texels further along the same source row.
      src = reinterpret_cast<const uint32_t*>(TexelAddress(d.texture, (t.u >> 16) + done, t.v >> 16));
    } else if (!d.fill) {
      Sample(d.texture, d.bilinear, d.stepping, Advance(t, done), texels.data(), n);
    }
    if (d.plainCopy && !effect) {
      std::memcpy(dst, src, 4 * static_cast<size_t>(n));
      continue;
    }
    if (effect) {
      Sample(d.effectTexture, d.bilinear, d.stepping, Advance(e, done), effectTexels.data(), n);
      // The effect result goes into the texel buffer, never into the source row, which can be the
      // source image itself.
      EffectSpanSse2(d.effect, src, effectTexels.data(), texels.data(), n);
      src = texels.data();
    }
    // The mask slice is offset by the same number of pixels as the destination.
    pipeline(d.pipeline, src, dst, r.mask ? r.mask + done : nullptr, n);
  }
}

}  // namespace kel
