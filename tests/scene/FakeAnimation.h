#pragma once
// A recording animation for display-object tests.

#include <array>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "foundation/CaseFold.h"
#include "scene/ImageAnimation.h"

namespace kel::test {

// An animation whose motions are named up front and whose hit area is its canvas.
class FakeAnimation : public TImageAnimation {
 public:
  // Clear goes back to motion 0 with an empty canvas and counts the call.
  void Clear() override { ++clears, motion = 0, width = height = 0; }
  // The stream is never read; the canvas comes only from the name.
  bool Load(std::string_view name, Stream&) override {
    if (refuse) return false;
    loads.emplace_back(name);
    const auto size = sizes.find(std::string(name));
    width = size == sizes.end() ? 200 : size->second.first;
    height = size == sizes.end() ? 100 : size->second.second;
    return true;
  }
  void LoadColorRect(int x1, int y1, int x2, int y2, uint32_t argb) override {
    rect = {x1, y1, x2, y2, static_cast<int>(argb)};
    // The width and height are subtracted as unsigned values and cast back, so extreme corners
    // wrap around rather than overflow.
    width = static_cast<int>(static_cast<uint32_t>(x2) - static_cast<uint32_t>(x1));
    height = static_cast<int>(static_cast<uint32_t>(y2) - static_cast<uint32_t>(y1));
  }
  // Only a load that has a stream fails under `refuse`; a call without a stream always succeeds.
  bool LoadImageEntry(int, std::string_view, Stream* s) override { return !(refuse && s); }
  bool LoadSoundEntry(int, std::string_view, Stream* s) override { return !(refuse && s); }
  int ImageEntryCount() const override { return static_cast<int>(entrySizes.size()); }
  void SetImageFilter(int, std::string_view) override {}
  // Returns the first case-insensitive match in list order, or -1 when no motion matches.
  int FindMotion(std::string_view name) const override {
    for (size_t i = 0; i < motions.size(); ++i)
      if (CaseFold(motions[i]) == CaseFold(name)) return static_cast<int>(i);
    return -1;
  }
  void SelectMotion(int index) override {
    motion = index;
    ++selects;
  }
  int CurrentMotion() const override { return motion; }
  // An index out of range gives the empty name.
  std::string MotionName(int index) const override {
    return index >= 0 && index < static_cast<int>(motions.size()) ? motions[static_cast<size_t>(index)] : "";
  }
  int Width() const override { return width; }
  int Height() const override { return height; }
  void SetSpeed(float f) override { speed = f; }
  float Speed() const override { return speed; }
  void SetVolume(int) override {}
  void SetVolumeType(int) override {}
  void SetSoundChannel(int) override {}
  void SetEffectChannel(int) override {}
  // at() throws for a layer of 256 or above, or a jump index of 32 or above.
  void SetLayerDelay(int l, float v) override { delays.at(static_cast<size_t>(l)) = v; }
  float LayerDelay(int l) const override { return delays.at(static_cast<size_t>(l)); }
  void SetLayerTime(int l, float v) override { times.at(static_cast<size_t>(l)) = v; }
  float LayerTime(int l) const override { return times.at(static_cast<size_t>(l)); }
  void SetLayerVisible(int l, bool v) override { layerVisible.at(static_cast<size_t>(l)) = v; }
  bool LayerVisible(int l) const override { return layerVisible.at(static_cast<size_t>(l)); }
  void SetJumpGuard(int i, bool on) override { guards.at(static_cast<size_t>(i)) = on; }
  bool JumpGuard(int i) const override { return guards.at(static_cast<size_t>(i)); }
  void SetJumpTarget(int i, uint8_t v) override { targets.at(static_cast<size_t>(i)) = v; }
  uint8_t JumpTarget(int i) const override { return targets.at(static_cast<size_t>(i)); }
  int Length() const override { return length; }
  std::string Comment() const override { return comment; }
  bool ImageSize(int index, int& w, int& h) const override {
    if (index < 0 || index >= ImageEntryCount() || entrySizes[static_cast<size_t>(index)].first < 0) return false;
    w = entrySizes[static_cast<size_t>(index)].first;
    h = entrySizes[static_cast<size_t>(index)].second;
    return true;
  }
  // Only the matrix is kept; HitTest reads elements 12 and 13 of it as the canvas origin.
  void Update(TARGB8888CellDraw*, int, bool, float, const Matrix4& m) override { local = m; }
  void PushHitArea(const std::array<float, 8>&, float) override {}
  bool HitTest(int x, int y) const override {
    const int x0 = static_cast<int>(local[12]), y0 = static_cast<int>(local[13]);
    // The range is half-open: with the origin at 0 and a width of 200, x = 199 hits and x = 200
    // misses.
    return x >= x0 && x < x0 + width && y >= y0 && y < y0 + height;
  }
  void Draw(TARGB8888CellDraw*, const Matrix4&, uint8_t, int, int alpha, float) override { drawnAlpha.push_back(alpha); }

  // The default motions put "idle" at index 0, where Clear leaves the selection.
  std::vector<std::string> motions = {"idle", "*OnMouse", "*OffMouse", "*Enable"};
  std::vector<std::string> loads;
  std::array<int, 5> rect{};
  std::vector<int> drawnAlpha;
  Matrix4 local{};
  // clears and selects count calls to Clear and SelectMotion.
  int motion = 0, width = 0, height = 0, clears = 0, selects = 0;
  float speed = 1;
  std::array<float, 256> delays{}, times{};
  std::array<bool, 256> layerVisible{};
  std::array<bool, 32> guards{};
  std::array<uint8_t, 32> targets{};
  std::string comment;
  int length = 0;
  bool refuse = false;  // every picture and sound fails to load
  std::map<std::string, std::pair<int, int>> sizes;  // canvas size by picture name; else 200 x 100
  std::vector<std::pair<int, int>> entrySizes;  // per image entry; a negative width: no picture
};

}  // namespace kel::test
