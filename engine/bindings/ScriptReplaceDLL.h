#pragma once
// The game-supplied line-replace library: "DLL\SCRREP.dll" is loaded as its native
// counterpart ("DLL\SCRREP.so" under the game root) when the game ships one; without it
// script lines pass unchanged. Its one entry rewrites a line in a 1024-byte buffer.

#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/GameFileSystem.h"
#include "platform/SharedLibrary.h"

namespace kel {

class TScriptReplaceDLL {
 public:
  // void SRReplace(char buffer[1024]): rewrites the zero-terminated line in place.
  using SRReplaceProc = void (*)(char*);
  static constexpr size_t kBufferSize = 1024;

  // Loads the library at a host path; throws std::runtime_error "Not Found SCRREP.DLL
  // \r\n(path)" when it cannot be loaded, and the missing-entry message when SRReplace
  // is absent.
  explicit TScriptReplaceDLL(const std::string& hostPath);

  // The line through SRReplace: at most 1023 bytes go in; the result ends at the first
  // zero byte of the buffer.
  std::string Replace(std::string_view line) const;

  const std::string& ModuleFileName() const { return moduleFileName_; }

  SRReplaceProc SRReplace = nullptr;

 private:
  std::unique_ptr<platform::SharedLibrary> module_;
  std::string moduleFileName_;
};

// The message raised for a missing entry: "関数(name)の所得に失敗しました".
std::string MissingEntryMessage(std::string_view name);

// Frees any previous binding, then binds the native counterpart of path (a game name such
// as "DLL\SCRREP.dll"); false when there is none or it cannot be bound.
bool LoadScriptReplaceDLL(std::string_view path, const platform::GameFileSystem& files);
void FreeScriptReplaceDLL();
// The bound library; nullptr when none is.
const TScriptReplaceDLL* ScriptReplaceDLL();

}  // namespace kel
