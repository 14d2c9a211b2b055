// The engine's screens against one frame of a game: the engine as kelrun runs it, a
// 640 x 480 picture shown and the script waiting. Both are timed in turn in the same
// iterations; the ratio to the frame is the figure. Opening the save screen with 16 filled
// slots (every slot's header read, its thumbnail put into its picture, decoded at the first
// opening and kept while the slot's file holds the same thumbnail, its text typed): target
// at most 3. Scrolling the backlog one line: target at most 1.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/GameRig.h"
#include "engine/core/KelSystem.h"
#include "engine/interpreter/KelScript.h"
#include "graphics/ALSGBitmap.h"
#include "scene/Input.h"
#include "scene/KelLogData.h"
#include "platform/GameFileSystem.h"
#include "platform/VirtualKeys.h"
#include "platform/Window.h"
#include "screens/KelFileSelectScreen.h"
#include "screens/KelLogScreen.h"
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

// The demo's backlog layout: a 520 x 400 list of 20-pixel letters, entries 6 pixels apart.
constexpr const char* kLogLayout =
    "DefaultViewCount=4\r\nBGColor=$C8000018\r\nEmptyText=(no messages yet)\r\nmsg.position=60,40\r\n"
    "msg.HitSize=0,0,520,400\r\nmsg.TextSize=0,0,520,400\r\nmsg.SelectColor=$40FFFFFF\r\nmsg.Space=6\r\n"
    "Font.Size=20,20\r\nBorderLineColor=$60A0B0FF\r\nno[31]=$40305090,$FFFFFFFF,,,*\r\n";

// A line of the story, two rows in the list: a coloured number, then a speaker's words in
// kana and kanji.
std::string LogText(int n) {
  std::string text = "[c,$ffffd070]No." + std::to_string(n) + "[c]\x81\x75";  // an opening bracket
  for (int k = 0; k < 32; ++k) {
    text += '\x82';
    text += static_cast<char>(0xA0 + (n * 7 + k) % 80);  // hiragana
    if (k % 8 == 7) text += "\x8C\xBE\x97\x74";           // two kanji
  }
  return text + "\x81\x76";  // and its closing bracket
}

// One frame of the backlog screen in which the wheel moves the history one line: the list
// emptied and typed again from the new place, composed and shown, as the engine's backlog
// state runs it. Against two frames of the game: an idle one (nothing new to show, so almost
// nothing to do) and one in which the game's picture moved by a pixel, so that every band is
// composed and shown again, as in a frame where the game moves. Each timed frame follows an
// untimed one of its own kind, so the compositor repaints only what the timed one changes.
// Target: at most 1 frame where the game moves.
void ScrollBacklogOneLine(benchmark::State& state) {
  bench::GameRig rig(Game());
  // A loose file beside the archive, found by the same data-file lookup.
  std::filesystem::create_directories(rig.folder / "System" / "Log");
  rig.files.WriteFile("System\\Log\\Layout.dat", kLogLayout);
  for (int i = 0; i < 10; ++i) rig.Tick();
  TKelSystem* system = rig.engine->System();
  if (!rig.form->Started() || !system || system->HaltMode != kHaltNone || !system->GameThread().LogData()) {
    state.SkipWithError("the game did not start");
    return;
  }
  TKelScript& game = system->GameThread();
  for (int n = 0; n < 200; ++n) game.LogData()->Add(LogText(n), "Mika", "", 0, 0, 255, 0);
  KelLogScreen screen(game);
  if (!screen.LayoutExists()) {
    state.SkipWithError("no backlog layout");
    return;
  }
  TInput& input = rig.headless.input;
  const auto send = [&](platform::EventKind kind, uint16_t key, int wheel) {
    platform::Event e;
    e.kind = kind;
    e.key = key;
    e.wheel = wheel;
    input.HandleEvent(e);
  };
  const auto screenFrame = [&] {
    input.Poll();
    screen.Update(16);
    screen.Draw();
    system->DrawFrame(nullptr, false);
  };
  Clock::duration scroll{}, typing{}, composing{}, showing{}, idle{}, moving{};
  bool shift = true;
  double shown = 0;
  for (auto _ : state) {
    // From the oldest entries, where the list is full.
    screen.Open();
    send(platform::EventKind::KeyDown, vk::Home, 0);
    screenFrame();
    send(platform::EventKind::KeyUp, vk::Home, 0);
    screenFrame();
    send(platform::EventKind::Wheel, 0, -1);
    // The frame of screenFrame, its three steps timed apart.
    const auto start = Clock::now();
    input.Poll();
    screen.Update(16);
    const auto typed = Clock::now();
    screen.Draw();
    const auto composed = Clock::now();
    system->DrawFrame(nullptr, false);
    const auto shownAt = Clock::now();
    scroll += shownAt - start;
    typing += typed - start;
    composing += composed - typed;
    showing += shownAt - composed;
    shown += screen.LineCount();
    screen.Close();
    rig.Tick();
    auto frameStart = Clock::now();
    rig.Tick();
    idle += Clock::now() - frameStart;
    // The game's picture moved by a pixel: every band composed and shown again.
    game.ExecCommandText(shift ? "\\p,1,0,0,0" : "\\p,0,0,0,0");
    shift = !shift;
    frameStart = Clock::now();
    rig.Tick();
    moving += Clock::now() - frameStart;
  }
  const double n = static_cast<double>(state.iterations());
  const auto us = [n](Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count() / n; };
  state.counters["entries_shown"] = shown / n;
  state.counters["typing_us"] = us(typing);
  state.counters["composing_us"] = us(composing);
  state.counters["showing_us"] = us(showing);
  state.counters["scroll_us"] = us(scroll);
  state.counters["idle_frame_us"] = us(idle);
  state.counters["moving_frame_us"] = us(moving);
  state.counters["scroll_per_idle_frame"] = us(scroll) / us(idle);
  state.counters["scroll_per_moving_frame"] = us(scroll) / us(moving);  // target: at most 1
}
BENCHMARK(ScrollBacklogOneLine)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace kel

BENCHMARK_MAIN();
