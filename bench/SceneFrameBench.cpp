// A whole frame, script to screen: the engine as kelrun runs it (virtual clock, headless
// display) over a game whose script makes 200 "img" objects at 1280x720 (a full-screen
// background and sprites of 64 to 256 pixels with soft alpha edges), 100 of which always
// have a move in progress. One iteration is one engine tick: the script's lines, the
// objects' update and draw, the animations' layer pass, the compositor's logging, sorting,
// comparing and band painting (one thread), and the present on the headless display.
// Pixel work is the band painting (timed through the compositor's paint observer) and the
// present (timed around the display); everything else counts as outside it. The limit is a
// copy of one 1280x720 frame, the least pixel work a frame can cost.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "app/DisplayPair.h"
#include "bench/GameRig.h"
#include "engine/core/KelEngine.h"
#include "engine/core/KelSystem.h"
#include "engine/interpreter/KelScript.h"
#include "foundation/ErrorLog.h"
#include "foundation/SystemData.h"
#include "graphics/ARGB8888CellDraw.h"
#include "graphics/KelGraphic.h"
#include "tools/ArchiveWriter.h"
#include "tools/ImageWriters.h"

namespace kel {
namespace {

using Clock = std::chrono::steady_clock;

constexpr int kWidth = 1280, kHeight = 720;
constexpr int kObjects = 200, kMoving = 100, kGroups = 4;
const int kSpriteSizes[] = {64, 96, 128, 160, 192, 224, 256, 128};

std::string Picture(int w, int h, bool sprite, int seed) {
  TALSGBitmap b;
  b.SetSize(w, h);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const int r = (x * 255 / w + seed * 40) & 255, g = (y * 255 / h) & 255, bl = (seed * 70 + x + y) & 255;
      int a = 255;
      if (sprite) {  // a disc, softened over a few pixels at its rim
        const double d = std::hypot(x + 0.5 - w / 2.0, y + 0.5 - h / 2.0);
        a = static_cast<int>(std::lround(std::clamp((w / 2.0 - d) / 4, 0.0, 1.0) * 255));
      }
      b.Rows[static_cast<size_t>(y)][x] = static_cast<uint32_t>(a) << 24 | static_cast<uint32_t>(r) << 16 |
                                          static_cast<uint32_t>(g) << 8 | static_cast<uint32_t>(bl);
    }
  }
  b.ReplicateEdges();
  return tools::EncodePng(b, sprite ? tools::PngKind::Rgba : tools::PngKind::Rgb);
}

// Home and away positions of object i (sprites start partly off the edges as games place them).
int HomeX(int i) { return (i * 137) % (kWidth - 100) - 60; }
int HomeY(int i) { return (i * 71) % (kHeight - 80) - 40; }
int AwayX(int i) { return (i * 53 + 400) % (kWidth - 100) - 60; }
int AwayY(int i) { return (i * 97 + 200) % (kHeight - 80) - 40; }

// Appends one script line made of the parts.
void Line(std::string& s, std::initializer_list<std::string_view> parts) {
  for (std::string_view part : parts) s += part;
  s += "\r\n";
}

// Object 0 is the background; 1..100 move, in four groups, each group starting a move of
// 1.2 s every second (staggered by 250 ms), so every moving object is always under way.
std::string Script() {
  std::string s = "@@reset\r\n@@top\r\n";
  auto str = [](int v) { return std::to_string(v); };
  for (int i = 0; i < kObjects; ++i) Line(s, {"\\gvar,img,o", str(i)});
  s += "\\scp,o0\r\n\\l,\"bg.png\"\r\n\\e,1\r\n\\p,0,0,0,0\r\n";
  for (int i = 1; i < kObjects; ++i) {
    Line(s, {"\\scp,o", str(i)});
    Line(s, {"\\l,\"s", str(i % 8), ".png\""});
    Line(s, {"\\e,1"});
    Line(s, {"\\p,", str(HomeX(i)), ",", str(HomeY(i)), ",", str(i), ",0"});
  }
  s += "@@loop\r\n";
  for (int phase = 0; phase < 2 * kGroups; ++phase) {
    const bool away = phase < kGroups;
    for (int i = 1; i <= kMoving; ++i) {
      if (i % kGroups != phase % kGroups) continue;
      Line(s, {"\\scp,o", str(i)});
      Line(s, {"\\p,", str(away ? AwayX(i) : HomeX(i)), ",", str(away ? AwayY(i) : HomeY(i)), ",", str(i), ",1200"});
    }
    Line(s, {"\\wait,250"});
  }
  Line(s, {"\\jmp,@@loop"});
  return s;
}

