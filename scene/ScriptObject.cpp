#include "scene/ScriptObject.h"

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

void TKelObjectDataCustom::Reset() { SetTransform(0, 0, 1, 1, 0); }

}  // namespace kel
