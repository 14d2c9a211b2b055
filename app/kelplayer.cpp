// kelplayer [GAME_DIR]: plays the game in GAME_DIR (default: the current folder) in a window.

#include <cstdio>
#include <filesystem>
#include <string_view>

#include "app/DisplayPair.h"
#include "app/HeadlessServices.h"
#include "app/SoundRig.h"
#include "commands/ObjectCommandSets.h"
#include "engine/core/Form1.h"
#include "engine/core/KelEngine.h"
#include "engine/core/KelSystem.h"
#include "engine/core/SingleInstance.h"
#include "engine/interpreter/KelScript.h"
#include "graphics/DDDD7.h"
#include "foundation/ErrorLog.h"
#include "platform/FontEnumerator.h"
#include "platform/GameFileSystem.h"
#include "graphics/SystemFontCache.h"
#include "platform/GlyphRasterizer.h"
#include "platform/InstanceLock.h"
#include "platform/posix/FileRegistryStore.h"
#include "platform/posix/PosixDesktop.h"
#include "platform/posix/SystemClock.h"
#include "platform/sdl/SdlAudioDevice.h"
#include "platform/sdl/SdlSystemInfo.h"
#include "platform/sdl/SdlWindow.h"
#include "scene/Input.h"
#include "platform/sdl/SdlClipboard.h"
#include "platform/sdl/SdlInputDevice.h"
#include "platform/dbus/StatusNotifierIcon.h"
#include "screens/dialogs/DialogHost.h"
#include "screens/dialogs/EngineScreenSet.h"
#include "screens/dialogs/HostedScriptDialogs.h"
#include "screens/dialogs/SettingsForm.h"
#include "engine/bindings/DllSystemInfo.h"
#include "screens/EnvironmentReport.h"
#include "screens/dialogs/MessageBoxForm.h"

