#pragma once
// One save file as the engine and the script commands see it: a header with the save's
// date and seven information texts, an optional thumbnail and the game-state payload; and
// the named snapshots that scripts keep in memory. The engine is handed a maker of save
// files (ScriptServices::makeSaveData) and the snapshots; their implementations live with
// the screens, which read the headers and thumbnails for their slots.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "foundation/Stream.h"

namespace kel {

namespace platform {
class GameFileSystem;
}  // namespace platform

class TARGB8888;

// The check string of the system: enciphered under the game's code key, it proves that a
// save or the system data was written for this game.
inline constexpr std::string_view kSaveCheckString = "q7v2m9x4k1r8t3w6z0p5n2b7c4d9f1h6";

class TKelSaveData {
 public:
  static constexpr int kInfoTexts = 7;
  using InfoTexts = std::array<std::string, kInfoTexts>;

  virtual ~TKelSaveData() = default;
  // Header zeroed, thumbnail and payload dropped.
  virtual void Clear() = 0;
  // A fresh header: the magic, both flags off, the current local date and time, the
  // seven texts clipped to whole characters.
  virtual void SetHeader(const InfoTexts& texts) = 0;
  // Text 0..6 of the header ("" for another index); setting one keeps the date and cuts
  // the text to 127 bytes on a whole character.
  virtual std::string InfoText(int index) const = 0;
  virtual void SetInfoText(int index, std::string_view text) = 0;
  // The save's local date and time: days since 30 December 1899, the time of day as the
  // fraction.
  virtual double SaveTime() const = 0;
  // The flags of the save last read or written.
  virtual bool Enciphered() const = 0;
  virtual bool Compressed() const = 0;

  // The game-state stream, plain while in memory.
  virtual void SetData(std::string payload) = 0;
  virtual bool HasData() const = 0;
  virtual const std::string& Data() const = 0;
  // The thumbnail: set from a picture, read back as the BMP file the save holds ("" when
  // there is none or it was not read).
  virtual void SetThumbnail(const TARGB8888& picture) = 0;
  virtual const std::string& ThumbnailBmp() const = 0;

  // False without a payload (nothing written). The magic is always written.
  virtual bool SaveToStream(Stream& target, bool encipher, bool compress) = 0;
  // The header is always read; the thumbnail and the payload when asked. False for a file
  // that is damaged, foreign or of a later version; the object is then cleared.
  virtual bool LoadFromStream(Stream& source, bool loadThumbnail, bool loadPayload) = 0;

  // The same through a file of the game folder. The file is built in memory and then
  // replaced atomically, so a failed or interrupted save leaves the old one whole.
  bool SaveToFile(const platform::GameFileSystem& files, std::string_view path, bool encipher, bool compress);
  bool LoadFromFile(const platform::GameFileSystem& files, std::string_view path, bool loadThumbnail,
                    bool loadPayload);
};

// A save's local date and time and its serial form: days since 30 December 1899, the time
// of day as the fraction (milliseconds kept, rounded).
struct SaveDateTime {
  int year = 1899, month = 12, day = 30, hour = 0, minute = 0, second = 0, millisecond = 0;
};
double EncodeSaveTime(const SaveDateTime& t);
// Dates before the first day of the year 1 or after the last of 9999, and values that are no
// number, give 30 December 1899, midnight.
SaveDateTime DecodeSaveTime(double serial);
// The local date and time now, from the system's wall clock.
SaveDateTime LocalNow();

// The named snapshots: whole saves that scripts keep in memory under a name, in the order
// they were first stored. Names are unique after folding.
class TKelStackSaveData {
 public:
  virtual ~TKelStackSaveData() = default;
  virtual void Clear() = 0;
  virtual int Count() const = 0;
  // Index of the snapshot of that name (folded), or -1.
  virtual int IndexOf(std::string_view name) const = 0;
  // The name and the bytes of the snapshot at a list index; "" and nullptr outside the list.
  virtual std::string Name(int index) const = 0;
  virtual const std::string* Data(int index) const = 0;
  // Stores the bytes under the name: a namesake is replaced in its place and takes the new
  // spelling. False (nothing stored) for an empty name or bytes over the memory budget.
  virtual bool Put(std::string_view name, std::string data) = 0;
  virtual bool DeleteAt(int index) = 0;
  virtual bool DeleteByName(std::string_view name) = 0;
  virtual bool SaveToStream(Stream& stream) = 0;
  // All or nothing: a damaged set leaves the snapshots as they were.
  virtual bool LoadFromStream(Stream& stream) = 0;
  // Reads past a stored set, checking it, and keeps the current snapshots.
  virtual bool SkipStream(Stream& stream) = 0;
};

// Makes a save file for the game's code key.
using SaveDataMaker = std::function<std::unique_ptr<TKelSaveData>(uint32_t key)>;

// Removes what interrupted atomic replacements of that file left (its name + ".tmp" +
// digits, beside it).
void RemoveInterruptedWrites(const platform::GameFileSystem& files, std::string_view path);

}  // namespace kel
