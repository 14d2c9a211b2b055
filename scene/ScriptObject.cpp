/*
 * Keeps a script object's identity and view transform. The constructor hashes the case-folded
 * name, so names that differ only in case get the same hash. Rotate turns an offset by a fraction
 * of a turn, reusing a sine and cosine cached for the last angle, and Reset brings back the
 * identity transform.
 */
#include "scene/ScriptObject.h"

#include <cmath>
#include <numbers>

#include "foundation/CaseFold.h"
#include "foundation/TextRoutines.h"

namespace kel {

TKelObjectDataCustom::TKelObjectDataCustom(std::string_view name, uint8_t typeCode, uint8_t drawCategory)
    : name_(name), nameHash_(StringHash(CaseFold(name))), typeCode_(typeCode), drawCategory_(drawCategory) {}

void TKelObjectDataCustom::SetTransform(float offsetX, float offsetY, float scaleX, float scaleY, float angle) {
  offsetX_ = offsetX;
  offsetY_ = offsetY;
  scaleX_ = scaleX;
  scaleY_ = scaleY;
  angle_ = angle;
}

void TKelObjectDataCustom::Rotate(float turns, float& dx, float& dy) {
  // Whole turns, 0 and negatives among them, return the offset unchanged and leave the cache
  // alone.
  if (turns == std::trunc(turns)) return;
  // Turns become radians: 0.25 gives π/2, which takes (1, 0) to about (0, 1).
  const float r = std::numbers::pi_v<float> * turns * 2;
  // The cache starts at angle 0 with sine 0 and cosine 1, so it is consistent before the first
  // computation.
  if (r != cachedAngle_) {
    sinCache_ = std::sin(r);
    cosCache_ = std::cos(r);
    cachedAngle_ = r;
  }
  const float x = dx * cosCache_ - dy * sinCache_;
  const float y = dx * sinCache_ + dy * cosCache_;
  dx = x;
  dy = y;
}

// Offset 0, scale 1, angle 0.
void TKelObjectDataCustom::Reset() { SetTransform(0, 0, 1, 1, 0); }

}  // namespace kel
