#include "commands/ObjectCommandSets.h"

#include "commands/InputCommands.h"
#include "commands/MovieCommands.h"
#include "commands/PluginObjectCommands.h"
#include "commands/SoundCommands.h"
#include "commands/VisualObjectCommands.h"

namespace kel {

void InstallObjectCommands(ObjectCommandTable& table) {
  table.Install(kSoundObjectType, SoundObjectCommand);
  table.Install(kDirectSoundObjectType, DirectSoundObjectCommand);
  table.Install(kInputObjectType, InputObjectCommand);
  table.Install(kSystemKeyObjectType, SystemKeyObjectCommand);
  table.Install(kImageObjectType, ImageObjectCommand);
  table.Install(kSysImageObjectType, ImageObjectCommand);
  table.Install(kMessageObjectType, MessageObjectCommand);
  table.Install(kButtonObjectType, ButtonObjectCommand);
  table.Install(kSysButtonObjectType, ButtonObjectCommand);
  table.Install(kCursorObjectType, CursorObjectCommand);
  table.Install(kSysCursorObjectType, SysCursorObjectCommand);
  table.Install(kPluginObjectType, DLLObjectCommand);
  table.Install(kTheoraObjectType, TheoraObjectCommand);
  table.Install(kShowObjectType, ShowObjectCommand);
  table.Install(kFlashObjectType, FlashObjectCommand);
}

}  // namespace kel
