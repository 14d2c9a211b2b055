/*
 * Fills the command table with one handler per script-object type, where each handler receives the
 * running script, the command code, the parameters and the target object. Some handlers serve two
 * types: ImageObjectCommand takes both the image and system-image types, and ButtonObjectCommand
 * takes both button kinds. The two cursor types keep separate handlers. The tcp type gets a local
 * handler that accepts every code.
 */
#include "commands/ObjectCommandSets.h"

#include "commands/ClipboardDialogsCommands.h"
#include "commands/ConfigCommands.h"
#include "commands/EffectCommands.h"
#include "commands/FileObjectCommands.h"
#include "commands/InputCommands.h"
#include "commands/LogCommands.h"
#include "commands/MathCommands.h"
#include "commands/MiscCommands.h"
#include "commands/MovieCommands.h"
#include "commands/PluginObjectCommands.h"
#include "commands/RegistryCommands.h"
#include "commands/ScrollBarCommands.h"
#include "commands/SaveDataCommands.h"
#include "commands/SoundCommands.h"
#include "commands/StringListCommands.h"
#include "commands/SystemObjectCommands.h"
#include "commands/TextDialogCommands.h"
#include "commands/VisualObjectCommands.h"

namespace kel {

namespace {

// The "tcp" object takes every command and does nothing.
constexpr uint8_t kTcpObjectType = 22;
// Returning true for every code makes any command on a tcp object count as handled, with no effect
// and no results written.
bool TcpObjectCommand(TKelScript&, uint32_t, ScriptParams&, TKelObjectDataCustom&) { return true; }

}  // namespace

void InstallObjectCommands(ObjectCommandTable& table) {
  table.Install(kSoundObjectType, SoundObjectCommand);
  table.Install(kDirectSoundObjectType, DirectSoundObjectCommand);
  table.Install(kInputObjectType, InputObjectCommand);
  table.Install(kSystemKeyObjectType, SystemKeyObjectCommand);
  table.Install(kImageObjectType, ImageObjectCommand);
  // The system-image type reuses the image handler, so both types accept the same command codes.
  table.Install(kSysImageObjectType, ImageObjectCommand);
  table.Install(kMessageObjectType, MessageObjectCommand);
  table.Install(kButtonObjectType, ButtonObjectCommand);
  table.Install(kSysButtonObjectType, ButtonObjectCommand);
  table.Install(kScrollBarObjectType, ScrollBarObjectCommand);
  table.Install(kCursorObjectType, CursorObjectCommand);
  // The system cursor has its own handler, unlike the system image and system button types.
  table.Install(kSysCursorObjectType, SysCursorObjectCommand);
  // The plug-in type is served by DLLObjectCommand, which forwards every code to the plug-in
  // instance instead of matching codes here.
  table.Install(kPluginObjectType, DLLObjectCommand);
  table.Install(kTheoraObjectType, TheoraObjectCommand);
  table.Install(kShowObjectType, ShowObjectCommand);
  table.Install(kFlashObjectType, FlashObjectCommand);
  table.Install(kTcpObjectType, TcpObjectCommand);
  table.Install(kSaveDataObjectType, SaveDataObjectCommand);
  table.Install(kSnapshotObjectType, SnapshotObjectCommand);
  table.Install(kSystemDataObjectType, SystemDataObjectCommand);
  table.Install(kTextDialogObjectType, TextDialogObjectCommand);
  table.Install(kClipboardObjectType, ClipboardObjectCommand);
  table.Install(kDialogsObjectType, DialogsObjectCommand);
  table.Install(kConfigObjectType, ConfigObjectCommand);
  table.Install(kSystemObjectType, SystemObjectCommand);
  table.Install(kEffectObjectType, EffectObjectCommand);
  table.Install(kCameraObjectType, CameraObjectCommand);
  table.Install(kBackLogObjectType, BackLogObjectCommand);
  table.Install(kReadLogObjectType, ReadLogObjectCommand);
  table.Install(kFileLogObjectType, FileLogObjectCommand);
  table.Install(kMathObjectType, MathObjectCommand);
  table.Install(kStringListObjectType, StringListObjectCommand);
  table.Install(kPathObjectType, PathObjectCommand);
  table.Install(kReplaceObjectType, ReplaceObjectCommand);
  table.Install(kExtensionObjectType, ExtensionObjectCommand);
  table.Install(kTextFileObjectType, TextFileObjectCommand);
  table.Install(kRegistryObjectType, RegistryObjectCommand);
  table.Install(kMiscObjectType, MiscObjectCommand);
}

}  // namespace kel
