// Reading entries through the archive reader against memcpy of the same bytes in the same
// run, and name lookups over 16 mounted archives.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "foundation/FilePack.h"
#include "foundation/HashFilePack.h"
#include "tools/ArchiveWriter.h"

namespace kel {
namespace {

// With kEntries this makes 64 MiB in all, the size BM_Memcpy64MB copies.
constexpr size_t kEntry = 1u << 20;
constexpr int kEntries = 64;

// Script-like text, as game data compresses.
std::string Text(size_t n, uint32_t seed) {
  static const char* const kWords[] = {"\\mes ", "@@label", "\x82\xA0\x82\xA2", "image", "\"bg01.png\"", ",",
                                       "x=", "1024", "\x81\x41", "if(", ")", "flag[3]", " ", "voice\\a001.ogg",
                                       "\r\n"};
  // Seeding by argument makes the text repeatable, and each entry gets its own seed.
  std::mt19937 rng(seed);
  std::string s;
  while (s.size() < n) s += kWords[rng() % (sizeof kWords / sizeof kWords[0])];
  // The last word may overshoot n, so the string is cut back to exactly n bytes.
  s.resize(n);
  return s;
}

class Fixture {
 public:
  // A random suffix keeps separate runs from sharing or deleting each other's directory.
  Fixture() : dir_(std::filesystem::temp_directory_path() / ("kel-bench-" + std::to_string(std::random_device{}()))) {
    std::filesystem::create_directories(dir_);
    std::vector<tools::ArchiveEntry> entries;
    // Entries are named data\0.bin to data\63.bin, each holding 1 MiB of text.
    for (int i = 0; i < kEntries; ++i) entries.push_back({"data\\" + std::to_string(i) + ".bin", Text(kEntry, i)});
    tools::ArchiveOptions plain;
    tools::WriteArchiveFiles(dir_ / "plain.pack", entries, plain);
    tools::ArchiveOptions packed;
    packed.compress = true;
    // Writes the same entries again with compression on, so both archives can be read and
    // compared.
    tools::WriteArchiveFiles(dir_ / "packed.pack", entries, packed);
    plainPath_ = dir_ / "plain.pack";
    plain_ = std::make_unique<TFilePack>(plainPath_, true);
    packed_ = std::make_unique<TFilePack>(dir_ / "packed.pack", true);

    // 16 archives of 2000 entries each, with names unique to their slot.
    for (int slot = 0; slot < 16; ++slot) {
      std::vector<tools::ArchiveEntry> small;
      for (int i = 0; i < 2000; ++i) {
        // Names such as Slot3\image\bg17.png exist in only one slot, and each holds one byte.
        small.push_back({"Slot" + std::to_string(slot) + "\\image\\bg" + std::to_string(i) + ".png", "x"});
      }
      auto path = dir_ / ("data" + std::to_string(slot) + ".pack");
      tools::WriteArchiveFiles(path, small, tools::ArchiveOptions{});
      // The vector index equals the slot number, which Find relies on.
      slots_.push_back(std::make_unique<THashFilePack>(path, true));
    }
  }
  ~Fixture() {
    std::error_code ec;
    // The error_code overload keeps the destructor from throwing if removal fails.
    std::filesystem::remove_all(dir_, ec);
  }

  TFilePack& Plain() { return *plain_; }
  const std::filesystem::path& PlainPath() const { return plainPath_; }
  TFilePack& Packed() { return *packed_; }
  // The lookup of the data-file search: slots from 15 down, the first that has the name.
  int Find(std::string_view name) {
    // The name is folded once and reused for all 16 slots. The hit benchmark passes different
    // letter case and expects slot 0, so lookups must ignore case.
    const FoldedName folded(name);
    // A name present in several slots resolves to the highest one.
    for (int slot = 15; slot >= 0; --slot) {
      if (slots_[static_cast<size_t>(slot)]->Exists(folded)) return slot;
    }
    return -1;
  }

