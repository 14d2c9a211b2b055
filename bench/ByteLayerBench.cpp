// The byte layer over 64 MB against memcpy of the same 64 MB in the same run.

#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <string>

#include "foundation/Checksum.h"
#include "foundation/Compressor.h"
#include "foundation/LittleEndian.h"
#include "foundation/Scrambler.h"

namespace kel {
namespace {

constexpr size_t kSize = 64u << 20;

const std::string& RandomData() {
  static const std::string data = [] {
    std::string s(kSize, '\0');
    std::mt19937_64 rng(1);
    for (size_t i = 0; i < kSize; i += 8) {
      uint64_t v = rng();
      std::memcpy(s.data() + i, &v, 8);
    }
    return s;
  }();
  return data;
}

// Script-like text: lines of words from a small vocabulary, ASCII and Shift-JIS mixed.
std::string ScriptText(size_t n, uint32_t seed) {
  static const char* const kWords[] = {"\\mes ",  "\\wait ",     "@@label",  "\x82\xA0\x82\xA2", "\x83L\x83\x83\x83\x89",
                                       "image",  "\"bg01.png\"", ",",        "x=",               "y=",
                                       "1024",   "\x81\x41",     "\x81\x42", "if(",              ")",
                                       "flag[3]", " ",           "\\sound ", "voice\\a001.ogg",  "\x8E\x84\x82\xCD"};
  std::mt19937 rng(seed);
  std::string s;
  while (s.size() < n) {
    int words = 3 + static_cast<int>(rng() % 8);
    for (int w = 0; w < words; ++w) s += kWords[rng() % (sizeof kWords / sizeof kWords[0])];
    s += "\r\n";
  }
  s.resize(n);
  return s;
}

// 64 MB of script text as one compressed stream: 1 MB compressed once and its blocks
// repeated (blocks are independent), since compressing 64 MB would dominate the run.
const std::string& PackedScript() {
  static const std::string packed = [] {
    std::string blocks;
    EncodePairBlocks(ScriptText(1u << 20, 2), true, blocks);
    std::string s(12, '\0');
    auto* h = reinterpret_cast<uint8_t*>(s.data());
    PutU32(h, kCompressedMagic);
    PutU32(h + 4, 1);
    PutU32(h + 8, static_cast<uint32_t>(kSize));
    for (size_t i = 0; i < kSize >> 20; ++i) s += blocks;
    return s;
  }();
  return packed;
}

// Sizes: 1 MB (in cache) and 64 MB; the scrambler runs over the same sizes.
void BM_Memcpy(benchmark::State& state) {
  const size_t n = static_cast<size_t>(state.range(0));
  const std::string& src = RandomData();
  std::string dst(n, '\0');
  for (auto _ : state) {
    std::memcpy(dst.data(), src.data(), n);
    benchmark::DoNotOptimize(dst.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * n));
}
BENCHMARK(BM_Memcpy)->Arg(1 << 20)->Arg(static_cast<int64_t>(kSize))->Unit(benchmark::kMicrosecond);

void BM_Checksum64(benchmark::State& state) {
  const std::string& src = RandomData();
  for (auto _ : state) benchmark::DoNotOptimize(Checksum64(src.data(), kSize));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kSize));
}
BENCHMARK(BM_Checksum64)->Unit(benchmark::kMillisecond);

void BM_ScrambleDecipher(benchmark::State& state) {
  const size_t n = static_cast<size_t>(state.range(0));
  std::string buf = RandomData().substr(0, n);
  for (auto _ : state) {
    ScrambleBlock(buf.data(), n, ScrambleMode::Decipher, 0x1234u);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * n));
}
BENCHMARK(BM_ScrambleDecipher)->Arg(1 << 20)->Arg(static_cast<int64_t>(kSize))->Unit(benchmark::kMicrosecond);

// Bytes processed = bytes of output.
void BM_PairDecode(benchmark::State& state) {
  const std::string& packed = PackedScript();
  static std::string out;  // warm, like memcpy's destination
  for (auto _ : state) {
    if (!DecompressBytes(packed, true, out)) state.SkipWithError("broken stream");
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["ratio"] = static_cast<double>(kSize) / static_cast<double>(packed.size());
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kSize));
}
BENCHMARK(BM_PairDecode)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kel
