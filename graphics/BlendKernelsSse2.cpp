#include "graphics/BlendKernelsSse2.h"

#include <array>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kel {

#if defined(__SSE2__)

namespace {

// Two pixels as eight 16-bit lanes: B G R A B G R A.
inline __m128i BroadcastAlpha(__m128i x) {
  return _mm_shufflehi_epi16(_mm_shufflelo_epi16(x, 0xFF), 0xFF);
}
inline __m128i BroadcastBlue(__m128i x) {
  return _mm_shufflehi_epi16(_mm_shufflelo_epi16(x, 0x00), 0x00);
}
// Keeps the colour lanes of x and takes the alpha lanes of alpha.
inline __m128i SetAlphaLanes(__m128i x, __m128i alpha, __m128i alphaLanes) {
  return _mm_or_si128(_mm_andnot_si128(alphaLanes, x), _mm_and_si128(alphaLanes, alpha));
}
inline __m128i Unpacked(uint32_t word) {
  __m128i w = _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(word)), _mm_setzero_si128());
  return _mm_unpacklo_epi64(w, w);
}
// (x * y) >> 8 for unsigned products up to 0xFFFF.
inline __m128i MulShr8(__m128i x, __m128i y) { return _mm_srli_epi16(_mm_mullo_epi16(x, y), 8); }
// (x * y) >> 7 for signed products within 16 bits, rounding toward minus infinity.
inline __m128i MulSar7(__m128i x, __m128i y) { return _mm_srai_epi16(_mm_mullo_epi16(x, y), 7); }

struct Lanes {
  __m128i zero = _mm_setzero_si128();
  __m128i c255 = _mm_set1_epi16(255);
  __m128i alphaLanes = _mm_set_epi16(-1, 0, 0, 0, -1, 0, 0, 0);
  __m128i tint;
  __m128i add;
  explicit Lanes(const PixelPipeline& p) : tint(Unpacked(p.tint)), add(Unpacked(p.add)) {}
};

template <int K>
inline __m128i Blend(__m128i s, __m128i d, const Lanes& c) {
  __m128i a = BroadcastAlpha(s);
  if constexpr (K == kBlendPlain) {
    __m128i g = _mm_srli_epi16(_mm_add_epi16(a, _mm_srli_epi16(a, 7)), 1);
    return _mm_add_epi16(d, MulSar7(_mm_sub_epi16(s, d), g));
  } else if constexpr (K == kBlendMultiply || K == kBlendDarken) {
    __m128i half = _mm_srli_epi16(a, 1);
    __m128i h = _mm_add_epi16(half, _mm_srli_epi16(half, 6));
    __m128i q = _mm_add_epi16(c.c255, MulSar7(_mm_sub_epi16(s, c.c255), h));
    if constexpr (K == kBlendMultiply) {
      return MulShr8(d, _mm_add_epi16(q, _mm_srli_epi16(q, 7)));
    } else {
      return _mm_min_epi16(q, d);
    }
  } else {
    __m128i w = _mm_add_epi16(a, _mm_srli_epi16(a, 7));
    __m128i p = MulShr8(s, w);
    if constexpr (K == kBlendScreen) {
      return _mm_sub_epi16(_mm_add_epi16(p, d), MulShr8(p, d));
    } else if constexpr (K == kBlendDifference) {
      return _mm_or_si128(_mm_subs_epu16(p, d), _mm_subs_epu16(d, p));
    } else if constexpr (K == kBlendLighten) {
      return _mm_max_epi16(p, d);
    } else if constexpr (K == kBlendAdd) {
      return _mm_min_epi16(_mm_add_epi16(p, d), c.c255);
    } else {
      static_assert(K == kBlendSubtract);
      return _mm_subs_epu16(d, p);
    }
  }
}

// Mask, tint and add on two unpacked source pixels.
template <bool Mask, bool Tint, bool Add>
inline __m128i Prepare(__m128i s, __m128i m, const Lanes& c) {
  if constexpr (Mask) {
    __m128i mb = BroadcastBlue(m);
    __m128i weight = _mm_add_epi16(mb, _mm_srli_epi16(mb, 7));
    s = SetAlphaLanes(s, MulShr8(BroadcastAlpha(s), weight), c.alphaLanes);
  }
  if constexpr (Tint) s = MulShr8(s, c.tint);
  if constexpr (Add) s = _mm_min_epi16(_mm_add_epi16(s, c.add), c.c255);
  return s;
}

