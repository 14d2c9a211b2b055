#pragma once
// The save-data objects: "dat" (save files under "SaveData\"), "mdat" (the named snapshots
// kept in memory) and "sdat" (the system-data file). Loads and saves act on the game
// thread's state, also from the system thread.

#include <cstdint>

#include "engine/interpreter/ObjectCommandTable.h"

namespace kel {

constexpr uint8_t kSaveDataObjectType = 2;
constexpr uint8_t kSystemDataObjectType = 3;
constexpr uint8_t kSnapshotObjectType = 37;

bool SaveDataObjectCommand(TKelScript& script, uint32_t code, ScriptParams& params, TKelObjectDataCustom& object);
bool SnapshotObjectCommand(TKelScript& script, uint32_t code, ScriptParams& params, TKelObjectDataCustom& object);
bool SystemDataObjectCommand(TKelScript& script, uint32_t code, ScriptParams& params, TKelObjectDataCustom& object);

}  // namespace kel
