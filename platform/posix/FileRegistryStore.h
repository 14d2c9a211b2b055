#pragma once
// The registry kept in a text file of the user's: $XDG_DATA_HOME/<game>/registry.txt,
// rewritten atomically on every change, so a change either lands whole or not at all. A
// game may ship a read-only seed of the same form that answers the install probes
// (typically under HKEY_LOCAL_MACHINE); the user's entries lie over it. HKEY_PERFORMANCE_DATA
// and HKEY_DYN_DATA hold nothing and refuse every change.
//
// One entry a line, fields separated by TAB, bytes below 0x20, 0x7F and "%" written as
// "%XX": a key alone ("HKEY_CURRENT_USER\Software\Game"), or a value: key, name, "DWORD"
// or "SZ", and the decimal integer or the text. Malformed lines are skipped.

#include <cstddef>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/RegistryStore.h"

namespace kel::platform {

class FileRegistryStore : public RegistryStore {
 public:
  // The store never grows past this (a change that would is refused), so it always reads back.
  static constexpr size_t kMaxBytes = size_t{4} << 20;

  // file: the user's store (read now, written on the first change); seed: the text of the
  // game's read-only entries, empty for none.
  FileRegistryStore(std::filesystem::path file, std::string_view seed);

  bool KeyExists(uint32_t root, std::string_view path) override;
  bool CreateKey(uint32_t root, std::string_view path) override;
  std::optional<RegistryValue> ReadValue(uint32_t root, std::string_view path, std::string_view name) override;
  std::optional<std::vector<std::string>> KeyNames(uint32_t root, std::string_view path) override;
  std::optional<std::vector<std::string>> ValueNames(uint32_t root, std::string_view path) override;
  bool WriteValue(uint32_t root, std::string_view path, std::string_view name, const RegistryValue& value) override;
  bool DeleteKey(uint32_t root, std::string_view path) override;
  bool DeleteValue(uint32_t root, std::string_view path, std::string_view name) override;

  // Lines skipped as malformed while reading the seed and the user's file.
  size_t SkippedLines() const { return skipped_; }

  struct Value {
    std::string name;
    RegistryValue value;
  };
  struct Key {
    std::string path;  // root name and components, "\"-joined, as first written
    std::vector<Value> values;
  };
  // Keys by their folded path; every key's parents are there too.
  using Tree = std::map<std::string, Key>;
  // The text form of a tree and back (skipped counts malformed lines).
  static std::string Format(const Tree& tree);
  static Tree Parse(std::string_view text, size_t& skipped);

 private:
  bool Commit(Tree next);

  std::filesystem::path file_;
  Tree seed_, user_;
  size_t skipped_ = 0;
};

// Where a game's per-user files go: $XDG_DATA_HOME/<game>, else ~/.local/share/<game>.
std::filesystem::path UserDataFolder(std::string_view game);

class GameFileSystem;
// The game's read-only seed, in its folder.
inline constexpr std::string_view kRegistrySeedFile = "registry-seed.txt";
// A game's store: the user's "registry.txt" in `folder` over the seed the game ships.
std::unique_ptr<FileRegistryStore> OpenGameRegistry(const GameFileSystem& files, const std::filesystem::path& folder);

}  // namespace kel::platform
