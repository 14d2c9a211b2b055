// Opening the save screen with 16 filled slots (every slot's header read, its thumbnail
// put into its picture, decoded at the first opening and kept while the slot's file holds
// the same thumbnail, its text typed) against one frame of a game: the engine as
// kelrun runs it, a 640 x 480 picture shown and the script waiting. Both are timed in turn
// in the same iterations; the ratio open / frame is the figure (target: at most 3).
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/GameRig.h"
#include "engine/core/KelSystem.h"
#include "engine/interpreter/KelScript.h"
#include "graphics/ALSGBitmap.h"
#include "screens/KelFileSelectScreen.h"
#include "tools/ArchiveWriter.h"
#include "tools/ImageWriters.h"

namespace kel {
namespace {

using Clock = std::chrono::steady_clock;

std::string Picture(int w, int h, uint32_t colour) {
  TALSGBitmap b;
  b.SetSize(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) b.Rows[static_cast<size_t>(y)][x] = colour ^ static_cast<uint32_t>((x ^ y) & 0x3F);
  b.ReplicateEdges();
  return tools::EncodePng(b, tools::PngKind::Rgb);
}

// Sixteen slots a page: a text button and a thumbnail picture each.
std::string Layout() {
  std::string text =
      "mode=1\r\nButtonCount=17\r\nImageCount=16\r\nPageDataCount=16\r\nBlendColor=$80000000\r\n"
      "FileExistsText=No.%%%no %%%4y/%%%mm/%%%dd %%%hh:%%%nn %%%text\r\nFileEmptyExistsText=No.%%%no ----\r\n"
      "NoData=nodata.png\r\nbtn[16].Action=cancel\r\nbtn[16].Filename=face.png\r\n";
  for (int k = 0; k < 16; ++k) {
    const std::string b = "btn[" + std::to_string(k) + "].", i = "img[" + std::to_string(k) + "].";
    const int x = (k % 4) * 160, y = (k / 4) * 120;
    text += b + "Action=data" + std::to_string(k) + "\r\n" + b + "Filename=face.png\r\n" + b + "Position=" +
            std::to_string(x) + "," + std::to_string(y + 70) + ",0\r\n" + b + "TextSize=0,0,160,40\r\n";
    text += i + "Action=data" + std::to_string(k) + "\r\n" + i + "Filename=nodata.png\r\n" + i + "Position=" +
            std::to_string(x) + "," + std::to_string(y) + ",0\r\n";
  }
  return text;
}

std::vector<tools::ArchiveEntry> Game() {
  return {{"StartUp.s", bench::ShowAndWaitScript()},
          {"System\\etc\\Game.dat", bench::GameSettings(640, 480)},
          {"System\\FileSelect\\SaveLayout.dat", Layout()},
          {"System\\FileSelect\\face.png", Picture(160, 40, 0xFF304070)},
          {"System\\FileSelect\\nodata.png", Picture(128, 96, 0xFF404040)},
          {"bg.png", Picture(640, 480, 0xFF6080A0)}};
}

void OpenSaveScreenWith16Slots(benchmark::State& state) {
  bench::GameRig rig(Game());
  for (int i = 0; i < 10; ++i) rig.Tick();
  TKelSystem* system = rig.engine->System();
  if (!rig.form->Started() || !system || system->HaltMode != kHaltNone) {
    state.SkipWithError("the game did not start");
    return;
  }
  TKelScript& game = system->GameThread();
  game.SaveInfo[4] = "a scene";
  for (int n = 0; n < 16; ++n)
    if (!game.SaveGame(KelFileSelectScreen::SlotFileName(n), true)) {
      state.SkipWithError("the saves could not be made");
      return;
    }
  KelFileSelectScreen screen(game, rig.engine->Dialogs());
  Clock::duration open{}, frame{};
  for (auto _ : state) {
    auto start = Clock::now();
    // Closed first, so every opening reads the layout and builds its objects again.
    screen.Close();
    screen.Open(0);
    screen.Draw();
    open += Clock::now() - start;
    start = Clock::now();
    rig.Tick();
    frame += Clock::now() - start;
  }
  const double n = static_cast<double>(state.iterations());
  const double openUs = std::chrono::duration<double, std::micro>(open).count() / n;
  const double frameUs = std::chrono::duration<double, std::micro>(frame).count() / n;
  state.counters["open_us"] = openUs;
  state.counters["frame_us"] = frameUs;
  state.counters["open_per_frame"] = frameUs > 0 ? openUs / frameUs : 0;  // target: at most 3
}
BENCHMARK(OpenSaveScreenWith16Slots)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace kel

BENCHMARK_MAIN();
