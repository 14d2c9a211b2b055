#include "engine/interpreter/KelCalculation.h"

#include <algorithm>
#include <climits>

#include "engine/interpreter/ParamSplit.h"
#include "foundation/CaseFold.h"
#include "foundation/ErrorLog.h"
#include "foundation/ScriptMemory.h"
#include "foundation/TextRoutines.h"

namespace kel {

namespace {

const char kUndefined[] = "\x96\xA2\x92\xE8\x8B`\x82\xCC\x95\xCF\x90\x94\x81" "F";  // 未定義の変数：
const char kWrongExpression[] =
    "\x8Cv\x8EZ\x8E\xAE\x82\xAA\x8A\xD4\x88\xE1\x82\xC1\x82\xC4\x82\xA2\x82\xDC\x82\xB7\x81" "B";  // 計算式が間違っています。
const char kCalculationError[] =
    "\x8Cv\x8EZ\x92\x86\x83G\x83\x89\x81[\x82\xAA\x94\xAD\x90\xB6\x82\xB5\x82\xDC\x82\xB5\x82\xBD\x81" "B";  // 計算中エラーが発生しました。
const char kUnclosed[] =
    "\x83J\x83" "b\x83R\x82\xAA\x90\xB3\x82\xB5\x82\xAD\x95\xC2\x82\xB6\x82\xE7\x82\xEA\x82\xC4\x82\xA2\x82\xDC"
    "\x82\xB9\x82\xF1";  // カッコが正しく閉じられていません
const char kTooDeep[] =
    "\x83J\x83" "b\x83R\x82\xCC\x93\xFC\x82\xEA\x8Eq\x82\xAA\x90[\x82\xB7\x82\xAC\x82\xDC\x82\xB7\x81" "B";  // カッコの入れ子が深すぎます。

bool IsOperatorChar(char c) {
  switch (c) {
    case '+': case '-': case '*': case '/': case '%': case '&': case '|':
    case '^': case '>': case '<': case '=': case '!':
      return true;
    default:
      return false;
  }
}

// Code of a two-character operator, or 0.
char PairCode(char a, char b) {
  if (b == '=') {
    switch (a) {
      case '=': return '0';
      case '!': return '1';
      case '<': return '4';
      case '>': return '5';
      default: return 0;
    }
  }
  if (a == b) {
    switch (a) {
      case '<': return '2';
      case '>': return '3';
      case '&': return '6';
      case '|': return '7';
      default: return 0;
    }
  }
  return 0;
}

// Code of a one-character operator, or 0 (a lone "!" has none).
char SingleCode(char c) {
  switch (c) {
    case '*': return 'a';
    case '/': return 'b';
    case '%': return 'c';
    case '+': return '8';
    case '-': return '9';
    case '&': return 'e';
    case '|': return 'd';
    case '^': return 'f';
    case '>': return 'i';
    case '<': return 'j';
    case '=': return 'h';
    default: return 0;
  }
}

int LevelOf(char code) {
  switch (code) {
    case 'a': case 'b': case 'c': return 1;
    case '8': case '9': return 2;
    case '2': case '3': return 3;
    case 'e': case 'd': case 'f': return 4;
    case '0': case '1': case '4': case '5': case 'i': case 'j': return 5;
    case '6': case '7': return 6;
    case 'h': return 7;
    default: return 0;
  }
}

// True when a character other than the last one is a parenthesis or an operator character.
bool HasOperator(std::string_view text) {
  for (size_t i = 0; i + 1 < text.size(); ++i) {
    const char c = text[i];
    if (IsSJISLeadByte(c)) {
      ++i;
      continue;
    }
    if (c == '(' || c == ')' || IsOperatorChar(c)) return true;
  }
  return false;
}

// An integer literal as operands are read: it begins with "$", "-", "+" or a digit and
// converts in 64 bits to something other than 4294967296; the low 32 bits are its value.
bool IsIntegerLiteral(std::string_view text, int32_t& value) {
  if (text.empty()) return false;
  const char c = text[0];
  if (c != '$' && c != '-' && c != '+' && !(c >= '0' && c <= '9')) return false;
  int64_t v;
  if (!TryTextToInt64(text, v) || v == 4294967296LL) return false;
  value = static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v)));
  return true;
}

// An operator on two integers, as script integers wrap: in unsigned 32 bits. Every code of
// LevelOf but the assignment.
int32_t IntegerOperation(char code, int32_t l, int32_t r) {
  const uint32_t a = static_cast<uint32_t>(l), b = static_cast<uint32_t>(r);
  auto bits = [](uint32_t v) { return static_cast<int32_t>(v); };
  switch (code) {
    case 'a': return bits(a * b);
    case 'b':
      if (r == 0) return 0;
      if (r == -1) return bits(0u - a);  // the smallest integer stays itself
      return l / r;
    case 'c':
      if (r == 0 || r == -1) return 0;
      return l % r;
    case '8': return bits(a + b);
    case '9': return bits(a - b);
    case '2': return bits(a << (b & 31));
    case '3': return bits(a >> (b & 31));
    case 'e': return bits(a & b);
    case 'd': return bits(a | b);
    case 'f': return bits(a ^ b);
    case '0': return l == r;
    case '1': return l != r;
    case '4': return l <= r;
    case '5': return l >= r;
    case 'i': return l > r;
    case 'j': return l < r;
    // Only exactly 1 counts as true.
    case '6': return l == 1 && r == 1;
    case '7': return l == 1 || r == 1;
    default: return 0;
  }
}

// The longest program that runs on bare integers.
constexpr size_t kMaxIntegerSteps = 64;

}  // namespace

// Operand texts and operator codes of one evaluation, linked into postfix sequences.
struct TKelCalculation::Node {
  Node(char code, std::string&& text, int next) : Code(code), Text(std::move(text)), Next(next) {}
  char Code;  // 0 for an operand
  std::string Text;
  int Next;
};