template <SpanPath P, int K, bool Mask, bool Tint, bool Add>
inline __m128i Process4(__m128i s, __m128i d, __m128i m, const Lanes& c) {
  __m128i sLo = _mm_unpacklo_epi8(s, c.zero);
  __m128i sHi = _mm_unpackhi_epi8(s, c.zero);
  __m128i mLo = Mask ? _mm_unpacklo_epi8(m, c.zero) : c.zero;
  __m128i mHi = Mask ? _mm_unpackhi_epi8(m, c.zero) : c.zero;
  sLo = Prepare<Mask, Tint, Add>(sLo, mLo, c);
  sHi = Prepare<Mask, Tint, Add>(sHi, mHi, c);
  if constexpr (P == SpanPath::Opaque) {
    return _mm_packus_epi16(sLo, sHi);
  } else {
    __m128i dLo = _mm_unpacklo_epi8(d, c.zero);
    __m128i dHi = _mm_unpackhi_epi8(d, c.zero);
    return _mm_packus_epi16(Blend<K>(sLo, dLo, c), Blend<K>(sHi, dHi, c));
  }
}

// Up to four pixels through process by way of a small buffer.
template <typename Process>
void FewPixels(const uint32_t* src, uint32_t* dst, const uint32_t* mask, size_t n, Process process) {
  std::array<uint32_t, 4> s{}, d{}, m{};
  std::memcpy(s.data(), src, 4 * n);
  std::memcpy(d.data(), dst, 4 * n);
  if (mask) std::memcpy(m.data(), mask, 4 * n);
  __m128i r = process(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s.data())),
                      _mm_loadu_si128(reinterpret_cast<const __m128i*>(d.data())),
                      _mm_loadu_si128(reinterpret_cast<const __m128i*>(m.data())));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(d.data()), r);
  std::memcpy(dst, d.data(), 4 * n);
}

// Pixels before the destination's first 16-byte boundary; the rows of the buffers lie 8 bytes
// past one, and stores that split cache lines are slow.
inline int HeadPixels(const uint32_t* dst, int count) {
  int head = static_cast<int>(((16 - (reinterpret_cast<uintptr_t>(dst) & 15)) & 15) / 4);
  return head < count ? head : count;
}

// Four packed pixels at a time through process.
template <typename Process>
void ForEachFour(const uint32_t* src, uint32_t* dst, const uint32_t* mask, int count, Process process) {
  int i = HeadPixels(dst, count);
  if (i > 0) FewPixels(src, dst, mask, static_cast<size_t>(i), process);
  for (; i + 4 <= count; i += 4) {
    __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
    __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + i));
    __m128i m = mask ? _mm_loadu_si128(reinterpret_cast<const __m128i*>(mask + i)) : _mm_setzero_si128();
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), process(s, d, m));
  }
  if (i < count) {
    FewPixels(src + i, dst + i, mask ? mask + i : nullptr, static_cast<size_t>(count - i), process);
  }
}

template <SpanPath P, int K, bool Mask, bool Tint, bool Add>
void PipelineSpan(const PixelPipeline& pipeline, const uint32_t* src, uint32_t* dst,
                  const uint32_t* mask, int count) {
  const Lanes c(pipeline);
  auto process = [&c](__m128i s, __m128i d, __m128i m) { return Process4<P, K, Mask, Tint, Add>(s, d, m, c); };
  if constexpr (P == SpanPath::Opaque) {
    ForEachFour(src, dst, nullptr, count, process);
  } else {
    // Every kernel and the plain blend leave the destination as it is under a source alpha of 0
    // or 1 (mask and tint only lower it): runs of four such pixels are skipped.
    const __m128i two = _mm_set1_epi32(2);
    int i = HeadPixels(dst, count);
    if (i > 0) FewPixels(src, dst, Mask ? mask : nullptr, static_cast<size_t>(i), process);
    for (; i + 4 <= count; i += 4) {
      __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
      if (_mm_movemask_epi8(_mm_cmplt_epi32(_mm_srli_epi32(s, 24), two)) == 0xFFFF) continue;
      __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + i));
      __m128i m = Mask ? _mm_loadu_si128(reinterpret_cast<const __m128i*>(mask + i)) : c.zero;
      _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), process(s, d, m));
    }
    if (i < count) {
      FewPixels(src + i, dst + i, Mask ? mask + i : nullptr, static_cast<size_t>(count - i), process);
    }
  }
}

