#pragma once
// The save-data objects: "dat" (save files under "SaveData\"), "mdat" (the named snapshots
// kept in memory) and "sdat" (the system-data file). Loads and saves act on the game
// thread's state, also from the system thread.

#include <cstdint>
#include <string_view>

#include "engine/interpreter/ObjectCommandTable.h"

namespace kel {

constexpr uint8_t kSaveDataObjectType = 2;
constexpr uint8_t kSystemDataObjectType = 3;
constexpr uint8_t kSnapshotObjectType = 37;

bool SaveDataObjectCommand(TKelScript& script, uint32_t code, ScriptParams& params, TKelObjectDataCustom& object);
bool SnapshotObjectCommand(TKelScript& script, uint32_t code, ScriptParams& params, TKelObjectDataCustom& object);
bool SystemDataObjectCommand(TKelScript& script, uint32_t code, ScriptParams& params, TKelObjectDataCustom& object);

// The error texts, as CP932 bytes.
namespace save_messages {

// \cp:コピー元、コピー先ファイルを指定してください。
inline constexpr std::string_view kCopyNamesMissing =
    "\\cp:\x83R\x83s\x81[\x8C\xB3\x81" "A\x83R\x83s\x81[\x90\xE6\x83t\x83@\x83" "C\x83\x8B\x82\xF0\x8Ew\x92\xE8\x82\xB5\x82"
    "\xC4\x82\xAD\x82\xBE\x82\xB3\x82\xA2\x81" "B";

}  // namespace save_messages

}  // namespace kel
