#include "foundation/MiscMath.h"

#include <bit>
#include <cmath>
#include <limits>
#include <random>

#include "foundation/LittleEndian.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kel {

namespace {

using Ext = long double;  // the extended precision of the intermediate values

constexpr Ext kPi = 3.14159265L;
constexpr Ext kArcTanPi = 3.141592L;
constexpr int kArcTanShift = 10;  // log2 of 1024

struct MathTables {
  std::array<int32_t, kRandomTableSize> random{};
  uint32_t randomIndex = 0;
  std::array<float, kAngleUnits> sine{};
  std::array<int32_t, kAngleUnits + 1> arcTan{};
  // The general-purpose generator behind InitRandomTable.
  std::mt19937 general{0};

  MathTables() { Build(); }

  void Build() {
    for (int i = 0; i < kAngleUnits; ++i) sine[static_cast<size_t>(i)] = static_cast<float>(std::sin(i * kPi / 512));
    // T[k] is the smallest i >= 1 whose tangent (x 1024, rounded to even) exceeds k.
    int prev = 0;
    for (int i = 0; i < 128; ++i) {
      int v = static_cast<int>(std::nearbyint(std::tan(i * kArcTanPi / 512) * 1024));
      for (int k = prev; k <= v; ++k) arcTan[static_cast<size_t>(k)] = i;
      prev = v;
    }
    for (int k = prev; k <= kAngleUnits; ++k) arcTan[static_cast<size_t>(k)] = 128;
    FillRandom();
  }

  void FillRandom() {
    std::uniform_int_distribution<int32_t> dist(0, 2147483646);
    for (int32_t& v : random) v = dist(general);
    randomIndex = 0;
  }
};

MathTables& Tables() {
  static MathTables tables;
  return tables;
}

// An extended value truncated toward zero to 64 bits, saturating (NaN gives 0). The
// extended truncation itself switches the FPU's rounding mode, which costs more than the
// whole table read; going through double and correcting by one gives the same result.
int64_t TruncToInt64(Ext v) {
  if (std::isnan(v)) return 0;
  constexpr Ext kLimit = 9223372036854775808.0L;  // 2^63
  if (v >= kLimit) return std::numeric_limits<int64_t>::max();
  if (v <= -kLimit) return std::numeric_limits<int64_t>::min();
  constexpr Ext kFast = 4611686018427387904.0L;  // 2^62: the double cannot round past 2^63
  if (v >= kFast || v <= -kFast) return static_cast<int64_t>(v);
  int64_t i = static_cast<int64_t>(static_cast<double>(v));
  // The double may have rounded across an integer: step back toward zero.
  if (v >= 0 && static_cast<Ext>(i) > v) --i;
  if (v < 0 && static_cast<Ext>(i) < v) ++i;
  return i;
}

int32_t ArcTanOf(int64_t numerator, int64_t denominator) {
  return Tables().arcTan[static_cast<size_t>((numerator << kArcTanShift) / denominator)];
}

Ext Mix(Ext start, Ext end, Ext w) { return start * (1 - w) + end * w; }

Ext Exponent(float strength) { return 1 + 1.4L * strength; }

}  // namespace

void InitMathTables() { Tables().Build(); }

void InitRandomTable() { Tables().FillRandom(); }

void SeedGeneralRandom(uint32_t seed) { Tables().general.seed(seed); }

uint32_t GeneralRandom(uint32_t n) { return n == 0 ? 0 : static_cast<uint32_t>(Tables().general() % n); }

void LoadRandomTable(Stream* stream) {
  if (!stream) return;
  MathTables& t = Tables();
  // Laid out as the file is, so that a short file replaces exactly the bytes it holds.
  uint8_t bytes[kRandomTableSize * 4];
  for (size_t i = 0; i < t.random.size(); ++i) PutU32(bytes + 4 * i, static_cast<uint32_t>(t.random[i]));
  stream->Read(bytes, sizeof bytes);
  for (size_t i = 0; i < t.random.size(); ++i) t.random[i] = GetI32(bytes + 4 * i);
  t.randomIndex = 0;
}

int32_t TableRandom(int32_t n) {
  MathTables& t = Tables();
  t.randomIndex = (t.randomIndex + 1) & (kRandomTableSize - 1);
  int64_t entry = t.random[t.randomIndex];
  if (n == 0) return 0;
  if (n > 0) return static_cast<int32_t>(entry % n);
  int64_t m = -static_cast<int64_t>(n);
  return static_cast<int32_t>(static_cast<uint32_t>(entry % m - m / 2));
}

float TableRandomFloat(float scale) {
  return static_cast<float>(TableRandom(16777215) * static_cast<Ext>(scale) * (1 / 16777215.0L));
}

const std::array<int32_t, kRandomTableSize>& RandomTable() { return Tables().random; }

