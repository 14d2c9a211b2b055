// Small operations the command handlers share: the predeclared variables, evaluation in
// the current routine's scope, result writes, the file-use counter, read-text marks and
// the play-mode permissions built on them.

#include <algorithm>
#include <cmath>
#include "engine/interpreter/CommandCode.h"

#include "engine/interpreter/KelCalculation.h"
#include "engine/interpreter/KelReader.h"
#include "engine/interpreter/KelScript.h"
#include "engine/interpreter/LabelLog.h"
#include "engine/interpreter/ScriptThread.h"
#include "foundation/CaseFold.h"
#include "scene/ImageLib.h"
#include "scene/KelObjectManager.h"
#include "sound/Sound.h"

namespace kel {

namespace {

bool IsLabelName(std::string_view label) {
  return label.size() > 2 && label[0] == '@' && label[1] == '@' && label[2] != '!';
}

// The handle of a scope-2 variable (key 0) named by plain ASCII text, found without
// making a folded copy: such names fold to their lower case in every folding mode.
// Longer or other names are looked up as Find does.
int FindGameVariable(TValue& table, std::string_view name) {
  constexpr size_t kMax = 32;
  bool plain = name.size() <= kMax;
  for (size_t i = 0; plain && i < name.size(); ++i) plain = static_cast<uint8_t>(name[i]) < 0x80;
  if (!plain) return table.Find(name, 0);
  char folded[kMax];
  for (size_t i = 0; i < name.size(); ++i) {
    char c = name[i];
    folded[i] = c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
  }
  const std::string_view view(folded, name.size());
  return table.FindFolded(view, TValue::NameIndexHash(view), 0);
}

std::string FolderOf(std::string_view file) {
  const size_t slash = file.find_last_of("\\:");
  return slash == std::string_view::npos ? std::string() : std::string(file.substr(0, slash + 1));
}

}  // namespace

void TKelScript::RegisterSystemVariables() {
  TValue& table = calculation_->GetVarTable2();
  table.Clear();
  calculation_->GetVarTable3().Clear();
  selfFileWritten_.clear();
  objectManager_->Clear();

  // Flags: 1 readable only, 3 readable and writable. Object variables of a type keyword own
  // their objects, so "\scp,sys" finds one; the result and NULL variables only refer.
  auto declare = [&](std::string_view name, std::string_view type, uint8_t kind, int size, uint16_t flags,
                     bool owning) {
    table.AddVariable(name, type, static_cast<uint32_t>(std::max(size, 1)), 1, 1, 1, 0, kind, flags,
                      owning ? 0 : 1);
  };
  const char* const kOwnedObjects[] = {"sys", "dat",  "sdat", "eff", "csr", "scsr", "log", "cam",  "rep",
                                       "path", "show", "flash", "mdat", "tcp", "dlg", "flog", "math", "cfg",
                                       "misc", "inp",  "skey", "clip", "dlgs", "reg", "ext"};
  for (const char* name : kOwnedObjects) declare(name, name, kValueObject, 1, 1, true);
  declare("snd", "snd", kValueObject, sound_ ? sound_->Streams().GetCount() : 0, 1, true);
  declare("dsnd", "dsnd", kValueObject, sound_ ? sound_->Effects().GetCount() : 0, 1, true);
  declare("llog", "slog", kValueObject, 1, 1, true);
  declare("ResultInt", "int", kValueInt, 16, 3, false);
  declare("ResultStr", "str", kValueString, 16, 3, false);
  declare("ResultObj", "obj", kValueObject, 16, 3, false);
  declare("ResultStopInt", "Int", kValueInt, 1, 3, false);
  declare("ResultClkInt", "Int", kValueInt, 1, 3, false);
  declare("ResultBtn", "obj", kValueObject, 1, 3, false);
  declare("ResultBtnInt", "int", kValueInt, 4, 3, false);
  declare("ResultBtnStr", "str", kValueString, 4, 3, false);
  declare("NULL", "obj", kValueObject, 1, 1, false);
  declare("NIL", "obj", kValueObject, 1, 1, false);
  declare("#quot", "str", kValueString, 1, 1, false);
  declare("_SelectSaveFilename", "str", kValueString, 1, 1, false);
  declare("_BackUpSaveFilename", "str", kValueString, 1, 1, false);
  declare("_QuickSaveFilename", "str", kValueString, 1, 1, false);
  declare("SelfFilePath", "str", kValueString, 1, 1, false);
  declare("SelfFileName", "str", kValueString, 1, 1, false);
  SetVarStr("#quot", 0, "\"");
  SetVarStr("_SelectSaveFilename", 0, "SelectSaveData.svd");
  SetVarStr("_BackUpSaveFilename", 0, "BackUpSaveData.svd");
  SetVarStr("_QuickSaveFilename", 0, "QuickSaveData.svd");

  const std::pair<const char*, int32_t> kConstants[] = {
      {"_lkScreen", 1},   {"_lkSave", 2},    {"_lkLoad", 4},    {"_lkConfig", 8},     {"_lkLog", 16},
      {"_lkView", 32},    {"_lkAuto", 64},   {"_lkSkip", 128},  {"_lkJump", 256},     {"_lkMenu", 512},
      {"_lkReset", 1024}, {"_lkMinimize", 2048}, {"_stBGM", 0}, {"_stVOICE", 1},      {"_stSE", 2},
  };
  for (const auto& [name, value] : kConstants) {
    declare(name, "", kValueInt, 1, 1, false);
    SetVarInt(name, 0, value);
  }
}

void TKelScript::EvalParam(std::string_view text, TReturnValue& value) {
  value = calculation_->Evaluate(text, RoutineDepth());
}

TReturnValue TKelScript::EvalParam(std::string_view text) {
  TReturnValue value;
  EvalParam(text, value);
  return value;
}

int TKelScript::GameVariable(TValue& table, std::string_view name) {
  if (knownVariablesTable_ != &table || knownVariablesGeneration_ != table.Generation()) {
    knownVariables_.fill(KnownVariable{});
    knownVariablesTable_ = &table;
    knownVariablesGeneration_ = table.Generation();
  }
  for (const KnownVariable& known : knownVariables_)
    if (known.handle >= 0 && known.name == name) return known.handle;
  const int v = FindGameVariable(table, name);
  if (v >= 0 && name.size() <= kKnownNameMax) {
    knownVariables_[knownVariablesNext_] = KnownVariable{std::string(name), v};
    knownVariablesNext_ = (knownVariablesNext_ + 1) % knownVariables_.size();
  }
  return v;
}

void TKelScript::SetVarInt(std::string_view name, int index, int32_t value) {
  TValue& table = calculation_->GetVarTable2();
  const int v = GameVariable(table, name);
  if (v >= 0) table.SetValue(v, index, 0, 0, 0, TReturnValue::Integer(value), true);
}

void TKelScript::SetVarStr(std::string_view name, int index, std::string_view text) {
  TValue& table = calculation_->GetVarTable2();
  const int v = GameVariable(table, name);
  if (v >= 0) table.SetValue(v, index, 0, 0, 0, TReturnValue::String(std::string(text)), true);
}

void TKelScript::SetVarObj(std::string_view name, int index, std::string_view objectName) {
  TValue& table = calculation_->GetVarTable2();
  const int v = GameVariable(table, name);
  if (v >= 0) table.SetValue(v, index, 0, 0, 0, TReturnValue::Object(std::string(objectName)), true);
}

void TKelScript::ClearVariable(std::string_view name) {
  TValue& table = calculation_->GetVarTable2();
  // Found: cleared in place (forced, so no lock applies); else as the table reports it.
  if (!table.ClearElementsAt(GameVariable(table, name))) table.ClearVariable(name, 0, true);
}

void TKelScript::ClearResults() {
  ClearVariable("ResultStr");
  ClearVariable("ResultInt");
  ClearVariable("ResultObj");
}

void TKelScript::PadParamList(ScriptParams& params, size_t n) {
  if (params.size() < n) params.resize(n);
}

void TKelScript::SetFrameCountdown(int n) {
  if (!SceneSkipActive) frameCountdown_ = std::max(n, 1);
}

bool TKelScript::IsSoundWaitDone() {
  if (!sound_) return true;
  const TScriptRoutine& routine = CurrentRoutine();
  const int channel = static_cast<int>(routine.WaitChannel);
  const TSSound& streams = sound_->Streams();
  if (streams.GetStatus(channel) < 2) return true;
  return static_cast<int64_t>(std::llround(streams.GetPosition(channel))) >= routine.WaitTime;
}

void TKelScript::CountFileUse(std::string_view name) {
  if (name.empty() || !fileUseLog_ || FileCountingOff) return;
  const std::string lower = CaseFold(name);
  if (lower.starts_with("system\\") || lower.starts_with("$$$")) return;
  const std::string key = "\\" + lower;
  for (const std::string& watch : WatchTexts) {
    if (watch.empty() || key.find(watch) == std::string::npos) continue;
    const int64_t raised = static_cast<int64_t>(fileUseLog_->GetValue(name)) + 1;
    fileUseLog_->SetValue(name, static_cast<int32_t>(std::clamp<int64_t>(raised, 1, 0xFFFFFF)), false);
    return;
  }
}

void TKelScript::MarkTextRead(std::string_view labelKey, int32_t line) {
  if (!readTextLog_ || ReadMarkingOff) return;
  if (knownMarksLog_ != readTextLog_ || knownMarksGeneration_ != readTextLog_->Generation()) {
    knownMarks_.clear();
    knownMarksLog_ = readTextLog_;
    knownMarksGeneration_ = readTextLog_->Generation();
    lastMarkKey_.clear();
    lastMarkLine_ = -1;
  }
  // Lines of one label come in runs: the last key answers most calls without a look-up.
  if (line <= lastMarkLine_ && !lastMarkKey_.empty() && labelKey == lastMarkKey_) return;
  auto known = knownMarks_.find(labelKey);
  if (known != knownMarks_.end()) {
    lastMarkKey_.assign(labelKey);
    lastMarkLine_ = known->second;
  }
  if (known != knownMarks_.end() && line <= known->second) return;  // the log holds as much already
  const bool raised = readTextLog_->SetValue(labelKey, line, false);
  // Stored or not, the log now holds at least this line for the key.
  if (known != knownMarks_.end())
    known->second = line;
  else
    knownMarks_.emplace(std::string(labelKey), line);
  lastMarkKey_.assign(labelKey);
  lastMarkLine_ = line;
  if (raised && stateBlock_.PlayMode() == kPlayReadSkip) CancelPlayMode(true);
}

void TKelScript::MarkLabelLine(std::string_view labelKey, int32_t line) {
  if (!readTextLog_ || ReadMarkingOff) return;
  // The reader reports the lines of its current label. By that label's place in the
  // script, a line not above the last one marked for it is in the log already; a clear,
  // load or forced store of the log (its generation) or another script starts over.
  const uint64_t serial = reader_->ScriptSerial();
  const int32_t label = reader_->GetCurrentLabelIndex();
  if (markedSerial_ != serial || markedLog_ != readTextLog_ || markedGeneration_ != readTextLog_->Generation()) {
    markedLines_.assign(reader_->Labels().size(), -1);
    markedSerial_ = serial;
    markedLog_ = readTextLog_;
    markedGeneration_ = readTextLog_->Generation();
  }
  const bool known = label >= 0 && static_cast<size_t>(label) < markedLines_.size();
  if (known && line <= markedLines_[static_cast<size_t>(label)]) return;
  MarkTextRead(labelKey, line);
  // The log holds at least this line for the label now, unless it changed meanwhile.
  if (known && markedLog_ == readTextLog_ && markedGeneration_ == readTextLog_->Generation())
    markedLines_[static_cast<size_t>(label)] = line;
}

void TKelScript::UpdateSelfFile() {
  // A label of a parsed script always names the same file: what was written for it holds
  // until the label or the script changes, or the variables are declared anew.
  const uint64_t serial = reader_->ScriptSerial();
  const int32_t label = reader_->GetCurrentLabelIndex();
  if (serial != 0 && serial == selfFileSerial_ && label == selfFileLabel_ && !selfFileWritten_.empty()) return;
  // The file of the current label (the first of its name, where a look-up finds it), else
  // the script's.
  const std::string& labelFile = reader_->CurrentLabelFile();
  selfFileSerial_ = labelFile.empty() ? 0 : serial;
  selfFileLabel_ = label;
  const std::string& file = labelFile.empty() ? reader_->GetFileName() : labelFile;
  if (file == selfFileWritten_ && !file.empty()) return;
  selfFileWritten_ = file;
  SetVarStr("SelfFileName", 0, file);
  SetVarStr("SelfFilePath", 0, FolderOf(file));
}

bool TKelScript::IsTextRead() {
  if (!readTextLog_) return false;
  std::string key;
  int32_t line = 0;
  const std::string label = reader_->GetCurrentLabel();
  if (IsLabelName(label)) {
    // Marks are stored under the file that holds the label, an included one too.
    key = reader_->GetLabelFileName(label) + label;
    line = reader_->GetLineInLabel();
  } else {
    for (int i = thread_->GetCount() - 1; i >= 0 && key.empty(); --i) {
      TScriptRoutine& routine = *thread_->GetItem(i);
      if (routine.GetCount() == 0) continue;
      const TScriptBlock& frame = *routine.GetItem(0);
      if (frame.LabelName.empty()) continue;
      std::string file = frame.FileName;
      if (CompareNames(file, reader_->GetFileName()) == 0) {
        const std::string labelFile = reader_->GetLabelFileName(frame.LabelName);
        if (!labelFile.empty()) file = labelFile;
      }
      key = CaseFold(file) + frame.LabelName;
      line = static_cast<int32_t>(frame.LineInLabel);
    }
  }
  return !key.empty() && readTextLog_->GetValue(key) > line;
}

bool TKelScript::CanSkip() {
  return CurrentRoutine().WaitKind != kWaitButton && !(stateBlock_.LockFlags() & kLockSkip);
}

bool TKelScript::CanSceneSkip() const {
  return !(stateBlock_.LockFlags() & kLockJump) && stateBlock_.SceneSkipEnabled();
}

bool TKelScript::CanSceneReturn() {
  const std::string label = stateBlock_.SceneReturnLabel();
  // Without a remembered label there is nothing to return to (the bottom routine's frame
  // carries no label and would otherwise match).
  if (label.empty() || (stateBlock_.LockFlags() & kLockJump)) return false;
  return CompareNames(reader_->GetCurrentLabel(), label) != 0 && thread_->FindRoutineByLabel(label) >= 0;
}

bool TKelScript::SceneReturn() {
  if (!CanSceneReturn()) return false;
  ScriptParams params = {"\\ret", stateBlock_.SceneReturnLabel()};
  PadParamList(params, 9);
  JumpCommand(PackCommandCode(params[0]), params);
  TScriptRoutine& routine = CurrentRoutine();
  routine.WaitKind = kWaitNone;
  routine.WaitTime = 0;
  routine.WaitTime2 = 0;
  return true;
}

std::string TKelScript::ResolveLabelParam(std::string_view text) {
  if (text.size() > 2 && text[0] == '@' && text[1] == '@') return std::string(text);
  if (text.empty()) return {};
  return EvalParam(text).Text;
}

void TKelScript::ApplyPendingIndicatorState() {
  if (!systemCursorImage_ || PendingIndicatorState.empty()) return;
  systemCursorImage_->SetState(PendingIndicatorState, true);
  PendingIndicatorState.clear();
}

}  // namespace kel
