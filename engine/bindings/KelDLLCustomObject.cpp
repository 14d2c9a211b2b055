/*
 * Loads script-object libraries from the game files into parallel lists of libraries and
 * lower-cased class names, and finds the library for a type name. Both lists grow together, so
 * they stay the same length.
 */
#include "engine/bindings/KelDLLCustomObject.h"

#include <algorithm>

#include "foundation/TextRoutines.h"

namespace kel {

namespace {

// File-name lower-casing: "A".."Z" only, double-byte characters kept whole.
std::string LowerFileName(std::string_view name) {
  std::string out(name);
  for (size_t i = 0; i < out.size(); ++i) {
    // A trail byte is skipped, so it is never lower-cased even inside "A".."Z".
    if (IsSJISLeadByte(out[i])) {
      ++i;
    } else if (out[i] >= 'A' && out[i] <= 'Z') {
      out[i] = static_cast<char>(out[i] - 'A' + 'a');
    }
  }
  return out;
}

}  // namespace

TKelDLLCustomObject::~TKelDLLCustomObject() {
  for (auto& library : libraries_) library.reset();
}

std::unique_ptr<TKelDLLCustomObject> TKelDLLCustomObject::Create(const platform::GameFileSystem& files,
                                                                 std::span<const std::string> libraryPaths,
                                                                 std::span<const std::string> classNames,
                                                                 std::string& error) {
  auto registry = std::make_unique<TKelDLLCustomObject>();
  size_t count = std::min(libraryPaths.size(), kMaxEntries);
  for (size_t i = 0; i < count; ++i) {
    if (libraryPaths[i].empty()) continue;
    std::string native = platform::NativeLibraryName(libraryPaths[i]);
    auto path = files.Resolve(native);
    // A path that resolves to no file is skipped silently, but a library that fails to load
    // discards the whole registry.
    if (!path || !files.IsFile(native)) continue;
    auto library = TScriptObjectDLL::Create(*path, error);
    if (!library) return nullptr;
    registry->libraries_.push_back(std::move(library));
    // The name is taken by the path's own index, so skipped paths do not shift names; a missing
    // name becomes empty.
    registry->classNames_.push_back(LowerFileName(i < classNames.size() ? classNames[i] : std::string()));
  }
  return registry;
}

TScriptObjectDLL* TKelDLLCustomObject::FindClass(std::string_view lowerTypeName) const {
  TScriptObjectDLL* found = nullptr;
  for (size_t i = 0; i < libraries_.size(); ++i)
    if (classNames_[i] == lowerTypeName) found = libraries_[i].get();
  return found;
}

}  // namespace kel
