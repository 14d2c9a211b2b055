#pragma once
// What a layer shows at a given time: its keys' values interpolated with per-group curves,
// then changed by up to four property controllers. The layer pass fills the origin offsets,
// the pictures and the matrix.

#include <array>
#include <cstdint>

#include "animation/ABMPData.h"

namespace kel {

class TARGB8888;

struct TABMPLayerState {
  uint8_t Kind = 0;
  uint8_t BlendOp = 0;  // compositor blend code of the blend mode
  uint8_t Blend = 0;
  uint8_t Filter = 0;
  int32_t ImageA = 0, ImageB = 0;
  std::array<float, 4> RectA{};  // x, y, width, height
  std::array<float, 4> RectB{};
  int32_t PlayA = 0, PlayB = 0;
  float PosX = 0, PosY = 0;
  float ScaleX = 0, ScaleY = 0;  // pixels for kinds 1, 3, 6 and 14, else factors
  float Depth = 0;
  float ScaleZ = 0;
  float Priority = 0;
  float RotZ = 0, RotX = 0, RotY = 0;  // turns
  float DepthScale = 0;
  uint32_t AddColor = 0, MulColor = 0;  // 0x00RRGGBB
  int32_t Opacity = 0;
  uint8_t Event = 0;
  std::array<float, 4> Anchors{};  // image x, y, placement x, y, as fractions
  int32_t EffectValue = 0;
  uint8_t EffectMode = 0;
  std::array<int32_t, 4> EventArgs{};
  std::array<float, 3> Origin{};
  const TARGB8888* PictureA = nullptr;
  const TARGB8888* PictureB = nullptr;
  int32_t Subdivision = 0, RotationOrder = 0, DepthMode = 0, CompositorByte = 0;
  int32_t ImageSnap = 0, PlaceSnap = 0;
  std::array<int32_t, 4> Links{};
  std::array<float, 16> Matrix{};
};

// Compositor blend code of a blend mode: 0 and 1 give 3, 2..8 give 4..10, others 3.
uint8_t BlendOpOf(uint8_t blend);

// The state of the layer at time t; all zero when no key lies at or before t. seed is the
// caller's share of the layer seed (the layer's identity is mixed in here).
void ComputeLayerState(const TABMPLayer10& layer, float t, uint32_t seed, TABMPLayerState& state);

}  // namespace kel
