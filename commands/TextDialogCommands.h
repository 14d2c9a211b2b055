#pragma once
// The "dlg" object: the script's text-input dialog. And the unique identifiers scripts
// get from the misc object.

#include <cstdint>
#include <string>

#include "engine/interpreter/ObjectCommandTable.h"

namespace kel {

constexpr uint8_t kTextDialogObjectType = 23;

bool TextDialogObjectCommand(TKelScript& script, uint32_t code, ScriptParams& params, TKelObjectDataCustom& object);

// 32 upper-case hexadecimal digits of 128 random bits from the system's generator: unique
// for every practical purpose.
std::string MakeUniqueId();

}  // namespace kel
