#include "sound/FFT.h"

#include <algorithm>
#include <cmath>
#include <immintrin.h>
#include <utility>

#include "foundation/CpuFeatures.h"

namespace kel {

TFFT::TFFT(int n, bool anyCpu)
    : real(n),
      imag(n),
      sine_(3 * n / 4),
      bitReverse_(n),
      window_(n),
      inverseWindow_(n),
      n_(n),
      avx_(!anyCpu && CpuHas(CpuFeature::Avx)) {
  const int n2 = n / 2, n4 = n / 4, n8 = n / 8;
  // The first eighth by recurrence, the rest by symmetry.
  double t = std::sin(3.141592 / n);
  double dc = 2 * t * t;
  double ds = std::sqrt(dc * (2 - dc));
  t = 2 * dc;
  double c = 1, s = 0;
  if (n4 < static_cast<int>(sine_.size())) sine_[n4] = 1;
  if (!sine_.empty()) sine_[0] = 0;
  for (int i = 1; i < n8; ++i) {
    c -= dc;
    dc += t * c;
    s += ds;
    ds -= t * s;
    sine_[i] = static_cast<float>(s);
    sine_[n4 - i] = static_cast<float>(c);
  }
  if (n8 != 0) sine_[n8] = static_cast<float>(std::sqrt(0.5));
  for (int i = 0; i < n4; ++i) sine_[n2 - i] = sine_[i];
  for (int i = 0; i < n4; ++i) sine_[i + n2] = -sine_[i];

  stageCos_.assign(static_cast<size_t>(std::max(n, 1)), 0.0f);
  stageSin_.assign(static_cast<size_t>(std::max(n, 1)), 0.0f);
  stageSinInverse_.assign(static_cast<size_t>(std::max(n, 1)), 0.0f);
  for (int k = 1; k < n; k *= 2) {
    const int d = n / (2 * k);
    for (int j = 0; j < k; ++j) {
      stageCos_[k + j] = sine_[j * d + n4];
      stageSin_[k + j] = sine_[j * d];
      stageSinInverse_[k + j] = -sine_[j * d];
    }
  }

  for (int i = 0, j = 0;;) {
    bitReverse_[i] = j;
    if (++i >= n) break;
    int k = n2;
    while (k <= j) {
      j -= k;
      k /= 2;
    }
    j += k;
  }
  for (int i = 0; i < n; ++i) {
    if (i < bitReverse_[i]) swaps_.emplace_back(i, bitReverse_[i]);
  }

  for (int i = 0; i < n; ++i) {
    window_[i] = static_cast<float>(0.5 + 0.5 * std::cos(3.14159265 * (i - n2) / n));
    inverseWindow_[i] = 1.0f / window_[i];
  }
}

namespace {

// The pieces below are inlined into two whole transforms: one for any processor, and one for
// processors with AVX, where the same four-lane arithmetic also gets the shorter encoding.
#define KEL_PIECE inline __attribute__((always_inline))

// The bit reversal, as exchanges.
KEL_PIECE void Reorder(float* re, float* im, const std::pair<int, int>* swaps, size_t count) {
  for (size_t e = 0; e < count; ++e) {
    const auto [i, j] = swaps[e];
    std::swap(re[i], re[j]);
    std::swap(im[i], im[j]);
  }
}

// For 256 points, the bits of an index, (h: 2)(m: 4)(l: 2), reverse to (rev l)(rev m)(rev h):
// the 4 x 4 values of one m (h by rows 64 apart, l along a row) move to the block of rev m,
// turned over and with rows and columns in the order 0, 2, 1, 3.
KEL_PIECE void TurnBlock(__m128& a, __m128& b, __m128& c, __m128& d) {
  std::swap(b, c);
  _MM_TRANSPOSE4_PS(a, b, c, d);
  std::swap(b, c);
}

KEL_PIECE void Reorder256(float* x) {
  static constexpr int kReverse4[16] = {0, 8, 4, 12, 2, 10, 6, 14, 1, 9, 5, 13, 3, 11, 7, 15};
  for (int m = 0; m < 16; ++m) {
    const int r = kReverse4[m];
    if (r < m) continue;
    float* p = x + 4 * m;
    float* q = x + 4 * r;
    __m128 a = _mm_loadu_ps(p), b = _mm_loadu_ps(p + 64), c = _mm_loadu_ps(p + 128), d = _mm_loadu_ps(p + 192);
    TurnBlock(a, b, c, d);
    if (r != m) {
      __m128 e = _mm_loadu_ps(q), f = _mm_loadu_ps(q + 64), g = _mm_loadu_ps(q + 128), h = _mm_loadu_ps(q + 192);
      TurnBlock(e, f, g, h);
      _mm_storeu_ps(p, e);
      _mm_storeu_ps(p + 64, f);
      _mm_storeu_ps(p + 128, g);
      _mm_storeu_ps(p + 192, h);
    }
    _mm_storeu_ps(q, a);
    _mm_storeu_ps(q + 64, b);
    _mm_storeu_ps(q + 128, c);
    _mm_storeu_ps(q + 192, d);
  }
}

// The first two spans turn by 0 and a quarter turn only: their products by 0 and 1 are left
// out (which can change the sign of a zero, never a value).
KEL_PIECE void FirstSpans(float* re, float* im, int n, float sign) {
  int i = 0;
  if (n >= 16) {
    // Four groups of four at a time, turned so that each lane holds one group.
    const __m128 vsign = _mm_set1_ps(sign), vnegSign = _mm_set1_ps(-sign);
    for (; i < n; i += 16) {
      __m128 r0 = _mm_loadu_ps(re + i), r1 = _mm_loadu_ps(re + i + 4), r2 = _mm_loadu_ps(re + i + 8),
             r3 = _mm_loadu_ps(re + i + 12);
      __m128 m0 = _mm_loadu_ps(im + i), m1 = _mm_loadu_ps(im + i + 4), m2 = _mm_loadu_ps(im + i + 8),
             m3 = _mm_loadu_ps(im + i + 12);
      _MM_TRANSPOSE4_PS(r0, r1, r2, r3);
      _MM_TRANSPOSE4_PS(m0, m1, m2, m3);
      const __m128 a0 = _mm_add_ps(r0, r1), a1 = _mm_sub_ps(r0, r1), a2 = _mm_add_ps(r2, r3), a3 = _mm_sub_ps(r2, r3);
      const __m128 b0 = _mm_add_ps(m0, m1), b1 = _mm_sub_ps(m0, m1), b2 = _mm_add_ps(m2, m3), b3 = _mm_sub_ps(m2, m3);
      const __m128 dx = _mm_mul_ps(vsign, b3), dy = _mm_mul_ps(vnegSign, a3);
      r0 = _mm_add_ps(a0, a2);
      r2 = _mm_sub_ps(a0, a2);
      m0 = _mm_add_ps(b0, b2);
      m2 = _mm_sub_ps(b0, b2);
      r1 = _mm_add_ps(a1, dx);
      r3 = _mm_sub_ps(a1, dx);
      m1 = _mm_add_ps(b1, dy);
      m3 = _mm_sub_ps(b1, dy);
      _MM_TRANSPOSE4_PS(r0, r1, r2, r3);
      _MM_TRANSPOSE4_PS(m0, m1, m2, m3);
      _mm_storeu_ps(re + i, r0);
      _mm_storeu_ps(re + i + 4, r1);
      _mm_storeu_ps(re + i + 8, r2);
      _mm_storeu_ps(re + i + 12, r3);
      _mm_storeu_ps(im + i, m0);
      _mm_storeu_ps(im + i + 4, m1);
      _mm_storeu_ps(im + i + 8, m2);
      _mm_storeu_ps(im + i + 12, m3);
    }
  }
  if (n >= 4) {
    for (; i < n; i += 4) {
      const float r0 = re[i], r1 = re[i + 1], r2 = re[i + 2], r3 = re[i + 3];
      const float m0 = im[i], m1 = im[i + 1], m2 = im[i + 2], m3 = im[i + 3];
      // Span 1: turns by 0.
      const float a0 = r0 + r1, a1 = r0 - r1, a2 = r2 + r3, a3 = r2 - r3;
      const float b0 = m0 + m1, b1 = m0 - m1, b2 = m2 + m3, b3 = m2 - m3;
      // Span 2: by 0, then by a quarter turn.
      const float dx = sign * b3, dy = -sign * a3;
      re[i] = a0 + a2;
      re[i + 2] = a0 - a2;
      im[i] = b0 + b2;
      im[i + 2] = b0 - b2;
      re[i + 1] = a1 + dx;
      re[i + 3] = a1 - dx;
      im[i + 1] = b1 + dy;
      im[i + 3] = b1 - dy;
    }
  }
}

// One stage of span k (a multiple of 4), four butterflies side by side.
KEL_PIECE void Stage4(float* re, float* im, const float* cosines, const float* sines, int k, int n) {
  for (int base = 0; base < n; base += 2 * k) {
    float* xr = re + base;
    float* xi = im + base;
    float* yr = re + base + k;
    float* yi = im + base + k;
    for (int j = 0; j < k; j += 4) {
      const __m128 c = _mm_loadu_ps(cosines + j), s = _mm_loadu_ps(sines + j);
      const __m128 ur = _mm_loadu_ps(yr + j), ui = _mm_loadu_ps(yi + j);
      const __m128 vr = _mm_loadu_ps(xr + j), vi = _mm_loadu_ps(xi + j);
      const __m128 dx = _mm_add_ps(_mm_mul_ps(s, ui), _mm_mul_ps(c, ur));
      const __m128 dy = _mm_sub_ps(_mm_mul_ps(c, ui), _mm_mul_ps(s, ur));
      _mm_storeu_ps(yr + j, _mm_sub_ps(vr, dx));
      _mm_storeu_ps(xr + j, _mm_add_ps(vr, dx));
      _mm_storeu_ps(yi + j, _mm_sub_ps(vi, dy));
      _mm_storeu_ps(xi + j, _mm_add_ps(vi, dy));
    }
  }
}

// The same in eight lanes, for spans of 8 and more.
__attribute__((target("avx"))) KEL_PIECE void Stage8(float* re, float* im, const float* cosines, const float* sines,
                                                     int k, int n) {
  for (int base = 0; base < n; base += 2 * k) {
    float* xr = re + base;
    float* xi = im + base;
    float* yr = re + base + k;
    float* yi = im + base + k;
    for (int j = 0; j < k; j += 8) {
      const __m256 c = _mm256_loadu_ps(cosines + j), s = _mm256_loadu_ps(sines + j);
      const __m256 ur = _mm256_loadu_ps(yr + j), ui = _mm256_loadu_ps(yi + j);
      const __m256 vr = _mm256_loadu_ps(xr + j), vi = _mm256_loadu_ps(xi + j);
      const __m256 dx = _mm256_add_ps(_mm256_mul_ps(s, ui), _mm256_mul_ps(c, ur));
      const __m256 dy = _mm256_sub_ps(_mm256_mul_ps(c, ui), _mm256_mul_ps(s, ur));
      _mm256_storeu_ps(yr + j, _mm256_sub_ps(vr, dx));
      _mm256_storeu_ps(xr + j, _mm256_add_ps(vr, dx));
      _mm256_storeu_ps(yi + j, _mm256_sub_ps(vi, dy));
      _mm256_storeu_ps(xi + j, _mm256_add_ps(vi, dy));
    }
  }
}

// Spans below 4 (n of 1 or 2 only), one butterfly at a time.
KEL_PIECE void Stage1(float* re, float* im, const float* cosines, const float* sines, int k, int n) {
  for (int base = 0; base < n; base += 2 * k) {
    for (int j = 0; j < k; ++j) {
      float* xr = re + base + j;
      float* xi = im + base + j;
      float* yr = xr + k;
      float* yi = xi + k;
      const float c = cosines[j], s = sines[j];
      const float dx = s * *yi + c * *yr;
      const float dy = c * *yi - s * *yr;
      *yr = *xr - dx;
      *xr += dx;
      *yi = *xi - dy;
      *xi += dy;
    }
  }
}

KEL_PIECE void Scale(float* re, float* im, int n) {
  const float scale = 1.0f / static_cast<float>(n);
  for (int e = 0; e < n; ++e) {
    re[e] *= scale;
    im[e] *= scale;
  }
}

struct Tables {
  const std::pair<int, int>* swaps;
  size_t swapCount;
  const float* cosines;  // by span k at [k + j]
  const float* sines;    // likewise, negated for the inverse
};

void TransformAnyCpu(float* re, float* im, int n, bool inverse, const Tables& t) {
  if (n == 256) {
    Reorder256(re);
    Reorder256(im);
  } else {
    Reorder(re, im, t.swaps, t.swapCount);
  }
  FirstSpans(re, im, n, inverse ? -1.0f : 1.0f);
  for (int k = n >= 4 ? 4 : 1; k < n; k *= 2) {
    if (k % 4 == 0) {
      Stage4(re, im, t.cosines + k, t.sines + k, k, n);
    } else {
      Stage1(re, im, t.cosines + k, t.sines + k, k, n);
    }
  }
  if (inverse) Scale(re, im, n);
}

// Fixed: the size known when compiled (0: not), so that the 256-point loops are laid out flat.
template <int Fixed>
__attribute__((target("avx"))) void TransformAvx(float* re, float* im, int size, bool inverse, const Tables& t) {
  const int n = Fixed != 0 ? Fixed : size;
  if (n == 256) {
    Reorder256(re);
    Reorder256(im);
  } else {
    Reorder(re, im, t.swaps, t.swapCount);
  }
  FirstSpans(re, im, n, inverse ? -1.0f : 1.0f);
  for (int k = n >= 4 ? 4 : 1; k < n; k *= 2) {
    if (k % 8 == 0) {
      Stage8(re, im, t.cosines + k, t.sines + k, k, n);
    } else if (k % 4 == 0) {
      Stage4(re, im, t.cosines + k, t.sines + k, k, n);
    } else {
      Stage1(re, im, t.cosines + k, t.sines + k, k, n);
    }
  }
  if (inverse) Scale(re, im, n);
}

#undef KEL_PIECE

}  // namespace

void TFFT::Transform(bool inverse) {
  // Butterflies of one stage are independent; those that share a span side by side run in
  // vector lanes, each with its arithmetic as it is.
  const Tables tables{swaps_.data(), swaps_.size(), stageCos_.data(),
                      inverse ? stageSinInverse_.data() : stageSin_.data()};
  if (avx_ && n_ == 256) {
    TransformAvx<256>(real.data(), imag.data(), n_, inverse, tables);
  } else if (avx_) {
    TransformAvx<0>(real.data(), imag.data(), n_, inverse, tables);
  } else {
    TransformAnyCpu(real.data(), imag.data(), n_, inverse, tables);
  }
}

void TFFT::PlainTransform(bool inverse) {
  const int n = n_;
  for (int i = 0; i < n; ++i) {
    const int j = bitReverse_[i];
    if (i < j) {
      std::swap(real[i], real[j]);
      std::swap(imag[i], imag[j]);
    }
  }
  const float sign = inverse ? -1.0f : 1.0f;
  for (int k = 1; k < n; k *= 2) {
    for (int base = 0; base < n; base += 2 * k) {
      for (int j = 0; j < k; ++j) {
        const float c = stageCos_[static_cast<size_t>(k + j)];
        const float s = sign * stageSin_[static_cast<size_t>(k + j)];
        float& xr = real[static_cast<size_t>(base + j)];
        float& xi = imag[static_cast<size_t>(base + j)];
        float& yr = real[static_cast<size_t>(base + j + k)];
        float& yi = imag[static_cast<size_t>(base + j + k)];
        const float dx = s * yi + c * yr;
        const float dy = c * yi - s * yr;
        yr = xr - dx;
        xr += dx;
        yi = xi - dy;
        xi += dy;
      }
    }
  }
  if (inverse) {
    const float scale = 1.0f / static_cast<float>(n);
    for (int i = 0; i < n; ++i) {
      real[i] *= scale;
      imag[i] *= scale;
    }
  }
}

void TFFT::PlainForward() { PlainTransform(false); }
void TFFT::PlainInverse() { PlainTransform(true); }

void TFFT::Forward() { Transform(false); }
void TFFT::Inverse() { Transform(true); }

void TFFT::ApplyWindow() {
  for (int i = 0; i < n_; ++i) {
    real[i] *= window_[i];
    imag[i] *= window_[i];
  }
}

void TFFT::RemoveWindow(int first, int count) {
  if (count < 0) count = n_ - first;
  for (int i = first; i < first + count; ++i) {
    real[i] *= inverseWindow_[i];
    imag[i] *= inverseWindow_[i];
  }
}

void TFFT::ClampArrays(int first, int count) {
  if (count < 0) count = n_ - first;
  float* re = real.data() + first;
  float* im = imag.data() + first;
  int i = 0;
  // Operands in this order keep a NaN as std::clamp does.
  const __m128 low = _mm_set1_ps(-32767.0f), high = _mm_set1_ps(32767.0f);
  for (; i + 4 <= count; i += 4) {
    _mm_storeu_ps(re + i, _mm_min_ps(high, _mm_max_ps(low, _mm_loadu_ps(re + i))));
    _mm_storeu_ps(im + i, _mm_min_ps(high, _mm_max_ps(low, _mm_loadu_ps(im + i))));
  }
  for (; i < count; ++i) {
    re[i] = std::clamp(re[i], -32767.0f, 32767.0f);
    im[i] = std::clamp(im[i], -32767.0f, 32767.0f);
  }
}

}  // namespace kel
