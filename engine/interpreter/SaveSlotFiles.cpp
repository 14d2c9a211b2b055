#include "engine/interpreter/SaveSlotFiles.h"

#include "foundation/CaseFold.h"
#include "foundation/ErrorLog.h"
#include "foundation/TextRoutines.h"
#include "platform/GameFileSystem.h"

namespace kel {

namespace {

constexpr std::string_view kParked = ".swap";

std::string Parked(std::string_view name) { return std::string(name) + std::string(kParked); }

// The note's two names, one a line; false when it holds anything else.
bool ReadNote(std::string_view text, std::string& a, std::string& b) {
  const size_t first = text.find("\r\n");
  if (first == std::string_view::npos) return false;
  const size_t second = text.find("\r\n", first + 2);
  if (second == std::string_view::npos || second + 2 != text.size()) return false;
  a = text.substr(0, first);
  b = text.substr(first + 2, second - first - 2);
  return !a.empty() && !b.empty() && !SameTextAnsi(a, b);
}

}  // namespace

SaveFileStore SaveFileStore::On(const platform::GameFileSystem& files) {
  SaveFileStore store;
  store.exists = [&files](std::string_view name) { return files.IsFile(name); };
  store.read = [&files](std::string_view name, std::string& bytes) {
    return files.ReadFile(name, bytes, platform::kMaxSaveFileBytes);
  };
  store.write = [&files](std::string_view name, std::string_view bytes) { return files.WriteFile(name, bytes); };
  store.rename = [&files](std::string_view from, std::string_view to) { return files.Rename(from, to); };
  store.remove = [&files](std::string_view name) { return files.Remove(name); };
  return store;
}

size_t FileNameStart(std::string_view path) {
  size_t cut = 0;
  for (size_t i = 0; i < path.size(); ++i) {
    if (IsSJISLeadByte(path[i])) ++i;
    else if (path[i] == '\\' || path[i] == '/') cut = i + 1;
  }
  return cut;
}

std::string_view FolderOf(std::string_view path) {
  const size_t cut = FileNameStart(path);
  return path.substr(0, cut > 0 ? cut - 1 : 0);
}

std::string SaveSwapNote(std::string_view folder) {
  return folder.empty() ? std::string("SaveSwap.txt") : std::string(folder) + "\\SaveSwap.txt";
}

bool SwapSaveFiles(const SaveFileStore& store, std::string_view a, std::string_view b) {
  if (SameTextAnsi(a, b)) return true;
  const bool hasA = store.exists(a), hasB = store.exists(b);
  if (!hasA && !hasB) return true;
  // One file takes the free name: a single rename.
  if (!hasA || !hasB) return hasA ? store.rename(a, b) : store.rename(b, a);
  const std::string note = SaveSwapNote(FolderOf(a)), parked = Parked(a);
  // An exchange left unfinished is finished first; its note is then free for this one.
  if (!FinishSaveSwap(store, FolderOf(a))) return false;
  if (!store.write(note, std::string(a) + "\r\n" + std::string(b) + "\r\n")) return false;
  if (!store.rename(a, parked)) {
    store.remove(note);
    return false;
  }
  if (!store.rename(b, a)) {
    if (store.rename(parked, a)) store.remove(note);
    return false;
  }
  if (!store.rename(parked, b)) {
    // Back as they were; where even that fails, the note tells the next look how to finish.
    if (store.rename(a, b) && store.rename(parked, a)) store.remove(note);
    return false;
  }
  // A note left behind is harmless: with nothing parked, the next look only removes it.
  store.remove(note);
  return true;
}

bool FinishSaveSwap(const SaveFileStore& store, std::string_view folder) {
  const std::string note = SaveSwapNote(folder);
  if (!store.exists(note)) return true;
  std::string text, a, b;
  if (!store.read(note, text) || !ReadNote(text, a, b)) {
    // It names no files: nothing can be put back by it (a parked file stays as it is).
    LogWarning(note, "not a note of two save files; removed");
    store.remove(note);
    return true;
  }
  const std::string parked = Parked(a);
  // Nothing parked: the exchange had not begun, or it was done.
  if (!store.exists(parked)) return store.remove(note) || !store.exists(note);
  const bool hasA = store.exists(a), hasB = store.exists(b);
  bool done = false;
  if (!hasA && hasB) {
    done = store.rename(b, a) && store.rename(parked, b);
  } else if (hasA && !hasB) {
    done = store.rename(parked, b);
  } else if (!hasA && !hasB) {
    done = store.rename(parked, a);
  }
  if (!done) {
    LogWarning(note, "the exchange of " + a + " and " + b + " could not be finished; the save of " + a +
                         " stays in " + parked);
    return false;
  }
  store.remove(note);
  return true;
}

}  // namespace kel
