// The commands that need no object: variables and scopes, strings, files and threads,
// the waits of the current routine and frame timing.

#include <algorithm>

#include "engine/bindings/BRegExp.h"
#include "engine/interpreter/CommandCode.h"
#include "engine/interpreter/KelCalculation.h"
#include "engine/interpreter/KelReader.h"
#include "engine/interpreter/KelScript.h"
#include "engine/interpreter/ScriptMessages.h"
#include "engine/interpreter/ScriptServices.h"
#include "engine/interpreter/ScriptSettings.h"
#include "engine/interpreter/ScriptText.h"
#include "engine/interpreter/ScriptThread.h"
#include "foundation/CaseFold.h"
#include "foundation/ErrorLog.h"
#include "foundation/KelPath.h"
#include "foundation/TextRoutines.h"
#include "platform/GameFileSystem.h"
#include "sound/Sound.h"

namespace kel {

namespace msg = script_messages;

namespace {

// Delphi-style Copy on bytes: a start below 1 counts as 1, a negative count takes nothing.
std::string ByteCopy(std::string_view text, int32_t index, int32_t count) {
  // A count of zero or less gives nothing, and a start past the last byte gives nothing too, which
  // keeps substr from throwing. Example: "abcdef", index 0, count 3 takes start 0 and gives "abc";
  // index 5, count 10 takes start 4 and substr clips it to "ef".
  if (count <= 0) return {};
  const int64_t start = std::max<int64_t>(index, 1) - 1;
  if (start >= static_cast<int64_t>(text.size())) return {};
  return std::string(text.substr(static_cast<size_t>(start), static_cast<size_t>(count)));
}

}  // namespace

// The key is the routine depth, so the new variable belongs to the current routine's level. Other
// type words are passed on exactly as written, without folding, as the class name of an object
// variable.
void TKelScript::DeclareOrFallBack(uint8_t scope, ScriptParams& params) {
  TKelScript& owner = Owner();
  TKelCalculation& calc = owner.Calculation();
  const int32_t key = owner.RoutineDepth();
  const std::string& typeWord = params[1];
  const std::string type = CaseFold(typeWord);
  uint8_t kind = kValueNone;
  if (type == "int") kind = kValueInt;
  if (type == "str") kind = kValueString;
  if (type == "obj") kind = kValueObject;
  if (kind != kValueNone) {
    // A declaration of a plain type that fails (the name is visible already) stays
    // failed: only a type word of an object class declares owning object variables.
    for (size_t i = 2; i < params.size(); ++i)
      if (!params[i].empty()) calc.DeclareVariable(params[i], type, 1, 255, scope, kind, key);
    return;
  }
  for (size_t i = 2; i < params.size(); ++i)
    if (!params[i].empty()) calc.DeclareVariable(params[i], typeWord, 0, 253, scope, kValueObject, key);
}

// Returns true when the code names a command of this group and false otherwise. Each call of eval,
// text or integer evaluates its parameter afresh, so anything an expression does (an assignment,
// "x++") happens once per call.
bool TKelScript::GeneralCommand(uint32_t code, ScriptParams& params) {
  TKelScript& owner = Owner();
  auto eval = [&](size_t i) { return EvalParam(params[i]); };
  auto text = [&](size_t i) { return EvalParam(params[i]).Text; };
  auto integer = [&](size_t i) { return EvalParam(params[i]).Int; };
  auto stringResult = [&](std::string_view result) {
    ClearResults();
    SetVarStr("ResultStr", 0, result);
  };
  auto integerResult = [&](int32_t result) {
    ClearResults();
    SetVarInt("ResultInt", 0, result);
  };
  // ResultInt holds the full count of items, even when there are more than 16, while ResultStr
  // holds only the first 16, at elements 0 to 15.
  auto listResult = [&](const std::vector<std::string>& items) {
    ClearResults();
    SetVarInt("ResultInt", 0, static_cast<int32_t>(items.size()));
    for (size_t i = 0; i < items.size() && i < 16; ++i) SetVarStr("ResultStr", static_cast<int>(i), items[i]);
  };
  // Taken once, before any parameter is evaluated; scp and msg act on this routine.
  TScriptRoutine& routine = CurrentRoutine();

  switch (code) {
    // ---- variables and scopes
    case Cmd("var"):
      // The three declaring commands differ only in the scope number passed on.
      DeclareOrFallBack(3, params);
      return true;
    case Cmd("gvar"):
      DeclareOrFallBack(2, params);
      return true;
    case Cmd("svar"):
      DeclareOrFallBack(1, params);
      return true;
    // Each name is looked for among the locals of this routine depth first, then the game scope,
    // then the system scope; names not found anywhere are skipped.
    case Cmd("del"):
      for (size_t i = 1; i < params.size(); ++i)
        if (!params[i].empty()) owner.Calculation().DeleteVariable(params[i], owner.RoutineDepth());
      return true;
    case Cmd("init"):
      for (size_t i = 1; i < params.size(); ++i)
        if (!params[i].empty()) owner.Calculation().ClearVariable(params[i], owner.RoutineDepth());
      return true;
    // The name is passed unevaluated, as written in the command.
    case Cmd("vexs"):
      integerResult(owner.Calculation().FindVariableScope(params[1], owner.RoutineDepth()));
      return true;
    // Each expression is evaluated only for what it does; its value is dropped, and a failed one
    // is logged with its raw text.
    case Cmd("cal"):
      for (size_t i = 1; i < params.size(); ++i) {
        if (params[i].empty()) continue;
        if (eval(i).Kind == kValueNone) LogError(std::string(msg::kCalculationFailed) + params[i]);
      }
      return true;
    // The value is evaluated in this script, but the target reference, indices included, is
    // resolved and written in the root script's variables at the root's depth.
    case Cmd("vset"): {
      TKelScript& root = GetRootScript();
      root.Calculation().AssignValue(params[1], root.RoutineDepth(), eval(2));
      return true;
    }
    // The reverse of vset: the value is evaluated in the root script and assigned here.
    case Cmd("vget"): {
      const TReturnValue value = GetRootScript().EvalParam(params[2]);
      calculation_->AssignValue(params[1], RoutineDepth(), value);
      return true;
    }
    // Both are read as single operands, without operators. When both give no value, the kinds
    // match and no branch acts, so nothing is logged.
    case Cmd("swap"): {
      TReturnValue a, b;
      a = calculation_->EvaluateToValue(params[1], RoutineDepth());
      b = calculation_->EvaluateToValue(params[2], RoutineDepth());
      if (a.Kind != b.Kind) {
        LogError(std::string(msg::kSwapKindsDiffer) + params[1]);
      } else if (a.Kind == kValueInt || a.Kind == kValueString) {
        calculation_->AssignValue(params[1], RoutineDepth(), b);
        calculation_->AssignValue(params[2], RoutineDepth(), a);
      } else if (a.Kind == kValueObject && !SwapObjects(a.Text, b.Text)) {
        LogError(std::string(msg::kSwapObjectsFailed) + params[1] + "/" + params[2]);
      }
      return true;
    }
    // The first parameter is evaluated to a name, and that name is evaluated in turn. Results are
    // cleared either way, and ResultObj is set only for an object.
    case Cmd("fobj"): {
      const std::string name = text(1);
      TReturnValue value;
      value = owner.Calculation().Evaluate(name, owner.RoutineDepth());
      ClearResults();
      if (value.Kind == kValueObject) SetVarObj("ResultObj", 0, value.Text);
      return true;
    }
    // Every slot is cleared first, so a command with fewer parameters leaves the later slots
    // empty. Parameter i fills slot i-1, and anything past the 16th is ignored.
    case Cmd("scp"):
      for (std::string& name : routine.ScopeList) name.clear();
      for (size_t i = 1; i <= 16 && i < params.size(); ++i) {
        if (params[i].empty()) continue;
        const TReturnValue value = eval(i);
        if (value.Kind == kValueString || value.Kind == kValueObject)
          CurrentRoutine().ScopeList[i - 1] = value.Text;
        else
          LogError(std::string(msg::kScopeNotObject) + params[i]);
      }
      return true;
    case Cmd("srct"):
      // A negative value wraps to a large unsigned one.
      stateBlock_.SetUseRootObjects(static_cast<uint32_t>(integer(1)));
      return true;

    // ---- strings
    case Cmd("len"):
      // len counts characters, with a double-byte character as one; hlen counts bytes.
      integerResult(SJISLength(text(1)));
      return true;
    case Cmd("hlen"):
      integerResult(static_cast<int32_t>(text(1).size()));
      return true;
    case Cmd("pos"): {
      const std::string needle = CaseFold(text(1));
      integerResult(SJISPos(needle, CaseFold(text(2))));
      return true;
    }
    // Positions are byte-based and 1-based, and 0 means not found or an empty needle. Example: "B"
    // in "abc" is found at offset 1, giving 2.
    case Cmd("hpos"): {
      const std::string needle = CaseFold(text(1));
      const std::string haystack = CaseFold(text(2));
      const size_t at = needle.empty() ? std::string::npos : haystack.find(needle);
      integerResult(at == std::string::npos ? 0 : static_cast<int32_t>(at) + 1);
      return true;
    }
    case Cmd("cpy"):
    case Cmd("copy"): {
      // The earlier parameters are taken into locals so that the three are evaluated left to
      // right. C++ leaves the order of a call's arguments unspecified, and expressions with side
      // effects would otherwise run in any order.
      const std::string source = text(1);
      const int32_t index = integer(2);
      stringResult(SJISCopy(source, index, integer(3)));
      return true;
    }
    case Cmd("hcpy"): {
      const std::string source = text(1);
      const int32_t index = integer(2);
      stringResult(ByteCopy(source, index, integer(3)));
      return true;
    }
    case Cmd("trim"):
      stringResult(TrimText(text(1)));
      return true;
    case Cmd("upc"):
      stringResult(UpperCaseText(text(1)));
      return true;
    case Cmd("lowc"):
      stringResult(CaseFold(text(1)));
      return true;
    case Cmd("zenc"):
      stringResult(HalfToFullWidth(text(1)));
      return true;
    case Cmd("hanc"):
      stringResult(FullToHalfWidth(text(1)));
      return true;
    case Cmd("rep"): {
      const std::string source = text(1);
      const std::string from = text(2);
      stringResult(ReplaceTextNoCase(source, from, text(3)));
      return true;
    }
    case Cmd("fmt"): {
      std::string result, piece;
      // Parameters come in pairs: format, then value. A pair whose format is empty is skipped with
      // its value, and a missing last value is an empty TReturnValue.
      for (size_t i = 1; i < params.size(); i += 2) {
        if (params[i].empty()) continue;
        const std::string format = text(i);
        const TReturnValue value = i + 1 < params.size() ? eval(i + 1) : TReturnValue{};
        FormatArgument argument;
        argument.isText = value.Kind == kValueString || value.Kind == kValueObject;
        argument.integer = value.Int;
        argument.text = value.Text;
        if (FormatScriptValue(format, argument, piece))
          result += piece;
        else
          LogError(std::string(msg::kFormatInvalid) + format);
      }
      stringResult(result);
      return true;
    }
    case Cmd("div"): {
      const std::string source = text(1);
      const std::string separator = text(2);
      // The separator comes first in SplitText's arguments, although it is the script's second
      // parameter.
      listResult(SplitText(separator, source, integer(3) == 1, 0, false));
      return true;
    }
    case Cmd("bmat"):
    case Cmd("bspl"): {
      const std::string pattern = EvalTextParam(params[1]);
      listResult(RegexMatch(pattern, text(2)));
      return true;
    }
    case Cmd("bsub"): {
      const std::string pattern = EvalTextParam(params[1]);
      stringResult(RegexSubst(pattern, text(2)));
      return true;
    }
    case Cmd("btra"): {
      const std::string pattern = EvalTextParam(params[1]);
      stringResult(RegexTrans(pattern, text(2)));
      return true;
    }

    // ---- files, labels and threads
    case Cmd("fexs"): {
      ClearResults();
      const std::string name = text(1);
      // The movie folder is tried only when the search path finds nothing; a file found there is
      // reported by the name as given. When nothing is found, the results stay cleared.
      std::string found = owner.SearchPath().FindFile(name, false, false);
      if (found.empty() && services_ && services_->files && !name.empty() &&
          services_->files->Exists("GameData\\Movie\\" + name))
        found = name;
      if (!found.empty()) {
        SetVarInt("ResultInt", 0, 1);
        SetVarStr("ResultStr", 0, found);
      }
      return true;
    }
    case Cmd("lexs"): {
      ClearResults();
      // ResultInt is set only for a label that is not empty and that the reader finds; otherwise
      // the results stay cleared.
      const std::string label = ResolveLabelParam(params[1]);
      if (!label.empty() && owner.Reader().FindLabel(label) >= 0) SetVarInt("ResultInt", 0, 1);
      return true;
    }
    case Cmd("exop"):
      owner.ExecCommandText(text(1));
      return true;
    case Cmd("thrd"): {
      const int32_t mode = integer(1);
      const std::string label = ResolveLabelParam(params[2]);
      // Only modes 0 and 1 make a request; any other mode does nothing.
      if (mode == 0 || mode == 1) {
        SystemRequest = mode == 0 ? 23 : 22;
        SystemRequestArg = label;
      }
      return true;
    }

    // ---- waits of the current routine
    case Cmd("wait"): {
      SetVarInt("ResultClkInt", 0, 0);
      const int32_t ms = integer(1);
      // WaitTime is stored even for zero or less, but the wait kind changes only from 1 ms up, so
      // "\wait 0" does not wait.
      CurrentRoutine().WaitTime = ms;
      if (ms >= 1) CurrentRoutine().WaitKind = kWaitTimed;
      return true;
    }
    case Cmd("clk"): {
      SetVarInt("ResultClkInt", 0, 0);
      int32_t waitTime = -1;
      // Without a time, the click time is added to the auto-play countdown, wrapping on overflow,
      // and the wait time stays -1. A given time below -1 is raised to -1, so -5 becomes -1.
      if (params[1].empty())
        AutoPlayCountdown() = WrapAdd(AutoPlayCountdown(), AutoPlayClickTime());
      else
        waitTime = std::max(integer(1), -1);
      // The second time defaults to the first.
      const int32_t waitTime2 = params[2].empty() ? waitTime : integer(2);
      const std::string label = params[3].empty() ? std::string() : ResolveLabelParam(params[3]);
      TScriptRoutine& r = CurrentRoutine();
      r.WaitKind = kWaitClick;
      r.WaitTime = waitTime;
      r.WaitTime2 = waitTime2;
      r.WaitLabel = label;
      return true;
    }
    case Cmd("time"): {
      SetVarInt("ResultClkInt", 0, 0);
      const int32_t ms = integer(1);
      const std::string label = ResolveLabelParam(params[3]);
      TScriptRoutine& r = CurrentRoutine();
      r.WaitTime = ms;
      r.WaitKind = kWaitClock;
      r.WaitLabel = label;
      return true;
    }
    case Cmd("sndt"): {
      SetVarInt("ResultClkInt", 0, 0);
      int32_t channel = integer(1);
      const int32_t channels = sound_ ? sound_->Streams().GetCount() : 0;
      // The channel is clamped to the existing streams. Example: 9 with 4 streams gives 3. With no
      // sound the count is 0, min gives -1, and max raises it to 0.
      channel = std::max(std::min(channel, channels - 1), 0);
      const int32_t ms = integer(2);
      const std::string label = ResolveLabelParam(params[3]);
      TScriptRoutine& r = CurrentRoutine();
      r.WaitChannel = static_cast<uint32_t>(channel);
      r.WaitTime = ms;
      r.WaitLabel = label;
      r.WaitKind = kWaitSoundPosition;
      return true;
    }
    case Cmd("msg"):
      routine.WaitKind = kWaitMessageTyping;
      return true;
    case Cmd("btn"): {
      const int32_t ms = integer(1);
      CurrentRoutine().WaitKind = kWaitButton;
      // A time of 0 is stored as -1.
      CurrentRoutine().WaitTime = ms == 0 ? -1 : ms;
      return true;
    }
    case Cmd("wav"): {
      const int32_t channel = integer(1);
      CurrentRoutine().WaitKind = kWaitSound;
      CurrentRoutine().WaitChannel = static_cast<uint32_t>(channel);
      return true;
    }
    case Cmd("stop"): {
      if (!params[1].empty()) {
        const std::string label = ResolveLabelParam(params[1]);
        int32_t ms = integer(2);
        // A first time of 0 is stored as -1, and the second time defaults to it.
        if (ms == 0) ms = -1;
        const int32_t ms2 = params[3].empty() ? ms : integer(3);
        TScriptRoutine& r = CurrentRoutine();
        r.WaitEventLabel = label;
        r.WaitTime = ms;
        r.WaitTime2 = ms2;
        r.WaitKind = kWaitStop;
        return true;
      }
      // Without a label, the routines are searched from the last index down, and only the first
      // one waiting in play or stop mode is switched to stop.
      for (int i = thread_->GetCount() - 1; i >= 0; --i) {
        TScriptRoutine& r = *thread_->GetItem(i);
        if (r.WaitKind == kWaitPlay || r.WaitKind == kWaitStop) {
          r.WaitKind = kWaitStop;
          break;
        }
      }
      return true;
    }
    case Cmd("play"):
      // The same search as stop, switching the first match to play.
      for (int i = thread_->GetCount() - 1; i >= 0; --i) {
        TScriptRoutine& r = *thread_->GetItem(i);
        if (r.WaitKind == kWaitPlay || r.WaitKind == kWaitStop) {
          r.WaitKind = kWaitPlay;
          break;
        }
      }
      return true;

    // ---- frame timing
    case Cmd("skip"):
      // Wrapping addition, so a large skip cannot overflow.
      ExtraTime = WrapAdd(ExtraTime, integer(1));
      return true;
    case Cmd("zero"):
      IgnoreNextFrameTime();
      return true;
    case Cmd("draw"):
      SetFrameCountdown(integer(1));
      return true;

    // These commands are accepted and do nothing; returning true marks them as handled.
    case Cmd("dbrk"):
    case Cmd("ddlg"):
    case Cmd("dmon"):
    case Cmd("dout"):
      return true;
    default:
      // False: the code is not a command of this group.
      return false;
  }
}

}  // namespace kel
