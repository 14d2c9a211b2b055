#pragma once
// "?hit": whether a visual object lies under a point (given, or the mouse), as the
// scene's input routing would see it. Tried right after the image commands by the
// handlers of every visual object.

#include <cstdint>

#include "engine/interpreter/ObjectCommandTable.h"

namespace kel {

bool ScriptHitCommand(TKelScript& script, uint32_t code, ScriptParams& params, TKelObjectDataCustom& object);

}  // namespace kel
