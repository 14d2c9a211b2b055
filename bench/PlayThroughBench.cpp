// The demo played through headless, as its play-through test plays it (both paths, from the
// title to an ending and back): the wall time of the whole kelrun against the time its frames
// take at 60 frames a second (target at most 0.1 of that), and the run's peak resident size.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/app/DemoGame.h"
#include "tests/app/PlayThrough.h"

extern char** environ;

namespace {

// One kelrun over the game folder; its peak resident size in KiB, or -1 when it failed.
long PlayOnce(const kel::test::PlayPath& path, const std::filesystem::path& game) {
  std::vector<std::string> args = {KELRUN_PATH, game.string(), "--ticks", std::to_string(path.ticks), "--seed", "1",
                                   "--input", path.input, "--answers", path.answers};
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, KELRUN_PATH, &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return -1;
  int status = 0;
  rusage usage{};
  if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
  return usage.ru_maxrss;
}

void BM_PlayThrough(benchmark::State& state, const kel::test::PlayPath& path) {
  const std::filesystem::path game = std::filesystem::temp_directory_path() / ("kel-bench-play-" + std::to_string(getpid()));
  long peak = 0;
  double wall = 0;
  for (auto _ : state) {
    // A fresh copy each time, outside the timing: a run writes its saves and system data.
    state.PauseTiming();
    std::filesystem::remove_all(game);
    kel::test::CopyDemoGame(game);
    state.ResumeTiming();
    const auto start = std::chrono::steady_clock::now();
    const long run = PlayOnce(path, game);
    wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (run < 0) {
      state.SkipWithError("kelrun failed");
      break;
    }
    peak = std::max(peak, run);
  }
  std::filesystem::remove_all(game);
  // The limit: the same frames shown in real time at 60 a second.
  const double realTime = path.ticks / 60.0;
  state.counters["frames"] = path.ticks;
  state.counters["real_time_s"] = realTime;
  state.counters["ratio"] = wall / static_cast<double>(state.iterations()) / realTime;
  state.counters["peak_MiB"] = static_cast<double>(peak) / 1024.0;
}
BENCHMARK_CAPTURE(BM_PlayThrough, sea, kel::test::SeaPath())->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_PlayThrough, home, kel::test::HomePath())->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
