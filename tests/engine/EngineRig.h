#pragma once
// A game folder and the engine over the headless devices, in-process: the engine tests and
// the program tests that need to reach inside a run share it.

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/DisplayPair.h"
#include "app/HeadlessDisplay.h"
#include "app/HeadlessServices.h"
#include "commands/ObjectCommandSets.h"
#include "engine/core/KelEngine.h"
#include "engine/core/KelSystem.h"
#include "engine/interpreter/KelReader.h"
#include "engine/interpreter/KelScript.h"
#include "foundation/ErrorLog.h"
#include "foundation/SystemData.h"
#include "platform/headless/FixedFontEnumerator.h"
#include "platform/headless/FixedSystemInfo.h"
#include "platform/headless/ScriptedMessageBoxes.h"
#include "tests/support/FontTableReset.h"
#include "tests/support/TempDir.h"
#include "tools/ArchiveWriter.h"

namespace kel::test {

class EngineRig {
 public:
  // One archive of the entries and a "Game.dat" of a 640 x 480 game with the settings added.
  EngineRig(std::vector<tools::ArchiveEntry> entries, const std::string& settings) {
    entries.push_back({"System\\etc\\Game.dat", "GameTitle=Rig\r\nScreenWidth=640\r\nScreenHeight=480\r\n" + settings});
    std::filesystem::create_directories(dir / "GameData");
    tools::WriteArchiveFiles(dir / "GameData" / "data0.pack", entries, {});
  }
  explicit EngineRig(std::vector<tools::ArchiveEntry> entries) : EngineRig(std::move(entries), std::string()) {}
  // A copy of a whole game folder.
  explicit EngineRig(const std::filesystem::path& game) {
    std::filesystem::copy(game, dir.path(), std::filesystem::copy_options::recursive);
  }
  ~EngineRig() {
    if (engine) engine->Shutdown();
    // The game's settings and fonts went to the process-wide record and table.
    InitSystemConfig();
    ResetFontTable();
  }

  bool Start(std::string_view userSettings = {}) {
    if (!userSettings.empty()) dir.Write("GameData/System/config.txt", userSettings);
    InitSystemConfig();
    SetErrorLogFolder(dir.path());
    ClearErrorLog();
    SetErrorFlag(false);
    display.Window().Open(640, 480);
    EngineDevices d;
    d.window = &display.Window();
    d.display = &pair;
    d.clock = &headless.clock;
    d.files = &files;
    d.boxes = &boxes;
    d.systemInfo = &info;
    d.fonts = &fonts;
    d.sound = sound ? sound : &headless.sound;
    d.openSound = openSound;
    d.soundFocus = soundFocus;
    d.makeConfigDialog = makeConfigDialog;
    d.makeScreens = makeScreens;
    d.makeSound = makeSound;
    d.input = &headless.input;
    d.parts = composing ? static_cast<NullPartsFactory*>(&headless.graphicParts) : &headless.parts;
    d.logData = &headless.logData;
    d.stackSave = &headless.stackSave;
    d.makeSaveData = headless.services.makeSaveData;
    d.chooseQuickLoad = chooseQuickLoad;
    d.prepareScript = [](TKelScript& script) { InstallObjectCommands(script.ObjectCommands()); };
    d.randomSeed = 1;
    engine = std::make_unique<KelEngine>(std::move(d));
    return engine->StartUp();
  }
  void Step(int n = 1) {
    for (int i = 0; i < n; ++i) engine->Step();
  }
  TKelSystem& System() { return *engine->System(); }
  TKelScript& Game() { return System().GameThread(); }
  std::string Label(TKelScript& script) { return script.Reader().GetCurrentLabel(); }

  TempDir dir;
  platform::GameFileSystem files{dir.path()};
  HeadlessServices headless{files};
  platform::ScriptedMessageBoxes boxes;
  HeadlessDisplay display{headless.clock};
  DisplayPair pair{display.DDraw()};
  platform::FixedSystemInfo info;
  platform::FixedFontEnumerator fonts;
  TSound* sound = nullptr;  // else the headless null sound
  // A program's own sound, opened and made by the start-up (they win over `sound`).
  std::function<bool(bool stickyFocus)> openSound;
  std::function<void(bool focused)> soundFocus;
  std::function<std::unique_ptr<TKelConfig>()> makeConfigDialog;
  EngineScreenMakers makeScreens;  // the engine's own screens; unset, the placeholders
  std::function<TSound*()> makeSound;
  std::function<std::string()> chooseQuickLoad;  // the quick-load form's choice
  bool composing = false;  // the real graphic object instead of the null one
  std::unique_ptr<KelEngine> engine;
};

}  // namespace kel::test
