#pragma once
// The handlers of the visual script objects: each runs its chain of command sets, the
// first set that knows the code ending it. Images: image set, hit query. Message windows
// add the message set, buttons the message and button sets. Cursors take the image set
// only, on the root context's cursor images whatever the object.

#include <cstdint>

#include "engine/interpreter/ObjectCommandTable.h"

namespace kel {

constexpr uint8_t kImageObjectType = 6;
constexpr uint8_t kMessageObjectType = 7;
constexpr uint8_t kButtonObjectType = 8;
constexpr uint8_t kSysCursorObjectType = 11;
constexpr uint8_t kCursorObjectType = 12;
constexpr uint8_t kSysImageObjectType = 19;
constexpr uint8_t kSysButtonObjectType = 20;

// "img" and "simg".
bool ImageObjectCommand(TKelScript& script, uint32_t code, ScriptParams& params, TKelObjectDataCustom& object);
// "msg".
bool MessageObjectCommand(TKelScript& script, uint32_t code, ScriptParams& params, TKelObjectDataCustom& object);
// "btn" and "sbtn".
bool ButtonObjectCommand(TKelScript& script, uint32_t code, ScriptParams& params, TKelObjectDataCustom& object);
// "csr" and "scsr".
bool CursorObjectCommand(TKelScript& script, uint32_t code, ScriptParams& params, TKelObjectDataCustom& object);
bool SysCursorObjectCommand(TKelScript& script, uint32_t code, ScriptParams& params, TKelObjectDataCustom& object);

}  // namespace kel
