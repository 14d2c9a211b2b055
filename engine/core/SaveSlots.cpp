/*
 * Finds save files through the game's file system: ReadSaveHeader loads a header from "SaveData\",
 * and the quick-save helpers walk slots 0 up to the clamped count, asking the game whether each
 * file exists. GetNextQuickSaveFileName reads headers only when every earlier slot exists, so it
 * can compare their save times.
 */
#include "engine/core/SaveSlots.h"

#include <algorithm>
#include <limits>

#include "engine/interpreter/KelSaveData.h"
#include "engine/interpreter/KelScript.h"
#include "foundation/SystemData.h"

namespace kel {

std::unique_ptr<TKelSaveData> ReadSaveHeader(TKelScript& game, std::string_view name, bool withThumbnail) {
  platform::GameFileSystem* files = game.Files();
  if (!files || !game.SaveFileExists(name)) return nullptr;
  std::unique_ptr<TKelSaveData> save = game.MakeSaveData();
  if (!save || !save->LoadFromFile(*files, "SaveData\\" + std::string(name), withThumbnail, false)) return nullptr;
  return save;
}

// A negative QuickSaveCount gives 0 slots; 5000 gives 1000.
int QuickSaveSlotCount() { return std::clamp(SystemConfig().QuickSaveCount, 0, kMaxQuickSaveSlots); }

std::string QuickSaveFileName(int n) { return "QuickSaveData" + std::to_string(n) + ".svd"; }

bool AnyQuickSaveExists(TKelScript& game) {
  const int count = QuickSaveSlotCount();
  for (int n = 0; n < count; ++n)
    if (game.SaveFileExists(QuickSaveFileName(n))) return true;
  return false;
}

std::string GetNextQuickSaveFileName(TKelScript& game) {
  const int count = QuickSaveSlotCount();
  std::string kept;
  double keptTime = 0;
  for (int n = 0; n < count; ++n) {
    const std::string name = QuickSaveFileName(n);
    if (!game.SaveFileExists(name)) return name;
    const std::unique_ptr<TKelSaveData> header = ReadSaveHeader(game, name, false);
    // An unreadable slot counts as older than every readable one.
    const double time = header ? header->SaveTime() : -std::numeric_limits<double>::infinity();
    // The empty check always keeps slot 0 first. The strict < keeps the lower-numbered of two
    // equal times. Example: times 5, -inf, 3 keep slot 1, and -inf, -inf keep slot 0.
    if (kept.empty() || time < keptTime) {
      kept = name;
      keptTime = time;
    }
  }
  return kept;
}

}  // namespace kel
