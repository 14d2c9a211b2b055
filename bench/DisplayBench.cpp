// Presenting frames through the display component on SDL's software renderer (dummy video
// driver), whole frames and single 100-row bands, against memcpy of the same bytes.

#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "graphics/DDDD7.h"
#include "platform/posix/SystemClock.h"
#include "platform/sdl/SdlWindow.h"

namespace kel {
namespace {

struct Display {
  platform::SdlWindow window;
  platform::SystemClock clock;
  TDDDD7 ddraw{window, clock};

  Display(int width, int height) {
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
    if (!window.Open(width, height)) std::abort();
    ddraw.InitialScreenWidth = width;
    ddraw.InitialScreenHeight = height;
    if (!ddraw.TryInitialize() || window.RendererName() != "software") std::abort();
  }
};

// rows = 0: the whole frame; otherwise one band of that many rows, moving down each frame.
void Present(benchmark::State& state, int width, int height, int rows) {
  Display display(width, height);
  TDDDDGenSurface& back = *display.ddraw.BackBuffer();
  int band = 0;
  for (auto _ : state) {
    TDDDDSurfaceDesc desc;
    back.Lock(desc);
    desc.Pixels[0] ^= 1;
    if (rows > 0) {
      back.MarkRows(band, band + rows);
      band = (band + rows) % (height - rows + 1);
    }
    back.Unlock();
    display.ddraw.Present();
  }
  state.SetBytesProcessed(state.iterations() * int64_t{width} * (rows > 0 ? rows : height) * 4);
}

void Memcpy(benchmark::State& state, int width, int rows) {
  std::vector<uint32_t> from(size_t(width) * rows, 0xFF102030u), to(from.size());
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), from.size() * 4);
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * int64_t(from.size()) * 4);
}

BENCHMARK_CAPTURE(Present, full_800x600, 800, 600, 0);
BENCHMARK_CAPTURE(Memcpy, full_800x600, 800, 600);
BENCHMARK_CAPTURE(Present, band100_800x600, 800, 600, 100);
BENCHMARK_CAPTURE(Memcpy, band100_800x600, 800, 100);
BENCHMARK_CAPTURE(Present, full_1280x720, 1280, 720, 0);
BENCHMARK_CAPTURE(Memcpy, full_1280x720, 1280, 720);
BENCHMARK_CAPTURE(Present, band100_1280x720, 1280, 720, 100);
BENCHMARK_CAPTURE(Memcpy, band100_1280x720, 1280, 100);

}  // namespace
}  // namespace kel
