#pragma once
// Native libraries loaded at run time: a game's "DLL\X.dll" is looked up as "DLL/X.so"
// under the game root.

#include <memory>
#include <string>
#include <string_view>

namespace kel::platform {

class SharedLibrary {
 public:
  ~SharedLibrary();
  SharedLibrary(const SharedLibrary&) = delete;
  SharedLibrary& operator=(const SharedLibrary&) = delete;

  // Loads a library by host path; nullptr (with Error() text in `error`) when it cannot.
  static std::unique_ptr<SharedLibrary> Open(const std::string& hostPath, std::string* error = nullptr);
  // The address of an exported symbol, or nullptr.
  void* Symbol(const char* name) const;
  const std::string& Path() const { return path_; }

 private:
  SharedLibrary(void* handle, std::string path) : handle_(handle), path_(std::move(path)) {}
  void* handle_;
  std::string path_;
};

// The native counterpart of a Windows library name: "DLL\SCRREP.dll" -> "DLL\SCRREP.so"
// (the extension replaced, the rest kept for the game file system to resolve).
std::string NativeLibraryName(std::string_view windowsName);

}  // namespace kel::platform
