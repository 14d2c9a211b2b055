#pragma once
// The "inp" object (keys, pointer, wheel, cursor, key navigation weights) and the "skey"
// object (the script's key bindings).

#include <cstdint>

#include "engine/interpreter/ObjectCommandTable.h"

namespace kel {

constexpr uint8_t kInputObjectType = 31;
constexpr uint8_t kSystemKeyObjectType = 32;

bool InputObjectCommand(TKelScript& script, uint32_t code, ScriptParams& params, TKelObjectDataCustom& object);
bool SystemKeyObjectCommand(TKelScript& script, uint32_t code, ScriptParams& params, TKelObjectDataCustom& object);

}  // namespace kel
