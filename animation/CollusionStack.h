#pragma once
// The clickable areas an animation's layers declare during an update, and the hit test over
// them: front areas (largest depth) first, pictures tested pixel by pixel.

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace kel {

class TARGB8888;

struct THitArea {
  std::array<float, 4> X{}, Y{};  // corners in drawing order
  std::array<float, 4> U{}, V{};  // texture coordinates in the picture; 0 without one
  const TARGB8888* Picture = nullptr;  // nil: shape test only
  float Depth = 0;
  int32_t Motion = 0, Layer = 0, Key = 0;
  const void* Animation = nullptr;
  void* Owner = nullptr;
  int32_t OwnerTag = 0;
};

// Whether the area contains the point: the quad's shape, or the picture's pixel under the
// point having alpha 128 or more.
bool HitAreaContains(const THitArea& area, float x, float y);

class TCollusionStack {
 public:
  explicit TCollusionStack(int32_t capacity);

  void Reset();
  // Copied in while there is room, else dropped.
  void Push(const THitArea& area);
  // Every area containing the point, largest depth first.
  std::vector<const THitArea*> HitList(float x, float y);
  bool HitTest(float x, float y) { return !HitList(x, y).empty(); }
  int32_t Count() const { return count_; }
  int32_t Capacity() const { return static_cast<int32_t>(areas_.size()); }
  const THitArea& Area(int32_t i) const { return areas_[static_cast<size_t>(i)]; }

 private:
  std::vector<THitArea> areas_;
  std::vector<int32_t> order_;
  int32_t count_ = 0;
  bool resort_ = true;
};

}  // namespace kel
