#pragma once
// The named script objects of one script context: found by folded name (through a small
// memo of recent look-ups), drawn and updated in insertion order per draw category, given
// input front to back by priority through the inverse of their view transform, and the
// keyboard cursor's moves between selectable display objects.

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "foundation/StringCache.h"
#include "scene/ScriptObject.h"

namespace kel {

// The walks over the objects (updates, draws, input, restores) may run callbacks that
// delete or create objects. A walk visits the objects listed when it starts, in its order;
// an object deleted meanwhile leaves the list at once but is freed only when the outermost
// walk ends, and the walk passes over it; objects created meanwhile wait for the next walk.
class TKelObjectManager {
 public:
  // Categories are a bit set of draw categories 0..15.
  static constexpr uint16_t kSceneCategories = 0xFFE;  // 1..11

  TKelObjectManager() : nameCache_(16) {}
  ~TKelObjectManager() {
    Clear();
    doomed_.clear();
  }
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

  void UpdateAll(TARGB8888CellDraw* target, uint32_t eventMask, int elapsed, uint16_t categories);
  void Draw(TARGB8888CellDraw* target, uint32_t layerMask, bool drawFixed, uint16_t categories);
  void MouseEvent(uint32_t eventMask, uint32_t buttons, int x, int y, uint16_t categories);
  // The last object of `category` in priority order that took the click and is still
  // held, or nullptr.
  TKelObjectDataCustom* ClickAt(uint32_t eventMask, int x, int y, uint16_t categories, uint8_t category);
  // The objects hit at (x, y) front to back, up to and including the first hit one that
  // blocks what lies below (those still held when the walk ends).
  std::vector<TKelObjectDataCustom*> HitTest(uint32_t eventMask, int x, int y, uint16_t categories);

  // A screen point in the object's scene coordinates (screen-space objects, priority
  // 1000 and above, take it unchanged).
  struct Point {
    int x = 0, y = 0;
  };
  Point MapPoint(TKelObjectDataCustom& object, int x, int y);

  // The next cursor point from (x, y) in direction (dirX, dirY) (each -1, 0 or 1) among
  // the candidates inside 0..width, 0..height; (x, y) when none qualifies.
  Point MoveCursorByKey(int x, int y, int dirX, int dirY, uint32_t eventMask, int width, int height);
  // The cursor point `step` places further in tab order; +-100 moves between groups of
  // a hundred tab numbers.
  Point MoveCursorByTab(int x, int y, int step, uint32_t eventMask, int width, int height);

  // Keyboard moves between selectable objects: the key actions 26..33 (left, right, up,
  // down, then by sorted order +1, -1, +100, -100). The scene layer installs the mover.
  using KeyboardCursorHook = std::function<void(int action)>;
  void SetKeyboardCursorHook(KeyboardCursorHook hook) { keyboardCursor_ = std::move(hook); }
  void MoveKeyboardCursor(int action) {
    if (keyboardCursor_) keyboardCursor_(action);
  }

  // True while a walk runs.
  bool Walking() const { return walking_ > 0; }

 private:
  class Walk;
  // True for an object deleted during the walks now running.
  bool Gone(const TKelObjectDataCustom* object) const;
  // Takes an object out of the list; it dies now, or when the walks end.
  void Unlist(std::unique_ptr<TKelObjectDataCustom> object);
  static bool InSet(const TKelObjectDataCustom& object, uint16_t categories);
  // Object indices by descending priority, re-sorted only when something changed.
  const std::vector<size_t>& PriorityOrder();
  struct Candidate {
    int x, y, tab;
  };
  static int ToInt(float v);
  std::vector<Candidate> CursorCandidates(uint32_t eventMask, int width, int height);

  std::vector<std::unique_ptr<TKelObjectDataCustom>> objects_;
  mutable TStringCache nameCache_;
  std::vector<size_t> order_;
  std::vector<int> priorities_;
  bool resort_ = true;
  float cameraX_ = 0, cameraY_ = 0, cameraScaleX_ = 1, cameraScaleY_ = 1, cameraAngle_ = 0;
  int weightAlong_ = 1;
  int weightAcross_ = 10;
  KeyboardCursorHook keyboardCursor_;
  int walking_ = 0;
  std::vector<std::unique_ptr<TKelObjectDataCustom>> doomed_;
  // One list per walk depth; a deque, so a nested walk never moves an outer walk's list.
  std::deque<std::vector<TKelObjectDataCustom*>> walkLists_;
};

}  // namespace kel