// A run of linked nodes; raw while it is one token straight from the cutter.
struct TKelCalculation::Item {
  int Head = -1;
  int Tail = -1;
  bool Raw = false;
};

struct TKelCalculation::Arena {
  std::vector<Node> Nodes;

  Item Add(char code, std::string&& text) {
    Nodes.emplace_back(code, std::move(text), -1);
    int n = static_cast<int>(Nodes.size()) - 1;
    return Item{n, n, true};
  }
  Item Concat(Item a, Item b) {
    if (a.Head < 0) return Item{b.Head, b.Tail, false};
    if (b.Head < 0) return Item{a.Head, a.Tail, false};
    Nodes[static_cast<size_t>(a.Tail)].Next = b.Head;
    return Item{a.Head, b.Tail, false};
  }
  const Node& At(int n) const { return Nodes[static_cast<size_t>(n)]; }
};

// One step of a kept postfix program: an operator code, or an operand whose literal value
// is worked out once and whose plain variable name is folded once.
struct TKelCalculation::Step {
  char Code = 0;
  TReturnValue Value;  // a literal's value, else the operand text (kind 3)
  bool PlainName = false;
  // "name[i,j]": the folded name and the index texts, cut once. Literal indices keep their
  // value; the others are evaluated at every read, in the order written.
  bool Indexed = false;
  bool IndexedOldWords = false;  // the setting the reference was cut under
  struct Index {
    std::string Text;
    bool Literal = false;
    int32_t Value = 0;
  };
  std::vector<Index> Indices;
  // Written by the integer run: the left operand of an assignment, written but not read.
  bool Target = false;
  std::string Folded;
  size_t Hash = 0;
  // Where the plain name was last found, and under which tables and level.
  mutable Location Found;
  mutable int FoundKey = 0;
  mutable uint64_t FoundEpoch = 0;
  mutable uint64_t FoundGenerations[3] = {0, 0, 0};
};

struct TKelCalculation::Compiled {
  bool Simple = false;  // no operator: Program holds the one operand, or nothing for blanks
  // "x++" and "x--" in cutting order, with the target cut as an operand.
  struct IncDecTarget {
    std::string Text;
    int32_t Delta;
    Step Target;
  };
  std::vector<IncDecTarget> IncDecs;
  std::vector<Step> Program;
  int Depth = 0;  // nesting the cutting reaches below the evaluation's own level
  // "name=name+X" where X reads no indexed variable and assigns nothing: X's steps run,
  // then its text is appended to a string variable in place, as the general steps would
  // leave it.
  bool Append = false;
  // Only integer literals, plain names and names with literal indices, and every assignment
  // to a plain name: when every name is a readable (a target: writable) integer variable
  // with the element there, the program runs on bare integers.
  bool Integers = false;
};

struct TKelCalculation::CompileLog {
  std::vector<std::pair<std::string, int32_t>> IncDecs;
  bool Error = false;
  int MaxNesting = 0;
};

// A value on the evaluation stack. An operand stays a reference to its step until it is
// read, so that a variable is read when its operator runs, as the cut text would be.
struct TKelCalculation::Slot {
  TReturnValue Value;
  const Step* Pending = nullptr;
};

// A value of the integer run: its number, and the text the general run would leave with
// it (the left operand's, as read), made only for the result.
// Left uninitialised in bulk: every field is set as the value is pushed.
struct TKelCalculation::IntSlot {
  int32_t Int;
  int32_t TextInt;  // the text is this number's, when TextOfInt
  bool TextOfInt;
  const std::string* TextLiteral;  // else this literal's as written, or none
  int32_t Pending;  // the step not yet read, or -1
};

struct TKelCalculation::Scratch {
  Arena arena;
  std::vector<TReturnValue> stack;
  std::vector<Slot> slots;
};

namespace {

// Counts one level of evaluator recursion for as long as it lives.
class NestingLevel {
 public:
  explicit NestingLevel(int& nesting) : nesting_(nesting) { ++nesting_; }
  ~NestingLevel() { --nesting_; }
  NestingLevel(const NestingLevel&) = delete;
  NestingLevel& operator=(const NestingLevel&) = delete;

 private:
  int& nesting_;
};

}  // namespace

TKelCalculation::TKelCalculation(ObjectVarCallbacksPtr callbacks) {
  for (auto& table : own_) table = std::make_unique<TValue>(callbacks);
}

TKelCalculation::~TKelCalculation() = default;

TKelCalculation::Scratch& TKelCalculation::ScratchForLevel() {
  // Evaluations in progress sit at distinct nesting levels, so each has its own storage.
  const size_t level = static_cast<size_t>(nesting_);
  while (scratch_.size() <= level) scratch_.push_back(std::make_unique<Scratch>());
  Scratch& scratch = *scratch_[level];
  scratch.arena.Nodes.clear();
  scratch.stack.clear();
  scratch.slots.clear();
  return scratch;
}

void TKelCalculation::SetOverrideTables(TValue* t1, TValue* t2, TValue* t3) {
  override_[0] = t1;
  override_[1] = t2;
  override_[2] = t3;
  ++tablesEpoch_;
}

void TKelCalculation::SetErrorReport(bool on) {
  ErrorReport = on;
  for (int scope = kScopeSystem; scope <= kScopeLocal; ++scope) Table(scope).ErrorReport = on;
}

void TKelCalculation::ReportError(std::string_view message) const {
  if (compiling_) {
    compiling_->Error = true;
    return;
  }
  // Once the nesting limit is hit, the one message about it stands for the evaluation.
  if (ErrorReport && !tooDeep_) LogError(message);
}

bool TKelCalculation::EnterNesting() {
  if (nesting_ > kMaxExpressionNesting) tooDeep_ = true;
  return !tooDeep_;
}

