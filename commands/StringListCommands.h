#pragma once
// The "list" object: a string list compared without regard to case. Scripts reach its lines
// by index, its name=value lines by name, search and sort it, load it from the game's data
// files and save it to a file of the game folder. An index outside the list is a script
// error of the command and changes nothing.

#include <cstdint>

#include "engine/interpreter/ObjectCommandTable.h"

namespace kel {

constexpr uint8_t kStringListObjectType = 28;

bool StringListObjectCommand(TKelScript& script, uint32_t code, ScriptParams& params, TKelObjectDataCustom& object);

}  // namespace kel
