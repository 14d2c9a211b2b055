#pragma once
// The game's files on disk. The engine names files with CP932 text and "\" (or "/")
// separators, relative to the game root, compared without regard to case as on the
// original platform. Names never resolve outside the root.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ConfinedWrites.h"

namespace kel::platform {

// Bounds of whole-file reads, by kind: any file (pictures, sounds and scripts outside the
// archives), saved games and the system data, and text settings.
constexpr uint64_t kMaxWholeFileBytes = uint64_t{1} << 30;
constexpr uint64_t kMaxSaveFileBytes = uint64_t{512} << 20;
constexpr uint64_t kMaxSettingsFileBytes = uint64_t{16} << 20;

class GameFileSystem {
 public:
  explicit GameFileSystem(std::filesystem::path root);

  const std::filesystem::path& Root() const { return root_; }

  // The host path of an existing file or folder, matched component by component without
  // regard to ASCII case; nullopt when absent or when ".." would leave the root.
  std::optional<std::filesystem::path> Resolve(std::string_view name) const;
  // The host path a new file of this name gets: existing folders are matched as in
  // Resolve, missing parts are taken as given. nullopt when it would leave the root.
  std::optional<std::filesystem::path> PathForWrite(std::string_view name) const;
  // Every change below (write, removal, new folder) lands inside the root: it is walked from
  // the root at that moment and refused when a symbolic link stands on the way (the last part
  // included) or the name leaves the root. A refusal fails as any failed write does and is told
  // to this handler. Reads may go through the game's own links.
  using RefusalHandler = std::function<void(std::string_view name)>;
  void SetRefusalHandler(RefusalHandler handler) { refused_ = std::move(handler); }

  bool Exists(std::string_view name) const;
  bool IsFile(std::string_view name) const;
  // Whole file; false when absent, unreadable or larger than maxBytes (that one is
  // reported to the oversize handler).
  bool ReadFile(std::string_view name, std::string& out, uint64_t maxBytes = kMaxWholeFileBytes) const;
  // Told of every file ReadFile refuses for its size: (name, size, bound).
  using OversizeHandler = std::function<void(std::string_view name, uint64_t size, uint64_t bound)>;
  void SetOversizeHandler(OversizeHandler handler) { oversize_ = std::move(handler); }
  // Atomic replacement: temporary file in the same folder, flushed, renamed over the old.
  bool WriteFile(std::string_view name, std::string_view bytes) const;
  // Told of every write or move that failed other than by a refusal: (name, what failed and why).
  using WriteFailureHandler = std::function<void(std::string_view name, std::string_view reason)>;
  void SetWriteFailureHandler(WriteFailureHandler handler) { writeFailure_ = std::move(handler); }
  // Gives an existing file a free name, whole and at once; false (nothing moved) when the new
  // name is taken or the move fails.
  bool Rename(std::string_view from, std::string_view to) const;
  bool Remove(std::string_view name) const;
  bool CreateFolder(std::string_view name) const;
  // Entry names (CP932) of a folder; empty when absent.
  std::vector<std::string> List(std::string_view folder) const;
  // Forgets the cached folder listings (after files changed behind the engine's back).
  void Refresh() const;
  // How names compare: the fold of a CP932 name. Unset, ASCII letters alone fold. The
  // engine installs its name folding, so loose files match as archive entries do.
  using NameFold = std::function<std::string(std::string_view cp932)>;
  void SetNameFold(NameFold fold);

 private:
  // Splits into components, dropping empty ones and "."; resolves ".."; nullopt past the root.
  static std::optional<std::vector<std::string>> Components(std::string_view name);

  // The entry of folder whose name matches the UTF-8 component without regard to ASCII case.
  std::optional<std::filesystem::path> FindEntry(const std::filesystem::path& folder, const std::string& utf8) const;
  // The host names (UTF-8) of a name's parts: existing entries matched as in Resolve, the rest
  // (unless `existing`) as given. nullopt when absent, empty or leaving the root.
  std::optional<std::vector<std::string>> HostParts(std::string_view name, bool existing) const;
  // True when done; a refusal is told to its handler, a failure with `why` to the other.
  bool Outcome(std::string_view name, WriteOutcome outcome, std::string_view why = {}) const;

  std::string FoldName(const std::string& utf8) const;

  std::filesystem::path root_;
  NameFold fold_;
  OversizeHandler oversize_;
  RefusalHandler refused_;
  WriteFailureHandler writeFailure_;
  // Folded entry name -> host entry name, per folder read so far. Lookups of game files
  // happen every frame; a folder is listed once, not once per lookup.
  mutable std::mutex indexLock_;
  mutable std::map<std::filesystem::path, std::map<std::string, std::vector<std::string>>> index_;
};

// Reads a whole host file; false when it cannot, or when it is larger than maxBytes (then
// *tooLarge is set and *size holds its size).
bool ReadHostFile(const std::filesystem::path& path, std::string& out, uint64_t maxBytes = kMaxWholeFileBytes,
                  bool* tooLarge = nullptr, uint64_t* size = nullptr);

}  // namespace kel::platform
