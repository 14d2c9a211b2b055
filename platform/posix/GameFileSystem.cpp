/*
 * Maps the game's CP932 names, split at either slash, onto host paths below a root folder,
 * matching each part without regard to case through a folded form. Components splits a name, then
 * Resolve and HostParts walk from root_ one part at a time through FindEntry, which lists each
 * folder once and keeps the listing under indexLock_. WriteFile, Rename, Remove and CreateFolder
 * hand the host parts to a *Below helper and then clear the whole cache with Refresh, so later
 * lookups see new or moved entries. Outcome turns each result into a bool and reports refusals and
 * failures to the callbacks set on the object.
 */
#include "platform/GameFileSystem.h"

#include <algorithm>
#include <fstream>

#include "platform/AsciiLower.h"
#include "platform/Cp932.h"

namespace kel::platform {

namespace fs = std::filesystem;

GameFileSystem::GameFileSystem(fs::path root) : root_(std::move(root)) {}

// Lists a folder on its first lookup and keeps the listing, keyed by folded name, until the next
// Refresh or SetNameFold. A missing path, or one that is not a folder, gives nullopt and is not
// cached. A read error part way through keeps the entries read so far.
std::optional<fs::path> GameFileSystem::FindEntry(const fs::path& folder, const std::string& utf8) const {
  std::lock_guard lock(indexLock_);
  auto it = index_.find(folder);
  if (it == index_.end()) {
    std::map<std::string, std::vector<std::string>> entries;
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) return std::nullopt;
    for (fs::directory_iterator d(folder, ec), end; !ec && d != end; d.increment(ec)) {
      std::string name = d->path().filename().string();
      entries[FoldName(name)].push_back(std::move(name));
    }
    it = index_.emplace(folder, std::move(entries)).first;
  }
  auto entry = it->second.find(FoldName(utf8));
  if (entry == it->second.end()) return std::nullopt;
  // Of names that differ only in case, the exact one wins.
  const std::vector<std::string>& names = entry->second;
  auto exact = std::find(names.begin(), names.end(), utf8);
  // With no exact match, the first name the listing returned is used, so which of several case
  // variants wins follows directory order.
  return folder / (exact != names.end() ? *exact : names.front());
}

// With a fold set, the name is turned to CP932 and folded by it; without one only ASCII letters
// are lowered.
std::string GameFileSystem::FoldName(const std::string& utf8) const {
  return fold_ ? fold_(Utf8ToCp932(utf8)) : AsciiLower(utf8);
}

// The cached listings were keyed by the old fold, so they are dropped with it.
void GameFileSystem::SetNameFold(NameFold fold) {
  std::lock_guard lock(indexLock_);
  fold_ = std::move(fold);
  index_.clear();
}

void GameFileSystem::Refresh() const {
  std::lock_guard lock(indexLock_);
  index_.clear();
}

// Drops empty and "." parts and lets ".." remove the part before it; a ".." with nothing to remove
// gives nullopt, so no name climbs above the root. Example: "save\..\data\a.bin" gives
// ["data","a.bin"], "..\x" gives nullopt, and "" gives an empty list.
std::optional<std::vector<std::string>> GameFileSystem::Components(std::string_view name) {
  std::vector<std::string> parts;
  std::string cur;
  auto flush = [&]() -> bool {
    if (cur.empty() || cur == ".") {
    } else if (cur == "..") {
      if (parts.empty()) return false;
      parts.pop_back();
    } else {
      parts.push_back(cur);
    }
    cur.clear();
    return true;
  };
  for (size_t i = 0; i < name.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(name[i]);
    // The byte after a CP932 lead byte is taken with it unread; a lead byte that ends the name is
    // kept as a plain byte.
    bool lead = (c >= 0x81 && c <= 0x9F) || c >= 0xE0;
    if (lead && i + 1 < name.size()) {
      cur += name[i];
      cur += name[++i];  // a trail byte 0x5C is not a separator
      continue;
    }
    if (c == '\\' || c == '/') {
      if (!flush()) return std::nullopt;
    } else {
      cur += static_cast<char>(c);
    }
  }
  if (!flush()) return std::nullopt;
  return parts;
}

// A name with no parts left, such as "" or ".", resolves to the root itself.
std::optional<fs::path> GameFileSystem::Resolve(std::string_view name) const {
  auto parts = Components(name);
  if (!parts) return std::nullopt;
  fs::path p = root_;
  for (const std::string& part : *parts) {
    auto next = FindEntry(p, Cp932ToUtf8(part));
    if (!next) return std::nullopt;
    p = *next;
  }
  return p;
}

