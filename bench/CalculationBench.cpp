// Expression evaluation and variable lookup, against the limit of a bare hash-map lookup
// (std::unordered_map<std::string, int> over the same 10 000 names) in the same run.
// A typical "\cal" expression should stay under 1 microsecond.

#include <benchmark/benchmark.h>

#include <string>
#include <unordered_map>
#include <vector>

#include "engine/interpreter/KelCalculation.h"

namespace kel {
namespace {

constexpr int kGameVariables = 10000;
constexpr int kLocals = 50;
constexpr int kLevel = 3;

std::string GameName(int k) { return "gameVar" + std::to_string(k); }
std::string LocalName(int k) { return "local" + std::to_string(k); }

// A calculator holding 10 000 game variables, 50 locals at the current level and the
// variables the expressions use.
TKelCalculation& Calculator() {
  static TKelCalculation* calc = [] {
    auto* c = new TKelCalculation();
    for (int k = 0; k < kGameVariables; ++k) c->DeclareVariable(GameName(k), "int", 1, 7, 2, kValueInt, 0);
    for (int k = 0; k < kLocals; ++k) c->DeclareVariable(LocalName(k), "int", 1, 7, 3, kValueInt, kLevel);
    for (const char* name : {"i", "x", "y", "z", "a", "b", "d", "flag", "cnt"}) {
      c->DeclareVariable(name, "int", 1, 7, 2, kValueInt, 0);
    }
    c->DeclareVariable("ResultInt[16]", "int", 1, 7, 2, kValueInt, 0);
    c->DeclareVariable("arr[10]", "int", 1, 7, 2, kValueInt, 0);
    c->DeclareVariable("c[4]", "int", 1, 7, 2, kValueInt, 0);  // read as c and as c[2]
    c->DeclareVariable("s", "str", 1, 7, 2, kValueString, 0);
    c->AssignValue("s", 0, TReturnValue::String("abc"));
    c->AssignInteger("i", 0, 7);
    return c;
  }();
  return *calc;
}

const char* const kExpressions[] = {
    "i+1",
    "i=i+1",
    "flag==1",
    "ResultInt[0]==1",
    "x*2+y*3-z",
    "(a+b)*(c-d)",
    "s==\"abc\"",
    "cnt>=10&&flag==0",
    "arr[i%10]=arr[i%10]+5",
    "\"name\"+i",
    "a=b*3+c[2]-(d/7)",
};

void BM_Evaluate(benchmark::State& state) {
  TKelCalculation& calc = Calculator();
  const char* text = kExpressions[state.range(0)];
  state.SetLabel(text);
  for (auto _ : state) benchmark::DoNotOptimize(calc.Evaluate(text, kLevel));
}
BENCHMARK(BM_Evaluate)->DenseRange(0, 10);

// Lookups: the table's Find, then a whole evaluation of a bare name (locals searched first).
void BM_FindGameVariable(benchmark::State& state) {
  const TValue& table = Calculator().GetVarTable2();
  std::vector<std::string> names;
  for (int k = 0; k < 64; ++k) names.push_back(GameName(k * 157 % kGameVariables));
  size_t n = 0;
  for (auto _ : state) benchmark::DoNotOptimize(table.Find(names[n++ & 63], 0));
}
BENCHMARK(BM_FindGameVariable);

void BM_EvaluateGameVariable(benchmark::State& state) {
  TKelCalculation& calc = Calculator();
  const std::string name = GameName(4321);
  for (auto _ : state) benchmark::DoNotOptimize(calc.Evaluate(name, kLevel));
}
BENCHMARK(BM_EvaluateGameVariable);

void BM_EvaluateLocal(benchmark::State& state) {
  TKelCalculation& calc = Calculator();
  const std::string name = LocalName(25);
  for (auto _ : state) benchmark::DoNotOptimize(calc.Evaluate(name, kLevel));
}
BENCHMARK(BM_EvaluateLocal);

// The limit: a bare hash-map lookup of the same names.
void BM_Limit_UnorderedMapFind(benchmark::State& state) {
  std::unordered_map<std::string, int> map;
  for (int k = 0; k < kGameVariables; ++k) map.emplace(GameName(k), k);
  std::vector<std::string> names;
  for (int k = 0; k < 64; ++k) names.push_back(GameName(k * 157 % kGameVariables));
  size_t n = 0;
  for (auto _ : state) benchmark::DoNotOptimize(map.find(names[n++ & 63]));
}
BENCHMARK(BM_Limit_UnorderedMapFind);

// Scaling rows: the cost of one operation must not grow with the number of variables or
// the length of a string. Each row reports nanoseconds per operation.

// Deleting N game variables first to last.
void BM_DeleteInDeclarationOrder(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  std::vector<std::string> names;
  for (int k = 0; k < n; ++k) names.push_back(GameName(k));
  int64_t deletes = 0;
  for (auto _ : state) {
    state.PauseTiming();
    TKelCalculation calc;
    for (const std::string& name : names) calc.DeclareVariable(name, "int", 1, 7, 2, kValueInt, 0);
    state.ResumeTiming();
    for (const std::string& name : names) calc.DeleteVariable(name, 0);
    deletes += n;
  }
  state.counters["ns_per_delete"] =
      benchmark::Counter(static_cast<double>(deletes), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_DeleteInDeclarationOrder)->Arg(1000)->Arg(10000)->Arg(30000)->Unit(benchmark::kMillisecond);

// A call that declares one local and returns, with N locals of the caller alive.
void BM_ReturnWithLiveLocals(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  TValue locals;
  for (int k = 0; k < n; ++k) locals.AddVariable(LocalName(k), "", 1, 1, 1, 1, 1, kValueInt, 7, 0);
  for (auto _ : state) {
    locals.AddVariable("x", "", 1, 1, 1, 1, 2, kValueInt, 7, 0);
    locals.DeleteAboveKey(1);
  }
}
BENCHMARK(BM_ReturnWithLiveLocals)->Arg(0)->Arg(1000)->Arg(10000);

// N appends of 8 characters to one string variable.
void BM_AppendToString(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  int64_t appends = 0;
  for (auto _ : state) {
    state.PauseTiming();
    TKelCalculation calc;
    calc.DeclareVariable("s", "str", 1, 7, 2, kValueString, 0);
    state.ResumeTiming();
    for (int k = 0; k < n; ++k) calc.Evaluate("s=s+\"abcdefgh\"", 0);
    appends += n;
  }
  state.counters["ns_per_append"] =
      benchmark::Counter(static_cast<double>(appends), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_AppendToString)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kel
