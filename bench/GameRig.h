#pragma once
// A game written to disk (the entries of its one archive) and the engine over it, assembled
// as kelrun assembles it: the yardstick frame of the benchmarks of what runs beside the
// frames, and the set-up of the scene benchmarks. IdleGame() is the usual yardstick: an
// 800 x 600 picture shown and the script waiting, every font slot choosing among the
// installed families.
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "app/DisplayPair.h"
#include "app/HeadlessDisplay.h"
#include "app/HeadlessServices.h"
#include "commands/ObjectCommandSets.h"
#include "engine/core/Form1.h"
#include "engine/core/KelEngine.h"
#include "engine/core/KelSystem.h"
#include "engine/interpreter/KelScript.h"
#include "foundation/ErrorLog.h"
#include "foundation/SystemData.h"
#include "graphics/ALSGBitmap.h"
#include "platform/GameFileSystem.h"
#include "platform/headless/FixedFontEnumerator.h"
#include "platform/headless/FixedSystemInfo.h"
#include "platform/headless/ScriptedMessageBoxes.h"
#include "tools/ArchiveWriter.h"
#include "tools/ImageWriters.h"

namespace kel::bench {

// The start-up script of a game that shows "bg.png" and waits.
inline std::string ShowAndWaitScript() {
  return "@@reset\r\n@@top\r\n\\gvar,img,bg\r\n\\scp,bg\r\n\\l,\"bg.png\"\r\n\\e,1\r\n\\p,0,0,0,0\r\n\\wait,999999\r\n";
}

// "System\etc\Game.dat" of a game of that screen size.
inline std::string GameSettings(int width, int height) {
  return "GameTitle=Bench\r\nScreenWidth=" + std::to_string(width) + "\r\nScreenHeight=" + std::to_string(height) +
         "\r\n";
}

inline std::string Background() {
  TALSGBitmap b;
  b.SetSize(800, 600);
  for (int y = 0; y < 600; ++y)
    for (int x = 0; x < 800; ++x)
      b.Rows[static_cast<size_t>(y)][x] = 0xFF000000u | static_cast<uint32_t>(x * 255 / 800) << 16 |
                                          static_cast<uint32_t>(y * 255 / 600) << 8;
  b.ReplicateEdges();
  return tools::EncodePng(b, tools::PngKind::Rgb);
}

// Every slot chooses among the installed families, as games' font lists do.
inline std::string FontData() {
  std::string text = "show=enable\r\n";
  for (int slot = 0; slot < 8; ++slot) text += "font[" + std::to_string(slot) + "].list[0]=system\r\n";
  return text;
}

inline std::vector<tools::ArchiveEntry> IdleGame() {
  return {{"StartUp.s", ShowAndWaitScript()},
          {"System\\etc\\Game.dat", GameSettings(800, 600)},
          {"System\\Font\\fontdata.dat", FontData()},
          {"bg.png", Background()}};
}

struct GameRig {
  // The display the engine draws through, given the rig's own (by default that one).
  using WrapDisplay = std::function<EngineDisplay&(DisplayPair& pair)>;

  explicit GameRig(std::vector<tools::ArchiveEntry> game = IdleGame(), const WrapDisplay& wrap = {})
      : folder(std::filesystem::temp_directory_path() / ("kel-bench-game-" + std::to_string(std::random_device()()))),
        files(MakeGame(folder, game)),
        headless(files),
        display(headless.clock),
        pair(display.DDraw()) {
    SetErrorLogFolder(folder);
    ClearErrorLog();
    SetErrorFlag(false);
    InitSystemConfig();
    display.Window().Open(640, 480);
    EngineDevices devices;
    devices.window = &display.Window();
    devices.display = wrap ? &wrap(pair) : &pair;
    devices.clock = &headless.clock;
    devices.files = &files;
    devices.boxes = &boxes;
    devices.systemInfo = &systemInfo;
    devices.fonts = &fonts;
    devices.input = &headless.input;
    devices.inputEvent = [this](const platform::Event& event) { headless.input.HandleEvent(event); };
    devices.parts = &headless.graphicParts;
    devices.logData = &headless.logData;
    devices.stackSave = &headless.stackSave;
    devices.makeSaveData = headless.services.makeSaveData;
    devices.prepareScript = [](TKelScript& script) { InstallObjectCommands(script.ObjectCommands()); };
    devices.randomSeed = 1;
    auto owned = std::make_unique<KelEngine>(std::move(devices));
    engine = owned.get();
    form = std::make_unique<TForm1>(display.Window(), headless.clock, std::move(owned));
  }
  ~GameRig() {
    form.reset();
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
  }
  GameRig(const GameRig&) = delete;
  GameRig& operator=(const GameRig&) = delete;

  static const std::filesystem::path& MakeGame(const std::filesystem::path& folder,
                                               const std::vector<tools::ArchiveEntry>& game) {
    std::filesystem::create_directories(folder / "GameData");
    tools::WriteArchiveFiles(folder / "GameData" / "data0.pack", game, {});
    return folder;
  }

  // One engine tick, as kelrun's loop runs it without input.
  void Tick() { form->EngineTick(); }
  // The window's queued events handed to the form, as kelrun does before each tick.
  void DispatchEvents() {
    platform::Event event;
    while (display.Window().IsShowing() && display.Window().PollEvent(event)) form->Dispatch(event);
  }
  // Started and running: not halted, not failed.
  bool Running() {
    TKelSystem* system = engine->System();
    return form->Started() && !engine->Fatal() && system != nullptr && system->HaltMode == kHaltNone;
  }
  // What stopped the game: its error log.
  static std::string Failure() {
    std::string text = "the game halted:";
    for (const std::string& line : ErrorLogLines()) text += " " + line;
    return text;
  }

  std::filesystem::path folder;
  platform::GameFileSystem files;
  HeadlessServices headless;
  HeadlessDisplay display;
  DisplayPair pair;
  platform::ScriptedMessageBoxes boxes;
  platform::FixedSystemInfo systemInfo;
  platform::FixedFontEnumerator fonts;
  KelEngine* engine = nullptr;
  std::unique_ptr<TForm1> form;
};

}  // namespace kel::bench
