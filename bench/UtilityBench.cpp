// The "list" sort of 100 000 lines against std::stable_sort of the same strings with the
// same comparison (target: at most 1.5 times), a registry write against a bare atomic
// replace of a file of the same size (target: at most 1.2 times), and the reading of a
// registry store of 80 000 values of one key against one of 80 000 keys of a value each
// (target: at most 2 times), each in the same run.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "foundation/StringLists.h"
#include "platform/GameFileSystem.h"
#include "platform/posix/FileRegistryStore.h"

namespace kel {
namespace {

constexpr size_t kLines = 100000;

std::vector<std::string> Lines() {
  std::mt19937 random(7);
  std::vector<std::string> lines(kLines);
  for (std::string& line : lines) {
    const uint32_t length = 4 + random() % 24;
    for (uint32_t i = 0; i < length; ++i) {
      const uint32_t r = random() % 64;
      line.push_back(static_cast<char>(r < 26 ? 'a' + r : r < 52 ? 'A' + (r - 26) : '0' + (r - 52) % 10));
    }
  }
  return lines;
}

void ListSort(benchmark::State& state) {
  const std::vector<std::string> source = Lines();
  for (auto _ : state) {
    state.PauseTiming();
    std::vector<std::string> lines = source;
    state.ResumeTiming();
    SortLines(lines);
    benchmark::DoNotOptimize(lines.data());
  }
}
BENCHMARK(ListSort)->Unit(benchmark::kMillisecond);

// The limit: the library's stable sort of the same strings with the same comparison.
void StableSort(benchmark::State& state) {
  const std::vector<std::string> source = Lines();
  for (auto _ : state) {
    state.PauseTiming();
    std::vector<std::string> lines = source;
    state.ResumeTiming();
    std::stable_sort(lines.begin(), lines.end(), LineLess);
    benchmark::DoNotOptimize(lines.data());
  }
}
BENCHMARK(StableSort)->Unit(benchmark::kMillisecond);

std::filesystem::path Folder(const char* name) {
  const auto folder = std::filesystem::temp_directory_path() / name;
  std::filesystem::create_directories(folder);
  return folder;
}

// A store of 200 values; each round rewrites one of them.
void RegistryWrite(benchmark::State& state) {
  const auto file = Folder("kel-bench-registry") / "registry.txt";
  std::filesystem::remove(file);
  platform::FileRegistryStore store(file, "");
  for (int i = 0; i < 200; ++i)
    store.WriteValue(0x80000001, "Software\\Kel\\Bench\\Group" + std::to_string(i % 10), "Value" + std::to_string(i),
                     {false, 0, "some text of a value " + std::to_string(i)});
  int32_t n = 0;
  for (auto _ : state) {
    if (!store.WriteValue(0x80000001, "Software\\Kel\\Bench", "Counter", {true, n++, {}})) state.SkipWithError("write");
  }
  state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(file));
  std::filesystem::remove_all(file.parent_path());
}
BENCHMARK(RegistryWrite)->Unit(benchmark::kMicrosecond);

// The limit: the bare atomic replace of a file of the same size.
void AtomicReplace(benchmark::State& state) {
  const auto file = Folder("kel-bench-replace") / "registry.txt";
  std::filesystem::remove(file);
  platform::FileRegistryStore store(file, "");
  for (int i = 0; i < 200; ++i)
    store.WriteValue(0x80000001, "Software\\Kel\\Bench\\Group" + std::to_string(i % 10), "Value" + std::to_string(i),
                     {false, 0, "some text of a value " + std::to_string(i)});
  store.WriteValue(0x80000001, "Software\\Kel\\Bench", "Counter", {true, 0, {}});
  std::string bytes;
  platform::ReadHostFile(file, bytes);
  for (auto _ : state) {
    if (!platform::WriteHostFileAtomic(file, bytes)) state.SkipWithError("write");
  }
  state.counters["bytes"] = static_cast<double>(bytes.size());
  std::filesystem::remove_all(file.parent_path());
}
BENCHMARK(AtomicReplace)->Unit(benchmark::kMicrosecond);

// A store of 80 000 values, all of one key or each of a key of its own (the same lines but for
// the value names moving into the key paths).
std::string RegistryText(bool oneKey) {
  std::string text;
  for (int i = 0; i < 80000; ++i) {
    const std::string n = std::to_string(i);
    text += oneKey ? "HKEY_CURRENT_USER\\Software\\Kel\\Bench\tValue" + n + "\tSZ\ttext " + n + "\n"
                   : "HKEY_CURRENT_USER\\Software\\Kel\\Bench" + n + "\tValue\tSZ\ttext " + n + "\n";
  }
  return text;
}

void ReadRegistry(benchmark::State& state, bool oneKey) {
  const std::string text = RegistryText(oneKey);
  for (auto _ : state) {
    size_t skipped = 0;
    const platform::FileRegistryStore::Tree tree = platform::FileRegistryStore::Parse(text, skipped);
    benchmark::DoNotOptimize(tree.keys);
  }
  state.counters["bytes"] = static_cast<double>(text.size());
}

void RegistryReadOneKey(benchmark::State& state) { ReadRegistry(state, true); }
BENCHMARK(RegistryReadOneKey)->Unit(benchmark::kMillisecond);

// The limit: as many values, each of its own key.
void RegistryReadManyKeys(benchmark::State& state) { ReadRegistry(state, false); }
BENCHMARK(RegistryReadManyKeys)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kel

BENCHMARK_MAIN();
