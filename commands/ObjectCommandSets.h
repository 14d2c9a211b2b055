#pragma once
// Installs the command handler of every script-object type that has one.

#include "engine/interpreter/ObjectCommandTable.h"

namespace kel {

// No object type has its command set yet: every scoped command is reported as undefined
// for its object until the sets are added here.
void InstallObjectCommands(ObjectCommandTable& table);

}  // namespace kel
