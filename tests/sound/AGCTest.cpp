#include "sound/AGC.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <random>
#include <vector>

namespace kel {
namespace {

TEST(AGCTest, OneSampleTable) {
  struct Case {
    int limit, quiet;
    double gain;
    int16_t in;
    int16_t out;
    double gainAfter;
  };
  const Case cases[] = {
      {0, 800, 1.0, 32767, 32767, 1.0},                          // limit below quiet: off
      {800, 800, 1.0, 20000, 20000, 1.0},                        // limit equal to quiet: off
      {30000, 800, 1.0, 32767, 32760, 1.0 - 32767.0 / 30000 * 0.05},  // full scale lowers the gain
      {30000, 800, 1.0, -32768, -32760, 1.0 - 32768.0 / 30000 * 0.05},
      {30000, 800, 1.0, 29999, 29999, 1.0},                      // just below the limit
      {30000, 800, 0.5, 1001, 500, 0.5},                         // rounding to even: 500.5 -> 500
      {30000, 800, 0.5, 1003, 502, 0.5},                         // 501.5 -> 502
      {30000, 800, 2.0, 20000, 32760, 2.0 - 40000.0 / 30000 * 0.05},
      {60000, 800, 2.0, 20000, 32767, 2.0},  // a limit beyond full scale saturates instead of wrapping
  };
  for (const Case& c : cases) {
    TAGC agc;
    agc.limit = c.limit;
    agc.quiet = c.quiet;
    agc.gain = c.gain;
    int16_t s = c.in;
    agc.Process(&s, 2);
    EXPECT_EQ(s, c.out) << c.limit << " " << c.in;
    EXPECT_DOUBLE_EQ(agc.gain, c.gainAfter) << c.limit << " " << c.in;
  }
}

TEST(AGCTest, LiftsAfterTheHoldLength) {
  TAGC agc;
  agc.gain = 0.5;
  std::vector<int16_t> samples(12289, 10000);  // loud enough not to count as quiet
  agc.Process(samples.data(), samples.size() * 2);
  // 12289 samples without reaching the limit: one lift by limit / peak x step.
  EXPECT_DOUBLE_EQ(agc.gain, 0.5 + 30000.0 / 5000 * 0.05);
  EXPECT_EQ(agc.sinceLift, 0);
  EXPECT_EQ(samples[0], 5000);
}

TEST(AGCTest, QuietStretchDriftsBackTowardOne) {
  for (double step : {0.05, 0.1, 0.2, 0.5}) {
    TAGC agc;
    agc.SetStep(step);
    agc.gain = 0.2;
    std::vector<int16_t> samples(40000, 10);
    agc.Process(samples.data(), samples.size() * 2);
    // Without the step's limit a step of 0.2 swings forever and 0.5 diverges.
    EXPECT_NEAR(agc.gain, 1.0, 1e-9) << step;
    EXPECT_LE(agc.Step(), 0.1);
  }
}

// The rule sample by sample, as plainly as it reads; Process takes quiet stretches in runs.
struct PlainAGC {
  double gain = 1.0;
  int32_t holdLength = 12288, sinceLift = 0, peak = 0, quietRun = 0, limit = 30000, quiet = 800;
  double step = 0.05;
  int16_t Next(int32_t s) {
    int64_t y = std::llrint(s * gain);  // half to even in the default rounding mode
    const int64_t a = std::llabs(y);
    quietRun = std::abs(s) >= quiet ? 0 : quietRun + 1;
    if (a >= limit) {
      gain -= double(a) / limit * step;
      peak = sinceLift = 0;
      y = std::clamp<int64_t>(y, -32760, 32760);
    } else {
      peak = std::max<int32_t>(peak, int32_t(a));
      if (++sinceLift > holdLength) {
        if (quietRun <= holdLength) {
          gain += (peak > 0 ? double(limit) / peak : 0.0) * step;
          peak = sinceLift = 0;
        } else {
          gain += 10 * step * (1 - gain);
        }
      }
    }
    return int16_t(std::clamp<int64_t>(y, -32768, 32767));
  }
};

TEST(AGCTest, MatchesThePlainRuleSampleForSample) {
  std::mt19937 random(11);
  // Loud bursts, long quiet stretches, steady passages just under the limit, odd run lengths.
  std::vector<int16_t> input;
  for (int part = 0; part < 40; ++part) {
    const int length = std::uniform_int_distribution<int>(1, 20000)(random);
    const int amplitude = std::vector<int>{200, 700, 9000, 24000, 32767}[size_t(part % 5)];
    std::uniform_int_distribution<int> sample(-amplitude, amplitude);
    for (int i = 0; i < length; ++i) input.push_back(int16_t(sample(random)));
  }
  struct Setting {
    int32_t limit, quiet;
    double gain, step;
  };
  for (const Setting& c : {Setting{30000, 800, 1.0, 0.05}, Setting{12000, 800, 1.7, 0.1}, Setting{4000, 1500, 0.3, 0.02},
                           Setting{27000, 0, 1.0, 0.05}}) {
    TAGC agc;
    agc.limit = c.limit;
    agc.quiet = c.quiet;
    agc.gain = c.gain;
    agc.SetStep(c.step);
    PlainAGC plain;
    plain.limit = c.limit;
    plain.quiet = c.quiet;
    plain.gain = c.gain;
    plain.step = c.step;
    std::vector<int16_t> got = input;
    // In pieces of varying size, as the stream hands them over.
    for (size_t at = 0, piece = 1; at < got.size(); at += piece, piece = piece * 7 % 1031 + 1) {
      agc.Process(got.data() + at, std::min(piece, got.size() - at) * 2);
    }
    for (size_t i = 0; i < input.size(); ++i) {
      ASSERT_EQ(got[i], plain.Next(input[i])) << c.limit << " at " << i;
    }
    EXPECT_EQ(agc.gain, plain.gain);
    EXPECT_EQ(agc.quietRun, plain.quietRun);
    EXPECT_EQ(agc.sinceLift, plain.sinceLift);
    EXPECT_EQ(agc.peak, plain.peak);
  }
}

TEST(AGCTest, NegativeStepIsTakenAsZero) {
  TAGC agc;
  agc.SetStep(-1.0);
  EXPECT_EQ(agc.Step(), 0.0);
  std::vector<int16_t> samples(1000, 32767);
  agc.Process(samples.data(), samples.size() * 2);
  EXPECT_EQ(agc.gain, 1.0);
}

TEST(AGCTest, ResetRestoresBaseGain) {
  TAGC agc;
  agc.baseGain = 0.75;
  agc.gain = 3;
  agc.peak = 9;
  agc.ResetAll();
  EXPECT_EQ(agc.gain, 0.75);
  EXPECT_EQ(agc.peak, 0);
  EXPECT_EQ(agc.holdLength, 12288);
}

}  // namespace
}  // namespace kel
