// The ".b" reader against the compressed-stream decode of the same file's motion block
// alone, and one frame of key interpolation (200 objects x 16 layers) against copying the
// same number of layer states.

#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "animation/ABMPFile.h"
#include "animation/ABMPLayerState.h"
#include "animation/MotionDataManager.h"
#include "foundation/ByteReader.h"
#include "foundation/Compressor.h"
#include "tools/AnimationWriter.h"

namespace kel {
namespace {

class NoMedia : public TABMPMedia {
 public:
  bool LoadImages(const std::vector<TABMPImageRecord>&) override { return true; }
  bool LoadSounds(const std::vector<TABMPSoundRecord>&) override { return true; }
  void GetImageSize(size_t, int32_t&, int32_t&) override {}
};

// Keys that move, fade and wobble: linear placement and colour, a sine controller.
void FillLayer(TABMPLayer10& layer, std::mt19937& rng, size_t keys) {
  layer.Version = 17;
  layer.SetKeyCount(0);
  layer.SetKeyCount(keys);
  for (size_t k = 0; k < keys; ++k) {
    TABMPKey& key = layer.Keys[k];
    key.Kind = 4;
    key.Blend = 1;
    key.PosX = static_cast<int16_t>(rng() % 800);
    key.PosY = static_cast<int16_t>(rng() % 600);
    key.SizeX = key.SizeY = static_cast<int16_t>(50 + rng() % 100);
    key.RotZ = static_cast<int16_t>(rng() % 360);
    key.Opacity = static_cast<uint8_t>(rng());
    key.MulColor = rng() & 0xFFFFFF;
    key.PlaceCurve = 1;
    key.ColorCurve = 1;
    key.Controllers[0] = {2, 13, 1, 100, {static_cast<int16_t>(k * 90), 10, 0, 0}};
  }
}

// 50 motions of 4 layers (200 layers) with 16 keys each, as an "abmp12" file.
const std::string& SampleFile() {
  static const std::string file = [] {
    std::mt19937 rng(3);
    TABMPData10 data;
    data.SetCount(50);
    for (auto& motion : data.Motions) {
      motion->SetCount(4);
      for (auto& layer : motion->Layers) FillLayer(*layer, rng, 16);
    }
    return WriteAnimationFile(data, {});
  }();
  return file;
}

void BM_ReadAnimationFile(benchmark::State& state) {
  const std::string& file = SampleFile();
  TMotionDataManager cache;
  NoMedia media;
  for (auto _ : state) {
    MemoryStream stream(file);
    TABMPLoadResult result;
    if (!ReadAnimationFile(stream, "bench.b", cache, media, result)) state.SkipWithError("read failed");
    benchmark::DoNotOptimize(result.Data.get());
    cache.Release(result.Data);  // bound 0: the next read builds it again
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * file.size()));
}
BENCHMARK(BM_ReadAnimationFile)->Unit(benchmark::kMicrosecond);

// The limit: decoding the motion block's compressed stream alone.
void BM_DecodeMotionBlockOnly(benchmark::State& state) {
  const std::string& file = SampleFile();
  ByteReader r(file);
  r.Skip(32);
  std::string_view packed = r.Bytes(r.U32());
  for (auto _ : state) {
    std::string out;
    if (!DecompressBytes(packed, true, out)) state.SkipWithError("decode failed");
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * file.size()));
}
BENCHMARK(BM_DecodeMotionBlockOnly)->Unit(benchmark::kMicrosecond);

// 200 objects x 16 layers. Objects showing the same file share its motion data, so a
// frame usually touches far fewer distinct layers than it draws: the argument is how many
// distinct layers there are (3200: every object its own file; 320: 20 files).
struct Scene {
  std::vector<std::unique_ptr<TABMPLayer10>> distinct;
  std::vector<const TABMPLayer10*> layers;
  std::vector<float> times;
};

Scene MakeScene(size_t distinct) {
  Scene s;
  std::mt19937 rng(5);
  for (size_t i = 0; i < distinct; ++i) {
    s.distinct.push_back(std::make_unique<TABMPLayer10>());
    FillLayer(*s.distinct.back(), rng, 8);
  }
  for (size_t i = 0; i < 200 * 16; ++i) {
    s.layers.push_back(s.distinct[i % distinct].get());
    s.times.push_back(static_cast<float>(rng() % 7000) + 0.5f);
  }
  return s;
}

void BM_InterpolateFrame(benchmark::State& state) {
  Scene scene = MakeScene(static_cast<size_t>(state.range(0)));
  std::vector<TABMPLayerState> states(scene.layers.size());
  for (auto _ : state) {
    for (size_t i = 0; i < scene.layers.size(); ++i) {
      ComputeLayerState(*scene.layers[i], scene.times[i], 0x35246, states[i]);
    }
    benchmark::DoNotOptimize(states.data());
  }
}
BENCHMARK(BM_InterpolateFrame)->Arg(3200)->Arg(320)->Unit(benchmark::kMicrosecond);

// The limit: copying as many layer states.
void BM_CopyFrameStates(benchmark::State& state) {
  std::vector<TABMPLayerState> source(200 * 16), states(200 * 16);
  for (auto _ : state) {
    std::memcpy(states.data(), source.data(), states.size() * sizeof(TABMPLayerState));
    benchmark::DoNotOptimize(states.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_CopyFrameStates)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace kel