// --- variables ---

TKelCalculation::Location TKelCalculation::LocateName(std::string_view name, int key) {
  const std::string folded = CaseFold(name);
  return LocateFolded(folded, TValue::NameIndexHash(folded), key);
}

TKelCalculation::Location TKelCalculation::LocateFolded(std::string_view folded, size_t hash, int key) {
  int index = Table(kScopeLocal).FindFolded(folded, hash, key);
  if (index >= 0) return {kScopeLocal, index};
  index = Table(kScopeGame).FindFolded(folded, hash, 0);
  if (index >= 0) return {kScopeGame, index};
  index = Table(kScopeSystem).FindFolded(folded, hash, 0);
  if (index >= 0) return {kScopeSystem, index};
  return {};
}

TKelCalculation::Location TKelCalculation::LocateVariable(std::string_view reference, int key) {
  return LocateName(ParseVarRef(reference, false, key).Name, key);
}

bool TKelCalculation::DeclareVariable(std::string_view reference, std::string_view typeName, uint8_t noCreate,
                                      uint16_t flags, int scope, uint8_t kind, int key) {
  const TValueAdr adr = ParseVarRef(reference, true, key);
  if (FindVariableScope(reference, key) != kScopeNone) return false;
  if (scope < kScopeSystem || scope > kScopeLocal) return false;
  auto dim = [](int32_t v) { return static_cast<uint32_t>(v < 1 ? 1 : v); };
  return Table(scope).AddVariable(adr.Name, typeName, dim(adr.Index0), dim(adr.Index1), dim(adr.Index2),
                                  dim(adr.Index3), scope == kScopeLocal ? key : 0, kind, flags, noCreate);
}

bool TKelCalculation::DeleteVariable(std::string_view reference, int key) {
  const TValueAdr adr = ParseVarRef(reference, false, key);
  const Location loc = LocateName(adr.Name, key);
  if (loc.Scope == kScopeNone) return false;
  return Table(loc.Scope).Delete(adr.Name, loc.Scope == kScopeLocal ? key : 0, false);
}

bool TKelCalculation::ClearVariable(std::string_view reference, int key) {
  const TValueAdr adr = ParseVarRef(reference, false, key);
  const Location loc = LocateName(adr.Name, key);
  if (loc.Scope == kScopeNone) return false;
  return Table(loc.Scope).ClearVariable(adr.Name, loc.Scope == kScopeLocal ? key : 0, false);
}

bool TKelCalculation::AssignValue(std::string_view reference, int key, const TReturnValue& value) {
  const TValueAdr adr = ParseVarRef(reference, true, key);
  const Location loc = LocateName(adr.Name, key);
  if (loc.Scope == kScopeNone) {
    ReportError(std::string(kUndefined) + std::string(reference));
    return false;
  }
  return Table(loc.Scope).SetValue(loc.Index, adr.Index0, adr.Index1, adr.Index2, adr.Index3, value, false,
                                   adr.Name);
}

bool TKelCalculation::AssignInteger(std::string_view reference, int key, int32_t value) {
  return AssignValue(reference, key, TReturnValue::Integer(value));
}

TValueAdr TKelCalculation::ParseVarRef(std::string_view text, bool evaluateIndices, int key) {
  TValueAdr adr;
  if (text.empty()) return adr;
  if (text[0] == '+' || text[0] == '-' || text[0] == '^') {
    adr.Prefix = static_cast<uint8_t>(text[0]);
    text.remove_prefix(1);
  }
  if (text.empty() || text.back() != ']') {
    adr.Name = text;
    return adr;
  }
  adr.Name = NameBeforeBracket(text, OldStringWordEnable);
  if (evaluateIndices) {
    const std::vector<std::string> parts = SplitParams(BracketContent(text), ',', 0, OldStringWordEnable);
    const size_t n = std::min<size_t>(parts.size(), 4);
    int32_t index[4] = {0, 0, 0, 0};
    for (size_t j = 0; j < n; ++j) index[n - 1 - j] = Evaluate(parts[j], key).Int;
    adr.Index0 = index[0];
    adr.Index1 = index[1];
    adr.Index2 = index[2];
    adr.Index3 = index[3];
  }
  return adr;
}

void TKelCalculation::IncDec(std::string_view text, int key, int32_t delta) {
  if (text.empty()) return;
  const TValueAdr adr = ParseVarRef(text, true, key);
  const Location loc = LocateName(adr.Name, key);
  if (loc.Scope == kScopeNone) {
    ReportError(std::string(kUndefined) + std::string(text));
    return;
  }
  TValue& table = Table(loc.Scope);
  TReturnValue value;
  table.GetValue(loc.Index, adr.Index0, adr.Index1, adr.Index2, adr.Index3, value, false);
  value.Int = static_cast<int32_t>(static_cast<uint32_t>(value.Int) + static_cast<uint32_t>(delta));
  table.SetValue(loc.Index, adr.Index0, adr.Index1, adr.Index2, adr.Index3, value, false, adr.Name);
}

// --- evaluation ---

