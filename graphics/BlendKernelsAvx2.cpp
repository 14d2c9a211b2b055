#include "graphics/BlendKernelsAvx2.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define KEL_HAVE_AVX2_PATH 1
#include <immintrin.h>

#include "foundation/CpuFeatures.h"
#endif

namespace kel {

#if defined(KEL_HAVE_AVX2_PATH)

// Only these functions are compiled for AVX2; the rest of the program keeps the baseline.
#define KEL_AVX2 __attribute__((target("avx2")))

namespace {

// The plain blend of eight packed pixels, as the SSE2 routine does it for four: each pixel's
// weight (a + (a >> 7)) >> 1, which is (a * 129) >> 8, in both 16-bit halves of its lane, and
// even and odd bytes as two sets of 16-bit lanes. Shifts are the scarce unit here, so the
// weights come from a byte shuffle and a high multiply.
KEL_AVX2 inline __m256i PlainBlend8(__m256i s, __m256i d) {
  const __m256i alphaBytes = _mm256_setr_epi8(3, -1, 3, -1, 7, -1, 7, -1, 11, -1, 11, -1, 15, -1, 15, -1,
                                              3, -1, 3, -1, 7, -1, 7, -1, 11, -1, 11, -1, 15, -1, 15, -1);
  const __m256i even = _mm256_set1_epi16(0x00FF);
  __m256i g = _mm256_mulhi_epu16(_mm256_shuffle_epi8(s, alphaBytes), _mm256_set1_epi16(static_cast<short>(129 << 8)));
  __m256i dEven = _mm256_and_si256(d, even), dOdd = _mm256_srli_epi16(d, 8);
  __m256i sEven = _mm256_and_si256(s, even), sOdd = _mm256_srli_epi16(s, 8);
  __m256i rEven = _mm256_add_epi16(dEven, _mm256_srai_epi16(_mm256_mullo_epi16(_mm256_sub_epi16(sEven, dEven), g), 7));
  __m256i rOdd = _mm256_add_epi16(dOdd, _mm256_srai_epi16(_mm256_mullo_epi16(_mm256_sub_epi16(sOdd, dOdd), g), 7));
  return _mm256_or_si256(rEven, _mm256_slli_epi16(rOdd, 8));
}

// Up to eight pixels from index i on, through masked loads and stores.
KEL_AVX2 inline void PlainBlendFew(const uint32_t* src, uint32_t* dst, int i, int n) {
  const __m256i lanes = _mm256_cmpgt_epi32(_mm256_set1_epi32(n), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
  auto* s = reinterpret_cast<const int*>(src + i);
  auto* d = reinterpret_cast<int*>(dst + i);
  __m256i r = PlainBlend8(_mm256_maskload_epi32(s, lanes), _mm256_maskload_epi32(d, lanes));
  _mm256_maskstore_epi32(d, lanes, r);
}

// As the SSE2 routine: runs of opaque pixels are copied, runs of pixels with alpha 0 or 1 leave
// the destination as it is; sixteen pixels per step.
KEL_AVX2 void PlainBlendSpan(const PixelPipeline&, const uint32_t* src, uint32_t* dst, const uint32_t*,
                             int count) {
  const __m256i alpha = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
  const __m256i alphaAbove1 = _mm256_set1_epi32(static_cast<int>(0xFE000000u));
  // Stores that split cache lines are slow: the first pixels up to a 32-byte boundary go alone.
  int i = static_cast<int>(((32 - (reinterpret_cast<uintptr_t>(dst) & 31)) & 31) / 4);
  if (i > count) i = count;
  if (i > 0) PlainBlendFew(src, dst, 0, i);
  for (; i + 16 <= count; i += 16) {
    __m256i s0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i));
    __m256i s1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i + 8));
    if (_mm256_testc_si256(_mm256_and_si256(s0, s1), alpha)) {
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i), s0);
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i + 8), s1);
      continue;
    }
    if (_mm256_testz_si256(_mm256_or_si256(s0, s1), alphaAbove1)) continue;
    __m256i d0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(dst + i));
    __m256i d1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(dst + i + 8));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i), PlainBlend8(s0, d0));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i + 8), PlainBlend8(s1, d1));
  }
  for (; i < count; i += 8) PlainBlendFew(src, dst, i, count - i < 8 ? count - i : 8);
}

}  // namespace

PipelineSpanFn SelectPipelineSpanAvx2(const PixelPipeline& p) {
  if (!CpuHas(CpuFeature::Avx2)) return nullptr;
  const bool plain = p.path == SpanPath::Alpha || (p.path == SpanPath::General && p.kernel == kBlendPlain && !p.mask);
  if (plain && !p.HasTint() && !p.HasAdd()) return &PlainBlendSpan;
  return nullptr;
}

#else

PipelineSpanFn SelectPipelineSpanAvx2(const PixelPipeline&) { return nullptr; }

#endif

}  // namespace kel
