// The engine core's services: starting and resetting the game, the system thread's labels,
// quick save and load, the play-mode toggles, pausing, the input transform, the settings
// hooks, the sound synchronisation relay and the engine-made images.


#include "engine/core/KelSystem.h"
#include "engine/core/MessageDialogs.h"
#include "engine/core/SaveSlots.h"
#include "engine/interpreter/KelSaveData.h"
#include "engine/interpreter/KelScript.h"
#include "engine/interpreter/ParamSplit.h"
#include "foundation/CaseFold.h"
#include "foundation/DataFileLookup.h"
#include "foundation/ErrorLog.h"
#include "foundation/FilePack.h"
#include "foundation/SystemData.h"
#include "foundation/TextRoutines.h"
#include "foundation/TextToInteger.h"
#include "graphics/ARGB8888CellDraw.h"
#include "graphics/KelGraphic.h"
#include "platform/GameFileSystem.h"
#include "scene/Input.h"
#include "scene/KelLogData.h"
#include "sound/Sound.h"

namespace kel {

namespace {

// Whether this layout resolves through the data lookup decides how quick save and quick load work:
// when it is present the engine saves and loads itself, and when it is absent each hands over to a
// system-thread label.
constexpr std::string_view kQuickSaveLayout = "System\\QuickSaveLoad\\Layout.dat";

// A non-halting line of the error log: the engine goes on.
void LogEngineFailure(std::string_view context, std::string_view message) {
  AppendErrorLogLine("[ERROR]" + std::string(context) + ":" + std::string(message));
}

bool StartsWith(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && text.substr(0, prefix.size()) == prefix;
}

bool EndsWith(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

}  // namespace

void TKelSystem::RunGo(TKelScript& script, std::string_view label, std::string_view file) {
  script.ExecCommand("\\go,\"" + std::string(label) + "\",\"" + std::string(file) + "\"");
}

// Hands CallLabel both forms of the event name with an empty third argument, e.g.
// "OnThreadStopEvent" gives "@@!OnThreadStopEvent" and "@@OnThreadStopEvent".
void TKelSystem::CallThreadEvent(TKelScript& script, std::string_view name) {
  script.CallLabel("@@!" + std::string(name), "@@" + std::string(name), "");
}

bool TKelSystem::DataExists(std::string_view name) const { return !s_.lookup->ResolveDataName(name, -1).empty(); }

// Reset already queues "@@reset" of "startup.s" on the game thread; the "@@top" go of "StartUp.s"
// is issued after it on the same thread, once the settings are applied and the cursor hide time is
// 0.
void TKelSystem::Start() {
  s_.configDialog->ApplySettings();
  s_.input->SetCursorHideTime(0);
  Reset({}, {});
  RunGo(*gameThread_, "@@top", "StartUp.s");
}

// Both threads and every screen are cleared before the settings are re-applied and the caches
// flushed, and the state becomes the game before the full redraw and the go. logData, sound and
// stackSave may be null; the menu, file select, log screen and config dialog are used unchecked,
// so Setup must have given them. HaltMode is cleared last, after the go.
void TKelSystem::Reset(std::string_view label, std::string_view file) {
  SetRunning(true);
  ClearErrorLog();
  systemThread_->ResetAll();
  gameThread_->ResetAll();
  if (s_.logData) s_.logData->Clear();
  s_.menu->Reset();
  s_.fileSelect->Reset();
  s_.logScreen->Reset();
  if (s_.sound) s_.sound->Clear();
  if (s_.stackSave) s_.stackSave->Clear();
  s_.configDialog->ApplySettings();
  s_.configDialog->FlushCaches();
  SetState(kStateGame, 0);
  DrawFrame(nullptr, true);
  // Both must be non-empty to be used: ("@@title", "") still falls back to "@@reset" of
  // "startup.s".
  if (!label.empty() && !file.empty())
    RunGo(*gameThread_, label, file);
  else
    RunGo(*gameThread_, "@@reset", "startup.s");
  HaltMode = kHaltNone;
}

void TKelSystem::RunSystemLabel(std::string_view label) {
  FrameCount = 0;
  const bool fromGame = &CurrentScript() == gameThread_.get();
  if (SystemConfig().OldPlayModeAutoCancel) CurrentScript().CancelPlayMode(false);
  // Only the game thread gets a stop event, and only when it was current, so a system label
  // started from the system thread does not stop the game thread again.
  if (fromGame) CallThreadEvent(*gameThread_, "OnThreadStopEvent");
  SetState(kStateSystemThread, 0);
  systemThread_->ResetAll();
  RunGo(*systemThread_, label, "SysStartUp.s");
  CallThreadEvent(*systemThread_, "OnThreadResumeEvent");
  systemThread_->Graphic().Invalidate();
}

void TKelSystem::ReturnFromSystemThread() {
  FrameCount = 0;
  // The system thread is reset before its stop event, and the state returns to the game before the
  // game thread is invalidated and told to resume.
  systemThread_->ResetAll();
  CallThreadEvent(*systemThread_, "OnThreadStopEvent");
  SetState(kStateGame, 0);
  gameThread_->Graphic().Invalidate();
  CallThreadEvent(*gameThread_, "OnThreadResumeEvent");
}

void TKelSystem::QuickSave() {
  if (!DataExists(kQuickSaveLayout)) {
    RunSystemLabel("@@QUICKSAVE");
    return;
  }
  const std::string name = GetNextQuickSaveFileName(*gameThread_);
  // Only a save that happened may say so.
  if (gameThread_->SaveGame(name, true))
    gameThread_->PendingIndicatorState = "*OnQuickSave";
  else
    LogEngineFailure("QuickSave", "the quick save failed: " + name);
  // Success or failure, the state returns to the game and IgnoreNextFrameTime is called, as in
  // QuickLoad, SelectLoad and SceneReturn.
  SetState(kStateGame);
  gameThread_->IgnoreNextFrameTime();
}

void TKelSystem::QuickLoad() {
  if (!DataExists(kQuickSaveLayout)) {
    RunSystemLabel("@@QUICKLOAD");
    return;
  }
  // An unset chooser, a cancelled form (empty name) and a failed load all leave the game as it
  // was, without the indicator.
  const std::string chosen = s_.chooseQuickLoad ? s_.chooseQuickLoad() : std::string();
  // Only a load that happened may say so.
  if (!chosen.empty() && gameThread_->LoadGame(chosen)) gameThread_->PendingIndicatorState = "*OnQuickLoad";
  SetState(kStateGame);
  gameThread_->IgnoreNextFrameTime();
}

void TKelSystem::SelectLoad() {
  // Without the file, or unless the answer is Yes (1), it returns before any state change; No and
  // a closed box answer 0.
  if (!gameThread_->SaveFileExists("SelectSaveData.svd")) return;
  if (s_.dialogs->AskYesNo("", "SelectLoad_Text", "SelectLoad_Yes", "SelectLoad_no") != 1) return;
  const bool loaded = gameThread_->LoadGame("SelectSaveData.svd");
  SetState(kStateGame);
  gameThread_->IgnoreNextFrameTime();
  if (loaded) gameThread_->PendingIndicatorState = "*OnSelectLoad";
}

void TKelSystem::SceneReturn() {
  if (!gameThread_->CanSceneReturn()) return;
  gameThread_->SceneReturn();
  SetState(kStateGame);
  gameThread_->IgnoreNextFrameTime();
  gameThread_->PendingIndicatorState = "*OnSceneReturn";
}

void TKelSystem::TogglePlayMode(uint8_t mode) {
  // Asking for the active mode again cancels it; any other mode replaces it, e.g. ToggleAuto (2)
  // during skip (3) switches to auto, and a second ToggleAuto cancels it.
  SetState(kStateGame, 0);
  if (gameThread_->State().PlayMode() != mode)
    gameThread_->State().SetPlayMode(mode);
  else
    gameThread_->CancelPlayMode(true);
}

void TKelSystem::Minimize() {
  if (s_.host->IsFullScreen()) s_.host->ToggleFullScreen();
  s_.host->MinimizeApplication();
}

void TKelSystem::SetRunning(bool running) {
  // A call with the current value does nothing; only a real change resets the input and switches
  // the sound's active flag.
  if (Running == static_cast<uint8_t>(running)) return;
  s_.input->Reset();
  if (s_.sound) s_.sound->SetActive(running);
  Running = running ? 1 : 0;
}

void TKelSystem::UpdateInputTransform() {
  const TSystemData& config = SystemConfig();
  const int displayWidth = s_.host->DisplayWidth(), displayHeight = s_.host->DisplayHeight();
  float scale = 1.0f;
  // The smaller ratio keeps the aspect, and a positive screen size is needed. E.g. an 800x600 game
  // on 1920x1080: scale = min(2.4, 1.8) = 1.8, w = 1440, h = 1080, x0 = 240, y0 = 0, so input is
  // shifted by (-240, 0), scaled by 1.8 and clipped to (240, 0)-(1680, 1080). Unstretched, the
  // scale stays 1 and x0 = 560, y0 = 240.
  if (config.AspectStretchBlt != 0 && config.ScreenWidth > 0 && config.ScreenHeight > 0)
    scale = std::min(static_cast<float>(displayWidth) / static_cast<float>(config.ScreenWidth),
                     static_cast<float>(displayHeight) / static_cast<float>(config.ScreenHeight));
  const int w = static_cast<int>(static_cast<float>(config.ScreenWidth) * scale + 0.5f);
  const int h = static_cast<int>(static_cast<float>(config.ScreenHeight) * scale + 0.5f);
  const int x0 = (displayWidth - w) / 2, y0 = (displayHeight - h) / 2;
  s_.input->SetTransform(-x0, -y0, scale);
  s_.input->SetClipRect(x0, y0, x0 + w, y0 + h);
  s_.input->Poll();
}

void TKelSystem::ApplyConfig() {
  const TSystemData& config = SystemConfig();
  TKelConfig& dialog = *s_.configDialog;
  dialog.ApplyVolumes();
  dialog.ApplyFonts();
  dialog.ApplyMessageAlpha();
  dialog.ApplyCacheSize();
  dialog.ApplyCRCCheck();
  // The repeat threshold never goes below 50 (a KeyCallbackTime of 20 gives 50);
  // integer-coordinate drawing is on only for GraphicIntegerMode 1.
  s_.input->SetRepeatThreshold(std::max(config.KeyCallbackTime, 50));
  s_.input->SetCursorHideTime(config.MouseHideTime);
  SetIntegerCoordinateDrawing(config.GraphicIntegerMode == 1);
}

void TKelSystem::ApplyFontSettings() { s_.configDialog->ApplyFonts(); }

void TKelSystem::ApplyScreenMode() { s_.configDialog->ApplyScreenMode(); }

// The movie players keep no device state across a display-mode change yet.
void TKelSystem::SuspendMovies() {}
void TKelSystem::ResumeMovies() {}

bool TKelSystem::DataImageExists(std::string_view name) {
  // Matching uses the case-folded name, but the path after "$$$fileimport," (14 characters) comes
  // from the original name, keeping its case.
  if (!gameThread_) return false;
  const std::string folded = CaseFold(name);
  if (StartsWith(folded, "$$$fileimport,")) return s_.files->IsFile(name.substr(14));
  if (!EndsWith(folded, ".bmp")) return false;
  // The ".bmp" is cut off and the rest split on commas; the first item, case-folded, picks the
  // kind, e.g. "$$$SaveImage,Save01.svd.bmp" gives "$$$saveimage" and "Save01.svd". Thread images
  // exist for any parameters; save and snapshot images need their second item to name an existing
  // save file or stack-save entry.
  const std::vector<std::string> items = SplitText(",", name.substr(0, name.size() - 4), false, 0, false);
  const std::string prefix = items.empty() ? std::string() : CaseFold(items[0]);
  if (prefix == "$$$gamethreadimage" || prefix == "$$$systemthreadimage" || prefix == "$$$gamethreadimagez" ||
      prefix == "$$$systemthreadimagez" || prefix == "$$$gamethreadimagecam" || prefix == "$$$systemthreadimagecam")
    return true;
  if (prefix == "$$$saveimage") return items.size() > 1 && gameThread_->SaveFileExists(items[1]);
  if (prefix == "$$$memsaveimage") return items.size() > 1 && s_.stackSave && s_.stackSave->IndexOf(items[1]) >= 0;
  return false;
}

std::unique_ptr<MemoryStream> TKelSystem::LoadDataImage(std::string_view name) {
  if (!gameThread_) return nullptr;
  const std::string folded = CaseFold(name);
  const size_t fileImport = folded.find("$$$fileimport,");
  if (fileImport != std::string::npos) {
    std::string bytes;
    if (!s_.files->ReadFile(name.substr(fileImport + 14), bytes)) return nullptr;
    return std::make_unique<MemoryStream>(std::move(bytes));
  }
  if (!EndsWith(folded, ".bmp")) return nullptr;
  const std::vector<std::string> items = SplitText(",", name.substr(0, name.size() - 4), false, 0, false);
  auto item = [&](size_t i) { return i < items.size() ? items[i] : std::string(); };
  const std::string prefix = CaseFold(item(0));

  if (folded.find("$$$saveimage,") != std::string::npos || folded.find("$$$memsaveimage,") != std::string::npos) {
    // The thumbnail of a save file, or of a snapshot.
    std::unique_ptr<TKelSaveData> save = s_.makeSaveData ? s_.makeSaveData(SystemConfig().CodeKey) : nullptr;
    if (!save) return nullptr;
    bool read = false;
    if (prefix == "$$$saveimage") {
      read = gameThread_->SaveFileExists(item(1)) &&
             save->LoadFromFile(*s_.files, "SaveData\\" + item(1), true, false);
    } else if (prefix == "$$$memsaveimage" && s_.stackSave) {
      if (const std::string* data = s_.stackSave->Data(s_.stackSave->IndexOf(item(1)))) {
        MemoryStream snapshot(*data);
        read = save->LoadFromStream(snapshot, true, false);
      }
    }
    if (!read || save->ThumbnailBmp().empty()) return nullptr;
    return std::make_unique<MemoryStream>(save->ThumbnailBmp());
  }

  TKelScript* script = nullptr;
  std::string kind;
  for (std::string_view thread : {"gamethread", "systemthread"}) {
    const std::string base = "$$$" + std::string(thread) + "image";
    for (std::string_view suffix : {"", "z", "cam"}) {
      if (prefix == base + std::string(suffix)) {
        script = thread == "gamethread" ? gameThread_.get() : systemThread_.get();
        kind = suffix;
      }
    }
  }
  if (!script) return nullptr;
  const TSystemData& config = SystemConfig();
  if (kind.empty()) {
    // Plain: the second argument is true only when the first parameter is exactly "0". "z": the
    // first parameter is the draw limit, 65535 by default.
    script->DrawScene(0, item(1) == "0", kSceneDrawLimit, 0, 0, 0, 0, 0);
  } else if (kind == "z") {
    script->DrawScene(0, true, TextToInt(item(1), 65535), 0, 0, 0, 0, 0);
  } else {
    // x and y count from the screen centre only when given, so a missing x stays 0; on 800x600,
    // ",500,300" gives x = 100, y = 0. Scales are percents (150 gives 1.5), missing items fall to
    // their defaults, and the angle is divided by 360 (90 gives 0.25).
    const bool hasX = items.size() > 1, hasY = items.size() > 2;
    const int x = hasX ? TextToInt(item(1), 0) - config.ScreenWidth / 2 : 0;
    const int y = hasY ? TextToInt(item(2), 0) - config.ScreenHeight / 2 : 0;
    const float sx = static_cast<float>(TextToInt(item(3), 100)) / 100.0f;
    const float sy = static_cast<float>(TextToInt(item(4), 100)) / 100.0f;
    const int limit = TextToInt(item(5), 65535);
    const float angle = static_cast<float>(TextToInt(item(6), 0)) / 360.0f;
    script->DrawScene(0, true, limit, x, y, sx, sy, angle);
  }
  auto out = std::make_unique<MemoryStream>();
  // The scene was drawn into the thread's graphic, so it is invalidated whether or not the capture
  // worked; on success the stream is rewound before it is returned.
  const bool captured = script->Graphic().SaveScreenToStream(*out);
  script->Graphic().Invalidate();
  if (!captured) return nullptr;
  out->Seek(0, SeekOrigin::Begin);
  return out;
}

}  // namespace kel
