/*
 * Runs the engine's life behind the main window. StartUp checks the processor, mounts the archives
 * and reads the message table and game settings. It then opens the display and sound, hands an
 * EngineServices bundle to a new TKelSystem core and starts it. Any start-up failure shows a box
 * through Fail and keeps its text in startUpFailure_. After that the host calls Step each tick and
 * CloseQuery, ActiveChange and MinimizeChange on window events, while the core calls back through
 * the EngineHost methods for window, display and caption. Shutdown runs once and undoes the
 * start-up: it saves the user settings, frees the core and libraries, unmounts the packs and
 * clears the handlers it installed.
 */
#include "animation/MoviePlayers.h"
#include "engine/core/KelEngine.h"

#include "engine/bindings/BRegExp.h"
#include "engine/bindings/DllSystemInfo.h"
#include "engine/bindings/ScriptReplaceDLL.h"
#include "engine/core/ExitDialog.h"
#include "engine/core/KelSystem.h"
#include "engine/interpreter/KelReader.h"
#include "engine/interpreter/KelScript.h"
#include "foundation/CaseFold.h"
#include "foundation/ErrorLog.h"
#include "foundation/FilePack.h"
#include "foundation/MessageTable.h"
#include "foundation/SystemData.h"
#include "graphics/ARGB8888.h"
#include "graphics/ARGB8888Font.h"
#include "graphics/DirectXPack.h"
#include "platform/GameFileSystem.h"
#include "platform/Window.h"
#include "scene/Input.h"