float SinUnits(int32_t a) { return Tables().sine[static_cast<uint32_t>(a) & (kAngleUnits - 1)]; }

float CosUnits(int32_t a) { return Tables().sine[(static_cast<uint32_t>(a) + 256) & (kAngleUnits - 1)]; }

int64_t RadToUnits(float radians) {
  // Double precision decides unless the product lies within its error of a whole unit;
  // only then is the extended product needed.
  // Below 2^20 units the double is off by under 2^-31, well inside the margin.
  constexpr double kUnitsPerRadian = static_cast<double>(512 * (1 / kPi));
  double d = static_cast<double>(radians) * kUnitsPerRadian;
  if (std::fabs(d) < 1048576.0) {
    int64_t t = static_cast<int64_t>(d);
    double frac = std::fabs(d - static_cast<double>(t));
    if (frac > 1e-9 && frac < 1 - 1e-9) return t;
  }
  return TruncToInt64(radians * Ext{512} * (1 / kPi));
}

float TableSinF(float radians) { return SinUnits(static_cast<int32_t>(static_cast<uint32_t>(RadToUnits(radians)))); }

float TableCosF(float radians) { return CosUnits(static_cast<int32_t>(static_cast<uint32_t>(RadToUnits(radians)))); }

int32_t ArcTan2Units(int32_t x, int32_t y) {
  // Wide arithmetic: the shift and the negations cannot overflow for any 32-bit input.
  const int64_t X = x, Y = y;
  if (X > 0 && Y > 0) return Y < X ? ArcTanOf(Y, X) : 256 - ArcTanOf(X, Y);
  if (X > 0) {
    const int64_t m = -Y;
    return m < X ? 1024 - ArcTanOf(m, X) : ArcTanOf(X, m) + 768;
  }
  const int64_t n = -X;
  if (Y > 0) return Y < n ? 512 - ArcTanOf(Y, n) : ArcTanOf(n, Y) + 256;
  const int64_t m = -Y;
  if (n == 0 && m == 0) return 0;  // no direction
  return m < n ? ArcTanOf(m, n) + 512 : 768 - ArcTanOf(n, m);
}

float TableArcTan2F(int32_t x, int32_t y) { return static_cast<float>(ArcTan2Units(x, y) * kPi / 512); }

int64_t RoundHalfAway(float x) {
  // Below 2^62 the sum with one half is exact in double, or (for magnitudes below 2^-30)
  // rounds to one half, so the truncation is the extended one without its cost.
  if (std::fabs(x) < 0x1p62f) {
    const double d = x;
    return static_cast<int64_t>(d >= 0 ? d + 0.5 : d - 0.5);
  }
  Ext v = x;
  return TruncToInt64(v >= 0 ? v + 0.5L : v - 0.5L);
}

float TweenLinear(float start, float end, float t, float smoothness) {
  Ext s = start;
  Ext linear = Mix(s, end, t);
  // Full smoothness has no steps (checked first: the truncation below is slow on x87).
  if (smoothness >= 1) return static_cast<float>(linear);
  Ext step = 100 - std::trunc(smoothness * Ext{100});
  if (!(step >= 1)) return static_cast<float>(linear);
  // Whole steps counted from the start.
  return static_cast<float>(s + std::trunc((linear - s) / step) * step);
}

float TweenEaseOut(float start, float end, float t, float strength) {
  Ext w = 1 - std::pow(1 - Ext{t}, Exponent(strength));
  return static_cast<float>(Mix(start, end, w));
}

float TweenEaseIn(float start, float end, float t, float strength) {
  Ext w = std::pow(Ext{t}, Exponent(strength));
  return static_cast<float>(Mix(start, end, w));
}

float TweenEaseOutIn(float start, float end, float t, float strength) {
  float middle = static_cast<float>((Ext{start} + end) / 2);
  if (t < 0.5f) return TweenEaseOut(start, middle, static_cast<float>(2 * Ext{t}), strength);
  return TweenEaseIn(middle, end, static_cast<float>(2 * (Ext{t} - 0.5L)), strength);
}

float TweenEaseInOut(float start, float end, float t, float strength) {
  float middle = static_cast<float>((Ext{start} + end) / 2);
  if (t < 0.5f) return TweenEaseIn(start, middle, static_cast<float>(2 * Ext{t}), strength);
  return TweenEaseOut(middle, end, static_cast<float>(2 * (Ext{t} - 0.5L)), strength);
}

