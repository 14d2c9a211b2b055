#pragma once
// The "cfg" object: scripts read and write the user settings of the live configuration
// record and read the defaults record. Most settings have a setter ("fs"), a query of the
// live value ("?fs") and a query of the default ("dfs"). A setter stores only a value that
// differs (clamped as the setting allows) and then calls its hook: the engine's settings
// apply, or, when the game asks for it ("OldAutoScreenChange"), the screen-mode apply. A
// few settings are stored every time. Nothing is written to the settings file here.

#include <cstdint>
#include <string_view>

#include "engine/interpreter/ObjectCommandTable.h"

namespace kel {

constexpr uint8_t kConfigObjectType = 29;

bool ConfigObjectCommand(TKelScript& script, uint32_t code, ScriptParams& params, TKelObjectDataCustom& object);

// The error texts, as CP932 bytes; each follows "\" and the command.
namespace config_messages {

// ":指定された番号のフォントは存在しません。:"
inline constexpr std::string_view kNoSuchFont =
    ":"
    "\x8Ew\x92\xE8\x82\xB3\x82\xEA\x82\xBD\x94\xD4\x8D\x86\x82\xCC\x83t\x83H\x83\x93\x83g\x82\xCD\x91\xB6\x8D\xDD"
    "\x82\xB5\x82\xDC\x82\xB9\x82\xF1\x81" "B:";
// ":指定されたオブジェクトが存在しません。:"
inline constexpr std::string_view kNoSuchObject =
    ":"
    "\x8Ew\x92\xE8\x82\xB3\x82\xEA\x82\xBD\x83I\x83u\x83W\x83" "F\x83N\x83g\x82\xAA\x91\xB6\x8D\xDD\x82\xB5\x82\xDC"
    "\x82\xB9\x82\xF1\x81" "B:";
// "：指定された名前が登録されていません："
inline constexpr std::string_view kNoSuchVoiceName =
    "\x81" "F\x8Ew\x92\xE8\x82\xB3\x82\xEA\x82\xBD\x96\xBC\x91O\x82\xAA\x93o\x98^\x82\xB3\x82\xEA\x82\xC4\x82\xA2\x82"
    "\xDC\x82\xB9\x82\xF1\x81" "F";

}  // namespace config_messages

}  // namespace kel
