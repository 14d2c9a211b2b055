#pragma once
// The registry kept in a text file of the user's, one store for every game as the system's
// registry is one for every program: $XDG_DATA_HOME/kel/registry.txt. A change is made under a
// lock ("registry.lock" beside the store) on the store as the file holds it at that moment, so
// two games running at once lose no key, and the file is replaced atomically, so a change lands
// whole or not at all. A game may ship a read-only seed of the same form that answers the install
// probes (typically under HKEY_LOCAL_MACHINE); the user's entries lie over it.
// HKEY_PERFORMANCE_DATA and HKEY_DYN_DATA hold nothing and refuse every change.
//
// One entry a line, fields separated by TAB, bytes below 0x20, 0x7F and "%" written as
// "%XX": a key alone ("HKEY_CURRENT_USER\Software\Game"), or a value: key, name, "DWORD"
// or "SZ", and the decimal integer or the text. Lines beginning with ";" or "#" are remarks.
//
// Nothing of the user's is lost: lines the reader cannot take (and remarks) are written back
// as they were, after the entries; a store that cannot be read whole (past the bound, or
// unreadable) is renamed aside ("registry.txt.unread", then ".unread2", ...) and named in a
// warning before a new one is written.

#include <array>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/RegistryStore.h"

namespace kel::platform {

class FileRegistryStore : public RegistryStore {
 public:
  // The store never grows past this (a change that would is refused), so it always reads back.
  static constexpr size_t kMaxBytes = size_t{4} << 20;
  // Parts of a key path at most, as the system's registry allows; deeper keys are refused.
  static constexpr size_t kMaxDepth = 512;
  // Keys at most, so that no store, however it is written, takes much memory to hold.
  static constexpr size_t kMaxKeys = size_t{1} << 18;

  // Told of a store that cannot be read whole, and of where it was kept.
  using Warn = std::function<void(std::string_view text)>;
  // file: the user's store (read now, and again whenever it changed); seed: the text of the
  // game's read-only entries, empty for none.
  FileRegistryStore(std::filesystem::path file, std::string_view seed, Warn warn = nullptr);

  bool KeyExists(uint32_t root, std::string_view path) override;
  bool CreateKey(uint32_t root, std::string_view path) override;
  std::optional<RegistryValue> ReadValue(uint32_t root, std::string_view path, std::string_view name) override;
  std::optional<std::vector<std::string>> KeyNames(uint32_t root, std::string_view path) override;
  std::optional<std::vector<std::string>> ValueNames(uint32_t root, std::string_view path) override;
  bool WriteValue(uint32_t root, std::string_view path, std::string_view name, const RegistryValue& value) override;
  bool DeleteKey(uint32_t root, std::string_view path) override;
  bool DeleteValue(uint32_t root, std::string_view path, std::string_view name) override;

  // Lines the reader could not take in the seed and in the user's file as last read.
  size_t SkippedLines() const { return seedSkipped_ + userSkipped_; }

  struct Value {
    std::string name;
    RegistryValue value;
  };
  struct Key {
    std::string name;           // the part as first written
    std::vector<Value> values;  // in the order first written
    std::unordered_map<std::string, size_t> valueIndex;    // folded name -> place in values
    std::map<std::string, std::unique_ptr<Key>> children;  // by folded name
  };
  struct Tree {
    std::array<Key, 7> roots;          // HKEY_CLASSES_ROOT .. HKEY_DYN_DATA
    std::vector<std::string> unread;   // lines the reader could not take, and remarks, as they were
    size_t keys = 0;                   // below the roots
  };
  // The text form of a tree and back (skipped counts the lines kept unread, remarks aside).
  static std::string Format(const Tree& tree);
  static Tree Parse(std::string_view text, size_t& skipped);

 private:
  // The file as last seen: changes when another program replaced it.
  struct Stamp {
    bool exists = false;
    uint64_t device = 0, inode = 0, size = 0;
    int64_t modified = 0;
    bool operator==(const Stamp&) const = default;
  };
  Stamp StampNow() const;
  // Reads the user's file again when it changed since it was last read or written.
  void Refresh();
  // Under the lock, on the file as it is: applies the edit and writes the store. The edit
  // answers false for a change that cannot be made (nothing is written then).
  bool Change(const std::function<bool(Tree&)>& edit);
  // Renames a store that could not be read whole out of the way; false when it stays.
  bool KeepAside();

  // The lock file beside the store, open while the store is; a change holds it locked.
  class LockFile {
   public:
    LockFile() = default;
    ~LockFile();
    LockFile(const LockFile&) = delete;
    LockFile& operator=(const LockFile&) = delete;
    // Opens it (and its folder) on first use, then waits for the lock; false when it cannot.
    bool Lock(const std::filesystem::path& path);
    void Unlock();

   private:
    int fd_ = -1;
  };

  std::filesystem::path file_;
  Warn warn_;
  LockFile lock_;
  Tree seed_, user_;
  size_t seedSkipped_ = 0, userSkipped_ = 0;
  Stamp seen_;
  bool seenValid_ = false;
  bool readWhole_ = true;  // false: user_ is empty because the file could not be read
  std::optional<Stamp> warned_;  // the unreadable file last warned of
};

// Where this system keeps the user's own files: $XDG_DATA_HOME/kel, else ~/.local/share/kel.
std::filesystem::path UserDataFolder();

class GameFileSystem;
// The game's read-only seed, in its folder.
inline constexpr std::string_view kRegistrySeedFile = "registry-seed.txt";
// The store: the user's "registry.txt" in `folder` over the seed the game ships.
std::unique_ptr<FileRegistryStore> OpenGameRegistry(const GameFileSystem& files, const std::filesystem::path& folder,
                                                    FileRegistryStore::Warn warn = nullptr);

}  // namespace kel::platform
