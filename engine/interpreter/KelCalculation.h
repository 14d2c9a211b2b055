#pragma once
// The calculator of a script context: its three variable tables (system, game, local) and
// the expression evaluator over them.
//
// Evaluation: the text is cut into operand texts and operator codes, the operator list is
// reduced level by level (level 1 binds tightest, each level groups from the left) into
// one postfix sequence, and a value stack computes it. Script errors go to the error log
// while ErrorReport is set; no evaluation throws.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/interpreter/ReturnValue.h"
#include "engine/interpreter/Value.h"

namespace kel {

// A parsed variable reference. Index0 holds the LAST index written, Index1 the one before.
struct TValueAdr {
  std::string Name;
  int32_t Index0 = 0, Index1 = 0, Index2 = 0, Index3 = 0;
  uint8_t Prefix = 0;  // '+', '-', '^' or 0
};

// Nesting of parentheses and index brackets deeper than this is refused with a script
// error; it guards the evaluator's recursion.
constexpr int kMaxExpressionNesting = 64;
// Expression texts whose cut and ordered form is kept, per calculator.
constexpr size_t kMaxCompiledExpressions = 32768;

class TKelCalculation {
 public:
  // Scopes of the three tables.
  enum : int { kScopeNone = 0, kScopeSystem = 1, kScopeGame = 2, kScopeLocal = 3 };

  explicit TKelCalculation(ObjectVarCallbacksPtr callbacks = nullptr);
  ~TKelCalculation();
  TKelCalculation(const TKelCalculation&) = delete;
  TKelCalculation& operator=(const TKelCalculation&) = delete;

  uint8_t ErrorReport = 1;
  // Set by every assignment an evaluation executes; cleared when any evaluation starts.
  uint8_t AssignedFlag = 0;
  // The game setting OldStringWordEnable: "{" ends a name and braces are opaque to splits.
  bool OldStringWordEnable = false;

  // Tables used in place of the own ones (not owned; nullptr = the own one).
  void SetOverrideTables(TValue* t1, TValue* t2, TValue* t3);
  TValue& GetSystemVarTable() { return Table(kScopeSystem); }
  TValue& GetVarTable2() { return Table(kScopeGame); }
  TValue& GetVarTable3() { return Table(kScopeLocal); }
  // The current table of scope 1..3.
  TValue& Table(int scope) {
    const size_t i = static_cast<size_t>(scope < 1 ? 0 : scope > 3 ? 2 : scope - 1);
    return override_[i] ? *override_[i] : *own_[i];
  }
  // Switches the messages of the calculator and of its three current tables.
  void SetErrorReport(bool on);

  struct Location {
    int Scope = kScopeNone;
    int Index = -1;
  };
  // Locals (with key) hide game variables, which hide system variables. Indices are not
  // evaluated.
  Location LocateVariable(std::string_view reference, int key);
  // The same for a name folded already, with its TValue::NameIndexHash.
  Location LocateFolded(std::string_view folded, size_t hash, int key);
  int FindVariableScope(std::string_view reference, int key) { return LocateVariable(reference, key).Scope; }

  // The reference's evaluated indices give the dimensions (each at least 1). False, without
  // a message, when the name is visible already, the scope is not 1-3 or the table refuses.
  bool DeclareVariable(std::string_view reference, std::string_view typeName, uint8_t noCreate, uint16_t flags,
                       int scope, uint8_t kind, int key);
  bool DeleteVariable(std::string_view reference, int key);
  bool ClearVariable(std::string_view reference, int key);
  // Writes value at the reference's evaluated indices; "未定義の変数：" when undeclared.
  bool AssignValue(std::string_view reference, int key, const TReturnValue& value);
  bool AssignInteger(std::string_view reference, int key, int32_t value);

  // The whole evaluation; key is the current subroutine level.
  TReturnValue Evaluate(std::string_view text, int key);
  // One operand text (literal or reference, no operators), resolved.
  TReturnValue EvaluateToValue(std::string_view text, int key);
  // Turns an operand text (Kind 3) into a value: a quoted string, an integer literal or a
  // variable's element. Other values stay as they are.
  void Resolve(TReturnValue& value, int key);
  TValueAdr ParseVarRef(std::string_view text, bool evaluateIndices, int key);
  // "x++" / "x--": changes the variable at once, while the expression is being cut.
  void IncDec(std::string_view text, int key, int32_t delta);

  void ReportError(std::string_view message) const;

 private:
  struct Node;
  struct Item;
  struct Arena;
  struct Scratch;
  struct Compiled;
  struct Step;
  struct Slot;
  struct IntSlot;
  struct TextHash {
    using is_transparent = void;
    size_t operator()(std::string_view text) const { return std::hash<std::string_view>()(text); }
  };

  Location LocateName(std::string_view name, int key);
  std::vector<Item> Tokenize(std::string_view text, int key, Arena& arena);
  Item ToPostfix(std::vector<Item> items, int key, Arena& arena);
  Item ExpandOperand(const Item& item, int key, Arena& arena);
  bool Apply(char code, TReturnValue& l, const TReturnValue& r, int key);
  bool AssignToOperand(const TReturnValue& l, const TReturnValue& r, int key);
  bool EnterNesting();
  // Working storage of the evaluation running at the current nesting level, kept between
  // evaluations so that they need no fresh allocations.
  Scratch& ScratchForLevel();

  // An expression's text is cut and ordered once; later evaluations of the same text run
  // the kept postfix program. Nothing is kept for a text whose cutting reports an error.
  // The store is emptied when full; a program made then inside another evaluation is
  // left to `unkept`.
  const Compiled* CompiledFor(std::string_view text, int key, std::unique_ptr<const Compiled>& unkept);
  std::unique_ptr<Compiled> Compile(std::string_view text, int key);
  Step OperandStep(std::string_view text, int key);
  TReturnValue RunCompiled(const Compiled& compiled, std::string_view text, int key);
  void ResolveSlot(Slot& slot, int key);
  bool AssignPlainName(const Step& target, TReturnValue&& value, int key);
  Location LocateStep(const Step& step, int key);
  Location RelocateStep(const Step& step, int key);
  bool RunSteps(const Step* first, const Step* last, std::vector<Slot>& stack, int key);
  static bool IsAppend(const std::vector<Step>& program);
  static bool MarkIntegerShape(std::vector<Step>& program);
  bool RunIntegers(const Compiled& compiled, int key, TReturnValue& result);
  void ResolvePlainName(TReturnValue& value, const Step& step, int key);

  std::unique_ptr<TValue> own_[3];
  TValue* override_[3] = {nullptr, nullptr, nullptr};
  std::vector<std::unique_ptr<Scratch>> scratch_;
  int nesting_ = 0;
  bool tooDeep_ = false;
  // While compiling: "x++" steps are recorded instead of run, errors only noted.
  struct CompileLog;
  CompileLog* compiling_ = nullptr;
  uint64_t tablesEpoch_ = 1;  // changes when other tables stand in for the own ones
  std::unordered_map<std::string, std::unique_ptr<const Compiled>, TextHash, std::equal_to<>> compiled_;
  // The kept programs last found, by the place of the text (the kept split lines hand out
  // the same texts again and again), each checked against its text.
  struct RecentProgram {
    const char* place = nullptr;
    const std::string* text = nullptr;  // the kept program's key
    const Compiled* compiled = nullptr;
  };
  std::array<RecentProgram, 256> recentPrograms_{};
};

}  // namespace kel
