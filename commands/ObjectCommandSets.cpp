#include "commands/ObjectCommandSets.h"

#include "commands/InputCommands.h"
#include "commands/PluginObjectCommands.h"

namespace kel {

void InstallObjectCommands(ObjectCommandTable& table) {
  table.Install(kInputObjectType, InputObjectCommand);
  table.Install(kSystemKeyObjectType, SystemKeyObjectCommand);
  table.Install(kPluginObjectType, DLLObjectCommand);
}

}  // namespace kel
