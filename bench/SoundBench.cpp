// The stream mixer against the bare decoder. Mixing 1, 4 and 16 Ogg streams into the stream
// buffer's half (16 384 frames) with the equaliser and the gain control off and on; the limit
// in the same run is ov_read alone decoding the same PCM from the same files. Target: at most
// 1.3x. Also the refill the notification thread runs for 16 channels (mix and buffer write),
// its worst single time as a share of the half buffer's play time (371.5 ms). Target: under 5%.
#include <benchmark/benchmark.h>
#include <time.h>

#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "platform/headless/CaptureAudioSink.h"
#include "platform/headless/VirtualClock.h"
#include "sound/DDSD7.h"
#include "sound/OggPlayer.h"
#include "tools/OggToneWriter.h"

namespace kel {
namespace {

constexpr uint32_t kBufferBytes = 131072;  // the default stream length
constexpr uint32_t kHalf = kBufferBytes / 2;

// Ten seconds of music-like sound per stream, each a little different.
const std::vector<std::string>& Files() {
  static const std::vector<std::string> files = [] {
    std::vector<std::string> out;
    for (int i = 0; i < 16; ++i) {
      tools::ToneDesc tone;
      tone.frames = 441000;
      tone.tones = {110.0 * (1 + i % 5), 440.0 + 30 * i, 1800.0 + 100 * i};
      tone.sweepTo = 900.0 + 50 * i;
      tone.noise = 0.05;
      tone.seed = static_cast<uint32_t>(i + 1);
      out.push_back(tools::EncodeToneOgg(tone));
    }
    return out;
  }();
  return files;
}

// --- the limit: ov_read alone ---

size_t ReadMem(void* dst, size_t size, size_t count, void* source) {
  auto* s = static_cast<MemoryStream*>(source);
  return s->Read(dst, size * count) / size;
}
int SeekMem(void* source, ogg_int64_t offset, int whence) {
  auto* s = static_cast<MemoryStream*>(source);
  return s->Seek(offset, whence == 0 ? SeekOrigin::Begin : whence == 1 ? SeekOrigin::Current : SeekOrigin::End) < 0 ? -1 : 0;
}
long TellMem(void* source) { return static_cast<long>(static_cast<MemoryStream*>(source)->Position()); }

void BM_BareDecode(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  std::vector<std::unique_ptr<MemoryStream>> sources;
  std::vector<OggVorbis_File> files(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    sources.push_back(std::make_unique<MemoryStream>(Files()[static_cast<size_t>(i)]));
    ov_open_callbacks(sources.back().get(), &files[static_cast<size_t>(i)], nullptr, 0,
                      ov_callbacks{&ReadMem, &SeekMem, nullptr, &TellMem});
  }
  std::vector<char> pcm(kHalf);
  for (auto _ : state) {
    for (OggVorbis_File& vf : files) {
      int section = 0;
      for (uint32_t got = 0; got < kHalf;) {
        const long r = ov_read(&vf, pcm.data() + got, static_cast<int>(kHalf - got), 0, 2, 1, &section);
        if (r <= 0) {
          ov_time_seek(&vf, 0);
          continue;
        }
        got += static_cast<uint32_t>(r);
      }
    }
    benchmark::DoNotOptimize(pcm.data());
  }
  for (OggVorbis_File& vf : files) ov_clear(&vf);
  state.SetItemsProcessed(state.iterations() * n * (kHalf / 4));
}

struct Mixer {
  platform::VirtualClock clock;
  TOggPlayer player{kBufferBytes, 16, clock};
  std::vector<std::unique_ptr<TOggData>> streams;
  Mixer(int n, bool effects) {
    for (int i = 0; i < n; ++i) {
      streams.push_back(std::make_unique<TOggData>(kHalf, clock));
      streams.back()->Open(std::make_unique<MemoryStream>(Files()[static_cast<size_t>(i)]));
      streams.back()->SetVolume(1.0 / n, 0);
      if (effects) {
        streams.back()->SetEqualizer8({1.2, 1.0, 0.8, 1.0, 1.1, 0.9, 0.7, 0.5}, 0);
        streams.back()->ResetAGC(0.9);
      }
      streams.back()->Play(true);
      player.SetChannel(i, streams.back().get(), true);
    }
  }
};

void BM_Mix(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  Mixer mixer(n, state.range(1) != 0);
  for (auto _ : state) {
    mixer.player.FillHalf();
    benchmark::DoNotOptimize(mixer.player.GetFilledHalf());
  }
  state.SetItemsProcessed(state.iterations() * n * (kHalf / 4));
}

// The refill as the notification thread runs it: the mix, then the copy into the buffer.
void BM_WorstRefill16(benchmark::State& state) {
  Mixer mixer(16, true);
  platform::VirtualClock clock;
  platform::CaptureAudioSink sink(clock);
  TDDSD7 ddsd(&sink, clock);
  ddsd.Initialize();
  auto wave = TDDSDWaveData::CreateStream(ddsd, 44100, 16, true, kBufferBytes);
  // Wall time counts what the machine's other work took from the thread; CPU time does not.
  auto cpuMs = [] {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
  };
  double worstWall = 0, worstCpu = 0;
  uint32_t offset = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    const double cpuStart = cpuMs();
    mixer.player.FillHalf();
    wave->Write(offset, mixer.player.GetFilledHalf(), kHalf);
    worstCpu = std::max(worstCpu, cpuMs() - cpuStart);
    worstWall = std::max(worstWall, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    offset ^= kHalf;
  }
  const double playMs = kHalf / 176.4;
  state.counters["worst_wall_ms"] = worstWall;
  state.counters["worst_cpu_ms"] = worstCpu;
  state.counters["wall_share_pct"] = 100.0 * worstWall / playMs;
  state.counters["cpu_share_pct"] = 100.0 * worstCpu / playMs;
}

BENCHMARK(BM_BareDecode)->Arg(1)->Arg(4)->Arg(16)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Mix)->ArgsProduct({{1, 4, 16}, {0, 1}})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WorstRefill16)->Iterations(200)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kel
