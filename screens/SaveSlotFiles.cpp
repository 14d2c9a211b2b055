#include "screens/SaveSlotFiles.h"

#include "foundation/CaseFold.h"
#include "platform/GameFileSystem.h"

namespace kel {

SaveFileStore SaveFileStore::On(const platform::GameFileSystem& files) {
  SaveFileStore store;
  store.exists = [&files](std::string_view name) { return files.IsFile(name); };
  store.read = [&files](std::string_view name, std::string& bytes) {
    return files.ReadFile(name, bytes, platform::kMaxSaveFileBytes);
  };
  store.write = [&files](std::string_view name, std::string_view bytes) { return files.WriteFile(name, bytes); };
  store.remove = [&files](std::string_view name) { return files.Remove(name); };
  return store;
}

bool SwapSaveFiles(const SaveFileStore& store, std::string_view a, std::string_view b) {
  if (SameTextAnsi(a, b)) return true;
  const bool hasA = store.exists(a), hasB = store.exists(b);
  std::string bytesA, bytesB;
  if ((hasA && !store.read(a, bytesA)) || (hasB && !store.read(b, bytesB))) return false;
  if (!hasA && !hasB) return true;
  if (hasA && hasB) {
    // Each write replaces a whole file; the second failing puts the first back.
    if (!store.write(a, bytesB)) return false;
    if (!store.write(b, bytesA)) {
      store.write(a, bytesA);
      return false;
    }
    return true;
  }
  // One file moves to the other name: the copy first, then the original goes.
  const std::string_view from = hasA ? a : b, to = hasA ? b : a;
  const std::string& bytes = hasA ? bytesA : bytesB;
  if (!store.write(to, bytes)) return false;
  if (!store.remove(from)) {
    store.remove(to);
    return false;
  }
  return true;
}

}  // namespace kel