// The plain blend of four packed pixels. Blue and red (even bytes) and green and alpha (odd
// bytes) are blended as two sets of 16-bit lanes, each pixel's weight in both halves of its
// 32-bit lane: masks and shifts instead of unpacking and packing, and every result stays within
// its byte. The weight (a + (a >> 7)) >> 1 is (a * 129) >> 8, one high multiply of the alpha
// lane of the odd bytes copied into both halves.
inline __m128i PlainBlend4(__m128i s, __m128i d) {
  const __m128i even = _mm_set1_epi16(0x00FF);
  __m128i sOdd = _mm_srli_epi16(s, 8);
  __m128i alpha = _mm_shufflehi_epi16(_mm_shufflelo_epi16(sOdd, 0xF5), 0xF5);
  __m128i g = _mm_mulhi_epu16(alpha, _mm_set1_epi16(static_cast<short>(129 << 8)));
  __m128i dEven = _mm_and_si128(d, even), dOdd = _mm_srli_epi16(d, 8);
  __m128i rEven = _mm_add_epi16(dEven, MulSar7(_mm_sub_epi16(_mm_and_si128(s, even), dEven), g));
  __m128i rOdd = _mm_add_epi16(dOdd, MulSar7(_mm_sub_epi16(sOdd, dOdd), g));
  return _mm_or_si128(rEven, _mm_slli_epi16(rOdd, 8));
}

// The plain blend without mask, tint or add, the commonest draw. Runs of opaque pixels are
// copied and runs of pixels with alpha 0 or 1 leave the destination as it is; eight pixels per
// step, the run tests looking at all eight at once.
void PlainBlendSpan(const PixelPipeline&, const uint32_t* src, uint32_t* dst, const uint32_t*, int count) {
  const __m128i colour = _mm_set1_epi32(0x00FFFFFF);
  const __m128i alphaAbove1 = _mm_set1_epi32(static_cast<int>(0xFE000000u));
  const __m128i zero = _mm_setzero_si128();
  auto blendFew = [](__m128i s, __m128i d, __m128i) { return PlainBlend4(s, d); };
  int i = HeadPixels(dst, count);
  if (i > 0) FewPixels(src, dst, nullptr, static_cast<size_t>(i), blendFew);
  for (; i + 8 <= count; i += 8) {
    __m128i s0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
    __m128i s1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i + 4));
    __m128i opaque = _mm_or_si128(_mm_and_si128(s0, s1), colour);
    if (_mm_movemask_epi8(_mm_cmpeq_epi32(opaque, _mm_cmpeq_epi32(zero, zero))) == 0xFFFF) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), s0);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i + 4), s1);
      continue;
    }
    __m128i above1 = _mm_and_si128(_mm_or_si128(s0, s1), alphaAbove1);
    if (_mm_movemask_epi8(_mm_cmpeq_epi32(above1, zero)) == 0xFFFF) continue;
    __m128i d0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + i));
    __m128i d1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + i + 4));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), PlainBlend4(s0, d0));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i + 4), PlainBlend4(s1, d1));
  }
  ForEachFour(src + i, dst + i, nullptr, count - i, blendFew);
}

template <SpanPath P, int K, bool Mask>
PipelineSpanFn SelectTintAdd(const PixelPipeline& p) {
  if (p.HasTint()) {
    return p.HasAdd() ? &PipelineSpan<P, K, Mask, true, true> : &PipelineSpan<P, K, Mask, true, false>;
  }
  return p.HasAdd() ? &PipelineSpan<P, K, Mask, false, true> : &PipelineSpan<P, K, Mask, false, false>;
}

template <int K>
PipelineSpanFn SelectGeneral(const PixelPipeline& p) {
  if (K == kBlendPlain && !p.mask && !p.HasTint() && !p.HasAdd()) return &PlainBlendSpan;
  return p.mask ? SelectTintAdd<SpanPath::General, K, true>(p)
                : SelectTintAdd<SpanPath::General, K, false>(p);
}

}  // namespace

PipelineSpanFn SelectPipelineSpanSse2(const PixelPipeline& p) {
  switch (p.path) {
    case SpanPath::Opaque: return SelectTintAdd<SpanPath::Opaque, kBlendPlain, false>(p);
    case SpanPath::Alpha: return SelectGeneral<kBlendPlain>(p);
    case SpanPath::General: break;
  }
  switch (p.kernel) {
    case kBlendScreen: return SelectGeneral<kBlendScreen>(p);
    case kBlendMultiply: return SelectGeneral<kBlendMultiply>(p);
    case kBlendDifference: return SelectGeneral<kBlendDifference>(p);
    case kBlendLighten: return SelectGeneral<kBlendLighten>(p);
    case kBlendDarken: return SelectGeneral<kBlendDarken>(p);
    case kBlendAdd: return SelectGeneral<kBlendAdd>(p);
    case kBlendSubtract: return SelectGeneral<kBlendSubtract>(p);
    default: return SelectGeneral<kBlendPlain>(p);
  }
}

