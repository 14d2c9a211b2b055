#pragma once
// The commands every display object understands: pictures, placement and moves, opacity,
// states, per-layer and per-entry settings of its animation, sound channels and masks;
// and the handlers of the image and cursor objects built on them.

#include <cstdint>

#include "engine/interpreter/ObjectCommandTable.h"

namespace kel {

class TImageLib;

// True when the code is one of the image commands (also when it then failed and logged).
bool ScriptImageCommand(TKelScript& script, uint32_t code, ScriptParams& params, TImageLib& image);

// "img" and "simg": the image commands on the object's display object.
bool ImageObjectCommand(TKelScript& script, uint32_t code, ScriptParams& params, TKelObjectDataCustom& object);
// "csr" and "scsr": the image commands on the root context's cursor or system-cursor image,
// whatever the object.
bool CursorObjectCommand(TKelScript& script, uint32_t code, ScriptParams& params, TKelObjectDataCustom& object);
bool SysCursorObjectCommand(TKelScript& script, uint32_t code, ScriptParams& params, TKelObjectDataCustom& object);

constexpr uint8_t kImageObjectType = 6;
constexpr uint8_t kSysImageObjectType = 19;
constexpr uint8_t kSysCursorObjectType = 11;
constexpr uint8_t kCursorObjectType = 12;

}  // namespace kel
