#pragma once
// The process-wide font table as every test finds it: each slot a system font with an empty
// face name, option byte 0, centring off and supersampling 2, and no default face. A test
// that sets fonts (directly, or through an engine or a dialog that applies the settings)
// puts the table back with this, so that no later test draws with its fonts.

#include "graphics/ARGB8888Font.h"

namespace kel::test {

inline void ResetFontTable() {
  for (TARGB8888Font& font : FontTable()) font.SetSystemFont("", 0, false, 2);
  DefaultFaceName().clear();
}

}  // namespace kel::test
