#pragma once
// Objects of a plug-in class: every command goes to the plug-in, which decides whether it
// knows it and may answer results.

#include <cstdint>

#include "engine/interpreter/ObjectCommandTable.h"

namespace kel {

bool DLLObjectCommand(TKelScript& script, uint32_t code, ScriptParams& params, TKelObjectDataCustom& object);

}  // namespace kel
