#pragma once
// Script-object plug-ins: a native library implementing one class of script object
// through seven C entry points (see sdk/kel_plugin.h), and one object instance of it.

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "platform/SharedLibrary.h"

namespace kel {

class Stream;

// The 2080-byte parameter block of a plug-in command: 8 i32 (host order), then 8
// zero-terminated texts in 256-byte fields. Built zero-filled.
class PluginParameterBlock {
 public:
  static constexpr size_t kCount = 8;
  static constexpr size_t kTextSize = 256;
  static constexpr size_t kSize = kCount * 4 + kCount * kTextSize;

  void SetInt(size_t i, int32_t value);
  // Cut to 255 bytes so that the field always ends in a zero byte.
  void SetText(size_t i, std::string_view text);
  int32_t Int(size_t i) const;
  // Up to the field's first zero byte.
  std::string Text(size_t i) const;

  uint8_t* data() { return bytes_.data(); }

 private:
  std::array<uint8_t, kSize> bytes_{};
};

// One loaded plug-in library with its entries bound.
class TScriptObjectDLL {
 public:
  using Handle = intptr_t;  // an instance, as the plug-in represents it

  // Loads the library from the path (made absolute), binds the seven entries and runs
  // `_DLLInitialize`. nullptr with the message in `error` when the library does not
  // load ("Not Found ObjectDLL \r\n(path)") or an entry is missing.
  static std::unique_ptr<TScriptObjectDLL> Create(const std::filesystem::path& path, std::string& error);
  // Runs `_DLLFinalize`, then unloads the library.
  ~TScriptObjectDLL();
  TScriptObjectDLL(const TScriptObjectDLL&) = delete;
  TScriptObjectDLL& operator=(const TScriptObjectDLL&) = delete;

  // The module's file name.
  const std::string& FileName() const { return FileName_; }

  using DLLInitializeEntry = void (*)();
  using DLLFinalizeEntry = void (*)();
  using ObjectCreateEntry = Handle (*)();
  using ObjectDestroyEntry = void (*)(Handle);
  using ObjectInitEntry = int32_t (*)(Handle);
  using ObjectTimeMoveEntry = int32_t (*)(Handle);
  using ObjectOPEntry = int32_t (*)(Handle, char* command, uint8_t* parameters);

  DLLInitializeEntry _DLLInitialize = nullptr;
  DLLFinalizeEntry _DLLFinalize = nullptr;
  ObjectCreateEntry ObjectCreate = nullptr;
  ObjectDestroyEntry ObjectDestroy = nullptr;
  ObjectInitEntry ObjectInit = nullptr;
  ObjectTimeMoveEntry ObjectTimeMove = nullptr;  // bound; the engine never calls it
  ObjectOPEntry ObjectOP = nullptr;

 private:
  explicit TScriptObjectDLL(std::unique_ptr<platform::SharedLibrary> module) : Module_(std::move(module)) {}

  std::unique_ptr<platform::SharedLibrary> Module_;
  std::string FileName_;
  bool initialized_ = false;
};

// One instance of a plug-in class; the library must outlive it.
class TScriptObjectClass {
 public:
  static constexpr size_t kCommandSize = 256;

  // Creates the instance (`ObjectCreate`).
  explicit TScriptObjectClass(TScriptObjectDLL& dll);
  // Destroys the instance (`ObjectDestroy`).
  ~TScriptObjectClass();
  TScriptObjectClass(const TScriptObjectClass&) = delete;
  TScriptObjectClass& operator=(const TScriptObjectClass&) = delete;

  int32_t Init();
  // 0 for an empty command without calling the library; else the library's answer to
  // the command (cut to 255 bytes) and the parameters.
  int32_t ObjectOP(std::string_view command, PluginParameterBlock& parameters);
  // A plug-in object keeps nothing in saved games.
  bool SaveToStream(Stream&) { return true; }
  bool LoadFromStream(Stream&) { return true; }

  TScriptObjectDLL& Library() const { return Dll_; }
  TScriptObjectDLL::Handle Handle() const { return Handle_; }

 private:
  TScriptObjectDLL& Dll_;
  TScriptObjectDLL::Handle Handle_ = 0;
};

}  // namespace kel
