// The layer pass of one frame (200 animations x 16 layers, each a moving, scaled picture,
// turned or not) logged into the compositor without rendering, against copying the same
// number of command records.

#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <vector>

#include "animation/AnimationBMP.h"
#include "graphics/ARGB8888.h"
#include "graphics/ARGB8888CellDraw.h"

namespace kel {
namespace {

// With kLayers, this gives 3200 layer records per pass, the count BM_CopyRecords copies to match.
constexpr int kObjects = 200;
constexpr int kLayers = 16;

struct Frame {
  explicit Frame(bool turned) {
    picture.SetSize(64, 64);
    target.SetSize(800, 600);
    // The fixed seed makes every run build the same frames, but the turned case draws an extra
    // value per key for RotZ, so its later keys differ from the unturned case.
    std::mt19937 rng(7);
    for (int o = 0; o < kObjects; ++o) {
      auto anim = std::make_unique<TAnimationBMP>();
      anim->Images().Entry(0)->AssignImage(&picture);
      TABMPMotion10& motion = anim->Data().Motion(0);
      motion.SetCount(kLayers);
      for (int l = 0; l < kLayers; ++l) {
        TABMPLayer10& layer = motion.Layer(static_cast<size_t>(l));
        layer.SetKeyCount(0);
        layer.SetKeyCount(4);
        for (TABMPKey& key : layer.Keys) {
          key.Kind = 4;
          key.Blend = 1;
          key.PlaceCurve = 1;
          // Positions fall in 0..799 by 0..599 to cover the 800 x 600 target, sizes in 50..149 and
          // opacity in 128..255.
          key.PosX = static_cast<int16_t>(rng() % 800);
          key.PosY = static_cast<int16_t>(rng() % 600);
          key.SizeX = key.SizeY = static_cast<int16_t>(50 + rng() % 100);
          key.RotZ = turned ? static_cast<int16_t>(rng() % 360) : 0;
          key.Opacity = static_cast<uint8_t>(128 + rng() % 128);
        }
      }
      anim->SetMotion(0, false);
      anims.push_back(std::move(anim));
    }
  }
  TARGB8888 picture;
  TARGB8888CellDraw target;
  std::vector<std::unique_ptr<TAnimationBMP>> anims;
};

void BM_LayerPass(benchmark::State& state) {
  // Arg(0) gives unturned pictures and Arg(1) turned ones.
  Frame frame(state.range(0) != 0);
  int32_t t = 0;
  for (auto _ : state) {
    // Clearing first keeps the log to this pass alone, so the count and the record storage do not
    // grow across iterations.
    frame.target.ClearLogs();
    // Time steps 16 per iteration and wraps at 3000, so 2992 becomes 8, keeping the animations
    // moving through their keys.
    t = (t + 16) % 3000;
    for (auto& anim : frame.anims) {
      TAnimationDrawArgs args;
      args.Target = &frame.target;
      args.ExplicitTime = t;
      anim->Draw(args);
    }
    benchmark::DoNotOptimize(frame.target.FrameLog().Count());
  }
  // Reports the record count of the last pass, to compare with BM_CopyRecords.
  state.counters["records"] = static_cast<double>(frame.target.FrameLog().Count());
}
BENCHMARK(BM_LayerPass)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_CopyRecords(benchmark::State& state) {
  TDrawLogStack log;
  // One record is reused, and only Sequence changes, so each Add copies a whole record.
  TDrawCommand record;
  for (auto _ : state) {
    log.Clear();
    for (int i = 0; i < kObjects * kLayers; ++i) {
      record.Sequence = i;
      log.Add(record);
    }
    benchmark::DoNotOptimize(log.Count());
  }
}
BENCHMARK(BM_CopyRecords)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace kel

BENCHMARK_MAIN();
