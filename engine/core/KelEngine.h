#pragma once
// The engine behind the main form: the start-up sequence with its failure messages, the
// ticks of the engine core, the close path (exit label, exit dialog, title-label
// redirect), activation and minimising, and the shutdown in its order. It is the engine
// core's host over the window; kelplayer gives it the SDL devices, kelrun the headless ones.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/EngineCore.h"
#include "engine/core/EngineDisplay.h"
#include "engine/core/EngineHost.h"
#include "engine/core/EngineScreens.h"
#include "engine/core/MessageDialogs.h"
#include "foundation/DataFileLookup.h"

namespace kel {

namespace platform {
class Clock;
class FontEnumerator;
class GameFileSystem;
class Clipboard;
class Desktop;
class MessageBoxes;
class RegistryStore;
class SystemInfo;
class Window;
struct Event;
}  // namespace platform

class ScriptDialogs;
class TKelConfig;
class TKelSystem;
class TKelScript;
class TDllSystemInfo;
class TSound;
class TInput;
class TKelLogData;
class TKelStackSaveData;
class TKelSaveData;
class ScriptPartsFactory;

struct EngineDevices {
  platform::Window* window = nullptr;
  EngineDisplay* display = nullptr;  // opened by the start-up at the game's screen size
  platform::Clock* clock = nullptr;
  platform::GameFileSystem* files = nullptr;
  platform::MessageBoxes* boxes = nullptr;
  // The dialogs scripts open and the clipboard; null: none.
  ScriptDialogs* scriptDialogs = nullptr;
  platform::Clipboard* clipboard = nullptr;
  platform::SystemInfo* systemInfo = nullptr;
  // The registry and the desktop session scripts reach; null: none.
  platform::RegistryStore* registry = nullptr;
  platform::Desktop* desktop = nullptr;
  const platform::FontEnumerator* fonts = nullptr;
  TSound* sound = nullptr;
  TInput* input = nullptr;
  ScriptPartsFactory* parts = nullptr;
  TKelLogData* logData = nullptr;
  TKelStackSaveData* stackSave = nullptr;
  // Makes the save files (for the game's code key); unset, nothing can be saved.
  std::function<std::unique_ptr<TKelSaveData>(uint32_t key)> makeSaveData;
  // The modal quick-load form: the chosen file, empty when cancelled. Unset: cancelled.
  std::function<std::string()> chooseQuickLoad;
  // The audio device, with sticky focus or not (the user's "DirectSoundStickFocus"); unset
  // counts as opened. One that cannot open leaves the sound silent.
  std::function<bool(bool stickyFocus)> openSound;
  // The window gained (true) or lost the input focus: sound made without sticky focus is
  // heard only while the window has it.
  std::function<void(bool focused)> soundFocus;
  // Makes the sound system once the settings are read (it sizes its stream buffer from
  // them); when set, it replaces `sound`.
  std::function<TSound*()> makeSound;
  // Prepares each script context before its set-up (the object command sets).
  std::function<void(TKelScript&)> prepareScript;
  // Makes the settings dialog; unset, the engine applies the settings without a view.
  std::function<std::unique_ptr<TKelConfig>()> makeConfigDialog;
  // The engine's menu, backlog and save/load screens; unset, the game's own labels.
  EngineScreenMakers makeScreens;
  // Key, mouse and wheel events of the form, for the input device.
  std::function<void(const platform::Event&)> inputEvent;
  std::optional<uint32_t> randomSeed;
};

class KelEngine : public EngineCore, public EngineHost {
 public:
  explicit KelEngine(EngineDevices devices);
  ~KelEngine() override;

  // ---- EngineCore
  bool StartUp() override;
  int Step() override;
  void Repaint() override;
  bool CloseQuery(bool byEngine) override;
  void ActiveChange(bool active) override;
  void MinimizeChange(bool minimized) override;
  void InputEvent(const platform::Event& event) override;
  // Writes the user settings, deletes the backup save, frees the engine, unbinds the
  // libraries and unmounts the archives; once.
  void Shutdown() override;

  // ---- EngineHost
  bool IsActiveForm() const override { return active_; }
  bool IsApplicationMinimized() const override;
  void SetCaption(std::string_view caption, std::string_view title) override;
  void CloseForm() override { closeRequested_ = true; }
  void MinimizeApplication() override;
  void SetWindowColor(uint32_t colour) override { windowColor_ = colour; }
  bool DisplayReady() const override { return displayReady_; }
  int DisplayWidth() const override;
  int DisplayHeight() const override;
  bool IsFullScreen() const override { return d_.display && d_.display->IsFullScreen(); }
  void ToggleFullScreen() override;
  void SetVsync(bool on) override;
  PresentResult Present(TKelGraphic& graphic, int x, int y, int width, int height, bool forceFull, bool interlaced,
                        bool engineScreen) override;
  void DrawHaltText(const std::vector<HaltTextLine>& lines, std::string_view fontName) override;

  // The engine core; null before a successful set-up and after the shutdown.
  TKelSystem* System() { return system_.get(); }
  DataFileLookup& Lookup() { return lookup_; }
  MessageDialogs& Dialogs() { return dialogs_; }
  // The version text the game's scripts gave; empty before the engine runs.
  std::string VersionText();
  // The text of the box that ended the start-up (CP932, line breaks as CR LF); empty if none.
  const std::string& StartUpFailure() const { return startUpFailure_; }
  // What a failed start-up looked for, for the person at the terminal (UTF-8, host paths);
  // empty when the box says all there is to say.
  const std::string& StartUpDetail() const { return startUpDetail_; }
  // A checksum error or a lost display ended the program.
  bool Fatal() const;
  // The text of the checksum box that ended the program (CP932, CR LF); empty if none.
  const std::string& FatalFailure() const { return fatalFailure_; }
  // Writes "SystemData.dat" now; false (and logged) when it cannot.
  bool WriteSystemData();
  uint32_t WindowColor() const { return windowColor_; }

 private:
  bool Fail(std::string_view message, std::string_view button);
  void CrcCheckError(const std::string& entryName);
  void SystemActiveChange(bool active);
  bool ConfirmAppClose();
  bool RunExitLabel();

  EngineDevices d_;
  MessageDialogs dialogs_;
  DataFileLookup lookup_;
  std::unique_ptr<MemoryStream> keyStream_;
  std::unique_ptr<TDllSystemInfo> systemInfo_;
  std::unique_ptr<TKelSystem> system_;
  std::string startUpFailure_;
  std::string startUpDetail_;
  std::string checksumFailure_;
  std::string fatalFailure_;  // the entry that failed its checksum during the start-up
  uint32_t Started = 0;
  uint8_t Minimized = 0;
  bool active_ = true;
  bool closeRequested_ = false;
  bool crcFailed_ = false;
  bool shutDown_ = false;
  bool mounted_ = false;
  bool displayReady_ = false;
  int displayWidth_ = 0, displayHeight_ = 0;
  uint32_t windowColor_ = 0x02000000;
};

}  // namespace kel
