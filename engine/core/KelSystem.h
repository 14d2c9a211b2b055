#pragma once
// The engine core: owns the game thread and the system thread (a child of the game
// thread), the engine screens and the label logs; paces frames on the clock, runs the
// engine state machine, acts on the system requests the scripts post, shows the halt
// screens and keeps the caption's frame statistics.
//
//   KelSystem.cpp          set-up, the tick, frame pacing, states, requests, halt screens
//   KelSystemServices.cpp  reset, system-thread labels, quick save and load, toggles,
//                          input transform, settings, engine-made images

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "engine/core/EngineHost.h"
#include "engine/core/EngineScreens.h"
#include "engine/core/KelConfig.h"
#include "engine/interpreter/LabelLog.h"
#include "engine/interpreter/ScriptServices.h"
#include "foundation/Stream.h"

namespace kel {

namespace platform {
class Clipboard;
class Clock;
class Desktop;
class FontEnumerator;
class RegistryStore;
}  // namespace platform

class DataFileLookup;
class EngineDisplay;
class MessageDialogs;
class ScriptDialogs;
class SoundSyncRelay;
class TKelScript;
class TKelSaveData;

// Engine states.
enum EngineState : uint8_t {
  kStateIdle = 0,
  kStateExitConfirm = 1,
  kStateQuit = 2,
  kStateResetConfirm = 4,
  kStateGame = 5,
  kStateSystemThread = 6,
  kStateMenu = 7,
  kStateLog = 8,
  kStateSave = 9,
  kStateLoad = 10,
  kStateConfig = 11,
};

// The draw limit of the frame loop's scene drawing.
constexpr int32_t kSceneDrawLimit = 0x20000;

enum HaltModeCode : uint8_t { kHaltNone = 0, kHaltStopped = 1, kHaltScriptError = 3 };

// Everything the engine core is given; the screens are handed over.
struct EngineServices {
  EngineHost* host = nullptr;
  platform::Clock* clock = nullptr;
  platform::GameFileSystem* files = nullptr;
  DataFileLookup* lookup = nullptr;
  MessageDialogs* dialogs = nullptr;
  ScriptDialogs* scriptDialogs = nullptr;
  platform::Clipboard* clipboard = nullptr;
  platform::RegistryStore* registry = nullptr;
  platform::Desktop* desktop = nullptr;
  std::function<std::string(std::string_view key)> querySystemInfo;
  const platform::FontEnumerator* fonts = nullptr;
  TSound* sound = nullptr;
  TInput* input = nullptr;
  ScriptPartsFactory* parts = nullptr;
  TKelLogData* logData = nullptr;
  TKelStackSaveData* stackSave = nullptr;
  std::unique_ptr<TKelMenu> menu;
  std::unique_ptr<TKelLog> logScreen;
  std::unique_ptr<TKelFileselect> fileSelect;
  std::unique_ptr<TKelConfig> configDialog;
  EngineScreenMakers makeScreens;
  // The modal quick-load form: the chosen file, empty when cancelled. Unset: cancelled.
  std::function<std::string()> chooseQuickLoad;
  std::function<std::unique_ptr<TKelSaveData>(uint32_t key)> makeSaveData;
  // Prepares each script context before its set-up (the object command sets).
  std::function<void(TKelScript&)> prepareScript;
  // The display pair whose screen mode the settings dialog applies; may be absent.
  EngineDisplay* display = nullptr;
  std::optional<uint32_t> randomSeed;  // fixed seeds for repeatable runs
};

class TKelSystem {
 public:
  TKelSystem();
  ~TKelSystem();
  TKelSystem(const TKelSystem&) = delete;
  TKelSystem& operator=(const TKelSystem&) = delete;

  // Builds everything; false when a script context cannot be set up.
  bool Setup(EngineServices services);
  // One tick: the state after dispatch while running, else 0; 2 asks the form to close.
  uint8_t Step();
  void SetState(uint8_t state, int32_t arg = 0);
  TKelScript& CurrentScript();
  void DrawFrame(TKelScript* script, bool forceFull);
  void Repaint() { DrawFrame(nullptr, true); }
  bool IsActiveAndVisible() const;
  bool IsApplicationActive() const;
  bool IsApplicationMinimized() const;