namespace kel {

namespace {

// "このアプリケーションはMMX機能が必要です。"
constexpr std::string_view kNoMmx =
    "\x82\xb1\x82\xcc\x83" "A\x83v\x83\x8a\x83P\x81[\x83V\x83\x87\x83\x93\x82\xcdMMX\x8b@\x94\\\x82\xaa\x95K\x97v"
    "\x82\xc5\x82\xb7\x81" "B";
// "起動に必要なパッケージデータがみつかりません。%%%n終了します。"
constexpr std::string_view kArchivesMissing =
    "\x8BN\x93\xAE\x82\xC9\x95K\x97v\x82\xC8\x83p\x83" "b\x83P\x81[\x83W\x83" "f\x81[\x83^\x82\xAA\x82\xDD\x82\xC2"
    "\x82\xA9\x82\xE8\x82\xDC\x82\xB9\x82\xF1\x81" "B%%%n\x8FI\x97\xB9\x82\xB5\x82\xDC\x82\xB7\x81" "B";
// "エンジン起動に必要な構成ファイルが足りません。%%%n終了します。"
constexpr std::string_view kGameSettingsMissing =
    "\x83G\x83\x93\x83W\x83\x93\x8BN\x93\xAE\x82\xC9\x95K\x97v\x82\xC8\x8D\\\x90\xAC\x83t\x83@\x83" "C\x83\x8B\x82\xAA"
    "\x91\xAB\x82\xE8\x82\xDC\x82\xB9\x82\xF1\x81" "B%%%n\x8FI\x97\xB9\x82\xB5\x82\xDC\x82\xB7\x81" "B";
// "エンジン起動に必要な構成ファイルが壊れています。%%%n"
constexpr std::string_view kGameSettingsBroken =
    "\x83G\x83\x93\x83W\x83\x93\x8BN\x93\xAE\x82\xC9\x95K\x97v\x82\xC8\x8D\\\x90\xAC\x83t\x83@\x83" "C\x83\x8B\x82\xAA"
    "\x89\xf3\x82\xea\x82\xc4\x82\xa2\x82\xdc\x82\xb7\x81" "B%%%n";
// "%%%n終了します。"
constexpr std::string_view kWillEnd = "%%%n\x8FI\x97\xB9\x82\xB5\x82\xDC\x82\xB7\x81" "B";

// On x86 builds this asks the running processor through the compiler builtin. On other targets it
// reports true, so the check never stops the start-up there.
bool HasMMX() {
#if defined(__i386__) || defined(__x86_64__)
  return __builtin_cpu_supports("mmx");
#else
  return true;  // the pixel code has portable paths
#endif
}

}  // namespace

// dialogs_ and lookup_ are built on the boxes and files devices, so both pointers must be set
// before construction. The table lambda lets the dialogs resolve keys through MessageText once
// StartUp has loaded the table.
KelEngine::KelEngine(EngineDevices devices)
    : d_(std::move(devices)), dialogs_(*d_.boxes), lookup_(*d_.files) {
  dialogs_.SetMessageTable([](std::string_view key) { return MessageText(key); });
}

// Shutdown guards itself with shutDown_, so an earlier explicit Shutdown makes this call do
// nothing.
KelEngine::~KelEngine() { Shutdown(); }

// Shows the box and keeps its formed text for StartUpFailure. It returns false so each start-up
// step can end with return Fail(...).
bool KelEngine::Fail(std::string_view message, std::string_view button) {
  dialogs_.ShowMessageDialog(dialogs_.ApplicationTitle(), message, button);
  startUpFailure_ = MessageDialogs::FormMessage(message);
  return false;
}

bool KelEngine::StartUp() {
  // A file past its size bound is skipped as if it were absent; the game goes on.
  d_.files->SetOversizeHandler([](std::string_view name, uint64_t size, uint64_t bound) {
    LogWarning(name, "file too large (" + std::to_string(size) + " bytes, at most " + std::to_string(bound) +
                         "): not read");
  });
  // A game's writes stay inside its folder: a name that leads out, or through a link the folder
  // holds, is written nowhere.
  d_.files->SetRefusalHandler([](std::string_view name) {
    LogWarning(name, "not written: the name leads out of the game folder or through a link");
  });
  // A write that fails (a full disk, the file size limit) leaves the old file; the player's
  // log says which file and why.
  d_.files->SetWriteFailureHandler([](std::string_view name, std::string_view reason) { LogWarning(name, reason); });
  // Shutdown undoes this with InstallDataFiles(nullptr).
  InstallDataFiles(&lookup_);
  // A picture the loader refuses is reported with a box, as the other load failures are.
  SetImageMessageHandler([this](std::string_view text) {
    dialogs_.ShowMessageDialog(dialogs_.ApplicationTitle(), text, "OK");
  });
  // 1. Processor.
  if (!HasMMX()) return Fail(kNoMmx, "OK");
  // Until the settings say how checksum errors end the program, they only mark the entry.
  lookup_.SetChecksumErrorHandler([this](const std::string& entry) { checksumFailure_ = entry; });
  // 2. Archives.
  if (!lookup_.MountPacks(keyStream_.get(), "GameData\\")) {
    startUpDetail_ = lookup_.MountFailure();
    return Fail(kArchivesMissing, "OK");
  }
  // mounted_ lets Shutdown unmount only when this mount succeeded.
  mounted_ = true;
  // The same reader over lookup_ serves the message table and the default config below.
  const DataFileReader read = [this](std::string_view name, std::string& bytes) {
    return lookup_.ReadDataFile(name, bytes);
  };
  // 3. Message table.
  LoadMessageTableFile(read);
  // 4. Game settings.
  std::unique_ptr<MemoryStream> settings;
  // damage holds why the settings could not be read. Empty means the file was simply absent, which
  // picks the missing box over the broken one.
  std::string damage;
  // OpenDataFile may throw on a damaged entry; the exception text becomes the reason.
  try {
    settings = lookup_.OpenDataFile(kGameSettingsFile);
  } catch (const std::exception& e) {
    damage = e.what();
    LogError(kGameSettingsFile, damage);
  }
  // During this open a checksum error only marks checksumFailure_ through the earlier handler, so
  // a null result with a marked entry is reported as damage.
  if (!settings && !checksumFailure_.empty()) {
    damage = "checksum error: " + checksumFailure_;
    LogError(kGameSettingsFile, damage);
  }
  if (!settings) {
    // An absent file with no exception and no checksum mark gives the missing box. An exception or
    // a checksum mark gives the broken box with the settings file name and the closing text
    // appended.
    if (damage.empty()) return Fail(kGameSettingsMissing, "OK");
    return Fail(std::string(kGameSettingsBroken) + std::string(kGameSettingsFile) + std::string(kWillEnd), "OK");
  }
  // Every step from here on depends on the settings just read: name folding, default font, title,
  // sizes and sound focus.
  TSystemData& config = SystemConfig();
  ReadGameSettings(config, settings.get());
  // Multi-byte archive names are on unless the settings ask for the old pack mode.
  SetMultiByteNames(!config.OldFilePackMBCSMode);
  d_.files->SetNameFold([](std::string_view name) { return CaseFold(name); });
  DefaultFaceName() = config.DefaultFont;
  LoadDefaultConfigFile(DefaultConfig(), read);
  dialogs_.SetApplicationTitle(config.GameTitle);
  if (d_.window) d_.window->SetTitle(config.GameTitle);
  // 5. System information (built in).
  if (d_.systemInfo) systemInfo_ = LoadSystemInfoDLL(*d_.systemInfo);
  // 6. User settings.
  LoadUserConfigFile(config, *d_.files, kUserConfigFile);
  // 7. Archive checksums.
  SetChecksumCheck(config.CRCCheck == 1);
  // Checking is on only when CRCCheck is exactly 1. This handler replaces the start-up one, so
  // from now on a checksum error goes to CrcCheckError, which shows its box once and makes Fatal
  // true.
  lookup_.SetChecksumErrorHandler([this](const std::string& entry) { CrcCheckError(entry); });
  // 8. Desktop size, for the full-screen mode choice.
  int desktopWidth = 0, desktopHeight = 0;
  // The desktop size is passed on only when the window can report it.
  if (d_.window && d_.window->DesktopSize(desktopWidth, desktopHeight)) SetDesktopSize(desktopWidth, desktopHeight);
  // 9. Window size.
  displayWidth_ = config.ScreenWidth > 0 ? config.ScreenWidth : 640;
  // A zero or negative setting falls back to 640 by 480, and the window's client area is sized to
  // match.
  displayHeight_ = config.ScreenHeight > 0 ? config.ScreenHeight : 480;
  if (d_.window) d_.window->SetClientSize(displayWidth_, displayHeight_);
  // 10. Libraries: regular expressions are built in; line replacement when the game has it.
  LoadBregExpDLL("DLL\\BREGEXP.dll");
  LoadScriptReplaceDLL("DLL\\SCRREP.dll", *d_.files);
  // 11. Display.
  if (d_.display) {
    // Display problems reported by key become boxes, with the text looked up in the message table.
    d_.display->SetMessageHandler([this](std::string_view key) {
      dialogs_.ShowMessageDialog(dialogs_.ApplicationTitle(), dialogs_.MessageText(key), dialogs_.TableText("OK"));
    });
  }
  // Without a display device the open is skipped and the display still counts as ready.
  if (d_.display && !d_.display->Open(displayWidth_, displayHeight_))
    return Fail(dialogs_.MessageText("DirectDrawERROR"), dialogs_.TableText("OK"));
  // DisplayReady and DrawHaltText both gate on this flag.
  displayReady_ = true;
  // 12. Sound, with sticky focus as the user chose: without a device every sound call does
  // nothing and the game plays on, silently; the program that chose the device tells the user.
  if (d_.openSound) d_.openSound(config.DirectSoundStickFocus == 1);
  // makeSound runs only now, after the settings are read, and its result replaces the sound
  // pointer handed to the core.
  if (d_.makeSound) d_.sound = d_.makeSound();
  // 14. Engine core.
  auto system = std::make_unique<TKelSystem>();
  // The host pointer is this object, so the core reaches the window, display and caption through
  // the EngineHost methods.
  EngineServices services;
  services.host = this;
  services.clock = d_.clock;
  services.files = d_.files;
  services.lookup = &lookup_;
  services.dialogs = &dialogs_;
  services.scriptDialogs = d_.scriptDialogs;
  services.clipboard = d_.clipboard;
  services.registry = d_.registry;
  services.desktop = d_.desktop;
  // A query returns empty text when no system information library was loaded.
  services.querySystemInfo = [this](std::string_view key) { return systemInfo_ ? systemInfo_->Query(key) : std::string(); };
  services.fonts = d_.fonts;
  services.sound = d_.sound;
  services.input = d_.input;
  services.parts = d_.parts;
  services.logData = d_.logData;
  services.stackSave = d_.stackSave;
  services.makeSaveData = d_.makeSaveData;
  services.chooseQuickLoad = d_.chooseQuickLoad;
  services.randomSeed = d_.randomSeed;
  services.prepareScript = d_.prepareScript;
  services.display = d_.display;
  if (d_.makeConfigDialog) services.configDialog = d_.makeConfigDialog();
  services.makeScreens = d_.makeScreens;
  system_ = std::move(system);
  // On a failed set-up the core is dropped, so System() stays null and Step returns kQuit.
  if (!system_->Setup(std::move(services))) {
    system_.reset();
    return Fail(dialogs_.MessageText("EngineSetupERROR"), dialogs_.TableText("OK"));
  }
  // Installed after Setup: the core's activity changes go to SystemActiveChange, which pauses or
  // resumes it by the settings.
  system_->OnActiveChange = [this](bool active) { SystemActiveChange(active); };
  // 17.
  Started = 1;
  system_->Start();
  return true;
}

// Fatal is checked before and after the tick, so a checksum or display failure during the tick
// ends the loop at once. A script's CloseForm request is reported once as kCloseRequest and then
// cleared.
int KelEngine::Step() {
  if (!system_ || Fatal()) return kQuit;
  const uint8_t state = system_->Step();
  if (Fatal()) return kQuit;
  if (closeRequested_) {
    closeRequested_ = false;
    return kCloseRequest;
  }
  return state == kStateQuit ? kQuit : kContinue;
}

bool KelEngine::Fatal() const { return crcFailed_ || (system_ && system_->Fatal()); }

void KelEngine::Repaint() {
  if (system_) system_->Repaint();
}

// Only the first checksum error shows a box; later ones return at once. The box text is the table
// message, a line break and the entry name.
void KelEngine::CrcCheckError(const std::string& entryName) {
  if (crcFailed_) return;
  crcFailed_ = true;
  const std::string message = dialogs_.MessageText("CRCCHECKERROR") + "%%%n" + entryName;
  dialogs_.ShowMessageDialog(dialogs_.ApplicationTitle(), message, dialogs_.TableText("OK"));
  fatalFailure_ = MessageDialogs::FormMessage(message);
}

// When byEngine is true nobody is asked. For a user close with no close label set, the exit dialog
// decides; with a label set, that label runs and the close is refused. Once the close is agreed
// and a free-event label is set, it becomes a reset to that label in Startup.s unless the game
// already stands there; false keeps the window open.
bool KelEngine::CloseQuery(bool byEngine) {
  if (Fatal()) return true;
  bool close = true;
  const TSystemData& config = SystemConfig();
  if (!byEngine && system_) close = config.FormCloseEventLabel.empty() ? ConfirmAppClose() : RunExitLabel();
  if (close && !config.FormFreeEventLabel.empty() && system_ && Started == 1) {
    TKelScript& game = system_->GameThread();
    const std::string label = game.Reader().GetCurrentLabel();
    const std::string file = label.empty() ? std::string() : game.Reader().GetLabelFileName(label);
    // With a free label "@@END" and the game at "@@END" in Startup.s, the close goes through. Any
    // other label or file resets to it instead.
    if (CompareNames(file, "Startup.s") != 0 || CompareNames(label, config.FormFreeEventLabel) != 0) {
      system_->Reset(config.FormFreeEventLabel, "Startup.s");
      return false;
    }
  }
  return close;
}

// Reset restarts the core and keeps the window open, and Exit closes it. Any other answer, such as
// Cancel, keeps the window open. The input state is reset after the dialog whatever the answer.
bool KelEngine::ConfirmAppClose() {
  const int32_t answer =
      ShowExitDialog(dialogs_, "", dialogs_.MessageText("APPCLOSE_Text"), dialogs_.TableText("APPCLOSE_Exit"),
                     dialogs_.TableText("APPCLOSE_Reset"), dialogs_.TableText("APPCLOSE_Cancel"));
  bool close = false;
  if (answer == kExitDialogReset) system_->Reset({}, {});
  if (answer == kExitDialogExit) close = true;
  if (d_.input) d_.input->Reset();
  return close;
}

// The close is always refused here: the script's close label runs and decides for itself. While
// the player reports state 2, the label is not run either.
bool KelEngine::RunExitLabel() {
  // The window stays open while the current script's full-format movie runs.
  if (system_->CurrentScript().DirectShowPlayer().GetState() == 2) return false;
  system_->RunSystemLabel(SystemConfig().FormCloseEventLabel);
  return false;
}

// Only the form's focus flag and sound focus change here; the core notices activity itself in its
// Step.
void KelEngine::ActiveChange(bool active) {
  active_ = active;
  if (d_.soundFocus) d_.soundFocus(active);
}

// On activation the core resumes when DeactiveSystemStop is 1 or MinimizeSystemStop is 0. On
// deactivation it pauses only when DeactiveSystemStop is 1.
void KelEngine::SystemActiveChange(bool active) {
  const TSystemData& config = SystemConfig();
  if (active) {
    if (config.DeactiveSystemStop == 1) system_->SetRunning(true);
    if (config.MinimizeSystemStop == 0) system_->SetRunning(true);
  } else if (config.DeactiveSystemStop == 1) {
    system_->SetRunning(false);
  }
}

void KelEngine::MinimizeChange(bool minimized) {
  // A repeated state, or one before the core exists, only records the flag. Otherwise the core
  // pauses on minimise and resumes on restore when deactivation does not stop it already and
  // either minimise-stop setting is 1. Then the matching minimise or restore label runs if it is
  // set.
  if (static_cast<uint8_t>(minimized) == Minimized || !system_) {
    Minimized = minimized ? 1 : 0;
    return;
  }
  const TSystemData& config = SystemConfig();
  if (config.DeactiveSystemStop == 0 && (config.GameMinimizeSystemStop == 1 || config.MinimizeSystemStop == 1))
    system_->SetRunning(!minimized);
  const std::string& label = minimized ? config.FormMinimizeEnableEventLabel : config.FormMinimizeDisableEventLabel;
  if (!label.empty()) system_->RunSystemLabel(label);
  Minimized = minimized ? 1 : 0;
}

void KelEngine::InputEvent(const platform::Event& event) {
  if (d_.inputEvent) d_.inputEvent(event);
}

bool KelEngine::IsApplicationMinimized() const { return d_.window && d_.window->IsMinimized(); }

std::string KelEngine::VersionText() {
  return system_ && system_->HasThreads() ? system_->GameThread().VersionText : std::string();
}

// The title names the program in the message boxes; scripts may change it.
void KelEngine::SetCaption(std::string_view caption, std::string_view title) {
  if (d_.window) d_.window->SetTitle(caption);
  dialogs_.SetApplicationTitle(title);
}

void KelEngine::MinimizeApplication() {
  if (d_.window) d_.window->Minimize();
}

// Without a display the sizes chosen at start-up are reported.
int KelEngine::DisplayWidth() const { return d_.display ? d_.display->Width() : displayWidth_; }
int KelEngine::DisplayHeight() const { return d_.display ? d_.display->Height() : displayHeight_; }

void KelEngine::ToggleFullScreen() {
  if (d_.display) d_.display->ToggleFullScreen();
}

void KelEngine::SetVsync(bool on) {
  if (d_.display) d_.display->SetVsync(on);
}

PresentResult KelEngine::Present(TKelGraphic& graphic, int x, int y, int width, int height, bool forceFull,
                                 bool interlaced, bool engineScreen) {
  // Without a display every present counts as done, so headless runs never reach the core's
  // failure path.
  if (!d_.display) return PresentResult::Presented;
  return d_.display->Present(graphic, x, y, width, height, forceFull, interlaced, engineScreen, active_, windowColor_);
}

void KelEngine::DrawHaltText(const std::vector<HaltTextLine>& lines, std::string_view fontName) {
  // Halt text is drawn only once the display has opened.
  if (d_.display && displayReady_) d_.display->DrawHaltText(lines, fontName);
}

// False when no core exists.
bool KelEngine::WriteSystemData() { return system_ && system_->GameThread().WriteSystemData("SystemData.dat"); }

void KelEngine::Shutdown() {
  // The user settings are saved and the backup save deleted only when a core exists and no fatal
  // error happened; a failed save is logged, not shown. The core goes before the libraries and
  // packs it may use, and the handlers that capture this are cleared so that none outlives the
  // engine.
  if (shutDown_) return;
  shutDown_ = true;
  if (system_ && !Fatal()) {
    if (!SaveUserConfigFile(SystemConfig(), *d_.files, kUserConfigFile))
      AppendErrorLogLine("[ERROR]" + std::string(kUserConfigFile) + ":the user settings could not be written");
    system_->GameThread().DeleteSaveFile("BackUpSaveData.svd");
  }
  system_.reset();
  systemInfo_.reset();
  FreeBregExpDLL();
  FreeScriptReplaceDLL();
  if (mounted_) lookup_.UnmountPacks();
  SetImageMessageHandler(nullptr);
  if (d_.display) d_.display->SetMessageHandler(nullptr);
  d_.files->SetNameFold(nullptr);
  d_.files->SetOversizeHandler(nullptr);
  d_.files->SetRefusalHandler(nullptr);
  d_.files->SetWriteFailureHandler(nullptr);
  mounted_ = false;
  InstallDataFiles(nullptr);
}

}  // namespace kel
