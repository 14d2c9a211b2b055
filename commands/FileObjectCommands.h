#pragma once
// Four small object command sets around files and script text: "path" edits the script's
// search paths, "rep" the reader's line-replacement rules, "ext" hands a text to the
// engine's two optional extension hooks, and "file" reads a key=value or line text file
// into the object.

#include <cstdint>

#include "engine/interpreter/ObjectCommandTable.h"

namespace kel {

constexpr uint8_t kReplaceObjectType = 15;
constexpr uint8_t kPathObjectType = 16;
constexpr uint8_t kTextFileObjectType = 21;
constexpr uint8_t kExtensionObjectType = 39;

bool PathObjectCommand(TKelScript& script, uint32_t code, ScriptParams& params, TKelObjectDataCustom& object);
bool ReplaceObjectCommand(TKelScript& script, uint32_t code, ScriptParams& params, TKelObjectDataCustom& object);
bool ExtensionObjectCommand(TKelScript& script, uint32_t code, ScriptParams& params, TKelObjectDataCustom& object);
bool TextFileObjectCommand(TKelScript& script, uint32_t code, ScriptParams& params, TKelObjectDataCustom& object);

}  // namespace kel