void TKelCalculation::Resolve(TReturnValue& value, int key) {
  if (value.Kind != kValueOperand || value.Text.empty()) return;
  if (value.Text[0] == '"') {
    value.Kind = kValueString;
    // Cut in place: a literal can be long.
    const std::string_view content = BracketContentView(value.Text);
    if (content.empty()) {
      value.Text.clear();
    } else {
      const size_t start = static_cast<size_t>(content.data() - value.Text.data());
      value.Text.erase(start + content.size());
      value.Text.erase(0, start);
    }
    value.Int = TextToInt(value.Text);
    return;
  }
  int32_t literal;
  if (IsIntegerLiteral(value.Text, literal)) {
    value.Kind = kValueInt;
    value.Int = literal;  // the text stays the literal as written
    return;
  }
  const TValueAdr adr = ParseVarRef(value.Text, true, key);
  const Location loc = LocateName(adr.Name, key);
  if (loc.Scope == kScopeNone) {
    ReportError(std::string(kUndefined) + value.Text);
    value.Kind = kValueNone;
    return;
  }
  // The element is read into a fresh (0, 0, empty) value that replaces the operand.
  value.Kind = kValueInt;
  value.Int = 0;
  value.Text.clear();
  Table(loc.Scope).GetValue(loc.Index, adr.Index0, adr.Index1, adr.Index2, adr.Index3, value, false);
  if (value.Kind == kValueInt && (adr.Prefix == '-' || adr.Prefix == '^')) {
    const uint32_t bits = static_cast<uint32_t>(value.Int);
    value.Int = static_cast<int32_t>(adr.Prefix == '-' ? 0u - bits : ~bits);
    value.Text = IntToText(value.Int);
  }
}

TReturnValue TKelCalculation::EvaluateToValue(std::string_view text, int key) {
  // An empty operand is no value; it must not leave the evaluator unresolved.
  if (text.empty()) return TReturnValue::None();
  TReturnValue value = TReturnValue::Operand(std::string(text));
  Resolve(value, key);
  return value;
}

std::vector<TKelCalculation::Item> TKelCalculation::Tokenize(std::string_view text, int key, Arena& arena) {
  std::vector<Item> items;
  std::string operand;
  bool expectOperand = true;
  bool quoted = false;
  int depth = 0;
  auto endOperand = [&]() {
    if (!operand.empty()) items.push_back(arena.Add(0, std::move(operand)));
    operand.clear();
  };
  const size_t n = text.size();
  for (size_t i = 0; i < n; ++i) {
    const char c = text[i];
    if (IsSJISLeadByte(c) && i + 1 < n) {
      operand += c;
      operand += text[++i];
      expectOperand = false;
      continue;
    }
    if (!quoted) {
      if (c == ')' || c == ']') --depth;
      else if (c == '(' || c == '[') ++depth;
    }
    if (c == '"') {
      depth += quoted ? -1 : 1;
      quoted = !quoted;
    }
    const bool control = static_cast<uint8_t>(c) <= 0x20;
    if (depth > 0) {
      // Inside brackets, parentheses and quotes everything stays in the operand.
      if (control && !quoted) continue;
      operand += c;
      expectOperand = false;
      continue;
    }
    if (!IsOperatorChar(c)) {
      if (control) continue;  // "a b" reads as the one operand "ab"
      operand += c;
      expectOperand = false;
      continue;
    }
    if (expectOperand && (c == '+' || c == '-' || c == '^')) {
      endOperand();
      operand = c;  // a sign starts the operand
      expectOperand = false;
      continue;
    }
    if (i + 1 < n && IsOperatorChar(text[i + 1])) {
      const char next = text[i + 1];
      if (char code = PairCode(c, next)) {
        endOperand();
        items.push_back(arena.Add(code, std::string()));
        expectOperand = true;
        ++i;
        continue;
      }
      if ((c == '+' || c == '-') && next == c) {
        std::string target = operand;
        endOperand();
        if (compiling_) compiling_->IncDecs.emplace_back(std::move(target), c == '+' ? 1 : -1);
        else IncDec(target, key, c == '+' ? 1 : -1);
        expectOperand = false;
        ++i;
        continue;
      }
    }
    if (char code = SingleCode(c)) {
      endOperand();
      items.push_back(arena.Add(code, std::string()));
      expectOperand = true;
    }
  }
  endOperand();
  if (depth != 0) ReportError(kUnclosed);
  return items;
}

TKelCalculation::Item TKelCalculation::ExpandOperand(const Item& item, int key, Arena& arena) {
  if (!item.Raw) return item;
  const Node& node = arena.At(item.Head);
  if (node.Code != 0 || node.Text.empty() || node.Text[0] != '(') return item;
  NestingLevel level(nesting_);
  if (compiling_) compiling_->MaxNesting = std::max(compiling_->MaxNesting, nesting_);
  if (!EnterNesting()) return {};
  const std::string content = BracketContent(node.Text);
  Item expanded = ToPostfix(Tokenize(content, key, arena), key, arena);
  expanded.Raw = false;
  return expanded;
}

TKelCalculation::Item TKelCalculation::ToPostfix(std::vector<Item> items, int key, Arena& arena) {
  if (items.empty()) return {};
  if (items.size() == 1) return ExpandOperand(items[0], key, arena);
  std::vector<Item> reduced;
  reduced.reserve(items.size());
  for (int level = 1; level <= 7 && items.size() > 1; ++level) {
    reduced.clear();
    reduced.push_back(items[0]);
    for (size_t j = 1; j < items.size();) {
      const Item& at = items[j];
      const bool isCode = at.Raw && arena.At(at.Head).Code != 0 && LevelOf(arena.At(at.Head).Code) == level;
      if (isCode && j + 1 < items.size()) {
        // Left operand, right operand, operator: the three become one postfix run.
        Item left = ExpandOperand(reduced.back(), key, arena);
        Item right = ExpandOperand(items[j + 1], key, arena);
        Item op = at;
        reduced.back() = arena.Concat(arena.Concat(left, right), op);
        j += 2;
      } else {
        reduced.push_back(at);
        ++j;
      }
    }
    items.swap(reduced);
  }
  return items[0];
}

bool TKelCalculation::AssignToOperand(const TReturnValue& l, const TReturnValue& r, int key) {
  int32_t literal;
  if (l.Kind != kValueOperand || l.Text.empty() || l.Text[0] == '"' || IsIntegerLiteral(l.Text, literal)) {
    return false;
  }
  if (!AssignValue(l.Text, key, r)) return false;
  AssignedFlag = 1;
  return true;
}

