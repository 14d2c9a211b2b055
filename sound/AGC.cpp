#include "sound/AGC.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <emmintrin.h>

#include "foundation/CpuFeatures.h"

namespace kel {

namespace {
constexpr double kMaxStep = 0.1;
// Gains a script may set beyond any use; keeps every product finite and in range.
constexpr double kMaxGain = 65536.0;

// Round half to even, as the FPU does, without a library call; exact for |v| < 2^51.
inline double RoundEven(double v) { return (v + 0x1.8p52) - 0x1.8p52; }

// Each sample times the gain, rounded; returns the largest magnitude. Inlined into a twin for
// processors with AVX, where the same arithmetic runs in wider lanes.
inline __attribute__((always_inline)) int32_t ScaleRun(const int16_t* samples, size_t n, double g, int32_t* y) {
  int32_t loudest = 0;
  for (size_t i = 0; i < n; ++i) {
    y[i] = static_cast<int32_t>(RoundEven(samples[i] * g));
    loudest = std::max(loudest, std::abs(y[i]));
  }
  return loudest;
}

int32_t Scale(const int16_t* samples, size_t n, double g, int32_t* y) { return ScaleRun(samples, n, g, y); }

__attribute__((target("avx"))) int32_t ScaleAvx(const int16_t* samples, size_t n, double g, int32_t* y) {
  return ScaleRun(samples, n, g, y);
}

double Bounded(double gain) {
  if (std::fabs(gain) <= kMaxGain) return gain;
  return std::isnan(gain) ? 1.0 : std::copysign(kMaxGain, gain);
}
}  // namespace

void TAGC::ResetGain() {
  gain = baseGain;
  holdLength = 12288;
}

void TAGC::ResetAll() {
  ResetGain();
  sinceLift = 0;
  peak = 0;
  quietRun = 0;
}

void TAGC::SetStep(double step) { step_ = std::isnan(step) ? 0.0 : std::clamp(step, 0.0, kMaxStep); }

void TAGC::Process(int16_t* samples, size_t bytes) {
  if (limit <= quiet || bytes == 0) return;
  gain = Bounded(gain);
  const size_t count = bytes / 2;
  for (size_t i = 0; i < count;) {
    const size_t n = std::min(kChunk, count - i);
    if (!SteadyChunk(samples + i, n)) {
      for (size_t end = i + n; i < end; ++i) samples[i] = Next(samples[i]);
    } else {
      i += n;
    }
  }
}

bool TAGC::SteadyChunk(int16_t* samples, size_t n) {
  // With the gain at most 2^15 every product fits 31 bits.
  if (!(std::fabs(gain) <= 32768.0) || int64_t{sinceLift} + static_cast<int64_t>(n) > holdLength ||
      quietRun > INT32_MAX - static_cast<int32_t>(n)) {
    return false;
  }
  std::array<int32_t, kChunk> y;
  const int32_t loudest = CpuHas(CpuFeature::Avx) ? ScaleAvx(samples, n, gain, y.data()) : Scale(samples, n, gain, y.data());
  if (loudest >= limit) return false;
  // No sample reaches the limit and the hold does not run out: the gain stays as it is.
  peak = std::max(peak, loudest);
  sinceLift += static_cast<int32_t>(n);
  size_t quietTail = 0;
  while (quietTail < n && std::abs(int32_t{samples[n - 1 - quietTail]}) < quiet) ++quietTail;
  quietRun = quietTail == n ? quietRun + static_cast<int32_t>(n) : static_cast<int32_t>(quietTail);
  size_t i = 0;
  for (; i + 8 <= n; i += 8) {  // saturated to 16 bits
    const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(y.data() + i));
    const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(y.data() + i + 4));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(samples + i), _mm_packs_epi32(low, high));
  }
  for (; i < n; ++i) samples[i] = static_cast<int16_t>(std::clamp(y[i], -32768, 32767));
  return true;
}

int16_t TAGC::Next(int16_t sample) {
  const int32_t s = sample;
  int64_t y = static_cast<int64_t>(RoundEven(s * gain));
  const int64_t a = std::llabs(y);
  if (std::abs(s) >= quiet) {
    quietRun = 0;
  } else if (quietRun < INT32_MAX) {
    ++quietRun;
  }
  if (a >= limit) {
    gain = Bounded(gain - static_cast<double>(a) / limit * step_);
    peak = 0;
    sinceLift = 0;
    y = std::clamp<int64_t>(y, -32760, 32760);
  } else {
    peak = std::max<int32_t>(peak, static_cast<int32_t>(a));
    if (sinceLift < INT32_MAX) ++sinceLift;
    if (sinceLift > holdLength) {
      if (quietRun <= holdLength) {
        // peak > 0 here unless every sample since the last lift was 0.
        gain = Bounded(gain + (peak > 0 ? static_cast<double>(limit) / peak : 0.0) * step_);
        peak = 0;
        sinceLift = 0;
      } else {
        gain += 10 * step_ * (1 - gain);
      }
    }
  }
  // A limit above full scale must not wrap the sample.
  return static_cast<int16_t>(std::clamp<int64_t>(y, -32768, 32767));
}

}  // namespace kel
