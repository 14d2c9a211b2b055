/*
 * Loads a plug-in library, binds its seven entry points and wraps plug-in objects.
 * PluginParameterBlock lays out kCount 4-byte integers followed by kCount fixed-size text fields
 * in one buffer handed to ObjectOP. Create initialises the library only after every entry point
 * binds. Each TScriptObjectClass creates its handle on construction, destroys it on destruction
 * and keeps a reference to its library, so instances must be destroyed before their library.
 */
#include "engine/bindings/ScriptObjectDLL.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

#include "foundation/ErrorLog.h"
#include "platform/Cp932.h"

namespace kel {

// The block is shared in memory with the plug-in's C struct, so integers are in the
// host's own byte order.
void PluginParameterBlock::SetInt(size_t i, int32_t value) {
  if (i < kCount) std::memcpy(bytes_.data() + i * 4, &value, 4);
}

void PluginParameterBlock::SetText(size_t i, std::string_view text) {
  if (i >= kCount) return;
  // Text fields follow the integer area; field 2 begins at kCount * 4 + 2 * kTextSize.
  uint8_t* field = bytes_.data() + kCount * 4 + i * kTextSize;
  // One byte stays for the terminator, so longer text is cut to kTextSize - 1 bytes.
  size_t length = std::min(text.size(), kTextSize - 1);
  std::memset(field, 0, kTextSize);
  std::memcpy(field, text.data(), length);
}

int32_t PluginParameterBlock::Int(size_t i) const {
  int32_t value = 0;
  if (i < kCount) std::memcpy(&value, bytes_.data() + i * 4, 4);
  return value;
}

std::string PluginParameterBlock::Text(size_t i) const {
  if (i >= kCount) return {};
  const char* field = reinterpret_cast<const char*>(bytes_.data() + kCount * 4 + i * kTextSize);
  // strnlen caps the read, so a field the plug-in filled without a terminator yields at most
  // kTextSize bytes.
  return std::string(field, strnlen(field, kTextSize));
}

std::unique_ptr<TScriptObjectDLL> TScriptObjectDLL::Create(const std::filesystem::path& path, std::string& error) {
  std::error_code ec;
  std::filesystem::path absolute = std::filesystem::absolute(path, ec);
  // If the path cannot be made absolute, it is used as given.
  if (ec) absolute = path;
  std::string loadError;
  auto module = platform::SharedLibrary::Open(absolute.string(), &loadError);
  if (!module) {
    error = "Not Found ObjectDLL \r\n(" + platform::Utf8ToCp932(absolute.string()) + ")";
    // The loader's own reason (a missing dependency, a wrong architecture) helps the author.
    LogWarning(platform::Utf8ToCp932(loadError));
    return nullptr;
  }
  std::unique_ptr<TScriptObjectDLL> dll(new TScriptObjectDLL(std::move(module)));
  dll->FileName_ = platform::Utf8ToCp932(absolute.string());

  auto bind = [&](auto& entry, const char* name) {
    void* symbol = dll->Module_->Symbol(name);
    if (!symbol) {
      error = "\x8A\xD6\x90\x94(" + std::string(name) +  // 関数(
              ")\x82\xCC\x8F\x8A\x93\xBE\x82\xC9\x8E\xB8\x94s\x82\xB5\x82\xDC\x82\xB5\x82\xBD";  // )の所得に失敗しました
      return false;
    }
    // The cast takes each member's own function-pointer type, so one lambda serves all seven entry
    // points.
    entry = reinterpret_cast<std::remove_reference_t<decltype(entry)>>(symbol);
    return true;
  };
  // The chain stops at the first missing symbol, leaving its name in error.
  if (!bind(dll->_DLLInitialize, "_DLLInitialize") || !bind(dll->_DLLFinalize, "_DLLFinalize") ||
      !bind(dll->ObjectCreate, "ObjectCreate") || !bind(dll->ObjectDestroy, "ObjectDestroy") ||
      !bind(dll->ObjectInit, "ObjectInit") || !bind(dll->ObjectTimeMove, "ObjectTimeMove") ||
      !bind(dll->ObjectOP, "ObjectOP"))
    return nullptr;  // never initialised, so never finalised
  dll->_DLLInitialize();
  dll->initialized_ = true;
  return dll;
}

TScriptObjectDLL::~TScriptObjectDLL() {
  if (initialized_ && _DLLFinalize) _DLLFinalize();
}

TScriptObjectClass::TScriptObjectClass(TScriptObjectDLL& dll) : Dll_(dll), Handle_(dll.ObjectCreate()) {}

TScriptObjectClass::~TScriptObjectClass() { Dll_.ObjectDestroy(Handle_); }

int32_t TScriptObjectClass::Init() { return Dll_.ObjectInit(Handle_); }

int32_t TScriptObjectClass::ObjectOP(std::string_view command, PluginParameterBlock& parameters) {
  // An empty command returns 0 without calling the plug-in.
  if (command.empty()) return 0;
  std::array<char, kCommandSize> buffer{};
  // The zero-filled buffer keeps a terminator, since at most kCommandSize - 1 bytes are copied.
  std::memcpy(buffer.data(), command.data(), std::min(command.size(), kCommandSize - 1));
  return Dll_.ObjectOP(Handle_, buffer.data(), parameters.data());
}

}  // namespace kel
