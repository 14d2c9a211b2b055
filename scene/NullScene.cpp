/*
 * Gives the headless display object its loader, which only records the name, and a motion lookup
 * by name.
 */
#include "scene/NullScene.h"

#include "foundation/CaseFold.h"

namespace kel {

bool NullImageLib::LoadImages(std::string_view name) {
  fileName.assign(name);
  return true;
}

// The index of the first listed name that CompareNames finds equal, else -1.
int NullImageLib::FindMotion(std::string_view name) const {
  for (size_t i = 0; i < motions.size(); ++i)
    if (CompareNames(motions[i], name) == 0) return static_cast<int>(i);
  return -1;
}

}  // namespace kel
