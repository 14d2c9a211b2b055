// Jumps, subroutine calls and returns, loop exits, label lines, and the result backup
// that keeps a "\subr" caller's results safe.

#include "engine/interpreter/CommandCode.h"
#include "engine/interpreter/KelCalculation.h"
#include "engine/interpreter/KelReader.h"
#include "engine/interpreter/KelScript.h"
#include "engine/interpreter/ParamSplit.h"
#include "engine/interpreter/ScriptMessages.h"
#include "engine/interpreter/ScriptThread.h"
#include "foundation/CaseFold.h"
#include "foundation/ErrorLog.h"
#include "foundation/KelPath.h"

namespace kel {

namespace msg = script_messages;

namespace {

constexpr uint8_t kCallFrameKind = 11;
constexpr uint8_t kForRunningKind = 5;

}  // namespace

std::string TKelScript::FileArgument(std::string_view text) {
  if (text.empty() || CaseFold(text) == "self") return "self";
  TReturnValue value;
  EvalParam(text, value);
  return searchPath_->FindFile(value.Text, true, true);
}

void TKelScript::DropLocalsAbove(int32_t depth) { calculation_->GetVarTable3().DeleteAboveKey(depth); }

TKelScript::LabelCache* TKelScript::LineLabelCache(const ScriptParams& params) {
  if (!runningSplit_ || &runningSplit_->params != &params) return nullptr;
  const std::string& label = params[1];
  const std::string& file = params[2];
  const bool literal = label.size() > 2 && label[0] == '@' && label[1] == '@';
  const bool self = file.empty() || (file.size() == 4 && CaseFold(file) == "self");
  return literal && self ? &runningSplit_->label : nullptr;
}

bool TKelScript::JumpReader(std::string_view file, std::string_view label, LabelCache* cache) {
  if (!cache || file != "self") return reader_->Jump(file, label);
  // As the jump within the current file: the label found again only in another script.
  const uint64_t serial = reader_->ScriptSerial();
  if (cache->serial != serial || serial == 0) {
    cache->index = reader_->FindLabel(label);
    cache->serial = serial;
  }
  return reader_->GotoLabelIndex(cache->index, 0, 0);
}

bool TKelScript::GoBackTo(const TScriptBlock& block) {
  const auto line = static_cast<int32_t>(block.LineInLabel);
  const auto offset = static_cast<int32_t>(block.LinePos);
  const std::vector<TLabelData>& labels = reader_->Labels();
  const int32_t found = block.FoundLabel;
  // The recorded label is the first of its name (every label the reader stands in is),
  // so in the same script it is where a look-up of the name would find it.
  if (block.FoundLabelSerial != 0 && block.FoundLabelSerial == reader_->ScriptSerial() && found >= 0 &&
      static_cast<size_t>(found) < labels.size() && labels[static_cast<size_t>(found)].Name == block.LabelName)
    return reader_->GotoLabelIndex(found, line, offset);
  return reader_->GotoLabel(block.LabelName, line, offset);
}

bool TKelScript::CallSubroutine(std::string_view label, std::string_view file, bool keepResults,
                                const SubroutineArguments& makeArguments, LabelCache* cache) {
  // The caller's position: where "\ret" comes back to. The texts are kept in buffers
  // that trade places with the new frame's, so that calls make no new ones.
  callerFile_.assign(reader_->GetFileName());
  callerLabel_.assign(reader_->CurrentLabelName());
  const int32_t callerLabelIndex = reader_->GetCurrentLabelIndex();
  const uint64_t callerSerial = reader_->ScriptSerial();
  const int32_t callerLine = reader_->GetLineInLabel();
  const int32_t callerOffset = reader_->GetOffset();

  if (!JumpReader(file, label, cache)) return false;

  const int32_t depth = static_cast<int32_t>(thread_->GetCount());
  TValue& locals = calculation_->GetVarTable3();
  // The three names folded (plain ASCII folds alike in every mode) and hashed once.
  struct Parameter {
    std::string_view name, folded, type;
    uint32_t size;
    uint8_t kind;
    size_t hash;
  };
  static const std::array<Parameter, 3> kParameters = [] {
    std::array<Parameter, 3> p{{{"ParamCount", "paramcount", "int", 1, kValueInt, 0},
                                {"ParamInt", "paramint", "int", 16, kValueInt, 0},
                                {"ParamStr", "paramstr", "str", 16, kValueString, 0}}};
    for (Parameter& parameter : p) parameter.hash = TValue::NameIndexHash(parameter.folded);
    return p;
  }();
  // Whether the game or system table shows a parameter name, known until either changes.
  TValue& game = calculation_->GetVarTable2();
  TValue& system = calculation_->GetSystemVarTable();
  ParameterShadows& shadows = parameterShadows_;
  if (shadows.game != &game || shadows.system != &system || shadows.gameGeneration != game.Generation() ||
      shadows.systemGeneration != system.Generation()) {
    for (size_t i = 0; i < kParameters.size(); ++i) {
      const Parameter& p = kParameters[i];
      shadows.outer[i] = game.FindFolded(p.folded, p.hash, 0) >= 0 || system.FindFolded(p.folded, p.hash, 0) >= 0;
    }
    shadows.game = &game;
    shadows.system = &system;
    shadows.gameGeneration = game.Generation();
    shadows.systemGeneration = system.Generation();
  }
  // Declared as "\var" would, without parsing the references: a name visible already is
  // left alone, and only a local of the new level takes the values. The new level has
  // locals of its own only in a state made by hand (a returning call drops them).
  const bool levelHasLocals = locals.HasKey(depth);
  std::array<int, 3> handles{};
  for (size_t i = 0; i < kParameters.size(); ++i) {
    const Parameter& p = kParameters[i];
    const int local = levelHasLocals ? locals.FindFolded(p.folded, p.hash, depth) : -1;
    if (local >= 0 || shadows.outer[i])
      handles[i] = local;
    else
      handles[i] = locals.AddVariableFolded(p.name, p.folded, p.hash, p.type, p.size, 1, 1, 1, depth, p.kind, 255, 1);
  }
  const uint64_t declared = locals.Generation();
  // Kept between calls: only the values given are written and read.
  std::array<TReturnValue, 16>& values = callValues_;
  std::array<bool, 16> present{};
  const int count = makeArguments ? makeArguments(values, present) : 0;
  // Handles hold while the table's generation stays (evaluating the arguments changes
  // no declarations, but the check costs nothing).
  if (locals.Generation() != declared) {
    for (size_t i = 0; i < kParameters.size(); ++i)
      handles[i] = locals.FindFolded(kParameters[i].folded, kParameters[i].hash, depth);
  }
  const int countIndex = handles[0];
  const int intIndex = handles[1];
  const int strIndex = handles[2];
  for (int i = 0; i < 16 && intIndex >= 0 && strIndex >= 0; ++i) {
    if (!present[static_cast<size_t>(i)]) continue;
    TReturnValue& value = values[static_cast<size_t>(i)];
    locals.SetValue(intIndex, i, 0, 0, 0, TReturnValue::Integer(value.Int), true);
    locals.SetValue(strIndex, i, 0, 0, 0, TReturnValue::String(std::move(value.Text)), true);
  }
  if (countIndex >= 0) locals.SetValue(countIndex, 0, 0, 0, 0, TReturnValue::Integer(count), true);

  TScriptRoutine& routine = thread_->Push();
  TScriptBlock& frame = routine.Push();
  frame.Kind = kCallFrameKind;
  frame.FileName.swap(callerFile_);
  frame.LabelName.swap(callerLabel_);
  frame.LineInLabel = static_cast<uint32_t>(callerLine);
  frame.LinePos = static_cast<uint32_t>(callerOffset);
  frame.FoundLabel = callerLabelIndex;
  frame.FoundLabelSerial = callerSerial;
  if (keepResults) {
    routine.CreateResultBackup();
    BackupResults(routine);
  }
  return true;
}

void TKelScript::ReturnToRoutine(int index) {
  TScriptRoutine* routine = thread_->GetItem(index);
  if (!routine || index < 1) return;
  // A routine without its call frame (only a damaged save makes one) has no place to
  // go back to: it is only dropped.
  if (const TScriptBlock* frame = routine->GetItem(0)) {
    if (reader_->LoadFile(frame->FileName, false)) GoBackTo(*frame);
  }
  if (routine->HasResultBackup()) RestoreResults(*routine);
  thread_->Truncate(index - 1);
}

bool TKelScript::JumpTo(std::string_view label, std::string_view file, bool dropRoutines, LabelCache* cache) {
  if (!JumpReader(file, label, cache)) return false;
  if (dropRoutines) thread_->Truncate(0);
  CurrentRoutine().Truncate(0);
  return true;
}

bool TKelScript::StartAt(std::string_view file, std::string_view label) {
  const bool ok = JumpTo(label, file, true);
  UpdateSelfFile();
  return ok;
}

bool TKelScript::JumpCommand(uint32_t code, ScriptParams& params) {
  const int before = thread_->GetCount();
  switch (code) {
    case Cmd("jmp"):
    case Cmd("go"): {
      const std::string label = ResolveLabelParam(params[1]);
      const std::string file = FileArgument(params[2]);
      if (!JumpTo(label, file, code == Cmd("go"), LineLabelCache(params))) {
        LogError(std::string(code == Cmd("go") ? msg::kGoNotFound : msg::kJmpNotFound) + params[1] + ":" +
                 params[2]);
      }
      UpdateSelfFile();
      break;
    }
    case Cmd("sub"):
    case Cmd("subr"): {
      PadParamList(params, 19);
      const std::string label = ResolveLabelParam(params[1]);
      const std::string file = FileArgument(params[2]);
      // The arguments are evaluated in the caller's scope, once the target is known.
      auto arguments = [&](std::array<TReturnValue, 16>& values, std::array<bool, 16>& present) {
        int count = 0;
        for (size_t i = 0; i < 16; ++i) {
          if (params[i + 3].empty()) continue;
          const std::string_view given = TrimBlanks(params[i + 3]);
          if (given.empty()) continue;
          const std::string text(given);
          count = static_cast<int>(i) + 1;
          present[i] = true;
          calculation_->SetErrorReport(false);
          TReturnValue value;
          EvalParam(text, value);
          calculation_->SetErrorReport(true);
          if (value.Kind == kValueNone) value = TReturnValue{kValueString, TextToInt(text), text};
          values[i] = std::move(value);
        }
        return count;
      };
      if (!CallSubroutine(label, file, code == Cmd("subr"), arguments, LineLabelCache(params)))
        LogError(std::string(msg::kSubNotFound) + params[1] + ":" + params[2]);
      UpdateSelfFile();
      break;
    }
    case Cmd("ret"): {
      std::string label;
      int n = thread_->GetCount() - 1;
      if (!params[1].empty()) {
        label = ResolveLabelParam(params[1]);
        n = thread_->FindRoutineByLabel(label);
      }
      if (n < 1)
        LogError(std::string(msg::kRetNoSub) + label);
      else
        ReturnToRoutine(n);
      UpdateSelfFile();
      break;
    }
    case Cmd("brk"):
    case Cmd("cnt"): {
      TScriptRoutine& routine = CurrentRoutine();
      const int i = routine.FindBlockByKind(kForRunningKind);
      if (i < 0)
        LogError(code == Cmd("brk") ? msg::kBrkOutsideFor : msg::kCntOutsideFor);
      else
        routine.GetItem(i)->Kind = code == Cmd("brk") ? 6 : 7;
      break;
    }
    default:
      return false;
  }
  if (thread_->GetCount() != before) DropLocalsAbove(thread_->GetCount() - 1);
  return true;
}

bool TKelScript::LabelLine(std::string_view name) {
  if (name.size() < 3 || name[0] != '@' || name[1] != '@') return false;
  if (CurrentRoutine().GetCount() > 1) LogError(msg::kLabelInBlock);
  UpdateSelfFile();
  return true;
}

void TKelScript::BackupResults(TScriptRoutine& routine) {
  TResultBackup& backup = *routine.ResultBackup;
  TValue& table = calculation_->GetVarTable2();
  TReturnValue value;
  auto read = [&](const char* name, int index) {
    const int v = table.Find(name, 0);
    value = TReturnValue{};
    return v >= 0 && table.GetValue(v, index, 0, 0, 0, value, true);
  };
  for (int i = 0; i < 16; ++i) {
    if (read("ResultStr", i)) backup.ResultStr[i] = value.Text;
    if (read("ResultInt", i)) backup.ResultInt[i] = value.Int;
    if (read("ResultObj", i)) backup.ResultObj[i] = value.Text;
  }
  if (read("ResultBtn", 0)) backup.ResultBtn = value.Text;
  for (int i = 0; i < 4; ++i) {
    if (read("ResultBtnInt", i)) backup.ResultBtnInt[i] = value.Int;
    if (read("ResultBtnStr", i)) backup.ResultBtnStr[i] = value.Text;
  }
  if (read("ResultClkInt", 0)) backup.ResultClkInt = value.Int;
  if (read("ResultStopInt", 0)) backup.ResultStopInt = value.Int;
}

void TKelScript::RestoreResults(TScriptRoutine& routine) {
  if (!routine.ResultBackup) return;
  const TResultBackup& backup = *routine.ResultBackup;
  TValue& table = calculation_->GetVarTable2();
  auto write = [&](const char* name, int index, TReturnValue value) {
    const int v = table.Find(name, 0);
    if (v >= 0) table.SetValue(v, index, 0, 0, 0, value, true);
  };
  for (int i = 0; i < 16; ++i) {
    write("ResultStr", i, TReturnValue::String(backup.ResultStr[i]));
    write("ResultInt", i, TReturnValue::Integer(backup.ResultInt[i]));
    write("ResultObj", i, TReturnValue::Object(backup.ResultObj[i]));
  }
  write("ResultBtn", 0, TReturnValue::Object(backup.ResultBtn));
  for (int i = 0; i < 4; ++i) {
    write("ResultBtnInt", i, TReturnValue::Integer(backup.ResultBtnInt[i]));
    write("ResultBtnStr", i, TReturnValue::String(backup.ResultBtnStr[i]));
  }
  write("ResultClkInt", 0, TReturnValue::Integer(backup.ResultClkInt));
  write("ResultStopInt", 0, TReturnValue::Integer(backup.ResultStopInt));
}

}  // namespace kel
