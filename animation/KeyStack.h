#pragma once
// The placement of layer groups: a layer with group mode 1 opens a group, every later layer
// up to one with group mode 2 is placed relative to it. Up to 31 nested groups.

#include <array>
#include <cstdint>

#include "animation/ABMPLayerState.h"

namespace kel {

class TKeyStack {
 public:
  static constexpr int32_t kEntries = 32;

  void Reset() { depth_ = 0; }
  // Refused at depth 31 and beyond. The first entry is stored as it is; later ones are the
  // state combined with the entry below.
  void Push(const TABMPLayerState& state);
  void Pop() {
    if (depth_ > 0) --depth_;
  }
  // Places the state in the innermost group; scales only with scaleToo. The group's opacity
  // is applied twice: content was authored on that.
  void Combine(TABMPLayerState& state, bool scaleToo) const;
  int32_t Depth() const { return depth_; }
  const TABMPLayerState& Entry(int32_t i) const { return entries_[static_cast<size_t>(i)]; }

  // The layer pass's use: by the layer's group mode.
  void Apply(TABMPLayerState& state, uint8_t groupMode);

 private:
  std::array<TABMPLayerState, kEntries> entries_{};
  int32_t depth_ = 0;
};

}  // namespace kel