bool TKelCalculation::Apply(char code, TReturnValue& l, const TReturnValue& r, int key) {
  if (l.Kind == kValueNone || r.Kind == kValueNone) {
    l = TReturnValue::None();
    return false;
  }
  if (code == 'h') return AssignToOperand(l, r, key);
  if (l.Kind == kValueInt && r.Kind == kValueInt && LevelOf(code) != 0) {
    l.Int = IntegerOperation(code, l.Int, r.Int);
    return true;
  }
  // Script integers wrap: compute in unsigned 32 bits.
  const uint32_t a = static_cast<uint32_t>(l.Int), b = static_cast<uint32_t>(r.Int);
  auto setInt = [&l](uint32_t v) {
    l.Int = static_cast<int32_t>(v);
    l.Kind = kValueInt;
    return true;
  };
  auto setBool = [&l](bool v) {
    l.Int = v ? 1 : 0;
    l.Kind = kValueInt;
    return true;
  };
  switch (code) {
    case 'a': return setInt(a * b);
    case 'b':
      if (r.Int == 0) return setInt(0);
      if (r.Int == -1) return setInt(0u - a);  // the smallest integer stays itself
      return setInt(static_cast<uint32_t>(l.Int / r.Int));
    case 'c':
      if (r.Int == 0 || r.Int == -1) return setInt(0);
      return setInt(static_cast<uint32_t>(l.Int % r.Int));
    case '9': return setInt(a - b);
    case '2': return setInt(a << (b & 31));
    case '3': return setInt(a >> (b & 31));
    case 'd': return setInt(a | b);
    case 'f': return setInt(a ^ b);
    case '8':
    case 'e':
      if (l.Kind != r.Kind) {
        l.Int = static_cast<int32_t>(code == '8' ? a + b : a & b);
        ScriptMemory::CheckTextLength(uint64_t{l.Text.size()} + r.Text.size());
        l.Text += r.Text;
      } else if (l.Kind == kValueInt) {
        l.Int = static_cast<int32_t>(code == '8' ? a + b : a & b);
      } else {
        ScriptMemory::CheckTextLength(uint64_t{l.Text.size()} + r.Text.size());
        l.Text += r.Text;
      }
      return true;
    case '0': case '1': case '4': case '5': case 'i': case 'j': {
      // The left operand alone chooses between text and number comparison.
      int order;
      if (l.Kind != kValueInt) {
        if (code == '0' || code == '1') {
          const bool equal = CaseFold(l.Text) == CaseFold(r.Text);
          return setBool(code == '0' ? equal : !equal);
        }
        order = CompareNames(l.Text, r.Text);
      } else {
        order = l.Int < r.Int ? -1 : l.Int > r.Int ? 1 : 0;
      }
      switch (code) {
        case '0': return setBool(order == 0);
        case '1': return setBool(order != 0);
        case '4': return setBool(order <= 0);
        case '5': return setBool(order >= 0);
        case 'i': return setBool(order > 0);
        default: return setBool(order < 0);
      }
    }
    case '6':
    case '7':
      if (l.Kind != kValueInt || r.Kind != kValueInt) return false;
      // Only exactly 1 counts as true.
      return setBool(code == '6' ? (l.Int == 1 && r.Int == 1) : (l.Int == 1 || r.Int == 1));
    default:
      return false;
  }
}

TReturnValue TKelCalculation::Evaluate(std::string_view text, int key) {
  const bool outermost = nesting_ == 0;
  if (outermost) tooDeep_ = false;
  TReturnValue result;
  {
    NestingLevel level(nesting_);
    AssignedFlag = 0;
    if (!EnterNesting()) return TReturnValue::None();
    std::unique_ptr<const Compiled> unkept;
    // A long text is cut afresh and not kept; its literals are counted before they are
    // copied out of it.
    const bool longText = text.size() >= ScriptMemory::kLongText;
    const ScriptMemoryHold hold(text.size());
    const Compiled* compiled = longText ? nullptr : CompiledFor(text, key, unkept);
    if (compiled && nesting_ + compiled->Depth <= kMaxExpressionNesting) {
      result = RunCompiled(*compiled, text, key);
    } else if (!HasOperator(text)) {
      const std::string_view operand = TrimBlanks(text);
      // Blanks alone are as empty as no text.
      if (operand.empty()) return TReturnValue::Integer(0);
      result = TReturnValue::Operand(std::string(operand));
      Resolve(result, key);
      if (result.Kind == kValueNone) ReportError(std::string(kUndefined) + std::string(text));
    } else {
      Scratch& scratch = ScratchForLevel();
      Arena& arena = scratch.arena;
      const Item postfix = ToPostfix(Tokenize(text, key, arena), key, arena);
      std::vector<TReturnValue>& stack = scratch.stack;
      auto pop = [&stack]() {
        if (stack.empty()) return TReturnValue::None();
        TReturnValue v = std::move(stack.back());
        stack.pop_back();
        return v;
      };
      bool failed = false;
      for (int n = postfix.Head; n >= 0 && !tooDeep_; n = arena.At(n).Next) {
        const char code = arena.At(n).Code;
        if (code == 0) {
          // Each node is visited once: its text can move onto the stack.
          std::string& operand = arena.Nodes[static_cast<size_t>(n)].Text;
          if (!operand.empty()) stack.push_back(TReturnValue::Operand(std::move(operand)));
          continue;
        }
        TReturnValue r = pop();
        TReturnValue l = pop();
        Resolve(r, key);
        if (code != 'h') Resolve(l, key);
        if (!Apply(code, l, r, key)) {
          failed = true;
          break;
        }
        stack.push_back(code == 'h' ? TReturnValue::Integer(1) : std::move(l));
      }
      if (failed || stack.size() != 1) {
        ReportError(kWrongExpression);
        result = TReturnValue::None();
      } else {
        result = std::move(stack.back());
        Resolve(result, key);
        if (result.Kind == kValueNone) ReportError(kCalculationError);
      }
    }
  }
  if (outermost && tooDeep_) {
    tooDeep_ = false;
    ReportError(kTooDeep);
    return TReturnValue::None();
  }
  return result;
}

