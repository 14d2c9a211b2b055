// The "math" object against libm: the trigonometric functions, roots, powers and absolute
// values rounded to the nearest integer with ties to even, with the results that have no
// number or lie past the 32-bit range held to 0 or the range's ends; min, max and rnd.

#include "commands/MathCommands.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <limits>
#include <memory>
#include <numbers>
#include <string>

#include "tests/commands/CommandRig.h"

namespace kel {
namespace {

using Objects = std::vector<std::pair<std::string, std::string>>;
constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
constexpr int32_t kMin = std::numeric_limits<int32_t>::min();

std::unique_ptr<test::CommandRig> MakeMathRig() { return std::make_unique<test::CommandRig>(Objects{{"math", "m"}}); }

// libm's rounding in its default mode (ties to even), held to the 32-bit range.
int32_t Libm(long double x) {
  if (std::isnan(x)) return 0;
  const long double r = std::nearbyint(x);
  if (r >= kMax) return kMax;
  if (r <= kMin) return kMin;
  return static_cast<int32_t>(r);
}

int32_t Answer(test::CommandRig& rig, const std::string& line) {
  rig.Exec("m", line);
  EXPECT_EQ(rig.h.FirstError(), "") << line;
  return rig.h.Int("ResultInt[0]");
}

TEST(MathCommands, NearestRoundsTiesToEvenAndHoldsTheRange) {
  ASSERT_EQ(std::fegetround(), FE_TONEAREST);
  const long double cases[] = {0.5L,  1.5L,  2.5L,        -0.5L,      -1.5L,        -2.5L,        2.4999L, 2.5001L,
                               1e300L, -1e300L, 2147483646.5L, 2147483647.4L, -2147483648.6L, -2147483647.5L};
  for (long double x : cases) EXPECT_EQ(NearestInt32(x), Libm(x)) << static_cast<double>(x);
  EXPECT_EQ(NearestInt32(std::numeric_limits<long double>::quiet_NaN()), 0);
  EXPECT_EQ(NearestInt32(std::numeric_limits<long double>::infinity()), kMax);
  EXPECT_EQ(NearestInt32(-std::numeric_limits<long double>::infinity()), kMin);
}

TEST(MathCommands, FunctionsMatchLibm) {
  test::CommandRig rig(Objects{{"math", "m"}});
  for (int32_t a : {0, 1, 500, 785, 1000, 1571, 3142, -2000, 123456, 12401437, 6671172, kMax, kMin}) {
    const long double radians = static_cast<long double>(a) / 1000;
    EXPECT_EQ(Answer(rig, "\\tan," + std::to_string(a)), Libm(1000 * std::tan(radians))) << a;
  }
  for (int32_t v : {0, 1, 2, 3, 15, 16, 17, 1000000, kMax, -1, -4, kMin})
    EXPECT_EQ(Answer(rig, "\\sqrt," + std::to_string(v)), Libm(std::sqrt(static_cast<long double>(v)))) << v;
  for (int32_t v : {0, 5, -5, kMax, kMin + 1, kMin})
    EXPECT_EQ(Answer(rig, "\\abs," + std::to_string(v)), Libm(std::fabs(static_cast<long double>(v)))) << v;
  const std::pair<int32_t, int32_t> powers[] = {{2, 10}, {2, 30}, {2, 31}, {2, 40}, {-2, 31}, {-2, 33}, {-3, 3},
                                                {2, -1}, {2, -2}, {-2, -1}, {0, 0}, {0, -1}, {10, 9}, {7, -3}};
  for (auto [b, e] : powers) {
    const std::string line = "\\pow," + std::to_string(b) + "," + std::to_string(e);
    EXPECT_EQ(Answer(rig, line), Libm(std::pow(static_cast<long double>(b), static_cast<long double>(e)))) << line;
  }
}

// The sine and cosine come from the 1024-step table, so they stay within a step (2π/1024
// radians, about six thousandths) of libm; the arctangent answers the angle of the point
// (first, second) from 0 to 2π, within a unit of the table.
TEST(MathCommands, TableFunctionsStayWithinAStepOfLibm) {
  test::CommandRig rig(Objects{{"math", "m"}});
  constexpr long double kTwoPi = 2 * std::numbers::pi_v<long double>;
  for (int32_t a : {0, 100, 785, 1571, 2000, 3142, 4712, 6283, -1571, -3000, 100000}) {
    const long double radians = static_cast<long double>(a) / 1000;
    EXPECT_NEAR(Answer(rig, "\\sin," + std::to_string(a)), 1000 * std::sin(radians), 7) << a;
    EXPECT_NEAR(Answer(rig, "\\cos," + std::to_string(a)), 1000 * std::cos(radians), 7) << a;
  }
  const std::pair<int32_t, int32_t> points[] = {{1, 0}, {7, 7}, {0, 5}, {-5, 0}, {0, -5}, {-7, -7}, {3, -4}, {100000, 1}};
  for (auto [p, q] : points) {
    long double expected = std::atan2(static_cast<long double>(q), static_cast<long double>(p));
    if (expected < 0) expected += kTwoPi;
    long double diff = std::fabs(Answer(rig, "\\atan," + std::to_string(p) + "," + std::to_string(q)) - 1000 * expected);
    diff = std::min(diff, 1000 * kTwoPi - diff);
    EXPECT_LE(diff, 7) << p << "," << q;
  }
}

TEST(MathCommands, SmallFunctionsAnswerResultIntZero) {
  const test::CommandRow rows[] = {
      {"\\sin,1571", {1000}, {}},
      {"\\sqr,46341", {static_cast<int32_t>(46341u * 46341u)}, {}},  // wraps
      {"\\sqr,-7", {49}, {}},
      {"\\min,5", {5}, {}},
      {"\\max,3,9,4", {9}, {}},
      {"\\min,3,-9,4,0,8,1,2,6,-11,5", {-11}, {}},  // more than the padded fields
      {"\\max,,7", {7}, {}},                        // empty fields are no parameters
      {"\\min", {0}, {}},
      {"\\abs,-2147483648", {kMax}, {}},
      {"\\sqrt,-9", {0}, {}},
  };
  test::CheckRows(MakeMathRig, "m", rows);
}

TEST(MathCommands, RandomNumbersStayBelowTheirBound) {
  test::CommandRig rig(Objects{{"math", "m"}});
  bool sawLarge = false;
  for (int i = 0; i < 200; ++i) {
    const int32_t r = Answer(rig, "\\rnd,10");
    EXPECT_GE(r, 0);
    EXPECT_LT(r, 10);
    const int32_t wide = Answer(rig, "\\rnd");
    EXPECT_GE(wide, 0);
    EXPECT_LE(wide, 0xFFFFFE);
    sawLarge = sawLarge || wide > 0xFFFF;
    EXPECT_EQ(Answer(rig, "\\rnd,1"), 0);
  }
  EXPECT_TRUE(sawLarge);
}

}  // namespace
}  // namespace kel
