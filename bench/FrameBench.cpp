// Composing frames: scenes of 1 to 64 layers (whole-screen pictures or 256 x 256 sprites)
// logged and rendered by the band compositor, static, with every band dirty, and during a
// blend-in, on one thread (and the target scene on four), against memcpy of one frame of the
// same size. Counters: frames per second and the
// 50th and 99th percentile frame times.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <vector>

#include "graphics/ARGB8888CellDraw.h"

namespace kel {
namespace {

// kStatic logs the same, unchanged images each frame; kDirty bumps every image's stamp so every
// band is redrawn; kBlendIn also requests a full redraw.
enum Regime { kStatic = 0, kDirty = 1, kBlendIn = 2 };

// Every pixel's alpha is 96 + ((x + y + 17 * seed) & 127), from 96 to 223, so each layer is
// translucent and blends with the layers below it.
std::unique_ptr<TARGB8888> MakeLayer(int w, int h, int seed) {
  auto image = std::make_unique<TARGB8888>();
  image->SetSize(w, h);
  TALSGBitmap& b = *image->Bitmap();
  for (int y = 0; y < h; ++y) {
    uint32_t* row = b.Pixel(0, y);
    for (int x = 0; x < w; ++x) {
      const uint32_t a = 96 + ((x + y + seed * 17) & 127);
      row[x] = a << 24 | uint32_t((x * 3 + seed) & 255) << 16 | uint32_t((y * 5) & 255) << 8 | uint32_t(seed * 40);
    }
  }
  b.ReplicateEdges();
  b.HasAlpha = 1;
  return image;
}

void Frame(benchmark::State& state, int w, int h, int layers, bool full, int mode, Regime regime, int threads) {
  TARGB8888CellDraw cd;
  cd.SetThreadCount(threads);
  cd.SetSize(w, h);
  std::vector<std::unique_ptr<TARGB8888>> images;
  const int iw = full ? w : 256, ih = full ? h : 256;
  // At most four distinct images are made; more layers reuse them in turn, so 64 layers cycle
  // through images 0 to 3.
  for (int i = 0; i < std::min(layers, 4); ++i) images.push_back(MakeLayer(iw, ih, i));
  auto log = [&] {
    for (int i = 0; i < layers; ++i) {
      // Sprites are spread by multiplying by 197 and 131, taken modulo (w - 256) and (h - 256) so
      // that each 256 x 256 sprite fits; at 800 x 600, layer 3 lands at x = 591 % 544 = 47, y =
      // 393 % 344 = 49.
      const float x = full ? 0 : float((i * 197) % (w - 256)), y = full ? 0 : float((i * 131) % (h - 256));
      cd.DrawImageRect(images[i % images.size()].get(), 0, x, y, 0, 0, float(iw), float(ih), float(i), 255, 0,
                       0x00FFFFFF, mode, 1);
    }
  };
  // One untimed frame first, so the first timed frame has an earlier frame to compare against.
  log();
  cd.Render(0, false, 0, 0, 1, 1, 0, 0x20000);
  std::vector<double> times;
  // Room for 65,536 frame times; once it is full, recording stops, so push_back never reallocates
  // inside the timed loop.
  times.reserve(1 << 16);
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    if (regime != kStatic) {
      for (auto& image : images) image->UpdateStamp();
    }
    if (regime == kBlendIn) cd.RequestFullRedraw();
    log();
    cd.Render(0, false, 0, 0, 1, 1, 0, 0x20000);
    benchmark::DoNotOptimize(cd.FrameImage().Bitmap()->Pixel(0, 0));
    if (times.size() < times.capacity()) {
      times.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
    }
  }
  std::sort(times.begin(), times.end());
  if (!times.empty()) {
    // The median sits at index size / 2; the 99th percentile sits at size * 99 / 100, capped at
    // the last index, so 1000 samples use index 990 and 50 samples use index 49.
    state.counters["p50_us"] = times[times.size() / 2];
    state.counters["p99_us"] = times[std::min(times.size() - 1, times.size() * 99 / 100)];
  }
  // kIsRate divides the iteration count by the elapsed time, which gives frames per second.
  state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
  state.SetBytesProcessed(state.iterations() * int64_t{w} * h * 4);
}

void Memcpy(benchmark::State& state, int w, int h) {
  std::vector<uint32_t> from(size_t(w) * h, 0xFF102030u), to(from.size());
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), from.size() * 4);
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  }
  state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
  state.SetBytesProcessed(state.iterations() * int64_t{w} * h * 4);
}

const char* const kRegimes[] = {"static", "dirty", "blendin"};

void Register() {
  benchmark::RegisterBenchmark("memcpy/800x600", Memcpy, 800, 600);
  benchmark::RegisterBenchmark("memcpy/1280x720", Memcpy, 1280, 720);
  // The target scene: 8 whole-screen alpha layers at 720p, every band dirty.
  benchmark::RegisterBenchmark("target/1280x720/full8/alpha/dirty/1thread", Frame, 1280, 720, 8, true, 0, kDirty, 1);
  // Real time decides iterations and reported time here, since the main thread's CPU time would
  // leave out the work done on the other three threads.
  benchmark::RegisterBenchmark("target/1280x720/full8/alpha/dirty/4threads", Frame, 1280, 720, 8, true, 0, kDirty, 4)
      ->UseRealTime();
  for (auto [w, h] : {std::pair{800, 600}, std::pair{1280, 720}}) {
    for (int layers : {1, 4, 16, 64}) {
      for (bool full : {true, false}) {
        for (int regime : {kStatic, kDirty, kBlendIn}) {
          const std::string name = "frame/" + std::to_string(w) + "x" + std::to_string(h) + "/" +
                                   (full ? "full" : "sprite") + std::to_string(layers) + "/alpha/" + kRegimes[regime];
          // A short minimum time, because the grid has 2 sizes x 4 layer counts x 2 layer kinds x
          // 3 regimes = 48 runs.
          benchmark::RegisterBenchmark(name.c_str(), Frame, w, h, layers, full, 0, Regime(regime), 1)
              ->MinTime(0.05);
        }
      }
    }
  }
  // Each blend mode: 720p, 4 whole-screen layers, every band dirty.
  for (int mode = 3; mode <= 10; ++mode) {
    const std::string name = "mode" + std::to_string(mode) + "/1280x720/full4/dirty";
    // Blend modes 3 to 10, eight runs, each with the same four whole-screen layers.
    benchmark::RegisterBenchmark(name.c_str(), Frame, 1280, 720, 4, true, mode, kDirty, 1)->MinTime(0.05);
  }
}

}  // namespace
}  // namespace kel

int main(int argc, char** argv) {
  // The benchmarks are registered at runtime, before the command line is parsed and the runs
  // start, so filters from the command line apply to them.
  kel::Register();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  return 0;
}
