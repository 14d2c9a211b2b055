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

}  // namespace kel
