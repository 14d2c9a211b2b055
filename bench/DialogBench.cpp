// The dialog host against one idle frame of a game (800 x 600, the engine as kelrun runs
// it), timed in turn in the same iterations:
//   first_per_frame: a run's first box, from a host that has drawn nothing (its ImGui
//     context and font atlas made then), to its first picture shown (target: at most 10);
//   later_per_frame: every later box to its first picture (target: at most 1);
//   open_per_frame: one frame while a box stays open (target: at most 1.5).
// The idle frame shows nothing new; the same ratios against a frame that shows the whole
// picture again (`*_per_moving_frame`) say what a box costs beside a game that moves.
// Each box is drawn over the game's picture into the same window, with Japanese texts.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

#include "bench/GameRig.h"
#include "platform/GlyphRasterizer.h"
#include "screens/dialogs/DialogHost.h"
#include "screens/dialogs/MessageBoxForm.h"

namespace kel {
namespace {

using Clock = std::chrono::steady_clock;

// Gives a form `frames` frames after its first, then none: the form closes as by its
// window's close.
class CountedFrames : public DialogFrameSource {
 public:
  bool NextFrame() override { return left_-- > 0; }
  bool InputPending() const override { return false; }
  void Give(int frames) { left_ = frames; }

 private:
  int left_ = 0;
};

platform::MessageBoxRequest Question() {
  platform::MessageBoxRequest box;
  box.caption = "\x8A\x6D\x94\x46";  // "確認"
  // "セーブデータを上書きしますか？"
  box.text = "\x83\x5A\x81\x5B\x83\x75\x83\x66\x81\x5B\x83\x5E\x82\xF0\x8F\xE3\x8F\x91\x82\xAB\x82\xB5\x82\xDC"
             "\x82\xB7\x82\xA9\x81\x48";
  box.buttons = {{"\x82\xCD\x82\xA2(&Y)", platform::ButtonRole::Yes, 'Y'},
                 {"\x82\xA2\x82\xA2\x82\xA6(&N)", platform::ButtonRole::No, 'N'}};
  box.defaultButton = 1;
  return box;
}

std::unique_ptr<DialogHost> MakeHost(bench::GameRig& rig, CountedFrames& frames) {
  auto host = std::make_unique<DialogHost>(rig.display.Window(), rig.headless.clock, platform::kPinnedFontFile);
  host->SetBackdrop([&rig](std::vector<uint32_t>& pixels, int& width, int& height) {
    return CopyBackBuffer(rig.display.DDraw(), pixels, width, height);
  });
  host->SetFrameSource(&frames);
  return host;
}

double Us(Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); }

void DialogAgainstAGameFrame(benchmark::State& state) {
  bench::GameRig rig;
  for (int i = 0; i < 10; ++i) rig.Tick();
  if (!rig.form->Started()) {
    state.SkipWithError("the game did not start");
    return;
  }
  const platform::MessageBoxRequest box = Question();
  constexpr int kOpenFrames = 20;
  CountedFrames frames;
  Clock::duration first{}, later{}, open{}, game{}, repaint{};
  for (auto _ : state) {
    // A fresh host: the first box of a run.
    {
      frames.Give(0);
      auto start = Clock::now();
      auto host = MakeHost(rig, frames);
      MessageBoxForm form(box);
      host->RunModal(form);
      first += Clock::now() - start;
      // A later box: one picture, then one that stays open for a while.
      start = Clock::now();
      MessageBoxForm again(box);
      host->RunModal(again);
      later += Clock::now() - start;
      frames.Give(kOpenFrames);
      start = Clock::now();
      MessageBoxForm stays(box);
      host->RunModal(stays);
      open += Clock::now() - start;
    }
    // The game's first frame after a box shows its picture again: untimed.
    rig.Tick();
    auto start = Clock::now();
    rig.Tick();
    game += Clock::now() - start;
    // A frame whose whole picture is shown again, as a frame where the game moves shows it.
    start = Clock::now();
    rig.form->FormPaint();
    rig.Tick();
    repaint += Clock::now() - start;
  }
  const double n = static_cast<double>(state.iterations());
  const double gameUs = Us(game) / n;
  const double laterUs = Us(later) / n;
  // The open box's frames beyond its first.
  const double openUs = (Us(open) / n - laterUs) / kOpenFrames;
  state.counters["game_frame_us"] = gameUs;
  state.counters["first_us"] = Us(first) / n;
  state.counters["later_us"] = laterUs;
  state.counters["open_frame_us"] = openUs;
  const double movingUs = Us(repaint) / n;
  state.counters["moving_frame_us"] = movingUs;
  state.counters["later_per_moving_frame"] = laterUs / movingUs;
  state.counters["open_per_moving_frame"] = openUs / movingUs;
  state.counters["first_per_frame"] = Us(first) / n / gameUs;  // target: at most 10
  state.counters["later_per_frame"] = laterUs / gameUs;        // target: at most 1
  state.counters["open_per_frame"] = openUs / gameUs;          // target: at most 1.5
}
BENCHMARK(DialogAgainstAGameFrame)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kel

BENCHMARK_MAIN();
