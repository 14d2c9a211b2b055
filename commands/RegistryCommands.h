#pragma once
// The "reg" object: scripts read and write the registry (the platform's store). Every
// code answers 1 in ResultInt[0] on success and 0 on failure, except "?v", which answers
// the value itself.

#include <cstdint>
#include <string_view>

#include "engine/interpreter/ObjectCommandTable.h"

namespace kel {

constexpr uint8_t kRegistryObjectType = 36;

bool RegistryObjectCommand(TKelScript& script, uint32_t code, ScriptParams& params, TKelObjectDataCustom& object);

// The root handle of a root key name (compared exactly); any other name is HKEY_LOCAL_MACHINE.
uint32_t RegistryRootOf(std::string_view name);

}  // namespace kel
