// The math tables exist so per-pixel and per-frame code avoids trigonometric calls: the
// table sine and arctangent are measured against the bare libm calls in the same run.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "foundation/MiscMath.h"

namespace {

std::vector<float> Angles() {
  std::vector<float> v(4096);
  // Builds 4096 angles stepping by 0.0123 from -25 up to about 25.37, several turns on either side
  // of zero.
  for (size_t i = 0; i < v.size(); ++i) v[i] = static_cast<float>(i) * 0.0123f - 25.0f;
  return v;
}

std::vector<int32_t> Coordinates() {
  std::vector<int32_t> v(4096);
  uint32_t s = 12345;
  for (int32_t& x : v) {
    // A linear congruential step; its top 16 bits minus 32768 give coordinates from -32768 to
    // 32767.
    s = s * 1664525u + 1013904223u;
    x = static_cast<int32_t>(s >> 16) - 32768;
  }
  return v;
}

void TableSine(benchmark::State& state) {
  auto angles = Angles();
  for (auto _ : state) {
    // The sum passed to DoNotOptimize keeps the calls from being optimised away.
    float sum = 0;
    for (float a : angles) sum += kel::TableSinF(a);
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(angles.size()));
}

void LibmSine(benchmark::State& state) {
  auto angles = Angles();
  for (auto _ : state) {
    float sum = 0;
    for (float a : angles) sum += std::sin(a);
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(angles.size()));
}

void TableArcTangent(benchmark::State& state) {
  auto c = Coordinates();
  for (auto _ : state) {
    int32_t sum = 0;
    // Consumes the 4096 values as 2048 (c[i], c[i + 1]) pairs, which is the item count reported.
    for (size_t i = 0; i + 1 < c.size(); i += 2) sum += kel::ArcTan2Units(c[i], c[i + 1]);
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(c.size() / 2));
}

void LibmArcTangent(benchmark::State& state) {
  auto c = Coordinates();
  for (auto _ : state) {
    float sum = 0;
    // libm is given the second value of each pair as y and the first as x, summed in float.
    for (size_t i = 0; i + 1 < c.size(); i += 2) sum += std::atan2(static_cast<float>(c[i + 1]), static_cast<float>(c[i]));
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(c.size() / 2));
}

BENCHMARK(TableSine);
BENCHMARK(LibmSine);
BENCHMARK(TableArcTangent);
BENCHMARK(LibmArcTangent);

}  // namespace
