/*
 * Turns a data name into bytes by looking first for a loose file in the game folder, then in the
 * mounted archive slots from highest to lowest, then through the engine's hook. ResolveDataName
 * records where it found the name in lastSource_ and lastSlot_, and OpenDataFile reads those
 * fields straight after its own call, so the two must stay paired. MountPacks fills the slots and
 * makes a new whole-file cache, and small archive entries are copied into that cache on first
 * open. One installed lookup serves the free functions at the end through g_dataFiles.
 */
#include "foundation/DataFileLookup.h"

#include <algorithm>
#include <vector>

#include "foundation/CaseFold.h"
#include "foundation/ErrorLog.h"
#include "foundation/TextRoutines.h"

namespace kel {

namespace {

// Set by InstallDataFiles; the free functions return nullptr or empty while it is null.
DataFileLookup* g_dataFiles = nullptr;

// The extension of a data name (from its last "." after the last separator), folded.
std::string FoldedExtension(std::string_view name) {
  size_t dot = std::string_view::npos;
  // A Shift-JIS lead byte skips its trail byte, so a trail byte equal to '.' or '\' is never taken
  // as a dot or a separator.
  for (size_t i = 0; i < name.size(); ++i) {
    if (IsSJISLeadByte(name[i])) {
      ++i;
    } else if (name[i] == '\\' || name[i] == '/' || name[i] == ':') {
      // A separator forgets any earlier dot, so "a.b\c" has no extension while "dir\x.S" yields
      // ".S" folded by CaseFold.
      dot = std::string_view::npos;
    } else if (name[i] == '.') {
      dot = i;
    }
  }
  return dot == std::string_view::npos ? std::string() : CaseFold(name.substr(dot));
}

bool IsScriptName(std::string_view name) { return FoldedExtension(name) == ".s"; }

}  // namespace

std::string TFileMemoryCache::MakeKey(std::string_view name) const { return CaseFold(name); }

DataFileLookup::~DataFileLookup() { UnmountPacks(); }

std::string NormaliseDataPath(std::string_view path) {
  std::string out;
  out.reserve(path.size());
  bool afterSeparator = false;
  for (size_t i = 0; i < path.size(); ++i) {
    char c = path[i];
    // A lead byte at the very end has no trail byte and falls through to be copied alone.
    if (IsSJISLeadByte(c) && i + 1 < path.size()) {
      out.append(path.substr(i, 2));
      ++i;
      afterSeparator = false;
      continue;
    }
    // Only the second of a pair of backslashes is dropped: "a\\b" becomes "a\b", but three
    // backslashes leave two, and "//" becomes two separators.
    if (c == '\\' && afterSeparator) {  // one doubled "\" is dropped
      afterSeparator = false;
      continue;
    }
    if (c == '/' || c == '\\') {
      if (out.empty()) continue;  // no leading separator
      out += '\\';
      afterSeparator = true;
      continue;
    }
    out += c;
    afterSeparator = false;
  }
  // Names without ".." skip the splitting; a name like "a..b" still goes through it and comes back
  // unchanged.
  if (out.find("..") == std::string::npos) return out;

  std::vector<std::string> items;
  size_t start = 0;
  for (size_t i = 0; i <= out.size(); ++i) {
    if (i == out.size() || (out[i] == '\\')) {
      items.push_back(out.substr(start, i - start));
      start = i + 1;
    } else if (IsSJISLeadByte(out[i])) {
      ++i;
    }
  }
  // Each ".." removes itself and the item before it, then steps back so chains unwind: "a\b\..\c"
  // becomes "a\c", and "a\..\..\b" becomes "..\b". A ".." that is first, or follows another "..",
  // is kept.
  for (size_t i = 1; i < items.size();) {
    if (items[i] == ".." && items[i - 1] != "..") {
      items.erase(items.begin() + static_cast<std::ptrdiff_t>(i - 1), items.begin() + static_cast<std::ptrdiff_t>(i + 1));
      i = i > 1 ? i - 1 : 1;
    } else {
      ++i;
    }
  }
  std::string joined;
  for (size_t i = 0; i < items.size(); ++i) {
    if (i) joined += '\\';
    joined += items[i];
  }
  return joined;
}

bool DataFileLookup::MountPacks(const MemoryStream* keyStream, std::string_view folder) {
  // Every mount starts with an empty failure message, a forgotten last lookup and a fresh cache.
  mountedFolder_.clear();
  mountFailure_.clear();
  lastName_.clear();
  lastResolved_.clear();
  lastSlot_ = -1;
  lastSource_ = Source::None;
  fileCache_ = std::make_unique<TFileMemoryCache>();
  int mounted = 0;
  for (int n = 0; n < kPackSlotCount; ++n) {
    std::string base = std::string(folder) + "data" + std::to_string(n);
    auto path = files_.Resolve(base + ".pack");
    if (!path || !files_.IsFile(base + ".pack")) continue;
    // The companion is matched without regard to case as well; absent, it is simply not read.
    auto hashPath = files_.Resolve(base + ".hash");
    // Without a ".hash" companion the single-path constructor is used, chosen by the comparison
    // below.
    if (!hashPath) hashPath = *path;
    auto folderPath = files_.Resolve(folder);
    // Set again for each archive that mounts, always to the same resolved folder or, failing that,
    // the game root.
    mountedFolder_ = folderPath ? folderPath->string() : files_.Root().string();
    std::unique_ptr<THashFilePack> pack;
    try {
      pack = hashPath == path ? std::make_unique<THashFilePack>(*path, true)
                              : std::make_unique<THashFilePack>(*path, *hashPath, true);
      if (pack->Pack()) pack->Pack()->SetKeyStream(keyStream);
    } catch (const std::exception&) {
      // A constructor that throws and an archive that reports failure give the same message, and
      // mounting stops at this slot.
      mountFailure_ = path->string() + " is not an archive the player can read";
      return false;
    }
    if (pack->Failed() || !pack->Pack()) {
      mountFailure_ = path->string() + " is not an archive the player can read";
      return false;
    }
    // The archive reports checksum mismatches through this lookup, which owns it and so outlives
    // it.
    pack->Pack()->ChecksumErrorProc = [this](const std::string& entry) { OnPackChecksumError(entry); };
    packSlots_[static_cast<size_t>(n)] = std::move(pack);
    ++mounted;
  }
  if (mounted == 0) {
    // Drops the last character of folder, taken to be its trailing separator, for the message.
    std::string where = folder.empty() ? std::string() : std::string(folder.substr(0, folder.size() - 1));
    std::replace(where.begin(), where.end(), '\\', '/');
    const auto folderPath = files_.Resolve(folder);
    // A folder that exists but holds no archive gets one message; a missing folder gets the other.
    mountFailure_ = folderPath && !files_.IsFile(folder)
                        ? "no archive named data0.pack ... data15.pack (in any case) in " + folderPath->string()
                        : "no folder " + where + " in " + files_.Root().string() +
                              " (the game's archives are " + where + "/data0.pack ... data15.pack)";
  }
  return mounted > 0;
}

void DataFileLookup::UnmountPacks() {
  for (auto& slot : packSlots_) slot.reset();
  mountedFolder_.clear();
  fileCache_.reset();
}

bool DataFileLookup::IsPackSlotMounted(int n) const {
  return n >= 0 && n < kPackSlotCount && packSlots_[static_cast<size_t>(n)] != nullptr;
}

std::string DataFileLookup::ResolveDataName(std::string_view name, int slot) {
  if (name.empty()) return {};
  lastName_ = name;
  lastResolved_.clear();
  lastSlot_ = -1;
  lastSource_ = Source::None;
  std::string p = NormaliseDataPath(name);
  if (files_.IsFile(p)) {
    // A loose script hides the name entirely, even when an archive also holds it.
    if (IsScriptName(name)) return {};  // scripts come only from archives
    lastResolved_ = p;
    lastSource_ = Source::Loose;
    return p;
  }
  const FoldedName folded(p);  // once for all 16 slots
  // Highest slot first, so a later archive overrides an earlier one; any slot outside 0..15, such
  // as -1, searches all of them.
  for (int n = kPackSlotCount - 1; n >= 0; --n) {
    if (slot >= 0 && slot < kPackSlotCount && n != slot) continue;
    auto& pack = packSlots_[static_cast<size_t>(n)];
    if (pack && pack->Exists(folded)) {
      lastResolved_ = p;
      lastSlot_ = n;
      lastSource_ = Source::Archive;
      return p;
    }
  }
  if (hookExists_ && hookExists_(p)) {
    lastResolved_ = p;
    lastSource_ = Source::Hook;
    return p;
  }
  return {};
}

std::unique_ptr<MemoryStream> DataFileLookup::OpenDataFile(std::string_view name, int slot) {
  std::string p = ResolveDataName(name, slot);
  if (p.empty()) return nullptr;
  // Relies on the lastSource_ and lastSlot_ just set by ResolveDataName above.
  switch (lastSource_) {
    case Source::Archive: {
      // Only searches across every archive use the cache; a request for one slot always reads that
      // archive.
      if (slot == -1 && fileCache_) {
        if (auto cached = fileCache_->Find(p, false, true)) return std::make_unique<MemoryStream>(cached->Bytes());
      }
      auto s = packSlots_[static_cast<size_t>(lastSlot_)]->OpenEntry(p);
      if (s && slot == -1 && fileCache_ && s->Size() <= kFileCacheEntryLimit) {
        // The cache keeps a copy only as far as its size bound allows.
        auto copy = fileCache_->LoadStream(s.get(), p, p);
        fileCache_->Release(copy);
      }
      // Returned at its start, whatever reading it for the cache did to its position.
      if (s) s->Seek(0, SeekOrigin::Begin);
      return s;
    }
    case Source::Loose: {
      // A loose file is read from disk, hook or not: the hook serves only its own names.
      std::string bytes;
      if (!files_.ReadFile(p, bytes)) return nullptr;
      return std::make_unique<MemoryStream>(std::move(bytes));
    }
    case Source::Hook:
      // A hook name with no open function yields nullptr.
      return hookOpen_ ? hookOpen_(p) : nullptr;
    case Source::None:
      break;
  }
  return nullptr;
}

bool DataFileLookup::ReadDataFile(std::string_view name, std::string& bytes) {
  // Archive entries can throw on broken data; this turns that into false after logging it under
  // the normalised name.
  try {
    auto s = OpenDataFile(name, -1);
    if (!s) return false;
    bytes = s->TakeBytes();
    return true;
  } catch (const std::exception& e) {
    // A broken entry is not an absent one: say what broke.
    LogError(NormaliseDataPath(name), e.what());
    return false;
  }
}

void DataFileLookup::ClearFileCache() {
  if (fileCache_) fileCache_->Flush();
}

void DataFileLookup::SetHook(DataHookExists exists, DataHookOpen open) {
  hookExists_ = std::move(exists);
  hookOpen_ = std::move(open);
}

void DataFileLookup::OnPackChecksumError(const std::string& name) {
  if (checksumError_) checksumError_(name);
}

void InstallDataFiles(DataFileLookup* lookup) { g_dataFiles = lookup; }
DataFileLookup* DataFiles() { return g_dataFiles; }

std::unique_ptr<MemoryStream> OpenDataFile(std::string_view name, int slot) {
  return g_dataFiles ? g_dataFiles->OpenDataFile(name, slot) : nullptr;
}

std::string ResolveDataName(std::string_view name, int slot) {
  return g_dataFiles ? g_dataFiles->ResolveDataName(name, slot) : std::string();
}

}  // namespace kel
