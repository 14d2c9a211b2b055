#pragma once
// Four small object command sets around files and script text: "path" edits the script's
// search paths, "rep" the reader's line-replacement rules, "ext" hands a text to the
// engine's two optional extension hooks, and "file" reads a key=value or line text file
// into the object.

#include <cstdint>
#include <string_view>

#include "engine/interpreter/ObjectCommandTable.h"

namespace kel {

constexpr uint8_t kReplaceObjectType = 15;
constexpr uint8_t kPathObjectType = 16;
constexpr uint8_t kTextFileObjectType = 21;
constexpr uint8_t kExtensionObjectType = 39;

bool PathObjectCommand(TKelScript& script, uint32_t code, ScriptParams& params, TKelObjectDataCustom& object);
bool ReplaceObjectCommand(TKelScript& script, uint32_t code, ScriptParams& params, TKelObjectDataCustom& object);
bool ExtensionObjectCommand(TKelScript& script, uint32_t code, ScriptParams& params, TKelObjectDataCustom& object);
bool TextFileObjectCommand(TKelScript& script, uint32_t code, ScriptParams& params, TKelObjectDataCustom& object);

// The error texts, as CP932 bytes.
namespace file_messages {

// "これ以上追加できません。:"
inline constexpr std::string_view kNoMoreRules =
    "\x82\xB1\x82\xEA\x88\xC8\x8F\xE3\x92\xC7\x89\xC1\x82\xC5\x82\xAB\x82\xDC\x82\xB9\x82\xF1\x81" "B:";
// "\l:ファイルの読み込みに失敗："
inline constexpr std::string_view kFileLoadFailed =
    "\\l:\x83t\x83@\x83" "C\x83\x8B\x82\xCC\x93\xC7\x82\xDD\x8D\x9E\x82\xDD\x82\xC9\x8E\xB8\x94s\x81" "F";

}  // namespace file_messages

}  // namespace kel
