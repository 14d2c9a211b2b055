/*
 * Drives the engine core. Setup wires the services into two script contexts: the game thread, and
 * a system thread set up against it. Each Step paces the tick against the frame limit and runs the
 * handler for the current State, which covers game frames, menu, log, save and load, config and
 * the confirm boxes. It then draws the halt screen while a script error or stop is pending, and
 * redraws the window caption about once a second. Scripts ask for engine actions through
 * SystemRequest, which GameFrame hands to DispatchRequest. Each state change here goes through
 * SetState, which also points the sound relay at the current script.
 */
#include "engine/core/KelSystem.h"

#include <algorithm>

#include "engine/bindings/KelDLLCustomObject.h"
#include "engine/core/MessageDialogs.h"
#include "engine/core/SoundSyncRelay.h"
#include "engine/interpreter/KelScript.h"
#include "foundation/ActorAndFontLists.h"
#include "foundation/CaseFold.h"
#include "foundation/DataFileLookup.h"
#include "foundation/ErrorLog.h"
#include "foundation/MiscMath.h"
#include "foundation/ScriptMemory.h"
#include "foundation/SystemData.h"
#include "graphics/ImageDrawing.h"
#include "graphics/KelGraphic.h"
#include "platform/Clock.h"
#include "scene/Input.h"
#include "sound/Sound.h"

