// The object layer's share of a frame: 200 display objects (100 moving, 100 still) at
// 1280x720 updated, given the mouse and drawn through the object manager, over an
// animation that draws nothing, so only the layer's own work is timed. The limit is a
// copy of one 1280x720 frame, the least pixel work a frame can cost.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "foundation/SystemData.h"
#include "scene/ImageLib.h"
#include "scene/KelObjectManager.h"
#include "scene/ScriptObjectClasses.h"

namespace {

using namespace kel;

// Keeps what a real animation must take from the layer per frame: the matrices.
class QuietAnimation : public TImageAnimation {
 public:
  void Clear() override {}
  bool Load(std::string_view, Stream&) override { return true; }
  void LoadColorRect(int, int, int, int, uint32_t) override {}
  bool LoadImageEntry(int, std::string_view, Stream*) override { return true; }
  bool LoadSoundEntry(int, std::string_view, Stream*) override { return true; }
  int ImageEntryCount() const override { return 0; }
  void SetImageFilter(int, std::string_view) override {}
  int FindMotion(std::string_view) const override { return -1; }
  void SelectMotion(int) override {}
  int CurrentMotion() const override { return 0; }
  std::string MotionName(int) const override { return {}; }
  int Width() const override { return 64; }
  int Height() const override { return 64; }
  void SetSpeed(float) override {}
  float Speed() const override { return 1; }
  void SetVolume(int) override {}
  void SetVolumeType(int) override {}
  void SetSoundChannel(int) override {}
  void SetEffectChannel(int) override {}
  void SetLayerDelay(int, float) override {}
  float LayerDelay(int) const override { return 0; }
  void SetLayerTime(int, float) override {}
  float LayerTime(int) const override { return 0; }
  void SetLayerVisible(int, bool) override {}
  bool LayerVisible(int) const override { return true; }
  void SetJumpGuard(int, bool) override {}
  bool JumpGuard(int) const override { return false; }
  void SetJumpTarget(int, uint8_t) override {}
  uint8_t JumpTarget(int) const override { return 0; }
  int Length() const override { return 0; }
  std::string Comment() const override { return {}; }
  bool ImageSize(int, int&, int&) const override { return false; }
  // Reading one matrix element into sink makes each Update and Draw call use the matrix the layer
  // passed in.
  void Update(TARGB8888CellDraw*, int, bool, float, const Matrix4& m) override { sink += m[12]; }
  void PushHitArea(const std::array<float, 8>&, float) override {}
  // Hits fall inside the same 64x64 box that Width and Height report, so the moving mouse can land
  // on objects.
  bool HitTest(int x, int y) const override { return x >= 0 && x < 64 && y >= 0 && y < 64; }
  void Draw(TARGB8888CellDraw*, const Matrix4& m, uint8_t, int, int, float) override { sink += m[13]; }
  float sink = 0;
};

void ObjectLayerFrame(benchmark::State& state) {
  SystemConfig().ScreenWidth = 1280;
  SystemConfig().ScreenHeight = 720;
  TKelObjectManager manager;
  ImageFiles files;
  // Any name resolves to itself and reads back a single byte, so loading needs no file on disk.
  files.resolve = [](std::string_view n) { return std::string(n); };
  files.read = [](std::string_view, std::string& bytes) {
    bytes.assign(1, 'x');
    return true;
  };
  // These raw pointers are kept after ownership passes to the manager, so the first 100 objects
  // can be moved later. The manager is declared earlier, so it outlives this vector.
  std::vector<TImageLib*> images;
  for (int i = 0; i < 200; ++i) {
    auto image = std::make_unique<TImageLib>(nullptr, std::make_unique<QuietAnimation>(), files);
    image->LoadImages("pic.b");
    image->Show();
    // Start positions spread over 1200x660. For example, object 25 goes to x = 925, y = 1325 % 660
    // = 5.
    image->MoveTo((i * 37) % 1200, (i * 53) % 660, i % 10, 100, 100, 0, 0);
    images.push_back(image.get());
    // Each name is "o" plus the index, such as "o7", so no two objects share a name.
    std::string name = std::to_string(i);
    name.insert(name.begin(), 'o');
    manager.AddObject(std::make_unique<TKelObjectDataImage>(name, 6, 1, std::move(image)));
  }
  int frame = 0;
  for (auto _ : state) {
    ++frame;
    // Only images 0 to 99 get new moves, on frames 1, 31, 61 and so on. At frame 31, image 0 is
    // sent to x = 217, y = 31. Images 100 to 199 keep their first position.
    for (int i = 0; i < 100; ++i)
      if (frame % 30 == 1) images[static_cast<size_t>(i)]->MoveTo((frame * 7 + i) % 1200, (frame + i * 3) % 660, i % 10, 100, 100, 0, 500);
    // Each frame runs the update, then the mouse at (frame % 1280, frame % 720), then the draw,
    // all over the scene categories.
    manager.UpdateAll(nullptr, 1, 16, TKelObjectManager::kSceneCategories);
    manager.MouseEvent(1, 0, frame % 1280, frame % 720, TKelObjectManager::kSceneCategories);
    manager.Draw(nullptr, 1, true, TKelObjectManager::kSceneCategories);
  }
  // Counting one item per iteration turns the report into a frame rate, comparable with
  // FrameCopyLimit, which counts items the same way.
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(ObjectLayerFrame);

void FrameCopyLimit(benchmark::State& state) {
  std::vector<uint32_t> a(1280 * 720, 1), b(1280 * 720);
  for (auto _ : state) {
    // Copies 1280 x 720 = 921 600 pixels of 4 bytes, which is 3 686 400 bytes. DoNotOptimize and
    // ClobberMemory keep the copy from being removed.
    std::memcpy(b.data(), a.data(), a.size() * 4);
    benchmark::DoNotOptimize(b.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(FrameCopyLimit);

}  // namespace

// Defines main, which runs every benchmark registered in this binary.
BENCHMARK_MAIN();
