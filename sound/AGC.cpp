#include "sound/AGC.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace kel {

namespace {
constexpr double kMaxStep = 0.1;
// Gains a script may set beyond any use; keeps every product finite and in range.
constexpr double kMaxGain = 65536.0;

// Round half to even, as the FPU does, without a library call; exact for |v| < 2^51.
inline double RoundEven(double v) { return (v + 0x1.8p52) - 0x1.8p52; }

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
  for (size_t i = 0; i < bytes / 2; ++i) {
    const int32_t s = samples[i];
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
    samples[i] = static_cast<int16_t>(std::clamp<int64_t>(y, -32768, 32767));
  }
}

}  // namespace kel