  // ---- services (KelSystemServices.cpp)
  void Start();
  // Empty label or file: "@@reset" of "startup.s".
  void Reset(std::string_view label, std::string_view file);
  void RunSystemLabel(std::string_view label);
  void ReturnFromSystemThread();
  void QuickSave();
  void QuickLoad();
  void SelectLoad();
  void SceneReturn();
  void ToggleView() { TogglePlayMode(1); }
  void ToggleAuto() { TogglePlayMode(2); }
  void ToggleSkip() { TogglePlayMode(3); }
  void ToggleReadSkip() { TogglePlayMode(4); }
  void Minimize();
  void SetRunning(bool running);
  void UpdateInputTransform();
  // The live settings to the sound, fonts, message windows, caches, checksums, input and
  // drawing, after a change.
  void ApplyConfig();
  // The eight font slots from the user's font settings.
  void ApplyFontSettings();
  // The display mode, when the settings ask for another one.
  void ApplyScreenMode();
  TKelConfig& ConfigDialog() { return *s_.configDialog; }
  void SuspendMovies();
  void ResumeMovies();
  // The data files' hook for engine-made images ("$$$" names).
  bool DataImageExists(std::string_view name);
  std::unique_ptr<MemoryStream> LoadDataImage(std::string_view name);

  // The frame interval in ms for the current settings and modes.
  int FrameInterval() const;
  // Waits out the interval on the clock; the elapsed time, 1..5000 ms.
  int WaitFrame(int interval);
  // The caption with its statistics tokens replaced.
  static std::string FormatCaption(std::string_view caption, int fpsLimit, int elapsed, int busyAverage);

  // Fields.
  uint8_t Running = 0;
  int32_t FrameCount = 0;
  uint8_t WasActive = 1;
  std::function<void(bool active)> OnActiveChange;
  uint8_t State = 0;
  uint8_t HaltMode = 0;
  int32_t StateFrames = 0;
  int32_t StateArg = 0;
  uint64_t LastFrameTime = 0;
  int32_t CaptionTimer = 0;
  int32_t BusyAverage = 0;

  TKelScript& GameThread() { return *gameThread_; }
  TKelScript& SystemThread() { return *systemThread_; }
  bool HasThreads() const { return gameThread_ && systemThread_; }
  TLabelLog& LabelLog1() { return labelLog1_; }
  TLabelLog& LabelLog2() { return labelLog2_; }
  // The texts of the halt screen shown last (empty while none shows).
  const std::vector<HaltTextLine>& HaltText() const { return haltText_; }
  // Set when presentation failed beyond repair; the program must end.
  bool Fatal() const { return fatal_; }

 private:
  void StepState(int elapsed);
  void GameFrame(int elapsed);
  void DispatchRequest(TKelScript& script);
  void DoExitConfirm();
  void DoQuit();
  void DoResetConfirm();
  void DoMenu(int elapsed);
  void DoLogScreen(int elapsed);
  void DoFileScreen(int elapsed, int mode);
  void DoConfigDialog();
  void ShowHaltScreen();
  // The first dispatch after entering a screen state.
  bool OpenOnEntry();
  void LeaveToGame();
  void TogglePlayMode(uint8_t mode);
  void UpdateCaption(int elapsed);
  uint64_t Now() const;
  bool DataExists(std::string_view name) const;
  void CallThreadEvent(TKelScript& script, std::string_view name);
  void RunGo(TKelScript& script, std::string_view label, std::string_view file);

  EngineServices s_;
  ScriptServices gameServices_;
  ScriptServices systemServices_;
  TLabelLog labelLog1_;
  TLabelLog labelLog2_;
  std::unique_ptr<TKelDLLCustomObject> dllObjects_;
  std::unique_ptr<TKelScript> gameThread_;
  std::unique_ptr<TKelScript> systemThread_;
  // The mixer's call-back, told of the current script context at every state change.
  std::unique_ptr<SoundSyncRelay> soundSync_;
  std::vector<HaltTextLine> haltText_;
  bool fatal_ = false;
  bool hooksInstalled_ = false;
};

}  // namespace kel
