// The structured commands \if \then \else \fi, \for \next, \case \ans \end, and the gate
// that swallows every other line while a branch or loop body is skipped.

#include "engine/interpreter/CommandCode.h"
#include "engine/interpreter/KelCalculation.h"
#include "engine/interpreter/KelReader.h"
#include "engine/interpreter/KelScript.h"
#include "engine/interpreter/ScriptMessages.h"
#include "engine/interpreter/ScriptThread.h"
#include "foundation/ErrorLog.h"

namespace kel {

namespace msg = script_messages;

namespace {

constexpr const char* kWarningPrefix = "[WARNING]:";

// Block kinds.
enum : uint8_t {
  // A block pushed by \if whose condition was a string keeps this kind, and topKind also reads as
  // this when no block is open; closing commands report both cases as errors.
  kBlockFresh = 0,
  // The InSkipped kinds mark blocks opened while an outer block was suppressing; \then, \else and
  // \ans leave them as they are, and only a closer pops them.
  kIfInSkipped = 1,
  kIfRunning = 2,
  kIfSkipped = 3,
  kForInSkipped = 4,
  kForRunning = 5,
  kForEnded = 6,
  kForContinue = 7,
  kCaseInSkipped = 8,
  kCaseRunning = 9,
  kCaseSkipped = 10,
  // When a closer finds this kind on top, it logs an error and pops nothing.
  kCallFrame = 11,
};

// Assigned from these rather than from literals: GCC 12 at -O3 warns falsely about the
// literal assignments.
const std::string kOne = "1";
const std::string kZero = "0";

// A running \if, \for or \case, a fresh block and a call frame let lines through; every kind
// listed here swallows them.
bool IsSuppressingKind(uint8_t kind) {
  switch (kind) {
    case kIfInSkipped:
    case kIfSkipped:
    case kForInSkipped:
    case kForEnded:
    case kForContinue:
    case kCaseInSkipped:
    case kCaseSkipped:
      return true;
    default:
      return false;
  }
}

}  // namespace

bool TKelScript::Suppressing() {
  TScriptRoutine& routine = CurrentRoutine();
  // Every block of the current routine is checked, not only the top one, so a suppressing block
  // anywhere below still swallows lines.
  for (int i = routine.GetCount() - 1; i >= 0; --i)
    if (IsSuppressingKind(routine.GetItem(i)->Kind)) return true;
  return false;
}

// The position is stored for every block, skipped ones included; the loop end passes the \for
// block to GoBackTo.
void TKelScript::RecordPosition(TScriptBlock& block) {
  block.FileName = reader_->GetFileName();
  block.LabelName = reader_->CurrentLabelName();
  block.LineInLabel = static_cast<uint32_t>(reader_->GetLineInLabel());
  block.LinePos = static_cast<uint32_t>(reader_->GetOffset());
  block.FoundLabel = reader_->GetCurrentLabelIndex();
  block.FoundLabelSerial = reader_->ScriptSerial();
}

bool TKelScript::ControlFlowCommand(uint32_t code, ScriptParams& params) {
  // This is read before anything is pushed, so a new block learns whether an outer block is
  // suppressing.
  const bool suppressing = Suppressing();
  TScriptRoutine& routine = CurrentRoutine();
  TScriptBlock* top = routine.CurrentBlock();
  // With no open block, \then, \else, \ans and the closers log their errors without touching top.
  const uint8_t topKind = top ? top->Kind : static_cast<uint8_t>(kBlockFresh);

  switch (code) {
    case Cmd("if"): {
      TScriptBlock& block = routine.Push();
      if (suppressing) {
        block.Kind = kIfInSkipped;
        RecordPosition(block);
        return true;
      }
      TReturnValue value;
      EvalParam(params[1], value);
      // An assignment inside the condition is logged, but the value still decides the branch.
      if (calculation_->AssignedFlag) LogError(msg::kIfAssignment);
      if (value.Kind == kValueString) {
        // The block stays fresh: not skipping, and its closing command reports it.
        LogError(std::string(msg::kIfBadExpression) + params[1]);
        return true;
      }
      block.Value = IntToText(value.Int);
      // Only exactly 1 runs the branch. A value of 2 is skipped, and \else then skips too, because
      // the value is not 0.
      block.Kind = block.Value == "1" ? kIfRunning : kIfSkipped;
      RecordPosition(block);
      return true;
    }
    case Cmd("then"):
      if (topKind == kIfRunning || topKind == kIfSkipped)
        top->Kind = top->Value == "1" ? kIfRunning : kIfSkipped;
      else if (topKind != kIfInSkipped)
        LogError(msg::kThenOutsideIf);
      return true;
    case Cmd("else"):
      if (topKind == kIfRunning || topKind == kIfSkipped)
        // A condition that was neither 0 nor 1 runs neither branch.
        top->Kind = top->Value == "0" ? kIfRunning : kIfSkipped;
      else if (topKind == kCaseRunning || topKind == kCaseSkipped)
        top->Kind = top->Extra != "0" ? kCaseSkipped : kCaseRunning;
      else if (topKind != kIfInSkipped && topKind != kCaseInSkipped)
        LogError(msg::kElseWithoutIf);
      return true;
    case Cmd("for"): {
      TScriptBlock& block = routine.Push();
      RecordPosition(block);
      if (suppressing) {
        block.Kind = kForInSkipped;
        return true;
      }
      TReturnValue value;
      // With up to three arguments (init, condition, step), Value keeps the condition text and
      // Extra the step text, and the loop end evaluates both again.
      if (params[4].empty()) {
        EvalParam(params[1], value);  // the init statement, for its effect
        block.Value = params[2];
        block.Extra = params[3];
      } else {
        // A fourth argument leaves the condition empty, so the loop never runs; stored
        // scripts may hold such lines, so this only warns.
        AppendErrorLogLine(std::string(kWarningPrefix) + msg::kForTooManyArguments + params[4]);
      }
      if (params[2].empty()) {
        // The single argument was already evaluated once above as the init, and it is evaluated
        // again below as the condition.
        block.Value = params[1];  // one argument: it is the condition
        block.Extra.clear();
      }
      if (params[1].empty()) {
        block.Value = kOne;  // no argument: an endless loop left by \brk
        block.Extra.clear();
      }
      EvalParam(block.Value, value);
      if (calculation_->AssignedFlag) LogError(msg::kForAssignment);
      // As with \if, only exactly 1 enters the body.
      block.Kind = value.Int == 1 ? kForRunning : kForEnded;
      return true;
    }
    case Cmd("case"): {
      TScriptBlock& block = routine.Push();
      RecordPosition(block);
      if (suppressing) {
        block.Kind = kCaseInSkipped;
        return true;
      }
      PadParamList(params, 2);
      TReturnValue value;
      EvalParam(params[1], value);
      if (value.Kind == kValueString) {
        // The subject is wrapped in double quotes so that \ans can compare it by evaluating
        // answer==subject; abc becomes "abc".
        block.Value.assign(1, '"');
        block.Value.append(value.Text).push_back('"');
      } else {
        block.Value = IntToText(value.Int);
      }
      // The block starts skipped with no match (Extra "0"), so lines up to the first matching \ans
      // are swallowed.
      block.Kind = kCaseSkipped;
      block.Extra = kZero;
      return true;
    }
    case Cmd("ans"):
      if (topKind == kCaseRunning || topKind == kCaseSkipped) {
        // Every \ans skips first, so a branch that ran stops at the next \ans; a later \ans can
        // still match again.
        top->Kind = kCaseSkipped;
        TReturnValue value;
        for (size_t i = 1; i < params.size(); ++i) {
          if (params[i].empty()) continue;
          // For answers 1 and 2 and subject 3, this evaluates 1==3 and then 2==3; empty answers
          // are passed over.
          EvalParam(params[i] + "==" + top->Value, value);
          if (value.Int == 1) {
            top->Kind = kCaseRunning;
            top->Extra = kOne;
            break;
          }
        }
      } else if (topKind != kCaseInSkipped) {
        LogError(msg::kAnsWithoutCase);
      }
      return true;
    // The three closers are interchangeable: each one closes whatever block is on top.
    case Cmd("fi"):
    case Cmd("end"):
    case Cmd("next"):
      switch (topKind) {
        case kForRunning:
        case kForContinue: {
          TReturnValue value;
          // The step runs before the condition is tested again.
          EvalParam(top->Extra, value);  // the step
          EvalParam(top->Value, value);  // the condition
          // The loop is left when the condition is not exactly 1 or when GoBackTo fails; a block
          // marked kForContinue becomes running again.
          if (value.Int == 1 && GoBackTo(*top)) {
            top->Kind = kForRunning;
          } else {
            routine.Pop();
          }
          return true;
        }
        case kBlockFresh:
        case kCallFrame:
          LogError(msg::kEndWithoutBlock);
          return true;
        default:
          // Every other kind just pops, including the skipped, InSkipped and kForEnded kinds.
          routine.Pop();
          return true;
      }
    default:
      // Other commands are reported as handled, and so swallowed, only while suppressing;
      // otherwise false leaves them to the caller.
      return suppressing;
  }
}

}  // namespace kel
