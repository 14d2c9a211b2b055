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

#include "engine/interpreter/ObjectCommandTable.h"

namespace kel {

constexpr uint8_t kMiscObjectType = 30;
// The name cipher's key of "code", the same both ways.
constexpr uint32_t kMiscCipherKey = 0x4B;

bool MiscObjectCommand(TKelScript& script, uint32_t code, ScriptParams& params, TKelObjectDataCustom& object);

}  // namespace kel
