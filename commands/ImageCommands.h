#pragma once
// The commands every display object understands: pictures, placement and moves, opacity,
// states, per-layer and per-entry settings of its animation, sound channels and masks.
// The handlers of the visual objects try it first (VisualObjectCommands.h).

#include <cstdint>

#include "engine/interpreter/ObjectCommandTable.h"

namespace kel {

class TImageLib;

// True when the code is one of the image commands (also when it then failed and logged).
bool ScriptImageCommand(TKelScript& script, uint32_t code, ScriptParams& params, TImageLib& image);

}  // namespace kel
