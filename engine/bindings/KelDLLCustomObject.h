#pragma once
// The registry of script-object plug-ins named by the game's "DLLObject[i]" settings:
// library i and its class name, lower-cased.

#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/bindings/ScriptObjectDLL.h"
#include "platform/GameFileSystem.h"

namespace kel {

class TKelDLLCustomObject {
 public:
  static constexpr size_t kMaxEntries = 16;

  TKelDLLCustomObject() = default;
  // Frees the libraries from the first to the last.
  ~TKelDLLCustomObject();
  TKelDLLCustomObject(const TKelDLLCustomObject&) = delete;
  TKelDLLCustomObject& operator=(const TKelDLLCustomObject&) = delete;

  // Loads entry i (of the first 16) when the native counterpart of libraryPaths[i]
  // ("DLL\X.dll" -> "DLL\X.so") is a file under the game root; entries without one are
  // skipped silently. A library that fails to load or lacks an entry point gives nullptr
  // and the message the start-up shows, with every library loaded so far freed.
  static std::unique_ptr<TKelDLLCustomObject> Create(const platform::GameFileSystem& files,
                                                     std::span<const std::string> libraryPaths,
                                                     std::span<const std::string> classNames,
                                                     std::string& error);

  size_t Count() const { return libraries_.size(); }
  TScriptObjectDLL& Library(size_t i) const { return *libraries_.at(i); }
  const std::string& ClassName(size_t i) const { return classNames_.at(i); }
  // The library of a class, compared exactly with a lower-cased type name; when several
  // entries carry the name the last wins. nullptr for none.
  TScriptObjectDLL* FindClass(std::string_view lowerTypeName) const;

 private:
  std::vector<std::unique_ptr<TScriptObjectDLL>> libraries_;
  std::vector<std::string> classNames_;
};

}  // namespace kel
