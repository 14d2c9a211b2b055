#include "commands/ObjectCommandSets.h"

#include "commands/ImageCommands.h"
#include "commands/InputCommands.h"

namespace kel {

void InstallObjectCommands(ObjectCommandTable& table) {
  table.Install(kInputObjectType, InputObjectCommand);
  table.Install(kSystemKeyObjectType, SystemKeyObjectCommand);
  table.Install(kImageObjectType, ImageObjectCommand);
  table.Install(kSysImageObjectType, ImageObjectCommand);
  table.Install(kCursorObjectType, CursorObjectCommand);
  table.Install(kSysCursorObjectType, SysCursorObjectCommand);
}

}  // namespace kel
