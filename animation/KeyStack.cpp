/*
 * Keeps a stack of accumulated layer placements for nested groups and places each layer by the
 * innermost one. Push stores a state already summed with the entry below it, so every entry
 * carries its whole chain of enclosing groups and Combine needs only the top entry. Apply picks
 * push, combine or pop by the layer's group mode. depth_ persists across calls until Reset.
 */
#include "animation/KeyStack.h"

#include "foundation/ArgbColor.h"

namespace kel {

namespace {

// Offsets, rotations and play values add, depth scale compounds by multiplication, and the two
// colours go through the ARGB helpers.
void AddPlacement(TABMPLayerState& s, const TABMPLayerState& g) {
  s.PosX += g.PosX;
  s.PosY += g.PosY;
  s.RectA[0] += g.RectA[0];
  s.RectA[1] += g.RectA[1];
  s.Depth += g.Depth;
  s.Priority += g.Priority;
  s.RotX += g.RotX;
  s.RotY += g.RotY;
  s.RotZ += g.RotZ;
  s.PlayA += g.PlayA;
  s.PlayB += g.PlayB;
  s.DepthScale *= g.DepthScale;
  s.AddColor = ArgbAddSaturate(s.AddColor, g.AddColor);
  s.MulColor = ArgbMultiply(s.MulColor, g.MulColor);
}

// Kept apart from AddPlacement because Combine may leave scale out.
void MultiplyScales(TABMPLayerState& s, const TABMPLayerState& g) {
  s.ScaleX *= g.ScaleX;
  s.ScaleY *= g.ScaleY;
  s.ScaleZ *= g.ScaleZ;
}

}  // namespace

void TKeyStack::Push(const TABMPLayerState& state) {
  if (depth_ >= kEntries - 1) return;
  TABMPLayerState& entry = entries_[static_cast<size_t>(depth_)];
  entry = state;
  if (depth_ > 0) {
    const TABMPLayerState& below = entries_[static_cast<size_t>(depth_ - 1)];
    AddPlacement(entry, below);
    MultiplyScales(entry, below);
    // Opacity is on a 0..255 scale, so 128 inside a group of 128 gives 128 * 128 / 255 = 64.
    entry.Opacity = state.Opacity * below.Opacity / 255;
  }
  ++depth_;
}

void TKeyStack::Combine(TABMPLayerState& state, bool scaleToo) const {
  if (depth_ <= 0) return;
  const TABMPLayerState& top = entries_[static_cast<size_t>(depth_ - 1)];
  AddPlacement(state, top);
  if (scaleToo) MultiplyScales(state, top);
  state.Opacity = state.Opacity * top.Opacity / 255;
  state.Opacity = state.Opacity * top.Opacity / 255;
}

void TKeyStack::Apply(TABMPLayerState& state, uint8_t groupMode) {
  // Kind 3 layers take the group's placement but not its scale.
  bool scaleToo = state.Kind != 3;
  if (groupMode == 1) {
    Push(state);
    Combine(state, scaleToo);
  } else if (groupMode == 2) {
    // The closing layer is itself still placed in the group; the pop comes after it.
    Combine(state, scaleToo);
    Pop();
  } else {
    Combine(state, scaleToo);
  }
}

}  // namespace kel
