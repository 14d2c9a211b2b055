// Script reader: reading and indexing a 200 000-line script, and 20 replace rules over
// 100 000 lines. Limits in the same run: memchr over the same bytes (one pass to find the
// line ends) and the bare pattern searches the rules make.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

#include "engine/bindings/BRegExp.h"
#include "engine/interpreter/KelReader.h"

namespace kel {
namespace {

std::string MakeScript(int lines) {
  std::string s;
  for (int i = 0; i < lines; ++i) {
    switch (i % 10) {
      case 0: s += "@@label" + std::to_string(i) + "\r\n"; break;
      case 1: s += "\\mes \"Hello, world number " + std::to_string(i) + "\"\\wait\r\n"; break;
      case 2: s += "A line of story text that the prefix turns into a message.\r\n"; break;
      case 3: s += "\t\\set a=" + std::to_string(i) + " // a comment\r\n"; break;
      case 4: s += "/* a block comment\r\n"; break;
      case 5: s += "   that spans lines */ \\img bg,\"room.png\"\r\n"; break;
      case 6: s += "\r\n"; break;
      case 7: s += "\\if a>3 \\jump \"self\",\"@@label0\"\r\n"; break;
      case 8: s += "\x82\xB1\x82\xEA\x82\xCD\x93\xFA\x96\x7B\x8C\xEA\x82\xCC\x95\xB6\x8F\xCD\x82\xC5\x82\xB7\r\n"; break;
      default: s += "\\cls\r\n"; break;
    }
  }
  return s;
}

// Serves one in-memory string as a ScriptSource. Every name resolves to itself, and every read
// gets the whole script and succeeds. The read lambda captures this, so the Source must outlive
// any reader given it. Each benchmark ensures this by declaring the Source before the reader.
struct Source {
  std::string script;
  ScriptSource Get() {
    return {[](std::string_view name) { return std::string(name); },
            [this](std::string_view, std::string& bytes) {
              bytes = script;
              return true;
            }};
  }
};

void BM_ReadAndIndex200k(benchmark::State& state) {
  Source source{MakeScript(200000)};
  TKelReader reader(source.Get());
  for (auto _ : state) {
    reader.ForgetParsedScripts();
    benchmark::DoNotOptimize(reader.LoadFile("main.s", true));
  }
  // The bytes processed are the iterations times the script size. BM_Limit_MemchrLines200k reports
  // the same figure over the same bytes, so the two rates compare directly.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * source.script.size()));
}
BENCHMARK(BM_ReadAndIndex200k)->Unit(benchmark::kMillisecond);

void BM_Limit_MemchrLines200k(benchmark::State& state) {
  const std::string script = MakeScript(200000);
  for (auto _ : state) {
    size_t lines = 0;
    const char* p = script.data();
    const char* end = p + script.size();
    // Every line ends in "\n", so the count reaches the line count, 200 000. After the last
    // newline p equals end, and the zero-length search returns null, which ends the loop.
    while (const char* nl = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(end - p)))) {
      ++lines;
      p = nl + 1;
    }
    benchmark::DoNotOptimize(lines);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * script.size()));
}
BENCHMARK(BM_Limit_MemchrLines200k)->Unit(benchmark::kMillisecond);

void BM_ReadCommands200k(benchmark::State& state) {
  Source source{MakeScript(200000)};
  TKelReader reader(source.Get());
  reader.LoadFile("main.s", true);
  for (auto _ : state) {
    // The script is loaded once, outside the loop. Each iteration rewinds to the first line and
    // reads commands up to the end, summing their sizes into n.
    reader.GotoLine(0, 0);
    size_t n = 0;
    while (!reader.IsAtEnd()) n += reader.ReadCommand().size();
    benchmark::DoNotOptimize(n);
  }
}
BENCHMARK(BM_ReadCommands200k)->Unit(benchmark::kMillisecond);

// 16 plain rules and one of each regular-expression mode.
const char* const kPlainPatterns[] = {"Hello", "world", "story", "prefix", "message", "comment", "room", "label",
                                      "number", "line", "text", "turns", "block", "spans", "cls", "wait"};

void AddRules(TKelReader& reader) {
  // The sixteen plain rules of mode 0 and the four below, one each of modes 1 to 4, make the 20
  // rules the benchmarks are named for.
  for (const char* p : kPlainPatterns) reader.AddReplaceRule(p, "X", 0);
  reader.AddReplaceRule("m/^\\\\if/", "\\dbg ", 1);
  reader.AddReplaceRule("s/(\\d+)/<$1>/g", "", 2);
  reader.AddReplaceRule("/,/", "", 3);
  reader.AddReplaceRule("tr/a-c/A-C/", "", 4);
}

void BM_Rules20Over100k(benchmark::State& state) {
  // The library is loaded before any rule is added and freed once the loop ends.
  LoadBregExpDLL("DLL\\BREGEXP.dll");
  Source source{MakeScript(100000)};
  TKelReader reader(source.Get());
  reader.LoadFile("main.s", true);
  AddRules(reader);
  reader.SetTextLinePrefix("\\mes ");
  const int32_t lines = reader.LineCountOfText();
  for (auto _ : state) {
    size_t n = 0;
    // Each pass visits every line through GotoLine and GetCurrentText and sums the text lengths.
    for (int32_t i = 0; i < lines; ++i) {
      reader.GotoLine(i, 0);
      n += reader.GetCurrentText().size();
    }
    benchmark::DoNotOptimize(n);
  }
  FreeBregExpDLL();
}
BENCHMARK(BM_Rules20Over100k)->Unit(benchmark::kMillisecond);

// The bare searches: every rule's pattern looked for in every line.
void BM_Limit_Find20Over100k(benchmark::State& state) {
  Source source{MakeScript(100000)};
  TKelReader reader(source.Get());
  reader.LoadFile("main.s", true);
  const int32_t lines = reader.LineCountOfText();
  // These four literals are searched beside the sixteen plain patterns, so each line gets 20
  // finds, one per rule. Each hit adds 1 to n.
  const char* const regexLiterals[] = {"\\if", "0", ",", "a"};
  for (auto _ : state) {
    size_t n = 0;
    for (int32_t i = 0; i < lines; ++i) {
      std::string_view line = reader.LineText(i);
      for (const char* p : kPlainPatterns) n += line.find(p) != std::string_view::npos;
      for (const char* p : regexLiterals) n += line.find(p) != std::string_view::npos;
    }
    benchmark::DoNotOptimize(n);
  }
}
BENCHMARK(BM_Limit_Find20Over100k)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kel