// The engine's display, with the time of each present added up.
class TimedDisplay : public EngineDisplay {
 public:
  explicit TimedDisplay(EngineDisplay& inner) : inner_(inner) {}
  void SetMessageHandler(MessageKeyHandler handler) override { inner_.SetMessageHandler(std::move(handler)); }
  bool Open(int width, int height) override { return inner_.Open(width, height); }
  bool Ready() const override { return inner_.Ready(); }
  int Width() const override { return inner_.Width(); }
  int Height() const override { return inner_.Height(); }
  bool IsFullScreen() const override { return inner_.IsFullScreen(); }
  void ToggleFullScreen() override { inner_.ToggleFullScreen(); }
  void ApplyScreenMode() override { inner_.ApplyScreenMode(); }
  AppliedScreenMode AppliedMode() const override { return inner_.AppliedMode(); }
  void SetVsync(bool on) override { inner_.SetVsync(on); }
  PresentResult Present(TKelGraphic& graphic, int x, int y, int width, int height, bool forceFull, bool interlaced,
                        bool engineScreen, bool activeForm, uint32_t windowColour) override {
    const auto start = Clock::now();
    const PresentResult result =
        inner_.Present(graphic, x, y, width, height, forceFull, interlaced, engineScreen, activeForm, windowColour);
    spent += Clock::now() - start;
    ++presents;
    return result;
  }
  void DrawHaltText(const std::vector<HaltTextLine>& lines, std::string_view fontName) override {
    inner_.DrawHaltText(lines, fontName);
  }
  Clock::duration spent{};
  int64_t presents = 0;

 private:
  EngineDisplay& inner_;
};

std::vector<tools::ArchiveEntry> Game() {
  std::vector<tools::ArchiveEntry> entries = {{"StartUp.s", Script()},
                                              {"System\\etc\\Game.dat", bench::GameSettings(kWidth, kHeight)},
                                              {"bg.png", Picture(kWidth, kHeight, false, 0)}};
  for (int k = 0; k < 8; ++k) {
    std::string name = "s";
    name += std::to_string(k);
    name += ".png";
    entries.push_back({name, Picture(kSpriteSizes[k], kSpriteSizes[k], true, k)});
  }
  return entries;
}

// The game on disk and the engine over it, drawing through the timed display.
struct Rig {
  Rig() : game(Game(), [this](DisplayPair& pair) -> EngineDisplay& { return timed.emplace(pair); }) {}

  void Tick() {
    game.DispatchEvents();
    game.Tick();
  }
  bool Halted() { return !game.Running(); }
  std::string Failure() const { return bench::GameRig::Failure(); }
  TARGB8888CellDraw* Compositor() {
    TKelSystem* system = game.engine->System();
    return system ? system->GameThread().Graphic().CellDraw() : nullptr;
  }

  std::optional<TimedDisplay> timed;  // made with the rig's display, before the engine
  bench::GameRig game;
};

// One measured tick, apart from the warm-up ones, so that an instruction count
// (valgrind --tool=callgrind --toggle-collect='*MeasuredTick*') covers exactly these.
[[gnu::noinline]] void MeasuredTick(Rig& rig) { rig.Tick(); }

void SceneFrame(benchmark::State& state) {
  Rig rig;
  // Start-up, the script's set-up frame and a few frames of motion.
  for (int i = 0; i < 20; ++i) rig.Tick();
  TARGB8888CellDraw* compositor = rig.Compositor();
  if (compositor == nullptr || rig.Halted()) {
    state.SkipWithError(rig.Failure().c_str());
    return;
  }
  compositor->SetThreadCount(1);
  Clock::time_point paintStart;
  Clock::duration paint{};
  compositor->SetPaintObserver([&](bool painting) {
    if (painting) paintStart = Clock::now();
    else paint += Clock::now() - paintStart;
  });
  rig.timed->spent = {};
  rig.timed->presents = 0;
  int64_t painted = 0;
  const auto start = Clock::now();
  for (auto _ : state) {
    MeasuredTick(rig);
    painted += compositor->PaintedBands();
  }
  int64_t records = 0;  // of the last frame, over its bands
  for (int32_t b = 0; b < compositor->BandCount(); ++b) records += static_cast<int64_t>(compositor->BandLog(b).Count());
  const double total = std::chrono::duration<double>(Clock::now() - start).count();
  const double pixels = std::chrono::duration<double>(paint + rig.timed->spent).count();
  compositor->SetPaintObserver(nullptr);
  if (rig.Halted()) state.SkipWithError(rig.Failure().c_str());
  const double n = static_cast<double>(state.iterations());
  state.counters["fps"] = n / total;
  state.counters["outside_share"] = total > 0 ? 1 - pixels / total : 0;
  state.counters["paint_ms"] = std::chrono::duration<double, std::milli>(paint).count() / n;
  state.counters["present_ms"] = std::chrono::duration<double, std::milli>(rig.timed->spent).count() / n;
  state.counters["bands"] = static_cast<double>(painted) / n;
  state.counters["presents"] = static_cast<double>(rig.timed->presents) / n;
  state.counters["band_records"] = static_cast<double>(records);
}
BENCHMARK(SceneFrame)->Unit(benchmark::kMillisecond);

void FrameCopyLimit(benchmark::State& state) {
  std::vector<uint32_t> a(kWidth * kHeight, 1), b(kWidth * kHeight);
  for (auto _ : state) {
    std::memcpy(b.data(), a.data(), a.size() * 4);
    benchmark::DoNotOptimize(b.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(FrameCopyLimit)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace kel

BENCHMARK_MAIN();