// --- kept programs ---

const TKelCalculation::Compiled* TKelCalculation::CompiledFor(std::string_view text, int key,
                                                               std::unique_ptr<const Compiled>& unkept) {
  RecentProgram& recent =
      recentPrograms_[(reinterpret_cast<uintptr_t>(text.data()) * 0x9E3779B97F4A7C15ull) >> 56];
  if (recent.place == text.data() && recent.text && *recent.text == text) return recent.compiled;
  auto found = compiled_.find(text);
  if (found == compiled_.end()) {
    std::unique_ptr<const Compiled> compiled = Compile(text, key);
    if (!compiled) return nullptr;
    // Bounded: a script that makes expression texts without end only loses the speed-up.
    if (compiled_.size() >= kMaxCompiledExpressions) {
      // The evaluations this one runs inside still use their programs: only the outermost
      // one empties the store.
      if (nesting_ > 1) {
        unkept = std::move(compiled);
        return unkept.get();
      }
      compiled_.clear();
      recentPrograms_.fill(RecentProgram{});
    }
    found = compiled_.emplace(std::string(text), std::move(compiled)).first;
  }
  recent = RecentProgram{text.data(), &found->first, found->second.get()};
  return found->second.get();
}

TKelCalculation::Step TKelCalculation::OperandStep(std::string_view text, int key) {
  Step step;
  step.Value = TReturnValue::Operand(std::string(text));
  int32_t literal;
  if (text.empty()) return step;
  if (text[0] == '"' || IsIntegerLiteral(text, literal)) {
    Resolve(step.Value, key);  // literals read no variables
  } else if (text[0] != '+' && text[0] != '-' && text[0] != '^') {
    if (text.back() != ']') {
      step.PlainName = true;
      step.Folded = CaseFold(text);
    } else {
      // As ParseVarRef cuts it.
      step.Indexed = true;
      step.IndexedOldWords = OldStringWordEnable;
      step.Folded = CaseFold(NameBeforeBracket(text, OldStringWordEnable));
      const std::vector<std::string> parts = SplitParams(BracketContent(text), ',', 0, OldStringWordEnable);
      for (size_t j = 0; j < std::min<size_t>(parts.size(), 4); ++j) {
        Step::Index index;
        index.Text = parts[j];
        index.Literal = !HasOperator(parts[j]) && IsIntegerLiteral(TrimBlanks(parts[j]), index.Value);
        step.Indices.push_back(std::move(index));
      }
    }
    step.Hash = TValue::NameIndexHash(step.Folded);
  }
  return step;
}

bool TKelCalculation::IsAppend(const std::vector<Step>& program) {
  const size_t n = program.size();
  if (n < 5 || program[n - 1].Code != 'h' || program[n - 2].Code != '8') return false;
  const Step& target = program[0];
  const Step& read = program[1];
  if (!target.PlainName || !read.PlainName || target.Folded != read.Folded) return false;
  // The steps between must leave exactly one value and touch no variable but by reading
  // plain names.
  int depth = 0;
  for (size_t i = 2; i + 2 < n; ++i) {
    const Step& step = program[i];
    if (step.Code == 0) {
      if (step.Value.Kind == kValueOperand && !step.PlainName) return false;
      ++depth;
    } else {
      if (step.Code == 'h' || depth < 2) return false;
      --depth;
    }
  }
  return depth == 1;
}

bool TKelCalculation::MarkIntegerShape(std::vector<Step>& program) {
  if (program.size() > kMaxIntegerSteps) return false;
  // The stack as it will run: for each value, the plain-name step it still is, if any.
  std::vector<Step*> stack;
  for (Step& step : program) {
    if (step.Code == 0) {
      const bool literalIndices = std::all_of(step.Indices.begin(), step.Indices.end(),
                                              [](const Step::Index& index) { return index.Literal; });
      if (!step.PlainName && !(step.Indexed && literalIndices) && step.Value.Kind != kValueInt) return false;
      stack.push_back(step.PlainName ? &step : nullptr);
      continue;
    }
    if (LevelOf(step.Code) == 0 || stack.size() < 2) return false;
    stack.pop_back();
    Step* left = stack.back();
    if (step.Code == 'h') {
      if (!left) return false;
      left->Target = true;
    }
    stack.back() = nullptr;
  }
  return stack.size() == 1;
}

std::unique_ptr<TKelCalculation::Compiled> TKelCalculation::Compile(std::string_view text, int key) {
  auto compiled = std::make_unique<Compiled>();
  CompileLog log;
  log.MaxNesting = nesting_;
  const bool tooDeepBefore = tooDeep_;
  compiling_ = &log;
  if (!HasOperator(text)) {
    compiled->Simple = true;
    const std::string_view operand = TrimBlanks(text);
    if (!operand.empty()) compiled->Program.push_back(OperandStep(operand, key));
  } else {
    Arena arena;
    const Item postfix = ToPostfix(Tokenize(text, key, arena), key, arena);
    for (int n = postfix.Head; n >= 0; n = arena.At(n).Next) {
      const Node& node = arena.At(n);
      if (node.Code != 0) {
        Step step;
        step.Code = node.Code;
        compiled->Program.push_back(std::move(step));
      } else if (!node.Text.empty()) {
        compiled->Program.push_back(OperandStep(node.Text, key));
      }
    }
  }
  compiling_ = nullptr;
  compiled->Append = IsAppend(compiled->Program);
  compiled->Integers = !compiled->Simple && MarkIntegerShape(compiled->Program);
  const bool tooDeep = tooDeep_;
  tooDeep_ = tooDeepBefore;
  if (log.Error || tooDeep) return nullptr;
  for (auto& [target, delta] : log.IncDecs) {
    Step step = OperandStep(target, key);
    compiled->IncDecs.push_back({std::move(target), delta, std::move(step)});
  }
  compiled->Depth = log.MaxNesting - nesting_;
  return compiled;
}

