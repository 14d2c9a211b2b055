#pragma once
// The message command set: text with inline tags, waits, pages, the voice and speaker, and
// the line-break and indent rules of a message window. Message windows and buttons try it
// after the image set and the hit query.

#include <cstdint>

#include "engine/interpreter/ObjectCommandTable.h"

namespace kel {

class TMessageLib;

// True when the code is one of the set's (also when its operation then failed).
bool ScriptMessageCommand(TKelScript& script, uint32_t code, ScriptParams& params, TMessageLib& message);

// The error texts, as CP932 bytes.
namespace message_messages {

// \o：不正な値が入力されました：
inline constexpr const char* kInvalidValue =
    "\\o\x81" "F\x95s\x90\xB3\x82\xC8\x92l\x82\xAA\x93\xFC\x97\xCD\x82\xB3\x82\xEA\x82\xDC\x82\xB5\x82\xBD\x81" "F";

}  // namespace message_messages

}  // namespace kel
