// What the frame relies on around the line loop: the wait indicator and the system
// buttons that show the script's state, key-binding actions and their names, the
// wait-end tests, the scene-skip end, save files, script positions and label calls.

#include <cmath>

#include "animation/AnimationMedia.h"
#include "engine/interpreter/KelReader.h"
#include "engine/interpreter/KelSaveData.h"
#include "engine/interpreter/KelScript.h"
#include "engine/interpreter/ScriptMessages.h"
#include "engine/interpreter/ScriptServices.h"
#include "engine/interpreter/ScriptSettings.h"
#include "engine/interpreter/ScriptText.h"
#include "engine/interpreter/ScriptThread.h"
#include "foundation/CaseFold.h"
#include "foundation/ErrorLog.h"
#include "graphics/KelGraphic.h"
#include "platform/GameFileSystem.h"
#include "scene/ButtonLib.h"
#include "scene/ImageLib.h"
#include "scene/Input.h"
#include "scene/KelObjectManager.h"
#include "scene/MessageLib.h"
#include "scene/SystemKey.h"
#include "sound/Sound.h"

namespace kel {

namespace {

// Maps a lower-case name to a number; lookups compare against the case-folded input.
struct NamedId {
  std::string_view name;
  int id;
};

// Ids match the key-action cases in RunFrame and kActionRequests; a name not listed here yields 0,
// which RunFrame treats as no action.
constexpr NamedId kActionIds[] = {
    {"click", 1},           {"keyclick", 2},         {"btnclick", 3},          {"skipclick", 4},
    {"menu", 5},            {"log", 6},              {"screen", 7},            {"reset", 8},
    {"exit", 9},            {"load", 10},            {"save", 11},             {"view", 12},
    {"config", 13},         {"minimize", 14},        {"auto", 15},             {"skip", 16},
    {"logskip", 17},        {"sceneskipload", 18},   {"sceneskipnoload", 19},  {"quicksave", 20},
    {"quickload", 21},      {"selectload", 22},      {"scenereturn", 25},      {"selectleft", 26},
    {"selectright", 27},    {"selectup", 28},        {"selectdown", 29},       {"selecttabnext", 30},
    {"selecttabprev", 31},  {"selecttab100next", 32}, {"selecttab100prev", 33}, {"custom", 34},
    {"formclose", 35},
};

// System-button actions and the request each posts.
constexpr NamedId kButtonRequests[] = {
    {"custom", 22},     {"screen", 6},      {"formclose", 1},  {"log", 5},        {"config", 11},
    {"configvolume", 19}, {"configvoice", 20}, {"menu", 4},    {"save", 9},       {"load", 10},
    {"reset", 7},       {"exit", 3},        {"minimize", 24},  {"quicksave", 16}, {"quickload", 17},
    {"selectload", 18}, {"scenereturn", 21}, {"view", 12},     {"auto", 13},      {"skip", 14},
    {"logskip", 15},
};

// The same bit as Categories({8}).
constexpr uint16_t kSystemButtonCategory = 1u << 8;

// Save-file names stay inside "SaveData\": no parent steps, no absolute or drive names.
bool IsSaveName(std::string_view name) {
  // Examples: "sub/a.svd" passes; "a\..\b", "/a", "C:a" and "" fail. A part such as "..a" is not
  // the parent step and passes.
  if (name.empty() || name[0] == '\\' || name[0] == '/' || name.find(':') != std::string_view::npos) return false;
  size_t start = 0;
  // Runs once per separator-delimited part, including the empty part after a trailing separator,
  // and stops after the last part.
  while (start <= name.size()) {
    const size_t end = name.find_first_of("\\/", start);
    const std::string_view part = name.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    if (part == "..") return false;
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return true;
}

// Appends the name to a fixed folder prefix; callers check the name with IsSaveName first.
std::string SavePath(std::string_view name) { return "SaveData\\" + std::string(name); }

}  // namespace

// One factor for every message window of both script contexts: the animations read it.
void TKelScript::SetMessageWindowAlpha(int value) { SetMessageWindowOpacity(value); }
// Returns the shared value that SetMessageWindowAlpha sets.
int TKelScript::MessageWindowAlpha() const { return MessageWindowOpacity(); }

// Chooses a cursor state from the wait kind and play mode, so that auto mode shows "*OnAuto" on
// click and page waits and skip modes show "*Default". A state the cursor image has no motion for
// also falls back to "*Default".
void TKelScript::UpdateWaitIndicator() {
  const TScriptRoutine& routine = CurrentRoutine();
  const uint8_t mode = stateBlock_.PlayMode();
  std::string_view state = "*Default";
  switch (routine.WaitKind) {
    case kWaitTimed:
      if (mode == kPlayNormal) state = "*OnWait";
      break;
    case kWaitClick:
      // Only a click wait with a negative time counts as waiting on the user; a timed click wait
      // shows the default state.
      if (routine.WaitTime < 0 && mode == kPlayNormal) state = "*OnClick";
      if (routine.WaitTime < 0 && mode == kPlayAuto) state = "*OnAuto";
      break;
    case kWaitMessageTyping:
      if (mode == kPlayNormal) state = "*OnMessage";
      break;
    case kWaitMessagePage:
      if (mode == kPlayNormal) state = "*OnScroll";
      if (mode == kPlayAuto) state = "*OnAuto";
      break;
    case kWaitButton:
      state = "*OnButton";
      break;
    case kWaitSound:
      if (mode == kPlayNormal) state = "*OnWave";
      break;
    default:
      break;
  }
  if (cursorImage_->FindMotion(state) < 0) state = "*Default";
  cursorImage_->SetState(state, false);
}

// Runs every scene update: each object of type code 20 (low seven bits) that has a button with an
// action name gets its locked and checked state from the lock flags or the play mode.
void TKelScript::UpdateSystemButtons() {
  const uint32_t locks = stateBlock_.LockFlags();
  const uint8_t mode = stateBlock_.PlayMode();
  for (int i = 0; i < objectManager_->Count(); ++i) {
    TKelObjectDataCustom& object = *objectManager_->At(i);
    TButtonLib* button = object.Button();
    if ((object.TypeCode() & 0x7F) != 20 || !button) continue;
    const std::string action = CaseFold(button->ActionName());
    if (action.empty()) continue;
    // Lock-driven buttons are never shown checked.
    auto lockBy = [&](bool locked) {
      button->SetLocked(locked);
      button->SetChecked(false);
    };
    // Mode buttons are locked when the mode is not allowed, and checked only while that mode is
    // current.
    auto playMode = [&](bool allowed, uint8_t shown) {
      button->SetLocked(!allowed);
      button->SetChecked(allowed && mode == shown);
    };
    if (action == "custom") {
      // A custom button is locked when its lock mask shares a bit with the state's lock mask; a
      // locked button keeps its previous checked state.
      if (stateBlock_.CustomLockMask() & button->CustomLockMask()) {
        button->SetLocked(true);
      } else {
        button->SetLocked(false);
        button->SetChecked((stateBlock_.CustomCheckMask() & button->CustomCheckMask()) != 0);
      }
    } else if (action == "screen") {
      lockBy(locks & kLockScreen);
    } else if (action == "log") {
      lockBy(locks & kLockLog);
    } else if (action == "config") {
      lockBy(locks & kLockConfig);
    } else if (action == "menu") {
      lockBy(locks & kLockMenu);
    } else if (action == "save" || action == "quicksave") {
      lockBy(locks & kLockSave);
    } else if (action == "load" || action == "quickload") {
      lockBy(locks & kLockLoad);
    } else if (action == "reset" || action == "exit") {
      lockBy(locks & kLockReset);
    } else if (action == "minimize") {
      lockBy(locks & kLockMinimize);
    } else if (action == "selectload") {
      // SelectSaveExists checks the file on disk only every 40th call, so this lock follows the
      // file with a short delay.
      lockBy((locks & kLockLoad) || !SelectSaveExists(false));
    } else if (action == "view") {
      playMode(CanView(), kPlayView);
    } else if (action == "auto") {
      playMode(CanAuto(), kPlayAuto);
    } else if (action == "skip") {
      playMode(CanSkip(), kPlaySkip);
    } else if (action == "logskip") {
      playMode(CanReadSkip(), kPlayReadSkip);
    }
  }
}

// The first argument is unused. A hit on a system button refreshes those buttons at once with zero
// elapsed time, then posts the matching request. It returns true only when the action name is in
// kButtonRequests, so any other hit lets the click reach the current wait.
bool TKelScript::OnSystemButtonClick(uint32_t, int x, int y) {
  const uint32_t mouseMask = stateBlock_.MouseLayerMask();
  TKelObjectDataCustom* hit = objectManager_->ClickAt(mouseMask, x, y, kSystemButtonCategory, 8);
  if (!hit || !hit->Button()) return false;
  objectManager_->UpdateAll(graphic_->CellDraw(), mouseMask, 0, kSystemButtonCategory);
  TButtonLib& button = *hit->Button();
  const std::string action = CaseFold(button.ActionName());
  for (const NamedId& entry : kButtonRequests) {
    if (entry.name != action) continue;
    const uint8_t code = static_cast<uint8_t>(entry.id);
    const bool toggle = action == "view" || action == "auto" || action == "skip" || action == "logskip";
    // With the auto-cancel option on, the four mode buttons toggle: an unchecked button starts the
    // mode and shows checked, and a checked one cancels it and shows unchecked.
    if (!toggle || !OldPlayModeAutoCancel()) {
      PostButtonAction(button, code);
    } else if (!button.IsChecked()) {
      PostButtonAction(button, code);
      button.SetChecked(true);
    } else {
      CancelPlayMode(true);
      button.SetChecked(false);
    }
    // A forced check refreshes the cache right after the button is used.
    if (action == "selectload") SelectSaveExists(true);
    return true;
  }
  return false;
}

void TKelScript::PostButtonAction(TButtonLib& button, uint8_t code) {
  std::string target = CaseFold(button.Target());
  if (target.empty()) target = "system";
  const std::string label = button.Label();
  // A "self" target with a label only calls the label. With no label, the request is still posted,
  // with target "self".
  if (target == "self" && !label.empty()) {
    CallLabel(label, "", "");
    return;
  }
  // The label and target go with the code, so the engine can read them for this request.
  SystemRequest = code;
  SystemRequestArg = label;
  SystemRequestTarget = target;
}

int TKelScript::ActionNameToId(std::string_view name) {
  const std::string folded = CaseFold(name);
  for (const NamedId& entry : kActionIds)
    if (entry.name == folded) return entry.id;
  return 0;
}

// The binding's number is both the request target and, read as an integer, the argument. An
// unknown action name returns 0 and leaves the request fields and the argument untouched.
int TKelScript::PollSystemKeyAction(int32_t& argument) {
  const TSystemKeyData* binding = systemKeys_->Poll();
  if (!binding) return 0;
  const int id = ActionNameToId(binding->action);
  if (id == 0) return 0;
  SystemRequestArg = binding->parameter;
  SystemRequestTarget = binding->number;
  argument = TextToInt(binding->number);
  return id;
}

bool TKelScript::IsTimedWaitOver() {
  // Both sides are widened to 64 bits, so the signed wait time and the unsigned clock compare as
  // plain numbers.
  return static_cast<int64_t>(CurrentRoutine().WaitTime) <= static_cast<int64_t>(stateBlock_.PlayClock());
}

bool TKelScript::IsWaitTimeClear() { return CurrentRoutine().WaitTime == 0; }

bool TKelScript::IsSoundStopped() {
  if (!sound_) return true;
  const int status = sound_->Streams().GetStatus(static_cast<int>(CurrentRoutine().WaitChannel));
  // With no sound object the wait ends at once; any status other than 2 or 3 on the wait channel
  // counts as stopped.
  return status != 2 && status != 3;
}

bool TKelScript::IsVoicePlaying() {
  if (!sound_) return false;
  const TSSound& streams = sound_->Streams();
  for (int c = 0; c < streams.GetCount(); ++c)
    if (streams.GetVolumeGroup(c) == 1 && streams.GetBufferedStatus(c) == 2) return true;
  return false;
}

void TKelScript::GetMessageWaitState(uint8_t& kind) {
  bool typing = false;
  for (int i = 0; i < objectManager_->Count(); ++i) {
    TKelObjectDataCustom& object = *objectManager_->At(i);
    TMessageLib* message = object.Message();
    // Only objects of type code 7 (low seven bits) that have a message are checked. The first one
    // in state 2 decides a page wait at once; otherwise any one in state 1 gives a typing wait.
    if ((object.TypeCode() & 0x7F) != 7 || !message) continue;
    const int state = message->GetState();
    if (state == 2) {
      kind = kWaitMessagePage;
      return;
    }
    if (state == 1) typing = true;
  }
  kind = typing ? kWaitMessageTyping : kWaitNone;
}

bool TKelScript::IsStopWaitDone() {
  TScriptRoutine& routine = CurrentRoutine();
  // While time remains, each call publishes it and calls the wait's event label as a subroutine
  // tagged with WaitTag. The wait then stays until the time reaches zero.
  if (routine.WaitTime == 0) return true;
  SetVarInt("ResultStopInt", 0, routine.WaitTime);
  // Copies are taken because the call pushes a routine and CurrentRoutine then refers to the new
  // one.
  const std::string label = routine.WaitEventLabel;
  const std::string tag = routine.WaitTag;
  TryCallLabel(label, tag);
  return false;
}

void TKelScript::EndStopWait() {
  TScriptRoutine& routine = CurrentRoutine();
  SetVarInt("ResultStopInt", 0, routine.WaitTime);
  routine.WaitTime = 0;
  // Remaining WaitTime2 is carried into ExtraTime, so the next frame applies it to the timers.
  ExtraTime = WrapAdd(ExtraTime, routine.WaitTime2);
  routine.WaitTime2 = 0;
  routine.WaitKind = kWaitNone;
}

bool TKelScript::ClearButtonResults() {
  // Results are cleared only once the wait time is zero, and only slot 0 of each result variable.
  if (CurrentRoutine().WaitTime != 0) return false;
  SetVarObj("ResultBtn", 0, "");
  SetVarInt("ResultBtnInt", 0, 0);
  SetVarStr("ResultBtnStr", 0, "");
  return true;
}

void TKelScript::EndSkipMode() {
  // Does nothing unless a scene skip is active. Afterwards input is reset and the frame redrawn,
  // so keys held during the skip and skipped visuals do not carry over.
  if (!SceneSkipActive) return;
  RestoreAfterSceneSkip();
  SceneSkipActive = false;
  input_->Reset();
  graphic_->InvalidateFrame();
}

void TKelScript::RestoreAfterSceneSkip() {
  // The scene's restore happens only in names-only mode; the skip state is ended by the caller
  // either way.
  if (!NamesOnlyMode()) return;
  SetNamesOnlyMode(false);
  SetSceneSkipRunningFlag(false);
  cursorImage_->RestoreState();
  systemCursorImage_->RestoreState();
  objectManager_->RestoreAll();
  if (sound_) sound_->ReplayRequests();
  graphic_->CancelTransition();
}

int TKelScript::DrawSceneDefault(int drawFlag, bool withInterface, int limit) {
  // The zero position and scales make DrawScene use the script camera.
  return DrawScene(drawFlag, withInterface, limit, 0, 0, 0, 0, 0);
}

bool TKelScript::IsSaveFileName(std::string_view name) { return IsSaveName(name); }

bool TKelScript::SaveFileExists(std::string_view name) const {
  // False without a file service or for a name IsSaveName rejects.
  return services_ && services_->files && IsSaveName(name) && services_->files->IsFile(SavePath(name));
}

bool TKelScript::DeleteSaveFile(std::string_view name) const {
  return SaveFileExists(name) && services_->files->Remove(SavePath(name));
}

bool TKelScript::CopySaveFile(std::string_view source, std::string_view destination) const {
  if (!SaveFileExists(source) || !IsSaveName(destination)) return false;
  // Only a save that reads whole is copied; it keeps its flags, texts, date and thumbnail.
  std::unique_ptr<TKelSaveData> save = MakeSaveData();
  // The save is loaded with both flags set and written back with its own cipher and compression
  // settings; a failed load or write returns false.
  return save && save->LoadFromFile(*services_->files, SavePath(source), true, true) &&
         save->SaveToFile(*services_->files, SavePath(destination), save->Enciphered(), save->Compressed());
}

bool TKelScript::SelectSaveExists(bool force) {
  // The file check is cached: 39 calls return the stored answer, and the 40th call or a forced
  // call checks the file again.
  if (force || ++selectSaveCalls_ >= 40) {
    selectSaveCalls_ = 0;
    selectSaveExists_ = SaveFileExists("SelectSaveData.svd");
  }
  return selectSaveExists_;
}

std::vector<std::string> TKelScript::GetScriptPosition(bool useCaller, bool shortForm) {
  const std::string& main = reader_->GetFileName();
  std::string label = reader_->GetCurrentLabel();
  int32_t lineInLabel = reader_->GetLineInLabel();
  std::string file;
  bool known = true;
  if (!useCaller) {
    file = label.empty() ? std::string() : reader_->GetLabelFileName(label);
    if (file.empty()) file = main;
  } else if (!label.empty() && CompareNames(reader_->GetLabelFileName(label), main) == 0) {
    file = main;
  } else {
    // The innermost place that lies in the main file: the call that led into the
    // included file.
    known = false;
    // Routines are searched from the innermost, and blocks within each from the last.
    for (int r = thread_->GetCount() - 1; r >= 0 && !known; --r) {
      TScriptRoutine& routine = *thread_->GetItem(r);
      for (int b = routine.GetCount() - 1; b >= 0; --b) {
        const TScriptBlock& block = *routine.GetItem(b);
        if (block.LabelName.empty() || CompareNames(reader_->GetLabelFileName(block.LabelName), main) != 0) continue;
        label = block.LabelName;
        lineInLabel = static_cast<int32_t>(block.LineInLabel);
        known = true;
        break;
      }
    }
    file = main;
  }
  int64_t line = 0;
  if (known) {
    line = static_cast<int64_t>(reader_->GetLabelFileLine(label)) + lineInLabel + 1;
  } else {
    label.clear();
  }
  std::vector<std::string> position = {file, std::to_string(line), label};
  if (!shortForm) {
    // Points at the loose source of the script when the developer keeps one.
    std::string found;
    // Data15 is tried first, down to Data0, and the first existing file is used. If none exists,
    // both the file and the line are empty.
    for (int n = 15; n >= 0 && found.empty(); --n) {
      const std::string candidate = "GameData\\Data" + std::to_string(n) + "\\" + file;
      if (services_ && services_->files && services_->files->IsFile(candidate)) found = candidate;
    }
    position[0] = found;
    if (found.empty()) position[1].clear();
  }
  return position;
}

std::string TKelScript::EvalTextParam(std::string_view text) {
  // With the old string-word option on, text that starts with "{" is taken as brace text and not
  // evaluated.
  if (OldStringWordEnable() && !text.empty() && text[0] == '{') return ExtractBraceText(text, true);
  return EvalParam(text).Text;
}

void TKelScript::CallLabel(std::string_view label, std::string_view fallback, std::string_view args) {
  // The fallback runs only when the main label is empty or not found; neither found means nothing
  // runs.
  if (!label.empty() && reader_->FindLabel(label) >= 0)
    RunLabelNow(label, args);
  else if (!fallback.empty() && reader_->FindLabel(fallback) >= 0)
    RunLabelNow(fallback, args);
}

void TKelScript::RunLabelNow(std::string_view label, std::string_view args) {
  // The caller is tracked by depth, not by its routine object: a "\go" in the label frees
  // it. The argument goes in as a value, never through command text.
  const int depth = thread_->GetCount();
  const std::string argument(args);
  auto arguments = [&](std::array<TReturnValue, 16>& values, std::array<bool, 16>& present) {
    // The single argument fills slot 0 as a string, with its integer reading from TextToInt.
    values[0] = TReturnValue{kValueString, TextToInt(argument), argument};
    present[0] = true;
    return 1;
  };
  if (!CallSubroutine(label, "self", true, arguments)) {
    LogError(std::string(script_messages::kSubNotFound) + std::string(label) + ":self");
    if (ErrorFlag()) ReportScriptError();
    return;
  }
  UpdateSelfFile();
  // Runs the label synchronously within this call, for at most 65537 commands and only while the
  // call is still on the thread.
  for (int i = 0; i < 65537 && thread_->GetCount() > depth; ++i) {
    const uint8_t kind = CurrentRoutine().WaitKind;
    if (ErrorFlag() || reader_->IsAtEnd() || (kind != kWaitNone && kind != kWaitPlay)) break;
    ExecNextCommand();
  }
  // Given up (a wait, an error, the line limit, the end of the script): leave the label
  // as "\ret" would, so the game goes on where it was.
  if (thread_->GetCount() > depth) {
    ReturnToRoutine(depth);
    UpdateSelfFile();
  }
  // Locals of routines above the current top are dropped once control is back at the caller's
  // depth.
  DropLocalsAbove(thread_->GetCount() - 1);
}

// Unlike RunLabelNow, this only pushes the subroutine and tags it; its commands run later in the
// line loop. It returns false when the label is missing or the call fails.
bool TKelScript::TryCallLabel(std::string_view label, std::string_view tag) {
  if (label.empty() || reader_->FindLabel(label) < 0) return false;
  if (!CallSubroutine(label, "self", false, nullptr)) return false;
  CurrentRoutine().WaitTag = std::string(tag);
  UpdateSelfFile();
  return true;
}

}  // namespace kel