float TweenHermite(float previous, float p0, float p1, float next, float t, float k0, float k1, float scale) {
  if (p0 == p1 && previous == next) return p0;
  Ext t0 = (Ext{p1} - previous) * k0 * scale;
  Ext t1 = (Ext{next} - p0) * k1 * scale;
  if (p0 == p1) {
    t0 /= 4;
    t1 /= 4;
  }
  Ext u = t;
  Ext r = (1 - u) * (1 - u) * (1 + 2 * u) * p0 + u * u * (3 - 2 * u) * p1 + u * (1 - u) * (1 - u) * t0 +
          u * u * (u - 1) * t1;
  return static_cast<float>(r);
}

float TweenBSpline(float p0, float p1, float p2, float p3, float t, float blend) {
  if (p0 == p1 && p1 == p2 && p2 == p3) return p0;
  Ext u = t;
  Ext u2 = u * u, u3 = u2 * u;
  Ext b = ((1 - u) * (1 - u) * (1 - u) * p0 + (3 * u3 - 6 * u2 + 4) * p1 + (-3 * u3 + 3 * u2 + 3 * u + 1) * p2 +
           u3 * p3) /
          6;
  Ext f = blend;
  if (std::nearbyint(f * 100) == 100) return static_cast<float>(b);
  if (f >= 1) {
    Ext h = TweenHermite(p0, p1, p2, p3, t, 1, 1, 1);
    return static_cast<float>(b * (2 - f) + h * (f - 1));
  }
  Ext linear = TweenLinear(p1, p2, t, 1);
  return static_cast<float>(b * f + linear * (1 - f));
}

bool PointInQuad(const std::array<float, 4>& a, const std::array<float, 4>& b, float u, float v) {
  if (a[0] == a[1] && a[1] == a[2] && a[2] == a[3]) return false;
  if (b[0] == b[1] && b[1] == b[2] && b[2] == b[3]) return false;
  // Corners and the point as (A, B) pairs; the point's A is v and its B is u.
  auto cross = [&](int p, int q, Ext ra, Ext rb) {
    Ext pa = a[static_cast<size_t>(p)], pb = b[static_cast<size_t>(p)];
    Ext qa = a[static_cast<size_t>(q)], qb = b[static_cast<size_t>(q)];
    return (qa - pa) * (rb - pb) - (qb - pb) * (ra - pa);
  };
  return !(cross(0, 3, v, u) > 0) && !(cross(3, 2, v, u) > 0) && !(cross(2, 1, v, u) > 0) && !(cross(1, 0, v, u) > 0);
}

Vector3 VectorTransform(const Vector3& v, const Matrix4& m) {
  Ext x = v.x, y = v.y, z = v.z;
  return {static_cast<float>(x * m[0] + y * m[4] + z * m[8] + m[12]),
          static_cast<float>(x * m[1] + y * m[5] + z * m[9] + m[13]),
          static_cast<float>(x * m[2] + y * m[6] + z * m[10] + m[14])};
}

float VectorDot(const Vector3& a, const Vector3& b) {
  return static_cast<float>(Ext{a.x} * b.x + Ext{a.y} * b.y + Ext{a.z} * b.z);
}

float VectorLength(const Vector3& v) {
  return static_cast<float>(std::sqrt(Ext{v.x} * v.x + Ext{v.y} * v.y + Ext{v.z} * v.z));
}

Vector3 VectorNormalize(const Vector3& v) {
  Ext length = std::sqrt(Ext{v.x} * v.x + Ext{v.y} * v.y + Ext{v.z} * v.z);
  if (!(length >= 0.00001L)) return {};
  return {static_cast<float>(v.x / length), static_cast<float>(v.y / length), static_cast<float>(v.z / length)};
}

namespace {

// The float of a value known to lie within err of y, when every value there rounds to the
// same float; else the float of the exact computation.
template <typename Exact>
float FloatWithin(double y, double err, Exact exact) {
  const float low = static_cast<float>(y - err), high = static_cast<float>(y + err);
  if (std::bit_cast<uint32_t>(low) == std::bit_cast<uint32_t>(high)) return low;
  return static_cast<float>(exact());
}

// The cosine and sine of a turn as floats of the extended-precision functions. Those reduce
// every argument the slow way; the double functions land within (|r| + 1) * 2^-52 of the
// true value (the extended ones far closer), so where no float boundary lies that near they
// give the same float, and the extended functions decide the rest.
void CosSin(float turns, float& c, float& s) {
  const Ext r = turns * 2 * kPi;
  const double d = static_cast<double>(r);
  if (!std::isfinite(d)) {
    c = static_cast<float>(std::cos(r));
    s = static_cast<float>(std::sin(r));
    return;
  }
  const double err = (std::fabs(d) + 1) * 0x1p-50;
  c = FloatWithin(std::cos(d), err, [r] { return std::cos(r); });
  s = FloatWithin(std::sin(d), err, [r] { return std::sin(r); });
}

}  // namespace

