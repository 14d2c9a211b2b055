#pragma once
// The button set, tried last by the "btn" and "sbtn" handlers: the lock and check flags,
// a scripted click at the button's select point, and whether it was clicked.

#include <cstdint>

#include "engine/interpreter/ObjectCommandTable.h"

namespace kel {

class TButtonLib;

bool ScriptButtonCommand(TKelScript& script, uint32_t code, ScriptParams& params, TButtonLib& button);

}  // namespace kel
