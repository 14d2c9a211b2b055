#pragma once
// The log objects: "log" (the back-log ring of finished messages), "flog" (the file-use
// counter's label log, with its watch list) and "slog" (the read-text label log that
// skipping consults). Each of "flog" and "slog" has its own lock in the running script:
// while set, file use is not counted or text not marked read.

#include <cstdint>

#include "engine/interpreter/ObjectCommandTable.h"

namespace kel {

constexpr uint8_t kBackLogObjectType = 13;
constexpr uint8_t kReadLogObjectType = 24;
constexpr uint8_t kFileLogObjectType = 25;

bool BackLogObjectCommand(TKelScript& script, uint32_t code, ScriptParams& params, TKelObjectDataCustom& object);
bool ReadLogObjectCommand(TKelScript& script, uint32_t code, ScriptParams& params, TKelObjectDataCustom& object);
bool FileLogObjectCommand(TKelScript& script, uint32_t code, ScriptParams& params, TKelObjectDataCustom& object);

}  // namespace kel
