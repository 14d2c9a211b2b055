// The settings apply with nothing changed (what a reset, a start and every script setting
// change run) against one idle frame of a game: the engine as kelrun runs it, a 800 x 600
// picture shown and the script waiting, every font slot choosing among the installed
// families. Both are timed in turn in the same iterations; the
// ratio apply / frame is the figure (target: at most 0.05).
#include <benchmark/benchmark.h>

#include <chrono>

#include "bench/GameRig.h"
#include "engine/core/KelSystem.h"

namespace kel {
namespace {

using Clock = std::chrono::steady_clock;
using Rig = bench::GameRig;


void ApplySettingsUnchanged(benchmark::State& state) {
  Rig rig;
  for (int i = 0; i < 10; ++i) rig.Tick();
  TKelSystem* system = rig.engine->System();
  if (!rig.form->Started() || !system || system->HaltMode != kHaltNone) {
    state.SkipWithError("the game did not start");
    return;
  }
  TKelConfig& settings = system->ConfigDialog();
  Clock::duration apply{}, frame{};
  for (auto _ : state) {
    auto start = Clock::now();
    settings.ApplySettings();
    apply += Clock::now() - start;
    start = Clock::now();
    rig.Tick();
    frame += Clock::now() - start;
  }
  const double n = static_cast<double>(state.iterations());
  const double applyUs = std::chrono::duration<double, std::micro>(apply).count() / n;
  const double frameUs = std::chrono::duration<double, std::micro>(frame).count() / n;
  state.counters["apply_us"] = applyUs;
  state.counters["frame_us"] = frameUs;
  state.counters["apply_per_frame"] = frameUs > 0 ? applyUs / frameUs : 0;  // target: at most 0.05
}
BENCHMARK(ApplySettingsUnchanged)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace kel

BENCHMARK_MAIN();
