/*
 * Builds a whole engine on the headless platform over a small game written into a fresh temporary
 * folder, so a benchmark can run single engine frames through Tick. Members are built in
 * declaration order: folder, then files over the game MakeGame writes there, headless over files,
 * display over headless.clock, and pair over display.DDraw(). The constructor body points the
 * error log at the folder, gathers pointers to members into the engine's devices and hands the
 * engine to the form. The destructor drops the form before deleting the folder.
 */
#pragma once
// One idle frame of a game, the yardstick of the benchmarks of what runs beside the frames:
// the engine as kelrun runs it, a 800 x 600 picture shown and the script waiting, every
// font slot choosing among the installed families.
#include <chrono>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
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

inline std::string Background() {
  TALSGBitmap b;
  b.SetSize(800, 600);
  // Red grows with x and green with y, while blue stays 0 and alpha opaque: at (799, 599) the
  // pixel is 0xFFFEFE00, since 799 * 255 / 800 and 599 * 255 / 600 both give 254.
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
  // Eight slots, 0 to 7, each get one list entry naming system, with lines ending in CR LF like
  // the other archived game files.
  for (int slot = 0; slot < 8; ++slot) text += "font[" + std::to_string(slot) + "].list[0]=system\r\n";
  return text;
}

struct IdleGameRig {
  IdleGameRig()
      : folder(std::filesystem::temp_directory_path() / ("kel-settings-" + std::to_string(std::random_device()()))),
        files(MakeGame(folder)),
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
    devices.display = &pair;
    devices.clock = &headless.clock;
    devices.files = &files;
    devices.boxes = &boxes;
    devices.systemInfo = &systemInfo;
    devices.fonts = &fonts;
    devices.input = &headless.input;
    devices.parts = &headless.graphicParts;
    devices.logData = &headless.logData;
    devices.stackSave = &headless.stackSave;
    // Handed to the engine to install the object commands into a script's command set.
    devices.prepareScript = [](TKelScript& script) { InstallObjectCommands(script.ObjectCommands()); };
    // A fixed seed, so every rig starts from the same random sequence.
    devices.randomSeed = 1;
    auto owned = std::make_unique<KelEngine>(std::move(devices));
    // A raw, non-owning pointer taken before the engine moves into the form; it stays valid only
    // while form holds it.
    engine = owned.get();
    form = std::make_unique<TForm1>(display.Window(), headless.clock, std::move(owned));
  }
  ~IdleGameRig() {
    form.reset();
    std::error_code ec;
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::filesystem::remove_all(folder, ec);
  }

  // Static and returning its argument, so it can run in the member initialiser list before files
  // is built. StartUp.s loads bg.png into the bg image, then holds on \wait,999999.
  static const std::filesystem::path& MakeGame(const std::filesystem::path& folder) {
    std::filesystem::create_directories(folder / "GameData");
    tools::WriteArchiveFiles(
        folder / "GameData" / "data0.pack",
        {{"StartUp.s", "@@reset\r\n@@top\r\n\\gvar,img,bg\r\n\\scp,bg\r\n\\l,\"bg.png\"\r\n\\e,1\r\n\\p,0,0,0,0\r\n"
                       "\\wait,999999\r\n"},
         {"System\\etc\\Game.dat", "GameTitle=Bench\r\nScreenWidth=800\r\nScreenHeight=600\r\n"},
         {"System\\Font\\fontdata.dat", FontData()},
         {"bg.png", Background()}},
        {});
    return folder;
  }

  void Tick() { form->EngineTick(); }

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