void MatrixRotateX(Matrix4& m, float turns) {
  float c, s;
  CosSin(turns, c, s);
  m = {1, 0, 0, 0, 0, c, s, 0, 0, -s, c, 0, 0, 0, 0, 1};
}

void MatrixRotateY(Matrix4& m, float turns) {
  float c, s;
  CosSin(turns, c, s);
  m = {c, 0, -s, 0, 0, 1, 0, 0, s, 0, c, 0, 0, 0, 0, 1};
}

void MatrixRotateZ(Matrix4& m, float turns) {
  float c, s;
  CosSin(turns, c, s);
  m = {c, s, 0, 0, -s, c, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
}

void MatrixScale(Matrix4& m, float x, float y, float z) { m = {x, 0, 0, 0, 0, y, 0, 0, 0, 0, z, 0, 0, 0, 0, 1}; }

void MatrixTranslate(Matrix4& m, float x, float y, float z) {
  m = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y, z, 1};
}

namespace {

// Bit k of rows[r] says a[r * 4 + k] is not zero, bit r of cols[c] that b[r * 4 + c] is
// not; false when either matrix holds an infinity or a NaN.
bool NonZeroTerms(const Matrix4& a, const Matrix4& b, unsigned (&rows)[4], unsigned (&cols)[4]) {
  unsigned bRows[4];
#if defined(__SSE2__)
  const __m128 zero = _mm_setzero_ps();
  __m128 special = zero;
  for (size_t r = 0; r < 4; ++r) {
    const __m128 x = _mm_loadu_ps(&a[r * 4]), y = _mm_loadu_ps(&b[r * 4]);
    // x - x is a NaN exactly for the infinities and NaNs.
    special = _mm_or_ps(special, _mm_cmpunord_ps(_mm_sub_ps(x, x), _mm_sub_ps(y, y)));
    rows[r] = static_cast<unsigned>(_mm_movemask_ps(_mm_cmpneq_ps(x, zero)));
    bRows[r] = static_cast<unsigned>(_mm_movemask_ps(_mm_cmpneq_ps(y, zero)));
  }
  if (_mm_movemask_ps(special) != 0) return false;
#else
  for (size_t r = 0; r < 4; ++r) {
    rows[r] = bRows[r] = 0;
    for (size_t k = 0; k < 4; ++k) {
      if (!std::isfinite(a[r * 4 + k]) || !std::isfinite(b[r * 4 + k])) return false;
      rows[r] |= static_cast<unsigned>(a[r * 4 + k] != 0) << k;
      bRows[r] |= static_cast<unsigned>(b[r * 4 + k] != 0) << k;
    }
  }
#endif
  for (unsigned c = 0; c < 4; ++c) {
    cols[c] = 0;
    for (unsigned k = 0; k < 4; ++k) cols[c] |= (bRows[k] >> c & 1u) << k;
  }
  return true;
}

}  // namespace

Matrix4 MatrixMultiply(const Matrix4& a, const Matrix4& b) {
  Matrix4 c{};
  unsigned rows[4], cols[4];
  if (!NonZeroTerms(a, b, rows, cols)) {
    for (size_t r = 0; r < 4; ++r) {
      for (size_t col = 0; col < 4; ++col) {
        Ext sum = 0;
        for (size_t k = 0; k < 4; ++k) sum += Ext{a[r * 4 + k]} * b[k * 4 + col];
        c[r * 4 + col] = static_cast<float>(sum);
      }
    }
    return c;
  }
  // The scene's matrices are mostly zeros. With finite factors a term with a zero factor is
  // a zero that cannot change the sum (it starts at +0 and never becomes -0), so only the
  // other terms are added, in the same order: the same result at a fraction of the cost.
  // A lone term is a product of two floats, exact in a double as in the extended format, so
  // it is rounded to a float once either way.
  for (size_t r = 0; r < 4; ++r) {
    for (size_t col = 0; col < 4; ++col) {
      unsigned terms = rows[r] & cols[col];
      if (terms == 0) continue;
      if ((terms & (terms - 1)) == 0) {
        const size_t k = static_cast<size_t>(std::countr_zero(terms));
        c[r * 4 + col] = static_cast<float>(double{a[r * 4 + k]} * b[k * 4 + col]);
        continue;
      }
      Ext sum = 0;
      for (; terms != 0; terms &= terms - 1) {
        const size_t k = static_cast<size_t>(std::countr_zero(terms));
        sum += Ext{a[r * 4 + k]} * b[k * 4 + col];
      }
      c[r * 4 + col] = static_cast<float>(sum);
    }
  }
  return c;
}

Matrix4 MatrixRotationPart(const Matrix4& m) {
  return {m[0], m[1], m[2], 0, m[4], m[5], m[6], 0, m[8], m[9], m[10], 0, 0, 0, 0, 1};
}

}  // namespace kel