 private:
  std::filesystem::path dir_, plainPath_;
  std::unique_ptr<TFilePack> plain_, packed_;
  std::vector<std::unique_ptr<THashFilePack>> slots_;
};

Fixture& Data() {
  // Built on first use and shared by every benchmark, the fixture is destroyed at exit, which
  // removes its files.
  static Fixture fixture;
  return fixture;
}

void Memcpy(benchmark::State& state, size_t n) {
  std::string src = Text(n, 1), dst(n, '\0');
  for (auto _ : state) {
    std::memcpy(dst.data(), src.data(), n);
    benchmark::DoNotOptimize(dst.data());
    // ClobberMemory makes the copy count as written memory rather than a dead store.
    benchmark::ClobberMemory();
  }
  // Bytes processed give a throughput directly comparable with the read benchmarks.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * n));
}
void BM_Memcpy1MB(benchmark::State& state) { Memcpy(state, kEntry); }
void BM_Memcpy64MB(benchmark::State& state) { Memcpy(state, kEntry * kEntries); }
BENCHMARK(BM_Memcpy1MB);
BENCHMARK(BM_Memcpy64MB)->Unit(benchmark::kMillisecond);

void ReadOne(benchmark::State& state, TFilePack& pack) {
  for (auto _ : state) {
    auto s = pack.ReadByName("data\\7.bin");
    // A read that fails or returns the wrong size marks the benchmark as failed.
    if (!s || s->Size() != static_cast<int64_t>(kEntry)) state.SkipWithError("read failed");
    benchmark::DoNotOptimize(s.get());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kEntry));
}
void ReadAll(benchmark::State& state, TFilePack& pack) {
  for (auto _ : state) {
    for (int i = 0; i < kEntries; ++i) {
      // Reading by index 0..63 covers every entry once per iteration.
      auto s = pack.ReadEntry(i);
      if (!s) state.SkipWithError("read failed");
      benchmark::DoNotOptimize(s.get());
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kEntry * kEntries));
}
void BM_ReadEntry1MB(benchmark::State& state) { ReadOne(state, Data().Plain()); }
void BM_ReadAll64MB(benchmark::State& state) { ReadAll(state, Data().Plain()); }
void BM_ReadEntry1MBCompressed(benchmark::State& state) { ReadOne(state, Data().Packed()); }
void BM_ReadAll64MBCompressed(benchmark::State& state) { ReadAll(state, Data().Packed()); }
// The floor of an entry read: pread of the entry's bytes (page cache, no checks, no copy out).
void BM_Pread1MB(benchmark::State& state) {
  TFilePack& pack = Data().Plain();
  uint64_t offset = 0;
  // A linear scan finds the entry's offset by name; if the name were absent, offset would stay 0.
  for (uint32_t i = 0; i < pack.Count(); ++i) {
    if (pack.Names()[i] == "data\\7.bin") offset = pack.Entries()[i].offset;
  }
  const int fd = ::open(Data().PlainPath().c_str(), O_RDONLY | O_CLOEXEC);
  std::string buf(kEntry, '\0');
  for (auto _ : state) {
    // pread leaves the file position alone, so each iteration rereads the same 1 MiB at the same
    // offset.
    if (::pread(fd, buf.data(), kEntry, static_cast<off_t>(offset)) != static_cast<ssize_t>(kEntry)) {
      state.SkipWithError("pread failed");
    }
    benchmark::DoNotOptimize(buf.data());
  }
  ::close(fd);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kEntry));
}
BENCHMARK(BM_Pread1MB);
BENCHMARK(BM_ReadEntry1MB);
BENCHMARK(BM_ReadAll64MB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadEntry1MBCompressed)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadAll64MBCompressed)->Unit(benchmark::kMillisecond);

// The worst hit: the name is in slot 0, so fifteen archives answer no first.
void BM_LookupHitSlot0Of16(benchmark::State& state) {
  Fixture& data = Data();
  for (auto _ : state) {
    if (data.Find("SLOT0\\Image\\BG1234.PNG") != 0) state.SkipWithError("lookup failed");
  }
}
void BM_LookupMissOf16(benchmark::State& state) {
  Fixture& data = Data();
  for (auto _ : state) {
    // bg99999 is beyond bg0..bg1999, so all 16 slots miss and Find must return -1.
    if (data.Find("Slot0\\image\\bg99999.png") != -1) state.SkipWithError("lookup failed");
  }
}
BENCHMARK(BM_LookupHitSlot0Of16);
BENCHMARK(BM_LookupMissOf16);

}  // namespace
}  // namespace kel