int main(int argc, char** argv) {
  namespace fs = std::filesystem;
  using namespace kel;
  if (argc > 1 && std::string_view(argv[1]) == "--help") {
    std::printf("usage: kelplayer [GAME_DIR]\n");
    return 0;
  }
  platform::LetOversizeWritesFail();
  std::error_code ec;
  fs::path root = argc > 1 ? fs::path(argv[1]) : fs::current_path(ec);
  if (!fs::is_directory(root, ec)) {
    std::fprintf(stderr, "kelplayer: %s is not a folder\n", root.c_str());
    return 2;
  }
  // One copy a game: the same folder reached through links is the same game.
  fs::path resolved = fs::canonical(root, ec);
  if (ec) resolved = fs::absolute(root, ec).lexically_normal();
  auto lock = platform::MakeFileInstanceLock();
  if (!AcquireSingleInstance(*lock, argc > 0 ? argv[0] : "kelplayer", resolved.string())) {
    std::fprintf(stderr, "kelplayer: another copy is already playing the game in %s; this copy ends\n",
                 resolved.c_str());
    return 0;
  }
  SetErrorLogFolder(root);

  platform::SystemClock clock;
  platform::SdlWindow window;
  if (!window.Open(640, 480)) {
    if (window.NoDisplay()) {
      std::fprintf(stderr, "kelplayer: no display: set DISPLAY or WAYLAND_DISPLAY, or use kelrun for headless runs\n");
    } else {
      std::fprintf(stderr, "kelplayer: cannot open a window\n");
    }
    return 1;
  }
  GlyphCache().SetRasterizer(platform::MakeFontconfigRasterizer());
  platform::GameFileSystem files(root);
  platform::SdlSystemInfo systemInfo;
  std::unique_ptr<platform::FontEnumerator> fonts = platform::MakeFontconfigEnumerator();
  TDDDD7 ddraw(window, clock);
  DisplayPair display(ddraw);
  // Keys and the pointer from the window; the pointer is moved and hidden on the screen.
  platform::SdlInputDevice inputDevice(window);
  TInput input(inputDevice, clock);
  // Boxes and dialogs are drawn inside the window, in the font the system fonts stand for.
  int dialogFontIndex = 0;
  std::string dialogFont = platform::MatchFontFile("\x82\x6C\x82\x72 \x82\x6F\x83\x53\x83\x56\x83\x62\x83\x4E", &dialogFontIndex);
  if (dialogFont.empty()) dialogFont = platform::kPinnedFontFile;
  DialogHost dialogs(window, clock, dialogFont, dialogFontIndex);
  dialogs.SetBackdrop([&ddraw](std::vector<uint32_t>& pixels, int& width, int& height) {
    return CopyBackBuffer(ddraw, pixels, width, height);
  });
  dialogs.SetInputDevice(&inputDevice);
  HostedMessageBoxes boxes(dialogs);
  platform::SdlClipboard clipboard;
  dialogs.SetClipboard(&clipboard);
  HostedScriptDialogs scriptDialogs(dialogs, &clipboard);
  // The scene parts stay null until their layers exist.
  HeadlessServices parts(files);

  EngineDevices devices;
  devices.window = &window;
  devices.display = &display;
  devices.clock = &clock;
  devices.files = &files;
  devices.boxes = &boxes;
  devices.scriptDialogs = &scriptDialogs;
  devices.clipboard = &clipboard;
  devices.systemInfo = &systemInfo;
  // One registry for every game, with the user's data; what the store cannot read is said here.
  const std::unique_ptr<platform::FileRegistryStore> registry =
      platform::OpenGameRegistry(files, platform::UserDataFolder(), [](std::string_view text) {
        std::fprintf(stderr, "kelplayer: %.*s\n", static_cast<int>(text.size()), text.data());
      });
  devices.registry = registry.get();
  platform::PosixDesktop desktop(std::vector<std::string>(argv + std::min(argc, 1), argv + argc));
  devices.desktop = &desktop;
  devices.fonts = fonts.get();
  // A sound card that cannot open leaves the game running on a silent real-time device: the
  // player says so here, once; the game hears nothing of it.
  std::unique_ptr<platform::AudioDevice> audio = platform::OpenAudioDevice(clock, [] {
    std::fprintf(stderr, "kelplayer: the audio device could not be opened; playing without sound\n");
  });
  SoundRig sound(std::move(audio), clock);
  devices.openSound = [&sound](bool stickyFocus) { return sound.Open(stickyFocus); };
  devices.soundFocus = [&sound](bool focused) { sound.SetFocused(focused); };
  devices.makeSound = [&sound] { return sound.Make(); };
  devices.input = &input;
  devices.inputEvent = [&input](const platform::Event& event) { input.HandleEvent(event); };
  devices.prepareScript = [](TKelScript& script) { InstallObjectCommands(script.ObjectCommands()); };
  parts.graphicParts.SetClock(&clock);
  // The settings dialog on the host; the engine asks its reset question in its boxes.
  KelEngine* running = nullptr;
  const std::unique_ptr<TDllSystemInfo> info = LoadSystemInfoDLL(systemInfo);
  const std::string program = fs::read_symlink("/proc/self/exe", ec).string();
  InstallEngineScreens(devices, dialogs);
  devices.makeConfigDialog = [&] {
    return std::make_unique<SettingsDialog>(
        std::make_unique<HostedSettingsView>(dialogs, clock), running ? &running->Dialogs() : nullptr,
        [&program, &running] { return ReportFacts{TodayShortDate(), SystemConfig().GameTitle, program, running ? running->VersionText() : std::string()}; },
        [&info](std::string_view key) { return info->Query(key); });
  };
  devices.parts = &parts.graphicParts;
  devices.logData = &parts.logData;
  devices.stackSave = &parts.stackSave;
  devices.makeSaveData = parts.services.makeSaveData;
  int status = 0;
  {
    auto engine = std::make_unique<KelEngine>(std::move(devices));
    scriptDialogs.SetMessageDialogs(&engine->Dialogs());
    scriptDialogs.SetFiles(&files);
    scriptDialogs.SetApplyFonts([running = engine.get()] {
      if (TKelSystem* system = running->System()) system->ConfigDialog().ApplyFonts();
    });
    running = engine.get();
    // The icon outlives the form, whose tray takes it off the desktop on the way out.
    const std::unique_ptr<platform::TrayIcon> trayIcon = platform::MakeStatusNotifierIcon("applications-games");
    TForm1 form(window, clock, std::move(engine));
    form.SetClipboard(&clipboard);
    form.SetTrayIcon(trayIcon.get());
    dialogs.SetEventSink([&form](const platform::Event& event) { form.Dispatch(event); });
    status = form.Run();
    if (!running->StartUpDetail().empty()) std::fprintf(stderr, "kelplayer: %s\n", running->StartUpDetail().c_str());
    dialogs.Shutdown();
  }
  return status;
}
