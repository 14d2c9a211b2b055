// Presenting frames through the display component on SDL's software renderer (dummy video
// driver), whole frames and single 100-row bands, against memcpy of the same bytes; and whole
// frames of a title-like 800 x 600 scene composed and presented: still, still but shown
// anyway (as every frame was before unchanged frames were left alone), and with one small
// sprite moving, the limit a still frame is held to (at most 0.05 of it).

#include <SDL.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "graphics/ARGB8888CellDraw.h"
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

std::unique_ptr<TARGB8888> Picture(int w, int h, bool soft, uint32_t seed) {
  auto image = std::make_unique<TARGB8888>();
  image->SetSize(w, h);
  TALSGBitmap& b = *image->Bitmap();
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const uint32_t a = soft ? uint32_t(std::min({x, y, w - 1 - x, h - 1 - y, 15}) * 17) : 255u;
      b.Pixel(0, y)[x] = a << 24 | uint32_t(x * 255 / w) << 16 | uint32_t(y * 255 / h) << 8 | (seed * 50 & 255);
    }
  }
  b.ReplicateEdges();
  image->RecomputeAlpha();
  return image;
}

enum SceneRegime { kStill, kStillShown, kMoving };

// One frame of a title screen: a background, a caption and two buttons, and a 64 x 64 sprite
// that stands still or moves 3 pixels a frame.
void ComposeAndPresent(benchmark::State& state, SceneRegime regime) {
  Display display(800, 600);
  display.ddraw.SetShowEveryFrame(regime == kStillShown);
  TARGB8888CellDraw cd;
  cd.SetThreadCount(1);
  cd.SetSize(800, 600);
  const auto background = Picture(800, 600, false, 0), caption = Picture(480, 90, true, 1),
             button = Picture(160, 40, true, 2), sprite = Picture(64, 64, true, 3);
  int step = 0;
  auto frame = [&] {
    cd.DrawImageRect(background.get(), 0, 0, 0, 0, 0, 800, 600, 0, 255, 0, 0xFFFFFF, 1, 1);
    cd.DrawImageRect(caption.get(), 0, 160, 120, 0, 0, 480, 90, 1, 255, 0, 0xFFFFFF, 1, 1);
    cd.DrawImageRect(button.get(), 0, 320, 300, 0, 0, 160, 40, 2, 255, 0, 0xFFFFFF, 1, 1);
    cd.DrawImageRect(button.get(), 0, 320, 370, 0, 0, 160, 40, 2, 255, 0, 0xFFFFFF, 1, 1);
    const float x = regime == kMoving ? float(step * 3 % 700) : 40;
    cd.DrawImageRect(sprite.get(), 0, x, 470, 0, 0, 64, 64, 3, 255, 0, 0xFFFFFF, 1, 1);
    cd.Render(0, false, 0, 0, 1, 1, 0, 0x20000);
    cd.DrawToDDraw(display.ddraw, 0, 0, false, false, 800, 600);
    ++step;
  };
  for (int i = 0; i < 3; ++i) frame();  // the first frame paints and presents everything
  for (auto _ : state) frame();
}

BENCHMARK_CAPTURE(ComposeAndPresent, still_800x600, kStill);
BENCHMARK_CAPTURE(ComposeAndPresent, still_shown_800x600, kStillShown);
BENCHMARK_CAPTURE(ComposeAndPresent, one_moving_sprite_800x600, kMoving);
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