void TKelCalculation::ResolveSlot(Slot& slot, int key) {
  if (!slot.Pending) {
    Resolve(slot.Value, key);
    return;
  }
  const Step& step = *slot.Pending;
  slot.Pending = nullptr;
  const bool indexed = step.Indexed && step.IndexedOldWords == OldStringWordEnable;
  if (!step.PlainName && !indexed) {
    slot.Value = step.Value;
    Resolve(slot.Value, key);
    return;
  }
  // As Resolve does for a reference without prefix: indices first, then the name.
  int32_t index[4] = {0, 0, 0, 0};
  const size_t n = step.Indices.size();
  for (size_t j = 0; j < n; ++j) {
    const Step::Index& i = step.Indices[j];
    if (i.Literal && nesting_ < kMaxExpressionNesting) {
      AssignedFlag = 0;  // as the evaluation of the index would leave it
      index[n - 1 - j] = i.Value;
    } else {
      index[n - 1 - j] = Evaluate(i.Text, key).Int;
    }
  }
  const Location loc = LocateStep(step, key);
  if (loc.Scope == kScopeNone) {
    ReportError(std::string(kUndefined) + step.Value.Text);
    slot.Value = TReturnValue::None();
    return;
  }
  slot.Value.Kind = kValueInt;
  slot.Value.Int = 0;
  slot.Value.Text.clear();
  Table(loc.Scope).GetValue(loc.Index, index[0], index[1], index[2], index[3], slot.Value, false);
}

TKelCalculation::Location TKelCalculation::LocateStep(const Step& step, int key) {
  if (step.Found.Scope != kScopeNone && step.FoundKey == key && step.FoundEpoch == tablesEpoch_ &&
      step.FoundGenerations[0] == Table(kScopeSystem).Generation() &&
      step.FoundGenerations[1] == Table(kScopeGame).Generation() &&
      step.FoundGenerations[2] == Table(kScopeLocal).Generation()) {
    return step.Found;
  }
  return RelocateStep(step, key);
}

TKelCalculation::Location TKelCalculation::RelocateStep(const Step& step, int key) {
  TValue& locals = Table(kScopeLocal);
  const uint64_t generations[3] = {Table(kScopeSystem).Generation(), Table(kScopeGame).Generation(),
                                   locals.Generation()};
  if (step.Found.Scope != kScopeNone && step.FoundKey == key && step.FoundEpoch == tablesEpoch_ &&
      generations[0] == step.FoundGenerations[0] && generations[1] == step.FoundGenerations[1]) {
    if (generations[2] == step.FoundGenerations[2]) return step.Found;
    // Calls and returns change the locals all the time: an outer variable stays found as
    // long as no local of this level can hide it.
    if (step.Found.Scope != kScopeLocal && !locals.HasKey(key)) {
      step.FoundGenerations[2] = generations[2];
      return step.Found;
    }
  }
  const Location loc = LocateFolded(step.Folded, step.Hash, key);
  step.Found = loc;
  step.FoundKey = key;
  step.FoundEpoch = tablesEpoch_;
  std::copy(generations, generations + 3, step.FoundGenerations);
  return loc;
}

bool TKelCalculation::AssignPlainName(const Step& target, TReturnValue&& value, int key) {
  // As AssignToOperand and AssignValue do for a reference without prefix or indices.
  const Location loc = LocateStep(target, key);
  if (loc.Scope == kScopeNone) {
    ReportError(std::string(kUndefined) + target.Value.Text);
    return false;
  }
  if (!Table(loc.Scope).SetValue(loc.Index, 0, 0, 0, 0, std::move(value), false, target.Value.Text)) return false;
  AssignedFlag = 1;
  return true;
}

bool TKelCalculation::RunSteps(const Step* first, const Step* last, std::vector<Slot>& stack, int key) {
  auto pop = [&stack]() {
    if (stack.empty()) return Slot{TReturnValue::None(), nullptr};
    Slot v = std::move(stack.back());
    stack.pop_back();
    return v;
  };
  for (const Step* at = first; at != last; ++at) {
    const Step& step = *at;
    if (tooDeep_) break;
    if (step.Code == 0) {
      stack.push_back(Slot{TReturnValue(), &step});
      continue;
    }
    Slot r = pop();
    Slot l = pop();
    ResolveSlot(r, key);
    if (step.Code == 'h' && l.Pending && l.Pending->PlainName) {
      if (r.Value.Kind == kValueNone || !AssignPlainName(*l.Pending, std::move(r.Value), key)) return false;
      stack.push_back(Slot{TReturnValue::Integer(1), nullptr});
      continue;
    }
    if (step.Code != 'h') {
      ResolveSlot(l, key);
    } else if (l.Pending) {
      l.Value = l.Pending->Value;  // the target stays operand text
      l.Pending = nullptr;
    }
    if (!Apply(step.Code, l.Value, r.Value, key)) return false;
    stack.push_back(Slot{step.Code == 'h' ? TReturnValue::Integer(1) : std::move(l.Value), nullptr});
  }
  return true;
}

