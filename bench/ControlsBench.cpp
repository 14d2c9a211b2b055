// The object layer's share of a frame with the game's controls: 64 buttons in a grid and 4
// scroll bars at 1280x720, the pointer moving over them every frame (hit tests, hover
// motions, a drag along a bar, the bars' layout), updated and drawn through the object
// manager over an animation that draws nothing, so only the layer's own work is timed. The
// limit is a copy of one 1280x720 frame, the least pixel work a frame can cost.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/SystemData.h"
#include "scene/ButtonLib.h"
#include "scene/ImageScrollBar.h"
#include "scene/KelObjectManager.h"
#include "scene/ScriptObjectClasses.h"

namespace {

using namespace kel;

// Every state motion exists, so the hover and press rules change motions; the canvas is
// 96 x 40 and hit wherever it lies.
class QuietAnimation : public TImageAnimation {
 public:
  void Clear() override {}
  bool Load(std::string_view, Stream&) override { return true; }
  void LoadColorRect(int, int, int, int, uint32_t) override {}
  bool LoadImageEntry(int, std::string_view, Stream*) override { return true; }
  bool LoadSoundEntry(int, std::string_view, Stream*) override { return true; }
  int ImageEntryCount() const override { return 0; }
  void SetImageFilter(int, std::string_view) override {}
  int FindMotion(std::string_view name) const override {
    for (size_t i = 0; i < TImageLib::kStateNames.size(); ++i)
      if (TImageLib::kStateNames[i] == name) return static_cast<int>(i);
    return -1;
  }
  void SelectMotion(int index) override { motion_ = index; }
  int CurrentMotion() const override { return motion_; }
  std::string MotionName(int index) const override {
    return index >= 0 && index < static_cast<int>(TImageLib::kStateNames.size())
               ? std::string(TImageLib::kStateNames[static_cast<size_t>(index)])
               : std::string();
  }
  int Width() const override { return 96; }
  int Height() const override { return 40; }
  void SetSpeed(float) override {}
  float Speed() const override { return 1; }
  void SetVolume(int) override {}
  void SetVolumeType(int) override {}
  void SetSoundChannel(int) override {}
  void SetEffectChannel(int) override {}
  void SetLayerDelay(int, float) override {}
  float LayerDelay(int) const override { return 0; }
  void SetLayerTime(int, float t) override { sink += t; }
  void SetEveryLayerTime(float t) override { sink += t; }
  float LayerTime(int) const override { return 0; }
  void SetLayerVisible(int, bool) override {}
  bool LayerVisible(int) const override { return true; }
  void SetJumpGuard(int, bool) override {}
  bool JumpGuard(int) const override { return false; }
  void SetJumpTarget(int, uint8_t) override {}
  uint8_t JumpTarget(int) const override { return 0; }
  int Length() const override { return 1000; }
  std::string Comment() const override { return {}; }
  bool ImageSize(int, int&, int&) const override { return false; }
  void Update(TARGB8888CellDraw*, int, bool, float, const Matrix4& m) override { x_ = m[12], y_ = m[13]; }
  void PushHitArea(const std::array<float, 8>&, float) override {}
  bool HitTest(int x, int y) const override {
    return static_cast<float>(x) >= x_ && static_cast<float>(x) < x_ + 96 && static_cast<float>(y) >= y_ &&
           static_cast<float>(y) < y_ + 40;
  }
  void Draw(TARGB8888CellDraw*, const Matrix4& m, uint8_t, int, int, float) override { sink += m[13]; }
  float sink = 0;

 private:
  int motion_ = 0;
  float x_ = 0, y_ = 0;
};

std::string Name(char kind, int i) {
  char name[16];
  std::snprintf(name, sizeof name, "%c%d", kind, i);
  return name;
}

ImageFiles Files() {
  ImageFiles files;
  files.resolve = [](std::string_view n) { return std::string(n); };
  files.read = [](std::string_view, std::string& bytes) {
    bytes.assign(1, 'x');
    return true;
  };
  return files;
}

void ControlsFrame(benchmark::State& state) {
  SystemConfig().ScreenWidth = 1280;
  SystemConfig().ScreenHeight = 720;
  TKelObjectManager manager;
  const ImageFiles files = Files();
  for (int i = 0; i < 64; ++i) {
    auto button = std::make_unique<TButtonLib>(nullptr, std::make_unique<QuietAnimation>(), files);
    button->LoadImages("button.b");
    button->MoveTo(40 + (i % 8) * 120, 40 + (i / 8) * 60, 20, 100, 100, 0, 0);
    button->Enable();
    if (i % 16 == 5) button->SetLocked(true);
    if (i % 16 == 9) button->SetChecked(true);
    manager.AddObject(std::make_unique<TKelObjectDataButton>(Name('b', i), 8, 3, std::move(button)));
  }
  for (int i = 0; i < 4; ++i) {
    auto bar = std::make_unique<TImageScrollBar>(
        [&files] { return std::make_unique<TLockImage>(nullptr, std::make_unique<QuietAnimation>(), files); });
    bar->LoadImages("thumb.b", "track.b", false, "fill.b");
    bar->MoveTo(1040, 100 + i * 120, 30, 0);
    bar->SlideTime = 200;
    bar->Enable();
    manager.AddObject(std::make_unique<TKelObjectDataScrollBar>(Name('s', i), nullptr, std::move(bar)));
  }
  int frame = 0;
  for (auto _ : state) {
    ++frame;
    // The pointer sweeps the grid and then the bars, pressed every other half second.
    const int x = 20 + (frame * 7) % 1200, y = 30 + (frame * 3) % 560;
    const uint32_t buttons = (frame / 30) % 2 ? TImageLib::kLeftButtonHeld : 0;
    manager.UpdateAll(nullptr, 1, 16, TKelObjectManager::kSceneCategories);
    manager.MouseEvent(1, buttons, x, y, TKelObjectManager::kSceneCategories);
    if (frame % 30 == 0) benchmark::DoNotOptimize(manager.ClickAt(1, x, y, TKelObjectManager::kSceneCategories, 3));
    manager.Draw(nullptr, 1, true, TKelObjectManager::kSceneCategories);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(ControlsFrame);

void FrameCopyLimit(benchmark::State& state) {
  std::vector<uint32_t> a(1280 * 720, 1), b(1280 * 720);
  for (auto _ : state) {
    std::memcpy(b.data(), a.data(), a.size() * 4);
    benchmark::DoNotOptimize(b.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(FrameCopyLimit);

}  // namespace

BENCHMARK_MAIN();
