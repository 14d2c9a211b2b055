#pragma once
// Installs the command handler of every script-object type that has one.

#include "engine/interpreter/ObjectCommandTable.h"

namespace kel {

// Types without a set report every scoped command as undefined for their objects.
void InstallObjectCommands(ObjectCommandTable& table);

}  // namespace kel
