#pragma once
// Where every data file of the game comes from. Archives "data0.pack" .. "data15.pack" of
// the game's data folder mount into 16 slots; a data name is normalised ("/" as "\", no
// leading or doubled separators, ".." steps undone) and found as a loose file in the game
// folder first, then in the archives from slot 15 down to 0, then through the engine's own
// hook (its "$$$" images). Script files (".s") come only from archives: a loose ".s" file
// makes its name unresolvable. Small archive entries are kept in a whole-file cache.

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "foundation/Cache.h"
#include "foundation/HashFilePack.h"
#include "foundation/Stream.h"
#include "platform/GameFileSystem.h"

namespace kel {

constexpr int kPackSlotCount = 16;
// Entries up to this size are kept in the whole-file cache.
constexpr int64_t kFileCacheEntryLimit = 0x400000;

// The whole-file cache: names fold as everywhere else in the data files.
class TFileMemoryCache : public TMemoryStreamCache {
 public:
  std::string MakeKey(std::string_view name) const override;
};

using DataHookExists = std::function<bool(std::string_view name)>;
using DataHookOpen = std::function<std::unique_ptr<MemoryStream>(std::string_view name)>;
using DataChecksumErrorHandler = std::function<void(const std::string& name)>;

class DataFileLookup {
 public:
  explicit DataFileLookup(const platform::GameFileSystem& files) : files_(files) {}
  ~DataFileLookup();
  DataFileLookup(const DataFileLookup&) = delete;
  DataFileLookup& operator=(const DataFileLookup&) = delete;

  // Mounts folder + "data" + N + ".pack" for N = 0..15 (folder relative to the game root,
  // e.g. "GameData\"). A missing file leaves its slot empty; an archive that fails to open
  // ends mounting with false (slots below it stay mounted). False when none was mounted.
  bool MountPacks(const MemoryStream* keyStream, std::string_view folder);
  void UnmountPacks();
  bool IsPackSlotMounted(int n) const;
  const std::string& MountedFolder() const { return mountedFolder_; }
  // After a failed MountPacks: where it looked and what it found there, in words for the
  // person starting the game (host paths, UTF-8); empty after a mount that worked.
  const std::string& MountFailure() const { return mountFailure_; }

  // The normalised name when the file is found, else empty; slot -1 searches every archive,
  // 0..15 only that one.
  std::string ResolveDataName(std::string_view name, int slot = -1);
  // A new stream at position 0, or nullptr. A broken archive entry throws FilePackError.
  std::unique_ptr<MemoryStream> OpenDataFile(std::string_view name, int slot = -1);
  // Reads a data file whole (for the loaders that take a DataFileReader); false when absent
  // or unreadable.
  bool ReadDataFile(std::string_view name, std::string& bytes);

  void ClearFileCache();
  // Exists while archives are mounted; its size bound starts at 0.
  TFileMemoryCache* FileCache() { return fileCache_.get(); }

  // The engine's hook for the names it makes itself. It serves only what HookExists claims.
  void SetHook(DataHookExists exists, DataHookOpen open);
  void SetChecksumErrorHandler(DataChecksumErrorHandler handler) { checksumError_ = std::move(handler); }
  // Every mounted archive reports a checksum mismatch here; passed on to the handler.
  void OnPackChecksumError(const std::string& name);

  const platform::GameFileSystem& Files() const { return files_; }

 private:
  enum class Source { None, Loose, Archive, Hook };

  const platform::GameFileSystem& files_;
  std::array<std::unique_ptr<THashFilePack>, kPackSlotCount> packSlots_;
  std::string mountedFolder_;
  std::string mountFailure_;
  std::unique_ptr<TFileMemoryCache> fileCache_;
  DataHookExists hookExists_;
  DataHookOpen hookOpen_;
  DataChecksumErrorHandler checksumError_;
  // What the last ResolveDataName found, for the OpenDataFile that asked.
  std::string lastName_;
  std::string lastResolved_;
  int lastSlot_ = -1;
  Source lastSource_ = Source::None;
};

std::string NormaliseDataPath(std::string_view path);

// The engine's data files: one lookup over the game folder, made by the start-up.
void InstallDataFiles(DataFileLookup* lookup);
DataFileLookup* DataFiles();
// The lookup of the installed data files; nullptr / empty / false when none is installed.
std::unique_ptr<MemoryStream> OpenDataFile(std::string_view name, int slot = -1);
std::string ResolveDataName(std::string_view name, int slot = -1);

}  // namespace kel