// Parts found on disk take the name found there; from the first missing part on, the rest are kept
// as given, in UTF-8, and are not looked up. With existing set, any missing part gives nullopt
// instead. Example: with "Save" on disk, "save\New\a.dat" gives ["Save","New","a.dat"].
std::optional<std::vector<std::string>> GameFileSystem::HostParts(std::string_view name, bool existing) const {
  auto parts = Components(name);
  if (!parts || parts->empty()) return std::nullopt;
  std::vector<std::string> host;
  fs::path p = root_;
  bool matching = true;
  for (const std::string& part : *parts) {
    std::string utf8 = Cp932ToUtf8(part);
    if (matching) {
      if (auto next = FindEntry(p, utf8)) {
        host.push_back(next->filename().string());
        p = *next;
        continue;
      }
      if (existing) return std::nullopt;
      matching = false;
    }
    host.push_back(std::move(utf8));
  }
  return host;
}

std::optional<fs::path> GameFileSystem::PathForWrite(std::string_view name) const {
  auto parts = HostParts(name, false);
  if (!parts) return std::nullopt;
  fs::path p = root_;
  for (const std::string& part : *parts) p /= part;
  return p;
}

// Only kDone counts as success; a refusal is reported by name, and a failure only when a reason
// was given.
bool GameFileSystem::Outcome(std::string_view name, WriteOutcome outcome, std::string_view why) const {
  if (outcome == WriteOutcome::kRefused && refused_) refused_(name);
  if (outcome == WriteOutcome::kFailed && !why.empty() && writeFailure_) writeFailure_(name, why);
  return outcome == WriteOutcome::kDone;
}

bool GameFileSystem::Exists(std::string_view name) const { return Resolve(name).has_value(); }

bool GameFileSystem::IsFile(std::string_view name) const {
  auto p = Resolve(name);
  std::error_code ec;
  return p && fs::is_regular_file(*p, ec);
}

bool GameFileSystem::ReadFile(std::string_view name, std::string& out, uint64_t maxBytes) const {
  auto p = Resolve(name);
  if (!p) return false;
  bool tooLarge = false;
  uint64_t size = 0;
  if (ReadHostFile(*p, out, maxBytes, &tooLarge, &size)) return true;
  // The size callback gets the size found and the cap, such as 5000000 and 4194304; other failures
  // are reported to no one.
  if (tooLarge && oversize_) oversize_(name, size, maxBytes);
  return false;
}

// Writes are walked from the root at the moment of the write, refusing links on the way: the
// listings only choose the names.
bool GameFileSystem::WriteFile(std::string_view name, std::string_view bytes) const {
  const auto parts = HostParts(name, false);
  std::string why;
  const WriteOutcome outcome = parts ? WriteFileBelow(root_, *parts, bytes, &why) : WriteOutcome::kRefused;
  // New folders and files change the listings along the path.
  Refresh();
  return Outcome(name, outcome, "not written: " + why);
}

bool GameFileSystem::Rename(std::string_view from, std::string_view to) const {
  const auto source = HostParts(from, true);
  const auto target = HostParts(to, false);
  std::string why = "the file to move is missing";
  WriteOutcome outcome = WriteOutcome::kFailed;
  // A missing source keeps kFailed with its reason; a target that cannot be mapped is a refusal.
  if (source) outcome = target ? RenameBelow(root_, *source, *target, &why) : WriteOutcome::kRefused;
  Refresh();
  return Outcome(from, outcome, "not moved to " + std::string(to) + ": " + why);
}

bool GameFileSystem::Remove(std::string_view name) const {
  const auto parts = HostParts(name, true);
  if (!parts) return false;
  const WriteOutcome outcome = RemoveBelow(root_, *parts);
  Refresh();
  return Outcome(name, outcome);
}

bool GameFileSystem::CreateFolder(std::string_view name) const {
  const auto parts = HostParts(name, false);
  const WriteOutcome outcome = parts ? MakeFoldersBelow(root_, *parts) : WriteOutcome::kRefused;
  Refresh();
  return Outcome(name, outcome);
}

// Names come back in CP932 and in directory order; an unknown folder gives none, and a listing
// error ends with the names read so far.
std::vector<std::string> GameFileSystem::List(std::string_view folder) const {
  std::vector<std::string> names;
  auto p = Resolve(folder);
  if (!p) return names;
  std::error_code ec;
  for (fs::directory_iterator it(*p, ec), end; !ec && it != end; it.increment(ec)) {
    names.push_back(Utf8ToCp932(it->path().filename().string()));
  }
  return names;
}

// The size is taken before reading and out is cut to what was read, so a file that shrank
// meanwhile gives its shorter contents and still succeeds; only a stream error fails. sizeOut is
// set even when the file is refused as too large, and out is left untouched on every early
// failure.
bool ReadHostFile(const fs::path& path, std::string& out, uint64_t maxBytes, bool* tooLarge, uint64_t* sizeOut) {
  if (tooLarge) *tooLarge = false;
  std::ifstream f(path, std::ios::binary);
  if (!f) return false;
  std::error_code ec;
  auto size = fs::file_size(path, ec);
  if (ec) return false;
  if (sizeOut) *sizeOut = size;
  if (size > maxBytes) {
    if (tooLarge) *tooLarge = true;
    return false;
  }
  out.resize(size);
  f.read(out.data(), static_cast<std::streamsize>(size));
  out.resize(static_cast<size_t>(f.gcount()));
  return !f.bad();
}

}  // namespace kel::platform
