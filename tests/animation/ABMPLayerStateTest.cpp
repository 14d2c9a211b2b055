/*
 * Checks ComputeLayerState, which reads a layer's keys at a time and gives the state to draw. It
 * covers an empty state before the first key, each placement, index and colour curve between a key
 * and the next one, and the last key holding after the end. It also covers unit conversions of
 * sizes, angles and percentages, and controller waves that offset state fields. Layer builds keys
 * at given times and leaves every other field as constructed, and At evaluates one time. EaseOut
 * and EaseIn restate the ease formulas, so the curve cases compare against closed forms.
 */
#include "animation/ABMPLayerState.h"

#include <gtest/gtest.h>

#include <cmath>

#include "foundation/MiscMath.h"

namespace kel {
namespace {

// A layer of keys at the given times, all else default.
std::unique_ptr<TABMPLayer10> Layer(std::vector<int32_t> times) {
  auto layer = std::make_unique<TABMPLayer10>();
  layer->RandomId = 0;
  layer->SetKeyCount(0);
  layer->SetKeyCount(times.size());
  for (size_t i = 0; i < times.size(); ++i) layer->Keys[i].Time = times[i];
  return layer;
}

// Each call fills a new state, so no evaluation sees another's result. The seed feeds the layer's
// random table position, as the held-random test shows.
TABMPLayerState At(const TABMPLayer10& layer, float t, uint32_t seed = 0) {
  TABMPLayerState s;
  ComputeLayerState(layer, t, seed, s);
  return s;
}

TABMPLayerState At(const std::unique_ptr<TABMPLayer10>& layer, float t, uint32_t seed = 0) {
  return At(*layer, t, seed);
}

// The exponent is 1.4 g + 1, where g is the key's strength as a fraction. Strength 50 gives g =
// 0.5 and exponent 1.7, so EaseOut(0, 100, 0.5, 0.5) is about 69.2. With g = 1 the exponent is the
// 2.4 seen in the colour cases.
double EaseOut(double a, double b, double f, double g) { return a + (b - a) * (1 - std::pow(1 - f, 1.4 * g + 1)); }
double EaseIn(double a, double b, double f, double g) { return a + (b - a) * std::pow(f, 1.4 * g + 1); }

// Key 0 gets a nonzero kind, so the all-zero state before it shows the layer is absent rather than
// showing key 0. The last check makes the key time itself inclusive.
TEST(ABMPLayerStateTest, NothingBeforeTheFirstKey) {
  auto layer = Layer({500, 1000});
  layer->Keys[0].Kind = 2;
  TABMPLayerState s = At(layer, 499.9f);
  EXPECT_EQ(s.Kind, 0);
  EXPECT_EQ(s.Opacity, 0);
  EXPECT_EQ(s.MulColor, 0u);
  EXPECT_EQ(s.ScaleX, 0);
  EXPECT_EQ(s.Links[0], 0);
  EXPECT_EQ(At(layer, 500).Kind, 2);
}

TEST(ABMPLayerStateTest, PlacementCurvesAtEndsAndMidpoints) {
  // Position x from 0 to 100 over keys at 0 and 1000; two keys, so the outer neighbours
  // are the keys themselves.
  const double g = 0.5;
  // The last sample is 999, not 1000, because at 1000 key 1 takes over and every curve would give
  // 100.
  for (float t : {0.0f, 250.0f, 500.0f, 750.0f, 999.0f}) {
    double f = t / 1000.0;
    double u = f;
    // These are uniform cubic B-spline weights over the points 0, 0, 100, 100, with each key
    // doubled as its own outer neighbour, and the terms for the two zero points drop out. At u =
    // 0.5 this is (2.875 × 100 + 12.5) / 6 = 50.
    double bspline = ((-3 * u * u * u + 3 * u * u + 3 * u + 1) * 100 + u * u * u * 100) / 6;
    double linear = 100 * f;
    // Cubic Hermite from 0 to 100 with both tangents 100 g. At u = 0.5 the two tangent terms are
    // +6.25 and -6.25, leaving 50.
    double hermite = u * u * (3 - 2 * u) * 100 + u * (1 - u) * (1 - u) * 100 * g + u * u * (u - 1) * 100 * g;
    struct Case {
      uint8_t curve;
      double expected;
    } cases[] = {
        {0, 0},
        {1, std::trunc(linear / 50) * 50},  // strength 50: steps of 50 units
        {2, bspline * g + linear * (1 - g)},
        {3, EaseOut(0, 100, f, g)},
        {4, EaseIn(0, 100, f, g)},
        {5, hermite},
        {7, f < 0.5 ? EaseOut(0, 50, 2 * f, g) : EaseIn(50, 100, 2 * f - 1, g)},
        {8, f < 0.5 ? EaseIn(0, 50, 2 * f, g) : EaseOut(50, 100, 2 * f - 1, g)},
        {9, 0},
    };
    // Curves 0 and 9 both expect key 0's value 0 all through the interval. Curve 6 is left to the
    // shake test because its result is only bounded.
    for (const Case& c : cases) {
      auto layer = Layer({0, 1000});
      layer->Keys[1].PosX = 100;
      // Curve and strength are set only on key 0, the key that opens the interval, and that is
      // enough to shape the whole interval.
      layer->Keys[0].PlaceCurve = c.curve;
      layer->Keys[0].PlaceStrength = 50;
      EXPECT_NEAR(At(layer, t).PosX, c.expected, 1e-3) << "curve " << int(c.curve) << " at " << t;
    }
  }
}

// Curve 6 follows the full-strength ease-out path (g = 1, with PlaceStrength left unset) plus an
// offset bounded by 20 (1 - f), which shrinks to nothing at key 1. At t = 500 the bound is 10
// around EaseOut(0, 100, 0.5, 1), about 81.
TEST(ABMPLayerStateTest, ShakeStaysWithinItsBandAndFades) {
  auto layer = Layer({0, 1000});
  layer->Keys[1].PosX = 100;
  layer->Keys[0].PlaceCurve = 6;
  for (float t : {0.0f, 500.0f, 900.0f}) {
    double f = t / 1000.0;
    double band = 20 * (1 - f) + 1e-3;
    for (int i = 0; i < 20; ++i) EXPECT_NEAR(At(layer, t).PosX, EaseOut(0, 100, f, 1), band);
  }
  EXPECT_FLOAT_EQ(At(layer, 1000).PosX, 100);
}

// Curve 0 holds each key's value until the next key time, and past the last key that value stays,
// here 30 at t = 5000.
TEST(ABMPLayerStateTest, LastKeyHoldsAndCurveZeroSteps) {
  auto layer = Layer({0, 1000, 2000});
  layer->Keys[0].PosX = 10;
  layer->Keys[1].PosX = 20;
  layer->Keys[2].PosX = 30;
  EXPECT_EQ(At(layer, 999).PosX, 10);
  EXPECT_EQ(At(layer, 1000).PosX, 20);
  EXPECT_EQ(At(layer, 5000).PosX, 30);
  layer->Keys[2].PlaceCurve = 1;  // no next key: the fraction is 0
  EXPECT_EQ(At(layer, 5000).PosX, 30);
}

TEST(ABMPLayerStateTest, SizesScalesAndConversions) {
  struct Case {
    uint8_t kind;
    float scaleX, scaleZ;
  } cases[] = {{1, 50, 300}, {3, 50, 300}, {6, 50, 300}, {14, 50, 300}, {2, 0.5f, 3}, {4, 0.5f, 3}, {7, 0.5f, 3}};
  for (const Case& c : cases) {
    auto layer = Layer({0});
    TABMPKey& k = layer->Keys[0];
    k.Kind = c.kind;
    k.SizeX = 50;
    k.ScaleZ = 300;
    k.RotZ = 90;
    k.DepthScale = 50;
    k.Anchors = {50, 100, 0, 25};
    k.Blend = 4;
    TABMPLayerState s = At(layer, 0);
    EXPECT_FLOAT_EQ(s.ScaleX, c.scaleX) << int(c.kind);
    EXPECT_FLOAT_EQ(s.ScaleZ, c.scaleZ) << int(c.kind);
    EXPECT_FLOAT_EQ(s.RotZ, 0.25f);
    EXPECT_FLOAT_EQ(s.DepthScale, 0.5f);
    EXPECT_FLOAT_EQ(s.Anchors[1], 1.0f);
    EXPECT_FLOAT_EQ(s.Anchors[3], 0.25f);
    EXPECT_EQ(s.BlendOp, 6);
    EXPECT_EQ(s.Links[2], -1);
  }
  struct Blend {
    uint8_t mode, op;
  } blends[] = {{0, 3}, {1, 3}, {2, 4}, {5, 7}, {8, 10}, {9, 3}, {255, 3}};
  // Modes 2, 5 and 8 map to mode + 2, as 4 → 6 did above, while 0, 1, 9 and 255 all give 3.
  for (const Blend& b : blends) EXPECT_EQ(BlendOpOf(b.mode), b.op) << int(b.mode);
}

// IndexCurve 1 on key 0 makes image indices run linearly from key 0's zeros to key 1's values. At
// t = 500 each is halfway and rounded.
TEST(ABMPLayerStateTest, IndicesAndPlayPositionsRound) {
  auto layer = Layer({0, 1000});
  layer->Keys[0].IndexCurve = 1;
  layer->Keys[1].ImageA = 9;
  layer->Keys[1].ImageB = 255;
  layer->Keys[1].PlayA = 1000;
  layer->Keys[1].PlayB = -9;
  TABMPLayerState s = At(layer, 500);
  EXPECT_EQ(s.PlayB, -5);  // -4.5 rounds away from zero
  EXPECT_EQ(s.ImageA, 5);  // 4.5 rounds away from zero
  // 255 / 2 = 127.5 rounds up to 128.
  EXPECT_EQ(s.ImageB, 128);
  EXPECT_EQ(s.PlayA, 500);  // play positions interpolate linearly by default
}

// At t = 500 AddColor moves from 0 toward 0xFF8040. Where one weight w is given, each channel
// comes out as c × w / 255 truncated, so w = 207 turns 0x80 into 103 (0x67) and 0x40 into 51
// (0x33). Curves 0 and 9 keep key 0's black.
TEST(ABMPLayerStateTest, ColourRule) {
  struct Case {
    uint8_t curve;
    uint32_t expected;
  } cases[] = {
      {0, 0x000000},
      {1, 0x804020},  // weight round(0.5 x 255) = 128
      {6, 0x804020},
      {2, 0x804020},  // each channel on its own curve, rounded
      {5, 0x804020},
      {3, 0xCF6733},  // weight round(255 x (1 - 0.5^2.4)) = 207
      {4, 0x30180C},  // weight round(255 x 0.5^2.4) = 48
      {7, 0x804020},  // half way on both halves
      {9, 0x000000},
  };
  for (const Case& c : cases) {
    auto layer = Layer({0, 1000});
    layer->Keys[0].ColorCurve = c.curve;
    layer->Keys[0].AddColor = 0;
    layer->Keys[1].AddColor = 0xFF8040;
    layer->Keys[0].Opacity = 0;
    layer->Keys[1].Opacity = 255;
    TABMPLayerState s = At(layer, 500);
    EXPECT_EQ(s.AddColor, c.expected) << int(c.curve);
    // Both keys leave MulColor as constructed, so every colour curve must carry it through
    // unchanged.
    EXPECT_EQ(s.MulColor, 0xFFFFFFu) << int(c.curve);
  }
}

// A layer whose key 0 carries controller 0 with the given wave, target and parameters.
std::unique_ptr<TABMPLayer10> Controlled(uint8_t wave, uint8_t target, std::array<int16_t, 4> p0,
                                         std::array<int16_t, 4> p1) {
  // Both keys carry the controller, so its parameters run from p0 at time 0 to p1 at time 1000;
  // the sine case uses this to sweep its phase.
  auto layer = Layer({0, 1000});
  layer->Keys[0].Controllers[0] = {wave, target, 1, 100, p0};
  layer->Keys[1].Controllers[0] = {wave, target, 1, 100, p1};
  return layer;
}

// Wave 2 adds p1 × sin(p0 degrees), wave 3 gives +p1 at phase 0 and -p1 at 180, wave 4 adds p0 as
// a constant, and wave 1 gives a value between p0 and p1. Target 13 is PosX and 14 is PosY.
TEST(ABMPLayerStateTest, WavesAtTheirLimits) {
  // One sine period of amplitude 20 over the interval.
  auto sine = Controlled(2, 13, {0, 20, 0, 0}, {360, 20, 0, 0});
  for (float t : {0.0f, 125.0f, 250.0f, 500.0f, 750.0f, 900.0f}) {
    EXPECT_NEAR(At(sine, t).PosX, 20 * std::sin(t / 1000.0 * 2 * M_PI), 0.15) << t;
  }
  EXPECT_NEAR(At(Controlled(3, 14, {0, 20, 0, 0}, {0, 20, 0, 0}), 0).PosY, 20, 1e-3);
  EXPECT_NEAR(At(Controlled(3, 14, {180, 20, 0, 0}, {180, 20, 0, 0}), 0).PosY, -20, 1e-3);
  EXPECT_EQ(At(Controlled(4, 13, {7, 0, 0, 0}, {7, 0, 0, 0}), 0).PosX, 7);
  for (int i = 0; i < 50; ++i) {
    float v = At(Controlled(1, 13, {10, 20, 0, 0}, {10, 20, 0, 0}), 0).PosX;
    EXPECT_GE(v, 10);
    EXPECT_LE(v, 20);
  }
  struct Step {
    int16_t p0, p1;
    float expected;
  } steps[] = {{100, 30, 90}, {-100, 30, -90}, {100, 0, 100}, {29, 30, 0}, {-7, -5, -5}};
  // Wave 6 truncates p0 toward zero to a multiple of p1. For example, 100 by 30 gives 90, -100
  // gives -90, 29 gives 0, -7 by -5 gives -5, and a step of 0 leaves p0 unchanged.
  for (const Step& s : steps) {
    EXPECT_EQ(At(Controlled(6, 13, {s.p0, s.p1, 0, 0}, {s.p0, s.p1, 0, 0}), 0).PosX, s.expected) << s.p0 << "/" << s.p1;
  }
  // A stepped wave whose step is below 1 after truncation keeps its value.
  auto half = Controlled(6, 13, {100, 0, 0, 0}, {100, 2, 0, 0});
  EXPECT_EQ(At(half, 100).PosX, 100);  // p1 = 0.2
  EXPECT_EQ(At(half, 500).PosX, 100);  // p1 = 1: every integer is a multiple
}

// Wave 5 holds one table value for each p2 = 100 units. The entry is the layer seed 15 plus t /
// 100 truncated, so t = 0 and 99 use entry 15, t = 100 uses 16 and t = 999 uses 24. The value is
// then scaled between p0 = 0 and p1 = 1000.
TEST(ABMPLayerStateTest, HeldRandomRepeatsPerStepAndSeed) {
  auto layer = Controlled(5, 13, {0, 1000, 100, 0}, {0, 1000, 100, 0});
  layer->RandomId = 0x00030000;
  const uint32_t seed = 5;  // layer seed ((5 x 3) and 0x3FF) = 15
  auto expected = [](uint32_t entry) {
    // Takes the entry's low 24 bits and divides by 2^24 - 1, giving a fraction from 0 to 1 that is
    // then scaled by 1000.
    uint32_t e = static_cast<uint32_t>(RandomTable()[entry]) & 0xFFFFFF;
    return static_cast<float>(1000.0 * e / 16777215.0);
  };
  EXPECT_NEAR(At(layer, 0, seed).PosX, expected(15), 1e-3);
  EXPECT_EQ(At(layer, 99, seed).PosX, At(layer, 0, seed).PosX);
  EXPECT_NEAR(At(layer, 100, seed).PosX, expected(16), 1e-3);
  EXPECT_NEAR(At(layer, 999, seed).PosX, expected(24), 1e-3);
  // Steps below 2 change every unit.
  auto fast = Controlled(5, 13, {0, 1000, 1, 0}, {0, 1000, 1, 0});
  fast->RandomId = 0x00030000;
  // With step 1 the entry is 15 + 7 = 22 at t = 7.
  EXPECT_NEAR(At(fast, 7, seed).PosX, expected(22), 1e-3);
}

// Wave 4 adds its constant p0 to the target field. From key 0's PosX of 10, target 13 gives 14.
// Targets 15 and 16 move ScaleX and ScaleY by ±0.5 from 1, targets 17 to 19 add degrees as turns,
// and 20 and 26 both reach Depth. Target 27 adds 2 to ScaleZ, making 3.
TEST(ABMPLayerStateTest, ControllerTargets) {
  struct Case {
    uint8_t target;
    int16_t value;
    float TABMPLayerState::*field;
    float expected;
  } floats[] = {
      {5, 4, nullptr, 0}, {13, 4, &TABMPLayerState::PosX, 14},  {14, -4, &TABMPLayerState::PosY, -4},
      {15, 50, &TABMPLayerState::ScaleX, 1.5f}, {16, -50, &TABMPLayerState::ScaleY, 0.5f},
      {17, 90, &TABMPLayerState::RotZ, 0.25f},  {18, 180, &TABMPLayerState::RotX, 0.5f},
      {19, -90, &TABMPLayerState::RotY, -0.25f}, {20, 7, &TABMPLayerState::Depth, 7},
      {26, 7, &TABMPLayerState::Depth, 7},      {21, 3, &TABMPLayerState::Priority, 3},
      {27, 2, &TABMPLayerState::ScaleZ, 3},
  };
  for (const Case& c : floats) {
    if (!c.field) continue;
    auto layer = Controlled(4, c.target, {c.value, 0, 0, 0}, {c.value, 0, 0, 0});
    layer->Keys[0].PosX = 10;
    layer->Keys[0].Kind = 2;
    EXPECT_FLOAT_EQ(At(layer, 0).*c.field, c.expected) << int(c.target);
  }
  auto layer = Layer({0});
  TABMPKey& k = layer->Keys[0];
  k.ImageA = 254;
  k.ImageB = 1;
  k.PlayA = 2;
  k.RectA = {1, 2, 3, 4};
  k.RectB = {5, 6, 7, 8};
  k.MulColor = 0xFFFF00;
  k.AddColor = 0x000010;
  k.Opacity = 250;
  k.EffectValue = 3;
  // Each call overwrites controller 0 of the shared key, so offsets from earlier calls do not pile
  // up.
  auto apply = [&](uint8_t target, int16_t value) {
    k.Controllers[0] = {4, target, 0, 100, {value, 0, 0, 0}};
    return At(layer, 0);
  };
  // Integer targets clamp to their range: 254 + 4 stops at 255, and both 1 - 4 and 2 - 4 stop at
  // 0.
  EXPECT_EQ(apply(1, 4).ImageA, 255);
  EXPECT_EQ(apply(2, -4).ImageB, 0);
  EXPECT_EQ(apply(3, -4).PlayA, 0);
  EXPECT_EQ(apply(4, 9).PlayB, 9);
  // Target 6 raises RectA[1] from 2 to 12, and target 12 raises RectB[3] from 8 to 18.
  EXPECT_FLOAT_EQ(apply(6, 10).RectA[1], 12);
  EXPECT_FLOAT_EQ(apply(12, 10).RectB[3], 18);
  // Target 22 adds 4 to MulColor's low byte. Target 23 takes 0x10 - 20 below zero, which clamps to
  // 0.
  EXPECT_EQ(apply(22, 4).MulColor, 0xFFFF04u);
  EXPECT_EQ(apply(23, -20).AddColor, 0u);
  EXPECT_EQ(apply(24, 9).Opacity, 255);
  EXPECT_EQ(apply(25, -9).EffectValue, 0);
  // Target 28 reaches no field, so opacity and image index keep their key values.
  TABMPLayerState none = apply(28, 9);
  EXPECT_EQ(none.Opacity, 250);
  EXPECT_EQ(none.ImageA, 254);
  // Four controllers add up in order.
  auto four = Layer({0});
  // Each of the four controllers adds 5 to PosX 0, giving 20.
  for (auto& ctl : four->Keys[0].Controllers) ctl = {4, 13, 0, 100, {5, 0, 0, 0}};
  EXPECT_EQ(At(four, 0).PosX, 20);
}

}  // namespace
}  // namespace kel