bool TKelCalculation::RunIntegers(const Compiled& compiled, int key, TReturnValue& result) {
  // Literal indices count as evaluated below this limit only (see ResolveSlot).
  if (nesting_ >= kMaxExpressionNesting) return false;
  const std::vector<Step>& program = compiled.Program;
  int32_t* elements[kMaxIntegerSteps];  // per name step: the element it names
  // Every name is found before anything runs: a name the run cannot take leaves it all to
  // the general steps, with nothing done yet.
  for (size_t i = 0; i < program.size(); ++i) {
    const Step& step = program[i];
    if (step.Code != 0 || (!step.PlainName && !step.Indexed)) continue;
    if (step.Indexed && step.IndexedOldWords != OldStringWordEnable) return false;
    const Location loc = LocateStep(step, key);
    if (loc.Scope == kScopeNone) return false;
    TValueArrayInteger* array = Table(loc.Scope).IntegerArray(loc.Index, step.Target ? kVarWritable : kVarReadable);
    if (!array) return false;
    int64_t position = 0;
    if (const size_t n = step.Indices.size()) {
      int32_t index[4] = {0, 0, 0, 0};
      for (size_t j = 0; j < n; ++j) index[n - 1 - j] = step.Indices[j].Value;
      position = array->Position(index[0], index[1], index[2], index[3]);
    }
    if (position < 0 || static_cast<uint64_t>(position) >= array->Elements.size()) return false;
    elements[i] = &array->Elements[static_cast<size_t>(position)];
  }
  IntSlot stack[kMaxIntegerSteps];
  size_t depth = 0;
  // As ResolveSlot reads a step: a literal keeps its text, an element reads as its number.
  auto read = [&](IntSlot& slot) {
    if (slot.Pending < 0) return;
    const Step& step = program[static_cast<size_t>(slot.Pending)];
    slot.Pending = -1;
    if (step.Value.Kind == kValueInt) {
      slot.Int = step.Value.Int;
      slot.TextLiteral = &step.Value.Text;
      return;
    }
    if (!step.Indices.empty()) AssignedFlag = 0;  // as the evaluation of the index would leave it
    slot.Int = *elements[static_cast<size_t>(&step - program.data())];
    slot.TextInt = slot.Int;
    slot.TextOfInt = true;
  };
  for (size_t i = 0; i < program.size(); ++i) {
    const char code = program[i].Code;
    if (code == 0) {
      stack[depth++] = IntSlot{0, 0, false, nullptr, static_cast<int32_t>(i)};
      continue;
    }
    IntSlot& r = stack[--depth];
    IntSlot& l = stack[depth - 1];
    read(r);
    if (code == 'h') {
      *elements[static_cast<size_t>(l.Pending)] = r.Int;
      AssignedFlag = 1;
      l = IntSlot{1, 0, false, nullptr, -1};
      continue;
    }
    read(l);
    l.Int = IntegerOperation(code, l.Int, r.Int);
  }
  IntSlot& last = stack[0];
  read(last);
  result.Kind = kValueInt;
  result.Int = last.Int;
  if (last.TextOfInt) {
    result.Text = IntToText(last.TextInt);
  } else if (last.TextLiteral) {
    result.Text = *last.TextLiteral;
  } else {
    result.Text.clear();
  }
  return true;
}

TReturnValue TKelCalculation::RunCompiled(const Compiled& compiled, std::string_view text, int key) {
  for (const Compiled::IncDecTarget& incDec : compiled.IncDecs) {
    if (!incDec.Target.PlainName) {
      IncDec(incDec.Text, key, incDec.Delta);
      continue;
    }
    // As IncDec does for a name without prefix or indices.
    const Location loc = LocateStep(incDec.Target, key);
    if (loc.Scope == kScopeNone) {
      ReportError(std::string(kUndefined) + incDec.Text);
      continue;
    }
    TValue& table = Table(loc.Scope);
    TReturnValue value;
    table.GetValue(loc.Index, 0, 0, 0, 0, value, false);
    value.Int = static_cast<int32_t>(static_cast<uint32_t>(value.Int) + static_cast<uint32_t>(incDec.Delta));
    table.SetValue(loc.Index, 0, 0, 0, 0, value, false, incDec.Text);
  }
  if (compiled.Integers) {
    TReturnValue result;
    if (RunIntegers(compiled, key, result)) return result;
  }
  if (compiled.Simple) {
    if (compiled.Program.empty()) return TReturnValue::Integer(0);
    Slot slot{TReturnValue(), &compiled.Program[0]};
    ResolveSlot(slot, key);
    if (slot.Value.Kind == kValueNone) ReportError(std::string(kUndefined) + std::string(text));
    return std::move(slot.Value);
  }
  std::vector<Slot>& stack = ScratchForLevel().slots;
  if (compiled.Append) {
    const Location loc = LocateStep(compiled.Program[0], key);
    TValueArrayString* appendTo = loc.Scope == kScopeNone ? nullptr : Table(loc.Scope).AppendableText(loc.Index);
    if (appendTo) {
      const bool ran = RunSteps(compiled.Program.data() + 2, compiled.Program.data() + compiled.Program.size() - 2,
                                stack, key);
      if (ran && stack.size() == 1) ResolveSlot(stack.back(), key);
      if (!ran || stack.size() != 1 || stack.back().Value.Kind == kValueNone) {
        ReportError(kWrongExpression);
        return TReturnValue::None();
      }
      appendTo->AppendToFirst(stack.back().Value.Text);
      AssignedFlag = 1;
      return TReturnValue::Integer(1);
    }
  }
  const bool failed = !RunSteps(compiled.Program.data(), compiled.Program.data() + compiled.Program.size(), stack, key);
  if (failed || stack.size() != 1) {
    ReportError(kWrongExpression);
    return TReturnValue::None();
  }
  Slot result = std::move(stack.back());
  ResolveSlot(result, key);
  if (result.Value.Kind == kValueNone) ReportError(kCalculationError);
  return std::move(result.Value);
}

}  // namespace kel