namespace kel {

namespace {

// GameFrame wraps FrameCount at this value, which keeps it non-negative for the frame-skip modulo.
constexpr int32_t kFrameCountModulus = 16777215;
constexpr std::string_view kOutOfMemory = "out of memory: the game is halted";

// "■停止中", "■スクリプトエラー", "【呼び出し元】%s (%s行) : %s", "【現在の位置】%s (%s行) : %s"
constexpr std::string_view kStoppedTitle = "\x81\xa1\x92\xe2\x8e~\x92\x86";
constexpr std::string_view kScriptErrorTitle = "\x81\xa1\x83X\x83N\x83\x8a\x83v\x83g\x83G\x83\x89\x81[";
constexpr std::string_view kCallerLabel = "\x81y\x8c\xc4\x82\xd1\x8fo\x82\xb5\x8c\xb3\x81z";
constexpr std::string_view kCurrentLabel = "\x81y\x8c\xbb\x8d\xdd\x82\xcc\x88\xca\x92u\x81z";
constexpr std::string_view kLineWord = "\x8ds";

// position holds the file, line and text in elements 0 to 2 and must have at least three. The
// result reads as title, file, then the line number with its word in brackets, then a colon and
// the text.
std::string FormatPosition(std::string_view title, const std::vector<std::string>& position) {
  return std::string(title) + position[0] + " (" + position[1] + std::string(kLineWord) + ") : " + position[2];
}

}  // namespace

TKelSystem::TKelSystem() = default;

// Sound is silenced and its mix callback dropped before the relay it points at is freed. The
// screens go before the game context they were made with, and the lookup hook, which captures
// this, is removed last.
TKelSystem::~TKelSystem() {
  if (s_.sound) {
    s_.sound->SetActive(false);
    s_.sound->SetMixCallback(nullptr);
  }
  soundSync_.reset();
  s_.menu.reset();
  s_.logScreen.reset();
  s_.configDialog.reset();
  s_.fileSelect.reset();
  gameThread_.reset();
  systemThread_.reset();
  dllObjects_.reset();
  if (hooksInstalled_ && s_.lookup) s_.lookup->SetHook(nullptr, nullptr);
}

// Returns false when a required service is missing (host, clock, files, lookup, dialogs, input or
// parts), or when the plug-ins or either script context fail. The menu, log, file and config
// screens get their Null or plain defaults when unset.
bool TKelSystem::Setup(EngineServices services) {
  s_ = std::move(services);
  if (!s_.host || !s_.clock || !s_.files || !s_.lookup || !s_.dialogs || !s_.input || !s_.parts) return false;
  if (!s_.menu) s_.menu = std::make_unique<NullMenu>();
  if (!s_.logScreen) s_.logScreen = std::make_unique<NullLogScreen>();
  if (!s_.fileSelect) s_.fileSelect = std::make_unique<NullFileselect>();
  if (!s_.configDialog) s_.configDialog = std::make_unique<TKelConfig>();

  // 1. Engine-made images load like data files.
  s_.lookup->SetHook([this](std::string_view name) { return DataImageExists(name); },
                     [this](std::string_view name) { return LoadDataImage(name); });
  // The destructor removes the hook only when this flag is set.
  hooksInstalled_ = true;

  // 2. The table random numbers: the game's own table, else fresh ones from the clock.
  if (std::unique_ptr<MemoryStream> table = s_.lookup->OpenDataFile("system\\etc\\RandomTable.dat")) {
    // A table in the game data takes precedence over a fresh one.
    LoadRandomTable(table.get());
  } else {
    // The seed is the fixed one from the services when given, otherwise the clock's milliseconds.
    SeedGeneralRandom(s_.randomSeed ? *s_.randomSeed : s_.clock->NowMs());
    InitRandomTable();
  }

  // 3. Voice and font lists.
  const DataFileReader read = [this](std::string_view name, std::string& bytes) {
    return s_.lookup->ReadDataFile(name, bytes);
  };
  LoadVoiceDataFile(SystemConfig(), read);
  // The font list is loaded only when a font enumerator is present.
  if (s_.fonts) LoadFontDataFile(SystemConfig(), read, *s_.fonts);

  // 4. Plug-in object classes.
  std::string pluginError;
  // The plug-in set is made from the settings' path and name. A null result means failure: its
  // text is shown in a box and ends the set-up.
  dllObjects_ = TKelDLLCustomObject::Create(*s_.files, SystemConfig().DLLObjectPath, SystemConfig().DLLObjectName,
                                            pluginError);
  if (!dllObjects_) {
    s_.dialogs->ShowMessageDialog(s_.dialogs->ApplicationTitle(), pluginError, s_.dialogs->TableText("OK"));
    return false;
  }

  // 5. and 6. The two script contexts.
  gameServices_.files = s_.files;
  gameServices_.clock = s_.clock;
  gameServices_.randomSeed = s_.randomSeed;
  gameServices_.sound = s_.sound;
  gameServices_.input = s_.input;
  gameServices_.logData = s_.logData;
  gameServices_.stackSave = s_.stackSave;
  gameServices_.readTextLog = &labelLog2_;
  gameServices_.fileUseLog = &labelLog1_;
  gameServices_.plugins = dllObjects_.get();
  gameServices_.parts = s_.parts;
  gameServices_.resolveDataName = [this](std::string_view name) { return s_.lookup->ResolveDataName(name, -1); };
  gameServices_.openDataFile = read;
  gameServices_.showMessage = [this](const char* key) {
    s_.dialogs->ShowKeyedMessage(s_.dialogs->ApplicationTitle(), key, "OK");
  };
  gameServices_.makeSaveData = s_.makeSaveData;
  gameServices_.dialogs = s_.scriptDialogs;
  gameServices_.clipboard = s_.clipboard;
  gameServices_.registry = s_.registry;
  gameServices_.desktop = s_.desktop;
  gameServices_.querySystemInfo = s_.querySystemInfo;
  gameServices_.packSlotMounted = [this](int slot) { return s_.lookup && s_.lookup->IsPackSlotMounted(slot); };
  // The system context gets a copy of the same services, taken after every field is set.
  systemServices_ = gameServices_;

  gameThread_ = std::make_unique<TKelScript>("GameThread");
  if (s_.prepareScript) s_.prepareScript(*gameThread_);
  // The game context is set up with no parent, while the system context below gets the game
  // context as its second argument.
  if (!gameThread_->Setup(gameServices_, nullptr)) return false;
  // Only the game context can reset the engine; both get the config, screen mode and cache
  // callbacks.
  gameThread_->EngineReset = [this](const std::string& label, const std::string& file) { Reset(label, file); };
  gameThread_->ApplyConfigCallback = [this] { ApplyConfig(); };
  gameThread_->ApplyScreenModeCallback = [this] { ApplyScreenMode(); };
  gameThread_->FlushCachesCallback = [this] { s_.configDialog->FlushCaches(); };
  // The engine screens are made only after the game context exists, because each maker takes it.
  if (s_.makeScreens.menu) s_.menu = s_.makeScreens.menu(*gameThread_, *s_.dialogs);
  if (s_.makeScreens.logScreen) s_.logScreen = s_.makeScreens.logScreen(*gameThread_, *s_.dialogs);
  if (s_.makeScreens.fileSelect) s_.fileSelect = s_.makeScreens.fileSelect(*gameThread_, *s_.dialogs);
  systemThread_ = std::make_unique<TKelScript>("SystemThread");
  if (s_.prepareScript) s_.prepareScript(*systemThread_);
  if (!systemThread_->Setup(systemServices_, gameThread_.get())) return false;
  systemThread_->ApplyConfigCallback = [this] { ApplyConfig(); };
  systemThread_->ApplyScreenModeCallback = [this] { ApplyScreenMode(); };
  systemThread_->FlushCachesCallback = [this] { s_.configDialog->FlushCaches(); };
  // Both contexts reach the window colour and the display size through the host.
  for (TKelScript* script : {gameThread_.get(), systemThread_.get()}) {
    script->SetWindowColor = [this](uint32_t colour) { s_.host->SetWindowColor(colour); };
    script->DisplaySize = [this] { return std::pair{s_.host->DisplayWidth(), s_.host->DisplayHeight()}; };
  }

  // 7. Settings.
  s_.configDialog->Bind(gameThread_.get(), s_.display, s_.lookup);
  ApplyScreenMode();
  ApplyConfig();

  // 10.
  SetState(kStateIdle, 0);
  // The core starts in the idle state and running, with the caption timer and load average at
  // zero.
  Running = 1;
  CaptionTimer = 0;
  BusyAverage = 0;
  if (s_.sound) {
    // The mixer runs the relay on its own thread: it reads only what SetState publishes.
    soundSync_ = std::make_unique<SoundSyncRelay>(*s_.sound);
    // The callback holds the raw relay pointer. That pointer stays valid because the destructor
    // clears the callback before it resets soundSync_.
    soundSync_->SetScript(&CurrentScript());
    SoundSyncRelay* relay = soundSync_.get();
    s_.sound->SetMixCallback([relay](const void* buffer, uint32_t frames) { relay->Relay(buffer, frames); });
  }
  return true;
}

// Zeroing StateFrames here means the end of the current Step raises it to 1, so the new state's
// handler sees 1 on its first tick and OpenOnEntry fires there.
void TKelSystem::SetState(uint8_t state, int32_t arg) {
  FrameCount = 0;
  State = state;
  StateFrames = 0;
  StateArg = arg;
  if (soundSync_) soundSync_->SetScript(&CurrentScript());
}

TKelScript& TKelSystem::CurrentScript() { return State == kStateSystemThread ? *systemThread_ : *gameThread_; }

bool TKelSystem::IsApplicationMinimized() const { return s_.host->IsApplicationMinimized(); }
// Active means the form has the focus and the window is not minimised.
bool TKelSystem::IsApplicationActive() const { return s_.host->IsActiveForm() && !IsApplicationMinimized(); }
bool TKelSystem::IsActiveAndVisible() const { return s_.host->IsActiveForm() && !IsApplicationMinimized(); }

uint64_t TKelSystem::Now() const { return s_.clock->NowMs(); }

// With FPSLimit 60 the interval is 1000/60 = 16 ms; inactive with a decay of 50 it becomes 30, or
// 33 ms. A limit of 5 or less gives 200 ms, and 200 per second clamps to 10 ms. Then skip mode
// sets 10, scene skip 1 and any halt 100, and the later one wins.
int TKelSystem::FrameInterval() const {
  const TSystemData& config = SystemConfig();
  int64_t limit = config.FPSLimit;
  if (!IsApplicationActive()) limit = limit * config.FPSDeactiveDecay / 100;
  if (limit <= 5) limit = 5;
  int interval = static_cast<int>(std::clamp<int64_t>(1000 / limit, 10, 200));
  if (config.SkipModeActive) interval = 10;
  if (config.SceneSkipRunning) interval = 1;
  if (HaltMode != kHaltNone) interval = 100;
  return interval;
}

// Waits until interval ms after LastFrameTime. When 5 or more remain it makes one sleep of the
// remainder minus 3, capped at 1000 minus 3, then sleeps 1 ms at a time to the deadline. A
// remainder above 5000 leaves the loop at once. Example: interval 16 with 10 ms gone sleeps 3 ms,
// then 1 ms steps.
int TKelSystem::WaitFrame(int interval) {
  auto remainingNow = [&] {
    return static_cast<int64_t>(interval) + static_cast<int64_t>(LastFrameTime) - static_cast<int64_t>(Now());
  };
  int64_t remaining = remainingNow();
  if (remaining >= 0) {
    remaining = std::min<int64_t>(remaining, 1000);
    if (remaining >= 5) s_.clock->SleepMs(static_cast<uint32_t>(remaining - 3));
  }
  for (;;) {
    remaining = remainingNow();
    if (remaining <= 0 || remaining > 5000) break;
    s_.clock->SleepMs(1);
  }
  const uint64_t now = Now();
  // The elapsed time is clamped to 1 to 5000 ms, and this moment becomes the new frame start.
  const int64_t elapsed = std::clamp<int64_t>(static_cast<int64_t>(now) - static_cast<int64_t>(LastFrameTime), 1, 5000);
  LastFrameTime = now;
  return static_cast<int>(elapsed);
}

// The idle state and any state not listed do nothing.
void TKelSystem::StepState(int elapsed) {
  switch (State) {
    case kStateExitConfirm: DoExitConfirm(); break;
    case kStateQuit: DoQuit(); break;
    case kStateResetConfirm: DoResetConfirm(); break;
    case kStateGame:
    case kStateSystemThread: GameFrame(elapsed); break;
    case kStateMenu: DoMenu(elapsed); break;
    case kStateLog: DoLogScreen(elapsed); break;
    case kStateSave: DoFileScreen(elapsed, 0); break;
    case kStateLoad: DoFileScreen(elapsed, 1); break;
    case kStateConfig: DoConfigDialog(); break;
    default: break;
  }
}

// Activity changes are reported through OnActiveChange once per change. Vsync is on only when
// VSyncMode is 1 and no skip is running.
uint8_t TKelSystem::Step() {
  const bool active = IsActiveAndVisible();
  if (static_cast<uint8_t>(active) != WasActive && OnActiveChange) OnActiveChange(active);
  WasActive = active ? 1 : 0;

  const TSystemData& config = SystemConfig();
  s_.host->SetVsync(config.VSyncMode == 1 && !config.SkipModeActive && !config.SceneSkipRunning);
  const int elapsed = WaitFrame(FrameInterval());
  const uint64_t start = LastFrameTime;
  if (ErrorFlag()) HaltMode = kHaltScriptError;
  // While the config dialog or halt screen is up and the form is inactive, the tick returns 0
  // right after pacing, without counting the state frame.
  if ((State == kStateConfig || HaltMode != kHaltNone) && !s_.host->IsActiveForm()) return 0;

  uint8_t result = 0;
  // When not running, a tick only paces and counts, and returns 0.
  if (Running) {
    // Interlaced frames draw the other field each tick.
    ToggleInterlaceField();
    try {
      StepState(elapsed);
    } catch (const std::bad_alloc& e) {
      // Out of memory, or script data past its budget: the game halts as for a script
      // error, and shutdown still writes the system data.
      LogError(dynamic_cast<const ScriptMemoryError*>(&e) ? std::string(e.what()) : std::string(kOutOfMemory));
      SetErrorFlag(true);
      HaltMode = kHaltScriptError;
    }
    // Drawn after the state step, so the halt screen covers that tick's frame.
    ShowHaltScreen();
    if (s_.sound) s_.sound->MixStarts();
    result = State;
  }
  // Past 0x0FFFFFFF the count drops back to 65535 instead of overflowing, which stays above 1 so
  // OpenOnEntry cannot fire again.
  StateFrames = StateFrames >= 0x0FFFFFFF ? 65535 : StateFrames + 1;
  const int32_t busy = static_cast<int32_t>(std::clamp<int64_t>(static_cast<int64_t>(Now() - start), 0, 0x7FFFFFFF));
  // A running half average: a previous 8 ms and a busy 4 ms give 6.
  BusyAverage = static_cast<int32_t>((static_cast<int64_t>(BusyAverage) + busy) / 2);
  CaptionTimer += elapsed;
  // After more than 1000 ms of ticks the caption is redrawn, and the average restarts from this
  // tick's busy time.
  if (CaptionTimer > 1000) {
    UpdateCaption(elapsed);
    CaptionTimer = 0;
    BusyAverage = busy;
  }
  return result;
}

std::string TKelSystem::FormatCaption(std::string_view caption, int fpsLimit, int elapsed, int busyAverage) {
  // With a limit of 60 and 20 ms elapsed, fps is min(60, 50) = 50. The budget is 16 ms, so an
  // average of 8 ms busy shows a cpu of 50, capped at 100. The tokens are replaced ignoring case.
  const int fps = std::min(fpsLimit, 1000 / std::max(elapsed, 1));
  // The frame budget of the limit; a limit of 0 runs at the slowest pace (5 a second), one
  // above 1000 still leaves a millisecond.
  const int budget = fpsLimit <= 0 ? 200 : fpsLimit > 1000 ? 1 : 1000 / fpsLimit;
  const int64_t cpu = std::min<int64_t>(static_cast<int64_t>(busyAverage) * 100 / budget, 100);
  std::string text = ReplaceIgnoringCase(caption, "%%%fps", std::to_string(fps));
  text = ReplaceIgnoringCase(text, "%%%limit", std::to_string(fpsLimit));
  return ReplaceIgnoringCase(text, "%%%cpu", std::to_string(cpu));
}

void TKelSystem::UpdateCaption(int elapsed) {
  const TSystemData& config = SystemConfig();
  std::string caption = config.FormCaption;
  std::string title = config.GameTitle;
  // Unless the override title is "none" in any case, a minimised window shows it as both caption
  // and title.
  if (CaseFold(config.MinimizeOverrideTitle) != "none" && IsApplicationMinimized())
    caption = title = config.MinimizeOverrideTitle;
  s_.host->SetCaption(FormatCaption(caption, config.FPSLimit, elapsed, BusyAverage), title);
}

// With ScriptFrameSkip n of 1 or more and no skip mode, only every min(n+1, 10)th frame updates
// input and runs the script with both flags. Example: n = 2 gives full frames 0, 3 and 6, and the
// others run without the flags.
void TKelSystem::GameFrame(int elapsed) {
  if (HaltMode != kHaltNone) return;
  TKelScript& script = CurrentScript();
  const TSystemData& config = SystemConfig();
  if (config.ScriptFrameSkip >= 1 && !config.SkipModeActive &&
      FrameCount % std::min(config.ScriptFrameSkip + 1, 10) > 0) {
    script.RunFrame(elapsed, false, false);
  } else {
    UpdateInputTransform();
    script.RunFrame(elapsed, true, true);
  }
  FrameCount = (FrameCount + 1) % kFrameCountModulus;
  // The scene is drawn every frame. With no request the frame is presented; otherwise the request
  // is dispatched instead.
  script.DrawScene(config.Interlace == 1 ? 1 : 0, true, kSceneDrawLimit, 0, 0, 0, 0, 0);
  if (script.SystemRequest == 0) {
    DrawFrame(&script, false);
    return;
  }
  const uint8_t request = script.SystemRequest;
  DispatchRequest(script);
  // The graphic is looked up after the dispatch, because the request can change the state and with
  // it the current script.
  if (request != 0) CurrentScript().Graphic().Invalidate();
}

void TKelSystem::DispatchRequest(TKelScript& script) {
  // The high bit is masked off. For codes 1 to 25 other than 8, 22, 23 and 25, a non-empty
  // argument runs that label in place of the built-in action. Example: code 4 with "@@X" runs the
  // label, while with an empty argument it opens the menu.
  const uint8_t code = script.SystemRequest & 0x7F;
  const std::string arg = script.SystemRequestArg;
  const bool labelFirst = !arg.empty() && code != 0 && code != 8 && code != 22 && code != 23 && code != 25 && code <= 25;
  if (labelFirst) {
    RunSystemLabel(arg);
    return;
  }
  switch (code) {
    case 1: s_.host->CloseForm(); break;
    case 2: SetState(kStateQuit); break;
    case 3: SetState(kStateExitConfirm); break;
    case 4: SetState(kStateMenu); break;
    case 5: SetState(kStateLog); break;
    case 6: s_.host->ToggleFullScreen(); break;
    case 7: SetState(kStateResetConfirm); break;
    case 8: {
      // Exactly one comma splits the argument into label and file, as in "@@TOP,Startup.s". No
      // comma, or more than one, resets with both empty.
      const size_t comma = arg.find(',');
      if (comma != std::string::npos && arg.find(',', comma + 1) == std::string::npos)
        Reset(arg.substr(0, comma), arg.substr(comma + 1));
      else
        Reset({}, {});
      break;
    }
    case 9: SetState(kStateSave); break;
    case 10: SetState(kStateLoad); break;
    // Requests 11, 19 and 20 open the config dialog at start page -1, 1 and 2.
    case 11: SetState(kStateConfig, -1); break;
    case 12: ToggleView(); break;
    case 13: ToggleAuto(); break;
    case 14: ToggleSkip(); break;
    case 15: ToggleReadSkip(); break;
    case 16: QuickSave(); break;
    case 17: QuickLoad(); break;
    case 18: SelectLoad(); break;
    case 19: SetState(kStateConfig, 1); break;
    case 20: SetState(kStateConfig, 2); break;
    case 21: SceneReturn(); break;
    case 22: RunSystemLabel(arg); break;
    case 23: ReturnFromSystemThread(); break;
    case 24: Minimize(); break;
    case 25: HaltMode = kHaltStopped; break;
    default: break;
  }
}

void TKelSystem::DrawFrame(TKelScript* script, bool forceFull) {
  // Does nothing before the display is ready or after a present has failed.
  if (!s_.host->DisplayReady() || fatal_) return;
  TKelScript& target = script ? *script : CurrentScript();
  const TSystemData& config = SystemConfig();
  const int displayWidth = s_.host->DisplayWidth(), displayHeight = s_.host->DisplayHeight();
  int w = config.ScreenWidth, h = config.ScreenHeight;
  // With AspectStretchBlt 1 the screen scales by the smaller display ratio and keeps its aspect.
  // Example: 640 by 480 on 1920 by 1080 scales by 2.25 to 1440 by 1080, at x 240 and y 0.
  if (config.AspectStretchBlt == 1 && config.ScreenWidth > 0 && config.ScreenHeight > 0) {
    const float scale = std::min(static_cast<float>(displayWidth) / static_cast<float>(config.ScreenWidth),
                                 static_cast<float>(displayHeight) / static_cast<float>(config.ScreenHeight));
    w = static_cast<int>(static_cast<float>(config.ScreenWidth) * scale);
    h = static_cast<int>(static_cast<float>(config.ScreenHeight) * scale);
  }
  const int x = (displayWidth - w) / 2, y = (displayHeight - h) / 2;
  const bool interlaced = config.Interlace == 1 && !forceFull;
  // engineScreen is true for the states numbered from kStateMenu to kStateLoad.
  const bool engineScreen = State >= kStateMenu && State <= kStateLoad;
  // A failed present shows a box once and sets fatal_, after which every later DrawFrame returns
  // at once.
  if (s_.host->Present(target.Graphic(), x, y, w, h, forceFull, interlaced, engineScreen) == PresentResult::Failed) {
    s_.dialogs->ShowKeyedMessage("", "BackBufferResetERROR", "OK");
    fatal_ = true;
  }
}

// True only on the first tick after entering the state. It also cancels the play mode when the old
// auto-cancel setting is on.
bool TKelSystem::OpenOnEntry() {
  if (StateFrames != 1) return false;
  if (SystemConfig().OldPlayModeAutoCancel) gameThread_->CancelPlayMode(false);
  return true;
}

// The return to the game draws a full frame, not an interlaced one.
void TKelSystem::LeaveToGame() {
  SetState(kStateGame);
  DrawFrame(nullptr, true);
}

// The frame is drawn in full before the modal box; an answer of 1 quits, anything else returns to
// the game.
void TKelSystem::DoExitConfirm() {
  s_.input->SetCursorHideTime(0);
  DrawFrame(nullptr, true);
  const int32_t yes = s_.dialogs->AskYesNo("", "EXIT_Text", "EXIT_Yes", "EXIT_no");
  SetState(yes == 1 ? kStateQuit : kStateGame);
}

// Step already returns kStateQuit on the tick that enters this state, and that is what the host
// sees. If ticks go on, this runs once and leaves the core idle.
void TKelSystem::DoQuit() {
  s_.input->SetCursorHideTime(0);
  gameThread_->CancelPlayMode(true);
  SetState(kStateIdle);
}

void TKelSystem::DoResetConfirm() {
  s_.input->SetCursorHideTime(0);
  DrawFrame(nullptr, true);
  // The state returns to the game whether or not the reset ran.
  if (s_.dialogs->AskYesNo("", "RESET_Text", "RESET_Yes", "RESET_no") == 1) Reset({}, {});
  SetState(kStateGame);
}

// Without a layout the game's @@MENU label handles the menu. The first tick opens it and restarts
// the frame timing. The low 7 bits of Update's result pick the action, and 0 keeps the menu open
// and draws it.
void TKelSystem::DoMenu(int elapsed) {
  s_.input->SetCursorHideTime(0);
  UpdateInputTransform();
  TKelMenu& menu = *s_.menu;
  if (!menu.LayoutExists()) {
    RunSystemLabel("@@MENU");
    return;
  }
  if (OpenOnEntry()) {
    menu.Open();
    LastFrameTime = Now();
  }
  TKelScript& game = *gameThread_;
  switch (menu.Update(elapsed) & 0x7F) {
    case 0:
      menu.Draw();
      DrawFrame(nullptr, false);
      break;
    case 1: SetState(kStateGame); break;
    case 2: SetState(kStateLoad); break;
    case 3: SetState(kStateSave); break;
    case 4: SetState(kStateLog); break;
    case 6:
      // Each play-mode action takes effect only if the game allows it, and the menu always returns
      // to the game.
      if (game.CanView()) game.State().SetPlayMode(kPlayView);
      SetState(kStateGame);
      break;
    case 7:
      if (game.CanSkip()) game.State().SetPlayMode(kPlaySkip);
      SetState(kStateGame);
      break;
    case 8:
      if (game.CanAuto()) game.State().SetPlayMode(kPlayAuto);
      SetState(kStateGame);
      break;
    case 9:
      if (game.CanReadSkip()) game.State().SetPlayMode(kPlayReadSkip);
      SetState(kStateGame);
      break;
    case 10:
      s_.host->ToggleFullScreen();
      SetState(kStateGame);
      break;
    case 11: SetState(kStateConfig, -1); break;
    case 12: SetState(kStateExitConfirm); break;
    case 13: SetState(kStateResetConfirm); break;
    case 14:
      QuickSave();
      SetState(kStateGame);
      break;
    case 15:
      QuickLoad();
      SetState(kStateGame);
      break;
    case 16:
      SelectLoad();
      SetState(kStateGame);
      break;
    case 17:
      if (game.CanSceneReturn()) SceneReturn();
      SetState(kStateGame);
      break;
    // The menu's two scene-skip actions: the menu only offers them while a scene skip is
    // allowed, and they return to the game, where the skip's target decides.
    case 18:
    case 19: SetState(kStateGame); break;
    default:  // 5 and 20..127
      SetState(kStateGame);
      // The game also skips the time of its next frame.
      game.IgnoreNextFrameTime();
      break;
  }
  // Leave runs once, on the tick the menu's state is left.
  if (State != kStateMenu) menu.Leave();
}

void TKelSystem::DoLogScreen(int elapsed) {
  s_.input->SetCursorHideTime(0);
  UpdateInputTransform();
  TKelLog& screen = *s_.logScreen;
  // Without a layout the game's @@LOG label handles the backlog.
  if (!screen.LayoutExists()) {
    RunSystemLabel("@@LOG");
    return;
  }
  if (OpenOnEntry()) {
    screen.Open();
    LastFrameTime = Now();
  }
  // A true result from Update means the screen is closing. The full game frame is drawn before the
  // screen closes.
  if (screen.Update(elapsed)) {
    LeaveToGame();
    screen.Close();
    gameThread_->IgnoreNextFrameTime();
  } else {
    screen.Draw();
    DrawFrame(nullptr, false);
  }
}

void TKelSystem::DoFileScreen(int elapsed, int mode) {
  s_.input->SetCursorHideTime(0);
  UpdateInputTransform();
  TKelFileselect& screen = *s_.fileSelect;
  // mode 0 is save and 1 is load; without a layout the matching label runs instead.
  if (!screen.LayoutExists(mode)) {
    RunSystemLabel(mode == 0 ? "@@SAVE" : "@@LOAD");
    return;
  }
  if (OpenOnEntry()) {
    screen.Open(mode);
    LastFrameTime = Now();
  }
  // -1 cancels, 0 keeps the screen open, 1 acts on the chosen file, and any other value does
  // nothing this tick.
  switch (screen.Update(elapsed)) {
    case -1:
      LeaveToGame();
      screen.Close();
      gameThread_->IgnoreNextFrameTime();
      break;
    case 0:
      screen.Draw();
      DrawFrame(nullptr, false);
      break;
    case 1: {
      const std::string file = screen.ChosenFile();
      if (mode == 0) {
        // The indicator state is copied only when the save or load succeeds, and a load is tried
        // only when the file exists.
        if (gameThread_->SaveGame(file, true)) gameThread_->PendingIndicatorState = screen.ChosenState();
      } else if (gameThread_->SaveFileExists(file)) {
        if (gameThread_->LoadGame(file)) gameThread_->PendingIndicatorState = screen.ChosenState();
      }
      SetState(kStateGame);
      gameThread_->IgnoreNextFrameTime();
      break;
    }
    default:
      break;
  }
}

// The whole modal dialog runs within one tick. It opens at the page in StateArg, and the screen is
// redrawn in full before and after it.
void TKelSystem::DoConfigDialog() {
  s_.input->SetCursorHideTime(0);
  DrawFrame(nullptr, true);
  if (SystemConfig().OldPlayModeAutoCancel) gameThread_->CancelPlayMode(false);
  s_.configDialog->SetStartPage(StateArg);
  s_.configDialog->ShowModal();
  SetState(kStateGame);
  DrawFrame(nullptr, true);
}

void TKelSystem::ShowHaltScreen() {
  // With no halt pending, the text is cleared and nothing is drawn.
  if (HaltMode == kHaltNone) {
    haltText_.clear();
    return;
  }
  UpdateInputTransform();
  // The scene keeps being redrawn under the text, with the frame timing restarted each tick.
  LastFrameTime = Now();
  TKelScript& script = CurrentScript();
  script.DrawScene(SystemConfig().Interlace == 1 ? 1 : 0, true, kSceneDrawLimit, 0, 0, 0, 0, 0);
  DrawFrame(nullptr, false);
  haltText_.clear();
  if (HaltMode == kHaltStopped) {
    haltText_.push_back({20, 100, std::string(kStoppedTitle)});
    haltText_.push_back({20, 150, FormatPosition(kCallerLabel, script.GetScriptPosition(true, false))});
    haltText_.push_back({20, 170, FormatPosition(kCurrentLabel, script.GetScriptPosition(false, false))});
  } else {
    // Clearing the error flag leaves HaltMode set, so the halt stays.
    SetErrorFlag(false);
    haltText_.push_back({20, 100, std::string(kScriptErrorTitle)});
    const std::vector<std::string>& lines = ErrorLogLines();
    // Up to 21 error log lines are listed, 12 pixels apart from y 150, so the last one sits at y
    // 390.
    for (size_t i = 0; i <= 20 && i < lines.size(); ++i)
      haltText_.push_back({20, 150 + 12 * static_cast<int>(i), lines[i]});
  }
  s_.host->DrawHaltText(haltText_, SystemConfig().DefaultFont);
}

}  // namespace kel