namespace {

template <PixelEffect E>
inline __m128i Effect2(__m128i a, __m128i b, const EffectParams& p, __m128i alphaLanes) {
  if constexpr (E == PixelEffect::CrossFade) {
    return _mm_add_epi16(b, MulSar7(_mm_sub_epi16(a, b), _mm_set1_epi16(static_cast<short>(p.k))));
  } else {
    __m128i alphaA = BroadcastAlpha(a);
    __m128i blueB = BroadcastBlue(b);
    __m128i alpha;
    if constexpr (E == PixelEffect::MaskFade) {
      __m128i m = MulShr8(alphaA, blueB);
      alpha = _mm_add_epi16(m, MulSar7(_mm_sub_epi16(alphaA, m), _mm_set1_epi16(static_cast<short>(p.k))));
    } else {
      // clamp((b - T) * S, 0, 255) with S <= 128: clamping b - T to 0..255 first keeps the
      // product inside 16 bits and changes no result.
      __m128i x = _mm_sub_epi16(blueB, _mm_set1_epi16(static_cast<short>(p.t)));
      x = _mm_min_epi16(_mm_max_epi16(x, _mm_setzero_si128()), _mm_set1_epi16(255));
      x = _mm_min_epi16(_mm_mullo_epi16(x, _mm_set1_epi16(static_cast<short>(p.s))), _mm_set1_epi16(255));
      alpha = _mm_srli_epi16(_mm_mullo_epi16(alphaA, _mm_srli_epi16(x, 1)), 7);
    }
    return SetAlphaLanes(a, alpha, alphaLanes);
  }
}

template <PixelEffect E>
void EffectSpan(const EffectParams& p, const uint32_t* a, const uint32_t* b, uint32_t* out, int count) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i alphaLanes = _mm_set_epi16(-1, 0, 0, 0, -1, 0, 0, 0);
  auto process4 = [&](__m128i x, __m128i y) {
    __m128i lo = Effect2<E>(_mm_unpacklo_epi8(x, zero), _mm_unpacklo_epi8(y, zero), p, alphaLanes);
    __m128i hi = Effect2<E>(_mm_unpackhi_epi8(x, zero), _mm_unpackhi_epi8(y, zero), p, alphaLanes);
    return _mm_packus_epi16(lo, hi);
  };
  int i = 0;
  for (; i + 4 <= count; i += 4) {
    __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + i));
    __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), process4(x, y));
  }
  if (i < count) {
    const int n = count - i;
    std::array<uint32_t, 4> x{}, y{};
    std::memcpy(x.data(), a + i, 4 * n);
    std::memcpy(y.data(), b + i, 4 * n);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(x.data()),
                     process4(_mm_loadu_si128(reinterpret_cast<const __m128i*>(x.data())),
                              _mm_loadu_si128(reinterpret_cast<const __m128i*>(y.data()))));
    std::memcpy(out + i, x.data(), 4 * n);
  }
}

}  // namespace

void EffectSpanSse2(const EffectParams& params, const uint32_t* a, const uint32_t* b, uint32_t* out,
                    int count) {
  switch (params.effect) {
    case PixelEffect::MaskFade: EffectSpan<PixelEffect::MaskFade>(params, a, b, out, count); break;
    case PixelEffect::Threshold: EffectSpan<PixelEffect::Threshold>(params, a, b, out, count); break;
    case PixelEffect::CrossFade: EffectSpan<PixelEffect::CrossFade>(params, a, b, out, count); break;
    case PixelEffect::None:
      if (out != a) std::memmove(out, a, 4 * static_cast<size_t>(count > 0 ? count : 0));
      break;
  }
}

#else

PipelineSpanFn SelectPipelineSpanSse2(const PixelPipeline&) { return &ReferencePipelineSpan; }

void EffectSpanSse2(const EffectParams& params, const uint32_t* a, const uint32_t* b, uint32_t* out,
                    int count) {
  ReferenceEffectSpan(params, a, b, out, count);
}

#endif

}  // namespace kel
