/*
 * Loads a native shared library with dlopen, looks up its symbols and unloads it on destruction.
 * NativeLibraryName turns a Windows library name into a .so name.
 */
#include "platform/SharedLibrary.h"

#include <dlfcn.h>

namespace kel::platform {

SharedLibrary::~SharedLibrary() {
  if (handle_) dlclose(handle_);
}

std::unique_ptr<SharedLibrary> SharedLibrary::Open(const std::string& hostPath, std::string* error) {
  // RTLD_NOW resolves every symbol at load, so a missing one fails here and not at its first call.
  // RTLD_LOCAL keeps this library's symbols away from libraries loaded later.
  void* handle = dlopen(hostPath.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    if (error) {
      const char* text = dlerror();
      *error = text ? text : "cannot load library";
    }
    return nullptr;
  }
  return std::unique_ptr<SharedLibrary>(new SharedLibrary(handle, hostPath));
}

void* SharedLibrary::Symbol(const char* name) const { return dlsym(handle_, name); }

std::string NativeLibraryName(std::string_view windowsName) {
  std::string name(windowsName);
  size_t sep = name.find_last_of("\\/");
  size_t dot = name.rfind('.');
  // Only a dot after the last separator starts an extension. For example, "plugins\\audio.dll"
  // becomes "plugins\\audio.so", "dir.v2/foo" becomes "dir.v2/foo.so", and "foo" becomes "foo.so".
  if (dot != std::string::npos && (sep == std::string::npos || dot > sep)) name.resize(dot);
  return name + ".so";
}

}  // namespace kel::platform
