#pragma once
// The "list" object: a string list compared without regard to case. Scripts reach its lines
// by index, its name=value lines by name, search and sort it, load it from the game's data
// files and save it to a file of the game folder. An index outside the list is a script
// error of the command and changes nothing.

#include <cstdint>
#include <string_view>

#include "engine/interpreter/ObjectCommandTable.h"

namespace kel {

constexpr uint8_t kStringListObjectType = 28;

bool StringListObjectCommand(TKelScript& script, uint32_t code, ScriptParams& params, TKelObjectDataCustom& object);

// The error texts, as CP932 bytes; each follows "\", the command and ":".
namespace list_messages {

// "範囲外の行にアクセスしました："
inline constexpr std::string_view kOutOfRange =
    "\x94\xCD\x88\xCD\x8AO\x82\xCC\x8Ds\x82\xC9\x83" "A\x83N\x83Z\x83X\x82\xB5\x82\xDC\x82\xB5\x82\xBD\x81" "F";
// "ファイルの読み込みに失敗："
inline constexpr std::string_view kLoadFailed =
    "\x83t\x83@\x83" "C\x83\x8B\x82\xCC\x93\xC7\x82\xDD\x8D\x9E\x82\xDD\x82\xC9\x8E\xB8\x94s\x81" "F";
// "異なるオブジェクトはAssignできません："
inline constexpr std::string_view kOtherKind =
    "\x88\xD9\x82\xC8\x82\xE9\x83I\x83u\x83W\x83" "F\x83N\x83g\x82\xCD" "Assign\x82\xC5\x82\xAB\x82\xDC\x82\xB9\x82\xF1\x81"
    "F";
// "オブジェクトが存在しません："
inline constexpr std::string_view kNoObject =
    "\x83I\x83u\x83W\x83" "F\x83N\x83g\x82\xAA\x91\xB6\x8D\xDD\x82\xB5\x82\xDC\x82\xB9\x82\xF1\x81" "F";

}  // namespace list_messages

}  // namespace kel
