#pragma once
// The named script objects of one script context. This holds the objects by folded name
// and runs the per-category scene passes over them; the camera mapping of input points
// and the keyboard cursor belong to the scene layer and are not done here yet.

#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "scene/ScriptObject.h"

namespace kel {

class TKelObjectManager {
 public:
  // Categories are a bit set of draw categories 0..15.
  static constexpr uint16_t kSceneCategories = 0xFFE;  // 1..11

  TKelObjectManager() = default;
  ~TKelObjectManager() { Clear(); }
  TKelObjectManager(const TKelObjectManager&) = delete;
  TKelObjectManager& operator=(const TKelObjectManager&) = delete;

  // False (and the object is freed) when it is null or its name is taken.
  bool AddObject(std::unique_ptr<TKelObjectDataCustom> object);
  bool DeleteObject(std::string_view name);
  TKelObjectDataCustom* FindObject(std::string_view name) const;
  int IndexOf(std::string_view name) const;
  void Clear();
  void RestoreAll();

  int Count() const { return static_cast<int>(objects_.size()); }
  TKelObjectDataCustom* At(int index) const { return objects_[static_cast<size_t>(index)].get(); }

  void SetCamera(float x, float y, float scaleX, float scaleY, float angle);
  void SetKeyWeights(int along, int across);
  int WeightAlong() const { return weightAlong_; }
  int WeightAcross() const { return weightAcross_; }

  void UpdateAll(TARGB8888* target, uint32_t eventMask, int elapsed, uint16_t categories);
  void Draw(TARGB8888* target, uint32_t layerMask, bool drawFixed, uint16_t categories);
  void MouseEvent(uint32_t eventMask, uint32_t buttons, int x, int y, uint16_t categories);
  // The last object of `category` in priority order that took the click, or nullptr.
  TKelObjectDataCustom* ClickAt(uint32_t eventMask, int x, int y, uint16_t categories, uint8_t category);

  // Keyboard moves between selectable objects: the key actions 26..33 (left, right, up,
  // down, then by sorted order +1, -1, +100, -100). The scene layer installs the mover.
  using KeyboardCursorHook = std::function<void(int action)>;
  void SetKeyboardCursorHook(KeyboardCursorHook hook) { keyboardCursor_ = std::move(hook); }
  void MoveKeyboardCursor(int action) {
    if (keyboardCursor_) keyboardCursor_(action);
  }

 private:
  static bool InSet(const TKelObjectDataCustom& object, uint16_t categories);
  // Object indices by descending priority.
  std::vector<size_t> PriorityOrder() const;

  std::vector<std::unique_ptr<TKelObjectDataCustom>> objects_;
  float cameraX_ = 0, cameraY_ = 0, cameraScaleX_ = 1, cameraScaleY_ = 1, cameraAngle_ = 0;
  int weightAlong_ = 1;
  int weightAcross_ = 10;
  KeyboardCursorHook keyboardCursor_;
};

}  // namespace kel
