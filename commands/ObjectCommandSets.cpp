#include "commands/ObjectCommandSets.h"

#include "commands/InputCommands.h"

namespace kel {

void InstallObjectCommands(ObjectCommandTable& table) {
  table.Install(kInputObjectType, InputObjectCommand);
  table.Install(kSystemKeyObjectType, SystemKeyObjectCommand);
}

}  // namespace kel
