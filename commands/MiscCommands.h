#pragma once
// The "misc" object: the host's odds and ends for scripts — clock, date, language,
// arguments, file-name parts, special folders, file existence, opening a file with the
// desktop, extracting a data file, checksums, the name cipher, unique identifiers, system
// information and the mounted archives.
//
// Host paths reach scripts as CP932 text with "/" inside and "\" appended ("gcd", "gsf"),
// so that scripts join file names to them as they always did; the file codes turn such
// text back into host paths.

#include <cstdint>
#include <string_view>

#include "engine/interpreter/ObjectCommandTable.h"

namespace kel {

constexpr uint8_t kMiscObjectType = 30;
// The name cipher's key of "code", the same both ways.
constexpr uint32_t kMiscCipherKey = 0x4B;

bool MiscObjectCommand(TKelScript& script, uint32_t code, ScriptParams& params, TKelObjectDataCustom& object);

// The error texts, as CP932 bytes.
namespace misc_messages {

// "\fout:指定されたファイルが見つかりません"
inline constexpr std::string_view kDataFileMissing =
    "\\fout:\x8Ew\x92\xE8\x82\xB3\x82\xEA\x82\xBD\x83t\x83@\x83" "C\x83\x8B\x82\xAA\x8C\xA9\x82\xC2\x82\xA9\x82\xE8\x82\xDC\x82\xB9"
    "\x82\xF1";

}  // namespace misc_messages

}  // namespace kel
