#pragma once
// The "bar" object: its scroll bar's pictures, placement, value, maximum and slide time,
// lock, masks, sound channels and user slots. Which bar a drag moved is the "inp"
// object's query.

#include <cstdint>

#include "engine/interpreter/ObjectCommandTable.h"

namespace kel {

class TImageScrollBar;

constexpr uint8_t kScrollBarObjectType = 9;

bool ScriptScrollBarCommand(TKelScript& script, uint32_t code, ScriptParams& params, TImageScrollBar& bar);
bool ScrollBarObjectCommand(TKelScript& script, uint32_t code, ScriptParams& params, TKelObjectDataCustom& object);

}  // namespace kel
