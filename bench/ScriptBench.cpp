// The line executor over a synthetic 200 000-line script: assignments, if-blocks of which
// about half are skipped, short loops and same-file calls. Measured in lines run per
// second; the limit in the same run is the reader alone handing out the same lines.
// Target: at least 2 million lines a second, so that a 65 536-line skip frame stays far
// below a frame's time.
#include <benchmark/benchmark.h>

#include <string>

#include "app/HeadlessServices.h"
#include "engine/interpreter/KelReader.h"
#include "engine/interpreter/KelScript.h"
#include "engine/interpreter/LabelLog.h"
#include "engine/interpreter/ScriptServices.h"
#include "engine/interpreter/ScriptThread.h"
#include "foundation/ErrorLog.h"
#include "platform/GameFileSystem.h"

namespace kel {
namespace {

// 20 lines per block; 10 000 blocks.
std::string MakeScript() {
  std::string s = "@@top\r\n\\gvar,int,i,j,k,s\r\n";
  for (int b = 0; b < 10000; ++b) {
    s += "\\cal,s=s+1\r\n";
    s += "\\cal,k=k*3+" + std::to_string(b % 7) + "\r\n";
    s += "\\if,k%2==0\r\n";
    s += "\\cal,s=s+2\r\n";
    s += "\\cal,j=j+1\r\n";
    s += "\\else\r\n";
    s += "\\cal,s=s-1\r\n";
    s += "\\fi\r\n";
    s += "\\for,i=0,i<2,i++\r\n";
    s += "\\cal,s=s+i\r\n";
    s += "\\next\r\n";
    s += "\\sub,@@f\r\n";
    s += "\\cal,j=j&255\r\n";
    s += "\\if,s>1000000\r\n";
    s += "\\cal,s=0\r\n";
    s += "\\fi\r\n";
    s += "\\cal,k=k%1000\r\n";
    s += "// a comment line\r\n";
    s += "\\cal,s=s+j\r\n";
    s += "\r\n";
  }
  s += "\\wait,999999\r\n@@f\r\n\\cal,j=j+2\r\n\\ret\r\n";
  return s;
}

struct Rig {
  Rig() : files(std::filesystem::temp_directory_path()) {
    script = MakeScript();
    services.randomSeed = 1;
    services.resolveDataName = [](std::string_view name) { return std::string(name); };
    services.openDataFile = [this](std::string_view, std::string& bytes) {
      bytes = script;
      return true;
    };
  }
  std::string script;
  platform::GameFileSystem files;
  HeadlessServices headless{files};
  ScriptServices& services = headless.services;
};

// Runs a script from "@@top" to its closing wait again and again, counting lines.
int64_t RunLoopScript(benchmark::State& state, const std::string& text) {
  Rig rig;
  rig.script = text;
  TKelScript script("GameThread");
  script.Setup(rig.services, nullptr);
  script.StartAt("bench.s", "@@top");
  int64_t lines = 0;
  for (auto _ : state) {
    script.CurrentRoutine().WaitKind = 0;
    script.ExecCommand("\\go,@@top");
    SetErrorFlag(false);
    while (script.CurrentRoutine().WaitKind == 0 && !script.Reader().IsAtEnd() && !ErrorFlag()) {
      script.ExecNextCommand();
      ++lines;
    }
  }
  state.counters["lines_per_s"] = benchmark::Counter(static_cast<double>(lines), benchmark::Counter::kIsRate);
  return lines;
}

void BM_ExecuteLines200k(benchmark::State& state) {
  const int64_t lines = RunLoopScript(state, MakeScript());
  state.counters["target_ratio"] =
      benchmark::Counter(static_cast<double>(lines) / 2e6, benchmark::Counter::kIsRate);  // above 1: on target
}
BENCHMARK(BM_ExecuteLines200k)->Unit(benchmark::kMillisecond);

// A plain arithmetic loop: 100 000 rounds of four lines.
void BM_CalLoop(benchmark::State& state) {
  RunLoopScript(state,
                "@@top\r\n\\gvar,int,i,s,t\r\n\\cal,i=0\r\n@@loop\r\n\\cal,s=s+i*3\r\n"
                "\\cal,t=(s%7)+i/3\r\n\\cal,i=i+1\r\n\\if,i<100000\r\n\\jmp,@@loop\r\n\\fi\r\n"
                "\\wait,999999\r\n");
}
BENCHMARK(BM_CalLoop)->Unit(benchmark::kMillisecond);

// A string loop: length, copy, upper case, replace and appends.
void BM_StringLoop(benchmark::State& state) {
  RunLoopScript(state,
                "@@top\r\n\\gvar,int,i,n\r\n\\gvar,str,s,t,u\r\n\\cal,i=0\r\n@@loop\r\n"
                "\\cal,s=\"Hello, world \"+i\r\n\\len,s\r\n\\cal,n=ResultInt[0]\r\n"
                "\\cpy,s,2,5\r\n\\cal,t=ResultStr[0]\r\n\\upc,t\r\n\\rep,s,\"o\",\"0\"\r\n"
                "\\cal,u=u+\"x\"\r\n\\cal,i=i+1\r\n\\if,i<20000\r\n\\jmp,@@loop\r\n\\fi\r\n"
                "\\cal,u=\"\"\r\n\\wait,999999\r\n");
}
BENCHMARK(BM_StringLoop)->Unit(benchmark::kMillisecond);

// A call to an empty subroutine and its return, against a plain "\cal" line in the same
// place: 100 000 rounds each. A round of the call loop minus a round of the plain loop is
// a call and its return less one "\cal" line.
constexpr const char* kCallLoop =
    "@@top\r\n\\gvar,int,i,s\r\n\\cal,i=0\r\n@@loop\r\n\\sub,@@f\r\n\\cal,i=i+1\r\n"
    "\\if,i<100000\r\n\\jmp,@@loop\r\n\\fi\r\n\\wait,999999\r\n@@f\r\n\\ret\r\n";
constexpr const char* kPlainLoop =
    "@@top\r\n\\gvar,int,i,s\r\n\\cal,i=0\r\n@@loop\r\n\\cal,s=s+1\r\n\\cal,i=i+1\r\n"
    "\\if,i<100000\r\n\\jmp,@@loop\r\n\\fi\r\n\\wait,999999\r\n";

void BM_EmptySubCall(benchmark::State& state) { RunLoopScript(state, kCallLoop); }
BENCHMARK(BM_EmptySubCall)->Unit(benchmark::kMillisecond);

void BM_Limit_SameLoopWithCal(benchmark::State& state) { RunLoopScript(state, kPlainLoop); }
BENCHMARK(BM_Limit_SameLoopWithCal)->Unit(benchmark::kMillisecond);

// The limit: the reader handing out the same commands, nothing run. Loops and calls are
// not followed, so it reads each line once.
void BM_Limit_ReadLines200k(benchmark::State& state) {
  Rig rig;
  TKelReader reader(ScriptSource{rig.services.resolveDataName, rig.services.openDataFile});
  reader.LoadFile("bench.s", true);
  int64_t lines = 0;
  for (auto _ : state) {
    reader.GotoLine(0, 0);
    while (!reader.IsAtEnd()) {
      benchmark::DoNotOptimize(reader.ReadCommandView());
      ++lines;
    }
  }
  state.counters["lines_per_s"] = benchmark::Counter(static_cast<double>(lines), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Limit_ReadLines200k)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kel
