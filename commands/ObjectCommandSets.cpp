#include "commands/ObjectCommandSets.h"

namespace kel {

void InstallObjectCommands(ObjectCommandTable&) {}

}  // namespace kel
