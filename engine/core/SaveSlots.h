#pragma once
// The save files of the slots under "SaveData\": reading a slot's header (and thumbnail),
// and the quick-save slots "QuickSaveData<n>.svd", n = 0 .. QuickSaveCount - 1, that quick
// saves rotate over. The engine's quick save and the save screen both take the slot the
// next quick save overwrites from here.

#include <memory>
#include <string>
#include <string_view>

namespace kel {

class TKelScript;
class TKelSaveData;

// A game may ask for any number of quick slots; more than this many are not looked at.
inline constexpr int kMaxQuickSaveSlots = 1000;

// The save file of that name under "SaveData\", read as far as its header (and its
// thumbnail when asked); null when it is missing, damaged, foreign or nothing can read it.
std::unique_ptr<TKelSaveData> ReadSaveHeader(TKelScript& game, std::string_view name, bool withThumbnail);

// The game's quick slots (QuickSaveCount, 0 .. kMaxQuickSaveSlots).
int QuickSaveSlotCount();
// "QuickSaveData<n>.svd".
std::string QuickSaveFileName(int n);
// Some quick slot's file exists.
bool AnyQuickSaveExists(TKelScript& game);
// The slot the next quick save overwrites: the first whose file is missing; else the first
// that cannot be read (a damaged quick save is the first to go); else the one saved
// longest ago (the lower number of two as old). Empty when the game has no quick slots.
std::string GetNextQuickSaveFileName(TKelScript& game);

}  // namespace kel
