#pragma once
// Cheap, deterministic numerics: a 1024-entry random table that a game file can replace
// (so a game's random effects repeat), a 1024-step sine table and an arctangent lookup in
// angle units of 1/1024 turn, rounding half away from zero, the easing curves of timed
// moves and animations, and small 3-vector and 4x4-matrix routines.
//
// Two values of pi are in use and are not interchangeable: 3.14159265 (sine table, radian
// conversion, rotations) and 3.141592 (arctangent table). Intermediate values are computed
// in extended precision and stored as single precision where results are floats.

#include <array>
#include <cstdint>

#include "foundation/Stream.h"

namespace kel {

constexpr int kAngleUnits = 1024;
constexpr int kRandomTableSize = 1024;

// Builds the random, sine and arctangent tables (done on first use as well).
void InitMathTables();

// Fills the random table with 1024 values 0..2147483646 of the general-purpose generator;
// the index goes back to 0.
void InitRandomTable();
// Seeds the general-purpose generator (the start-up seeds it from the clock).
void SeedGeneralRandom(uint32_t seed);
// The general-purpose generator's next value modulo n (0 for n = 0): the identities that
// objects draw at creation.
uint32_t GeneralRandom(uint32_t n);
// Reads up to 4096 bytes (1024 little-endian i32) over the table: bytes the stream lacks
// keep their values. The index goes back to 0. Nothing for a null stream.
void LoadRandomTable(Stream* stream);
// The next table value (the index advances first): 0 for n = 0, entry mod n for n > 0,
// entry mod |n| - |n| div 2 for n < 0.
int32_t TableRandom(int32_t n);
// TableRandom(16777215) scaled to 0..scale.
float TableRandomFloat(float scale);
// The table itself, read by index by effects that want the raw numbers.
const std::array<int32_t, kRandomTableSize>& RandomTable();

float SinUnits(int32_t a);
float CosUnits(int32_t a);
// radians x 512 / pi, truncated toward zero; NaN gives 0 and values beyond the 64-bit range
// saturate.
int64_t RadToUnits(float radians);
float TableSinF(float radians);
float TableCosF(float radians);
// The angle of (x, y) in units, 0..1024 (callers wanting 0..1023 mask with 1023). The axes
// come out one unit off the quarters. (0, 0) gives 0; every input is safe (computed wide).
int32_t ArcTan2Units(int32_t x, int32_t y);
float TableArcTan2F(int32_t x, int32_t y);
// Nearest integer, halves away from zero; NaN gives 0 and out-of-range values saturate.
int64_t RoundHalfAway(float x);

// Curves over the time fraction t (0..1); each returns start when start = end.
float TweenLinear(float start, float end, float t, float smoothness);
float TweenEaseOut(float start, float end, float t, float strength);
float TweenEaseIn(float start, float end, float t, float strength);
float TweenEaseOutIn(float start, float end, float t, float strength);
float TweenEaseInOut(float start, float end, float t, float strength);
float TweenHermite(float previous, float p0, float p1, float next, float t, float k0, float k1, float scale);
float TweenBSpline(float p0, float p1, float p2, float p3, float t, float blend);

// Whether the point (v, u) lies inside the quadrilateral of corners (A[i], B[i]); points on
// an edge count as inside; false when the four A or the four B values are all equal.
bool PointInQuad(const std::array<float, 4>& a, const std::array<float, 4>& b, float u, float v);

struct Vector3 {
  float x = 0, y = 0, z = 0;
  bool operator==(const Vector3&) const = default;
};

// Sixteen floats, row-major, used with row vectors (translation in elements 12, 13, 14).
using Matrix4 = std::array<float, 16>;

Vector3 VectorTransform(const Vector3& v, const Matrix4& m);
float VectorDot(const Vector3& a, const Vector3& b);
float VectorLength(const Vector3& v);
// v / length, or the zero vector when the length is below 0.00001.
Vector3 VectorNormalize(const Vector3& v);

void MatrixRotateX(Matrix4& m, float turns);
void MatrixRotateY(Matrix4& m, float turns);
void MatrixRotateZ(Matrix4& m, float turns);
void MatrixScale(Matrix4& m, float x, float y, float z);
void MatrixTranslate(Matrix4& m, float x, float y, float z);
// a x b: a applied first to a row vector.
Matrix4 MatrixMultiply(const Matrix4& a, const Matrix4& b);
// The upper-left 3x3 of m, the rest of an identity.
Matrix4 MatrixRotationPart(const Matrix4& m);

}  // namespace kel
