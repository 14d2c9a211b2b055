#include "sound/AGC.h"

#include <gtest/gtest.h>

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
