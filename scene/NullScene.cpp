#include "scene/NullScene.h"

#include "foundation/CaseFold.h"

namespace kel {

void NullInput::SetCursorHideTime(int ms) {
  if (ms >= 0) cursorHideTime = ms;
}

void NullInput::Reset() {
  held.clear();
  ++resets;
}

bool NullImageLib::LoadImages(std::string_view name) {
  fileName.assign(name);
  return true;
}

int NullImageLib::FindMotion(std::string_view name) const {
  for (size_t i = 0; i < motions.size(); ++i)
    if (CompareNames(motions[i], name) == 0) return static_cast<int>(i);
  return -1;
}

void NullCamera::Reset() {
  x = y = angle = 0;
  zoomX = zoomY = 1000;
}

const TSystemKeyData* NullSystemKey::Poll() {
  if (locked) return nullptr;
  for (const TSystemKeyData& b : bindings)
    if (input_.GetKeyState(b.keyCode)) return &b;
  return nullptr;
}

void NullSystemKey::Clear() {
  bindings.clear();
  locked = false;
}

}  // namespace kel
