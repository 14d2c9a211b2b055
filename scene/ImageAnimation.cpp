/*
 * Takes and restores a snapshot of an animation's play position for each of its 256 layers, and
 * the guard and target of each of its 32 jump slots, all through its accessors.
 */
#include "scene/ImageAnimation.h"

namespace kel {

void TImageAnimation::SetEveryLayerTime(float time) {
  // Covers the same 256 layers the snapshot uses.
  for (int i = 0; i < 256; ++i) SetLayerTime(i, time);
}

TImageAnimation::PlayState TImageAnimation::GetPlayState() const {
  PlayState s;
  for (int i = 0; i < 256; ++i) {
    const auto k = static_cast<size_t>(i);
    s.times[k] = LayerTime(i);
    s.delays[k] = LayerDelay(i);
    s.shown[k] = LayerVisible(i) ? 1 : 0;
  }
  for (int i = 0; i < 32; ++i) {
    s.guards[static_cast<size_t>(i)] = JumpGuard(i) ? 1 : 0;
    s.targets[static_cast<size_t>(i)] = JumpTarget(i);
  }
  return s;
}

void TImageAnimation::RestorePlayState(int motion, const PlayState& s) {
  // The motion is selected first so that the restored values are set after it and are not replaced
  // by the selection.
  SelectMotion(motion);
  for (int i = 0; i < 256; ++i) {
    const auto k = static_cast<size_t>(i);
    SetLayerTime(i, s.times[k]);  // clears the delay: it comes after
    SetLayerDelay(i, s.delays[k]);
    SetLayerVisible(i, s.shown[k] != 0);
  }
  for (int i = 0; i < 32; ++i) {
    SetJumpGuard(i, s.guards[static_cast<size_t>(i)] != 0);
    SetJumpTarget(i, s.targets[static_cast<size_t>(i)]);
  }
}

}  // namespace kel
