/*
 * Binds the game's line-replace library as one program-wide binding and passes script lines
 * through its single entry. LoadScriptReplaceDLL drops any previous binding, resolves the native
 * library name through the game file system and constructs TScriptReplaceDLL, whose constructor
 * throws when the library or its entry is missing. The loader turns those throws into false, so
 * the global stays null. ScriptReplaceDLL() hands out the binding or nullptr.
 */
#include "engine/bindings/ScriptReplaceDLL.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <vector>

namespace kel {

namespace {
// The one binding of the program, as the start-up makes it.
std::unique_ptr<TScriptReplaceDLL> g_binding;
}  // namespace

std::string MissingEntryMessage(std::string_view name) {
  // 関数(%s)の所得に失敗しました
  return "\x8A\xD6\x90\x94(" + std::string(name) +
         ")\x82\xCC\x8F\x8A\x93\xBE\x82\xC9\x8E\xB8\x94s\x82\xB5\x82\xDC\x82\xB5\x82\xBD";
}

TScriptReplaceDLL::TScriptReplaceDLL(const std::string& hostPath) {
  std::error_code ec;
  std::filesystem::path absolute = std::filesystem::absolute(hostPath, ec);
  // When the path cannot be made absolute, the host path is used as given.
  const std::string path = ec ? hostPath : absolute.string();
  module_ = platform::SharedLibrary::Open(path);
  if (!module_) throw std::runtime_error("Not Found SCRREP.DLL \r\n(" + path + ")");
  moduleFileName_ = path.empty() ? "SCRREP.dll" : path;
  SRReplace = reinterpret_cast<SRReplaceProc>(module_->Symbol("SRReplace"));
  if (!SRReplace) throw std::runtime_error(MissingEntryMessage("SRReplace"));
}

std::string TScriptReplaceDLL::Replace(std::string_view line) const {
  std::vector<char> buffer(kBufferSize, '\0');
  // At most kBufferSize - 1 bytes are copied, so the last byte stays zero and the library always
  // sees a terminated line; a 2000-byte line goes in as its first 1023 bytes.
  std::memcpy(buffer.data(), line.data(), std::min(line.size(), kBufferSize - 1));
  SRReplace(buffer.data());
  // The library may have filled every byte: the result still ends inside the buffer.
  return std::string(buffer.begin(), std::find(buffer.begin(), buffer.end(), '\0'));
}

bool LoadScriptReplaceDLL(std::string_view path, const platform::GameFileSystem& files) {
  // Freeing first means a failed load leaves no binding rather than the old one.
  FreeScriptReplaceDLL();
  auto host = files.Resolve(platform::NativeLibraryName(path));
  if (!host || !std::filesystem::is_regular_file(*host)) return false;
  try {
    g_binding = std::make_unique<TScriptReplaceDLL>(host->string());
  } catch (const std::exception&) {
    return false;
  }
  return true;
}

void FreeScriptReplaceDLL() { g_binding.reset(); }

const TScriptReplaceDLL* ScriptReplaceDLL() { return g_binding.get(); }

}  // namespace kel
