#pragma once
// The "cfg" object: scripts read and write the user settings of the live configuration
// record and read the defaults record. Most settings have a setter ("fs"), a query of the
// live value ("?fs") and a query of the default ("dfs"). A setter stores only a value that
// differs (clamped as the setting allows) and then calls its hook: the engine's settings
// apply, or, when the game asks for it ("OldAutoScreenChange"), the screen-mode apply. A
// few settings are stored every time. Nothing is written to the settings file here.

#include <cstdint>

#include "engine/interpreter/ObjectCommandTable.h"

namespace kel {

constexpr uint8_t kConfigObjectType = 29;

bool ConfigObjectCommand(TKelScript& script, uint32_t code, ScriptParams& params, TKelObjectDataCustom& object);

}  // namespace kel
