/*
 * Tests the angle helpers, the stored random table, the tween curves, the point-in-quad test and
 * the vector and matrix routines. The checks use libm, extended-precision references and worked
 * values. Angles come in units of 1024 to a full turn, and rotation matrices take turns. SinUnits,
 * ArcTan2Units and RadToUnits work in units, while the Table*F forms take or give radians. The
 * random table is module state filled by LoadRandomTable or InitRandomTable. Each TableRandom call
 * advances a shared index before reading, so the order of calls fixes the values seen.
 */
#include "foundation/MiscMath.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "foundation/LittleEndian.h"

namespace kel {
namespace {

TEST(MiscMathTest, SineTableMatchesLibm) {
  for (int a = -2048; a < 2048; ++a) {
    // Masking with 1023 folds negative angles into one turn, so -1 unit reads as 1023.
    double exact = std::sin((a & 1023) * 3.14159265 / 512);
    EXPECT_NEAR(SinUnits(a), exact, 1e-7) << a;
    EXPECT_NEAR(CosUnits(a), std::cos((a & 1023) * 3.14159265 / 512), 1e-6) << a;
  }
  EXPECT_EQ(SinUnits(256), 1.0f);
  EXPECT_EQ(CosUnits(0), 1.0f);
  EXPECT_EQ(SinUnits(-256), -1.0f);
  // INT32_MAX & 1023 is 1023, one unit short of a full turn, and its cosine equals the sine of 255
  // units.
  EXPECT_EQ(CosUnits(INT32_MAX), SinUnits(255));  // wraps, no overflow
  // The tolerance is one table step, 2 pi / 1024 radians.
  EXPECT_NEAR(TableSinF(1.0f), std::sin(1.0), 2 * 3.14159265 / 1024);
  EXPECT_NEAR(TableCosF(-2.5f), std::cos(-2.5), 2 * 3.14159265 / 1024);
}

// The angle in units by libm, 0..1024.
double ExactUnits(int32_t x, int32_t y) {
  double a = std::atan2(static_cast<double>(y), static_cast<double>(x)) * 512 / 3.141592;
  // atan2 gives -512 to 512 units, so negative results move up by a full turn.
  return a < 0 ? a + 1024 : a;
}

TEST(MiscMathTest, ArcTangentMatchesLibmWithinOneUnit) {
  // The table answers the smallest step whose tangent passes the quotient, so it runs at
  // most one unit ahead of (or, mirrored, behind) the exact angle, plus the quotient's
  // truncation.
  std::mt19937 gen(7);
  std::uniform_int_distribution<int32_t> small(-5000, 5000);
  std::uniform_int_distribution<int32_t> any(INT32_MIN, INT32_MAX);
  for (int i = 0; i < 20000; ++i) {
    // Odd rounds draw small coordinates and even rounds draw from the full int32 range.
    int32_t x = i % 2 ? small(gen) : any(gen), y = i % 2 ? small(gen) : any(gen);
    if (x == 0 && y == 0) continue;
    // remainder folds the difference across the 0/1024 seam: a table answer of 1 against an exact
    // 1023.9 gives 1.1, not -1022.9.
    double diff = std::remainder(ArcTan2Units(x, y) - ExactUnits(x, y), 1024.0);
    ASSERT_LE(std::fabs(diff), 1.2) << x << "," << y;
    ASSERT_GE(ArcTan2Units(x, y), 0);
    ASSERT_LE(ArcTan2Units(x, y), 1024);
  }
}

TEST(MiscMathTest, ArcTangentAxesDiagonalsAndExtremes) {
  struct Case {
    int32_t x, y, units;
  } cases[] = {
      {1000, 0, 1023}, {0, 5, 257},   {-5, 0, 513},          {0, -5, 767},
      {7, 7, 128},     {-7, -7, 640}, {-7, 7, 384},          {7, -7, 896},
      {0, 0, 0},       {INT32_MIN, 0, 513}, {0, INT32_MIN, 767}, {INT32_MAX, INT32_MAX, 128},
      {INT32_MIN, INT32_MIN, 640}, {1 << 22, -1, 1023}, {1 << 22, (1 << 22) - 1, 128},
  };
  // Each axis answers one unit past its exact angle, so positive x gives 1023 rather than 0. Exact
  // diagonals such as (7, 7) give 128, and the origin gives 0.
  for (const Case& c : cases) EXPECT_EQ(ArcTan2Units(c.x, c.y), c.units) << c.x << "," << c.y;
  EXPECT_FLOAT_EQ(TableArcTan2F(7, 7), static_cast<float>(128 * 3.14159265 / 512));
}

TEST(MiscMathTest, RadToUnitsIsTheExtendedProductTruncated) {
  // Floats around every unit boundary, and a spread of others, against libm's truncl.
  auto reference = [](float r) { return static_cast<int64_t>(std::trunc(r * 512.0L * (1 / 3.14159265L))); };
  std::vector<float> inputs;
  for (int k = -20000; k <= 20000; ++k) {
    // k covers about twenty turns of unit boundaries, and each boundary float is joined by its
    // neighbours on both sides.
    float r = static_cast<float>(k * 3.14159265L / 512);
    inputs.push_back(r);
    inputs.push_back(std::nextafter(r, 1e9f));
    inputs.push_back(std::nextafter(r, -1e9f));
  }
  std::mt19937 gen(3);
  std::uniform_real_distribution<float> any(-1e7f, 1e7f);
  for (int i = 0; i < 100000; ++i) inputs.push_back(any(gen));
  for (float r : inputs) ASSERT_EQ(RadToUnits(r), reference(r)) << r;
}

TEST(MiscMathTest, ConversionsTruncateRoundAndSaturate) {
  // -0.001 radians is about -0.16 units, which truncates toward zero rather than down to -1.
  EXPECT_EQ(RadToUnits(-0.001f), 0);
  EXPECT_EQ(RadToUnits(3.14159265f / 2), 256);
  EXPECT_EQ(RadToUnits(-3.14159265f), -512);  // the float lies just beyond the constant
  EXPECT_EQ(RadToUnits(std::numeric_limits<float>::quiet_NaN()), 0);
  // Infinity and -1e30 saturate to the int64 limits, while NaN gives 0.
  EXPECT_EQ(RadToUnits(std::numeric_limits<float>::infinity()), INT64_MAX);
  EXPECT_EQ(RadToUnits(-1e30f), INT64_MIN);
  EXPECT_TRUE(std::isfinite(TableSinF(std::numeric_limits<float>::quiet_NaN())));
  struct Case {
    float x;
    int64_t rounded;
  } cases[] = {{2.5f, 3},  {-2.5f, -3}, {0.49f, 0},     {0.49999997f, 0}, {-0.5f, -1},
               {1e30f, INT64_MAX}, {-1e30f, INT64_MIN}, {std::numeric_limits<float>::quiet_NaN(), 0}};
  // 0.49999997 is the float just under 0.5. Adding 0.5 to it in float arithmetic would round to 1,
  // yet the expected result is 0.
  for (const Case& c : cases) EXPECT_EQ(RoundHalfAway(c.x), c.rounded) << c.x;
  // Every magnitude, halves and their neighbours against the extended sum and truncation.
  std::mt19937 gen(9);
  for (int i = 0; i < 1000000; ++i) {
    float x = std::bit_cast<float>(static_cast<uint32_t>(gen()));
    // Every fourth input becomes the float beside a half value, stepping toward zero or toward x.
    if (i % 4 == 0) x = std::nextafter(std::trunc(x) + 0.5f, (i & 2) ? 0.0f : x);
    // NaN and magnitudes of 2^63 and above are skipped, because the reference cast to int64 cannot
    // hold them.
    if (!(std::fabs(x) < 0x1p63f)) continue;
    const long double v = x;
    ASSERT_EQ(RoundHalfAway(x), static_cast<int64_t>(std::trunc(v >= 0 ? v + 0.5L : v - 0.5L))) << x;
  }
}

TEST(MiscMathTest, RandomTableSequenceAndFile) {
  std::string bytes(4096, '\0');
  // Entry i holds i * 7 - 100 in little-endian order, so entry 3 is -79.
  for (int i = 0; i < 1024; ++i) PutU32(reinterpret_cast<uint8_t*>(bytes.data()) + 4 * i, static_cast<uint32_t>(i * 7 - 100));
  MemoryStream file(bytes);
  LoadRandomTable(&file);
  EXPECT_EQ(RandomTable()[3], -79);
  // The index advances before the read: the first value is entry 1 (-93).
  EXPECT_EQ(TableRandom(10), -3);
  EXPECT_EQ(TableRandom(0), 0);      // entry 2 passes by
  // This reads entry 3. A negative n gives the remainder by 10 shifted down by 5, here -9 - 5 =
  // -14.
  EXPECT_EQ(TableRandom(-10), -79 % 10 - 5);
  EXPECT_EQ(TableRandom(1), 0);
  EXPECT_EQ(TableRandom(INT32_MIN), static_cast<int32_t>(-65 - (int64_t{1} << 30)));  // entry 5

  // A short file replaces only the bytes it holds.
  MemoryStream shortFile(std::string("\x01\x00\x00\x00\xFF", 5));
  LoadRandomTable(&shortFile);
  EXPECT_EQ(RandomTable()[0], 1);
  // The fifth byte overwrites only the low byte of entry 1 (-93) and keeps its upper three bytes.
  EXPECT_EQ(RandomTable()[1], static_cast<int32_t>((static_cast<uint32_t>(-93) & 0xFFFFFF00u) | 0xFF));
  EXPECT_EQ(RandomTable()[2], -86);
  LoadRandomTable(nullptr);

  SeedGeneralRandom(1);
  InitRandomTable();
  for (int32_t v : RandomTable()) {
    ASSERT_GE(v, 0);
    ASSERT_LE(v, 2147483646);
  }
  // The table values start at 0, so a negative n gives a range around zero: -10 yields -5 to 4.
  for (int i = 0; i < 2000; ++i) {
    int32_t r = TableRandom(-10);
    ASSERT_GE(r, -5);
    ASSERT_LE(r, 4);
    float f = TableRandomFloat(2.0f);
    ASSERT_GE(f, 0.0f);
    ASSERT_LE(f, 2.0f);
  }
}

TEST(MiscMathTest, CurvesMeetTheirEndPoints) {
  using Curve = float (*)(float, float, float, float);
  const Curve curves[] = {TweenEaseOut, TweenEaseIn, TweenEaseOutIn, TweenEaseInOut};
  for (Curve curve : curves) {
    for (float strength : {0.0f, 0.5f, 1.0f, 3.0f}) {
      EXPECT_FLOAT_EQ(curve(-20, 80, 0, strength), -20);
      EXPECT_FLOAT_EQ(curve(-20, 80, 1, strength), 80);
      EXPECT_FLOAT_EQ(curve(5, 5, 0.3f, strength), 5);
    }
  }
  EXPECT_FLOAT_EQ(TweenEaseOutIn(0, 100, 0.5f, 1), 50);
  EXPECT_FLOAT_EQ(TweenEaseInOut(0, 100, 0.5f, 1), 50);
  // strength 0: plain linear; strength 1: exponent 2.4.
  EXPECT_FLOAT_EQ(TweenEaseIn(0, 100, 0.25f, 0), 25);
  EXPECT_NEAR(TweenEaseOut(0, 100, 0.25f, 1), 100 * (1 - std::pow(0.75, 2.4)), 1e-4);
  EXPECT_NEAR(TweenEaseIn(0, 100, 0.25f, 1), 100 * std::pow(0.25, 2.4), 1e-4);

  // A fourth argument below 1 moves t onto coarser steps: 0.37 acts as 0.25 at 0.75, and 0.99 acts
  // as 0.5 at 0.5. A fourth argument of 1 leaves t as given, and t = 1 still reaches the end.
  EXPECT_FLOAT_EQ(TweenLinear(0, 100, 0.37f, 0.75f), 25);
  EXPECT_FLOAT_EQ(TweenLinear(0, 100, 0.37f, 1), 37);
  EXPECT_FLOAT_EQ(TweenLinear(10, 110, 0.99f, 0.5f), 60);
  EXPECT_FLOAT_EQ(TweenLinear(0, 100, 1, 0.75f), 100);
  EXPECT_FLOAT_EQ(TweenLinear(7, 7, 0.5f, 0.9f), 7);

  EXPECT_FLOAT_EQ(TweenHermite(0, 10, 20, 30, 0, 1, 1, 1), 10);
  EXPECT_FLOAT_EQ(TweenHermite(0, 10, 20, 30, 1, 1, 1, 1), 20);
  // Equal middle points with mirrored neighbours give a flat segment.
  EXPECT_FLOAT_EQ(TweenHermite(3, 4, 4, 3, 0.5f, 1, 1, 1), 4);
  EXPECT_FLOAT_EQ(TweenHermite(0, 10, 20, 30, 0.5f, 1, 1, 1), 15);  // symmetric tangents meet halfway
  EXPECT_FLOAT_EQ(TweenBSpline(2, 2, 2, 2, 0.4f, 0.3f), 2);
  EXPECT_FLOAT_EQ(TweenBSpline(0, 10, 20, 30, 0, 1), 10);  // B-spline at t 0: (P0 + 4 P1 + P2) / 6
  // At t = 1 the value is (P1 + 4 P2 + P3) / 6 = (10 + 80 + 30) / 6 = 20.
  EXPECT_FLOAT_EQ(TweenBSpline(0, 10, 20, 30, 1, 1), 20);
  // The unscaled value here is (0 + 0 + 6) / 6 = 1, and a sixth argument of either 0.5 or 1.5
  // halves it.
  EXPECT_FLOAT_EQ(TweenBSpline(0, 0, 6, 0, 0, 0.5f), 0.5f * 1 + 0.5f * 0);
  EXPECT_FLOAT_EQ(TweenBSpline(0, 0, 6, 0, 0, 1.5f), 0.5f * 1 + 0.5f * 0);
}

TEST(MiscMathTest, PointInQuad) {
  const std::array<float, 4> a = {0, 10, 10, 0};  // corners (0,0) (10,0) (10,10) (0,10)
  const std::array<float, 4> b = {0, 0, 10, 10};
  struct Case {
    float u, v;
    bool inside;
  } cases[] = {{5, 5, true}, {0, 0, true}, {10, 5, true}, {5, 11, false}, {-1, 5, false}, {11, 11, false}};
  // Corners and edges of the quad count as inside.
  for (const Case& c : cases) EXPECT_EQ(PointInQuad(a, b, c.u, c.v), c.inside) << c.u << "," << c.v;
  // The point is (v, u): in a wide, flat quad (A 0..10, B 0..4) the order shows.
  EXPECT_TRUE(PointInQuad(a, {0, 0, 4, 4}, 2, 8));
  EXPECT_FALSE(PointInQuad(a, {0, 0, 4, 4}, 8, 2));
  // A quad collapsed to a line holds no point, even one on that line. Here (3, 5) is tested
  // against A fixed at 3, and on the next line (5, 1) against B fixed at 1.
  EXPECT_FALSE(PointInQuad({3, 3, 3, 3}, b, 5, 3));
  EXPECT_FALSE(PointInQuad(a, {1, 1, 1, 1}, 1, 5));
}

TEST(MiscMathTest, VectorsAndMatrices) {
  // A vector of length 1e-6 is treated as zero and normalizes to the zero vector.
  EXPECT_EQ(VectorNormalize({0, 0, 0.000001f}), Vector3{});
  Vector3 n = VectorNormalize({3, 0, 4});
  EXPECT_FLOAT_EQ(n.x, 0.6f);
  EXPECT_FLOAT_EQ(n.z, 0.8f);
  EXPECT_FLOAT_EQ(VectorLength({3, 4, 12}), 13);
  EXPECT_FLOAT_EQ(VectorDot({1, 2, 3}, {4, 5, 6}), 32);

  Matrix4 rz, t, s, m;
  // Rotation angles are in turns, so 0.25 is a quarter turn.
  MatrixRotateZ(rz, 0.25f);
  MatrixTranslate(t, 10, 20, 30);
  MatrixScale(s, 2, 3, 4);
  Vector3 v = VectorTransform({1, 0, 0}, rz);  // a quarter turn takes x to y
  EXPECT_NEAR(v.x, 0, 1e-6);
  EXPECT_NEAR(v.y, 1, 1e-6);
  // Points are row vectors, so s applies before t: (1, 1, 1) scales to (2, 3, 4) and then moves by
  // (10, 20, 30) to (12, 23, 34).
  m = MatrixMultiply(s, t);  // scale first, then move
  v = VectorTransform({1, 1, 1}, m);
  EXPECT_EQ(v, (Vector3{12, 23, 34}));
  Matrix4 rx, ry;
  MatrixRotateX(rx, 0.25f);
  MatrixRotateY(ry, 0.25f);
  v = VectorTransform({0, 1, 0}, rx);
  EXPECT_NEAR(v.z, 1, 1e-6);
  v = VectorTransform({0, 0, 1}, ry);
  EXPECT_NEAR(v.x, 1, 1e-6);
  Matrix4 r = MatrixRotationPart(MatrixMultiply(rz, t));
  // The matrix is row-major with the translation in elements 12 to 14. The rotation part zeroes
  // the translation, keeps element 15 at 1 and leaves the rotation entries as they were.
  EXPECT_EQ(r[12], 0);
  EXPECT_EQ(r[14], 0);
  EXPECT_EQ(r[15], 1);
  EXPECT_EQ(r[1], rz[1]);
}

// Every term in extended precision, summed in order: what MatrixMultiply must give bit for bit.
Matrix4 FullProduct(const Matrix4& a, const Matrix4& b) {
  Matrix4 c{};
  for (size_t r = 0; r < 4; ++r) {
    for (size_t col = 0; col < 4; ++col) {
      long double sum = 0;
      // Each product and the running sum stay in long double, so rounding to float happens once
      // per element.
      for (size_t k = 0; k < 4; ++k) sum += static_cast<long double>(a[r * 4 + k]) * b[k * 4 + col];
      c[r * 4 + col] = static_cast<float>(sum);
    }
  }
  return c;
}

TEST(MiscMathTest, MatrixMultiplyMatchesTheFullSum) {
  std::mt19937 rng(11);
  const float specials[] = {0.0f, -0.0f, 1.0f, -1.0f, 1e-30f, 3e38f, std::numeric_limits<float>::infinity(),
                            std::numeric_limits<float>::quiet_NaN()};
  for (int round = 0; round < 4000; ++round) {
    Matrix4 a, b;
    for (Matrix4* m : {&a, &b}) {
      for (float& v : *m) {
        // Ordinary values are 24-bit signed integers scaled by 2^-30 to 2^9.
        unsigned pick = rng() % 16;
        // Mostly zeros and ordinary values; specials only in a quarter of the rounds.
        if (pick < 6) v = (pick & 1) ? -0.0f : 0.0f;
        else if (pick < 14 || round % 4 != 0) v = std::ldexp(static_cast<float>(static_cast<int>(rng() % 16777216) - 8388608), static_cast<int>(rng() % 40) - 30);
        else v = specials[rng() % 8];
      }
    }
    Matrix4 got = MatrixMultiply(a, b), want = FullProduct(a, b);
    for (size_t i = 0; i < 16; ++i) {
      // Bits are compared so that signed zeros and NaN patterns must match as well.
      ASSERT_EQ(std::bit_cast<uint32_t>(got[i]), std::bit_cast<uint32_t>(want[i])) << "round " << round << " element " << i;
    }
  }
}

TEST(MiscMathTest, RotationsMatchTheExtendedFunctions) {
  std::vector<float> turns = {0, -0.0f, 0.25f, 0.5f, 0.75f, 1, -0.25f, 1.0f / 3, 0.125f, 1e-30f, 1e6f, 3e38f,
                              std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN()};
  std::mt19937 gen(21);
  for (int i = 0; i < 200000; ++i) {
    const float ranges[] = {1, 8, 1000, 1e7f};
    turns.push_back(std::uniform_real_distribution<float>(-ranges[i % 4], ranges[i % 4])(gen));
    turns.push_back(static_cast<float>(i % 3600) / 3600);  // every tenth of a degree
  }
  for (float t : turns) {
    // The expected sine and cosine use long double and the same pi constant, and are rounded to
    // float once.
    const long double r = t * 2 * 3.14159265L;
    const uint32_t c = std::bit_cast<uint32_t>(static_cast<float>(std::cos(r)));
    const uint32_t s = std::bit_cast<uint32_t>(static_cast<float>(std::sin(r)));
    Matrix4 m;
    MatrixRotateZ(m, t);
    // Z rotation keeps cosine and sine in elements 0 and 1, and X rotation keeps them in 5 and 6.
    ASSERT_EQ(std::bit_cast<uint32_t>(m[0]), c) << t;
    ASSERT_EQ(std::bit_cast<uint32_t>(m[1]), s) << t;
    MatrixRotateX(m, t);
    ASSERT_EQ(std::bit_cast<uint32_t>(m[5]), c) << t;
    ASSERT_EQ(std::bit_cast<uint32_t>(m[6]), s) << t;
  }
}

}  // namespace
}  // namespace kel
