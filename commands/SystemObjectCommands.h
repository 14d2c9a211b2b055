#pragma once
// The "sys" object: scripts post system requests to the engine core (menu, backlog, save
// and load screens, quick save and load, exit, reset, minimise, stop), set the frame event,
// the play mode, the event, draw and lock masks, the layout names and save information,
// and ask the engine's state. Values of the scene or the engine live on the root script,
// so the system thread works on the game thread's; a request goes to the running script,
// whose frame the engine core reads it from.

#include <cstdint>

#include "engine/interpreter/ObjectCommandTable.h"

namespace kel {

constexpr uint8_t kSystemObjectType = 1;

bool SystemObjectCommand(TKelScript& script, uint32_t code, ScriptParams& params, TKelObjectDataCustom& object);

namespace system_messages {
// 指定されたイベントはありません
inline constexpr const char* kNoSuchEvent =
    "\x8E\x77\x92\xE8\x82\xB3\x82\xEA\x82\xBD\x83\x43\x83\x78\x83\x93\x83\x67\x82\xCD\x82\xA0\x82\xE8\x82\xDC\x82"
    "\xB9\x82\xF1";
}  // namespace system_messages

}  // namespace kel
