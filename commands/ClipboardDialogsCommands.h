#pragma once
// The "clip" object (text, list contents and pictures through the desktop's clipboard) and
// the "dlgs" object (the modal dialogs and message boxes scripts open). The input is reset
// after every dialog, so that the click that closed it does not reach the game.

#include <cstdint>

#include "engine/interpreter/ObjectCommandTable.h"

namespace kel {

constexpr uint8_t kClipboardObjectType = 33;
constexpr uint8_t kDialogsObjectType = 34;

bool ClipboardObjectCommand(TKelScript& script, uint32_t code, ScriptParams& params, TKelObjectDataCustom& object);
bool DialogsObjectCommand(TKelScript& script, uint32_t code, ScriptParams& params, TKelObjectDataCustom& object);

}  // namespace kel
