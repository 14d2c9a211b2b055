#pragma once
// The registry the scripts read and write. Keys live under the root handles
// (0x80000000 HKEY_CLASSES_ROOT .. 0x80000006 HKEY_DYN_DATA); a key holds sub-keys and
// named values, each a 32-bit integer or a text (CP932). Key paths use "\" and compare
// without regard to case.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kel::platform {

struct RegistryValue {
  bool isInteger = false;
  int32_t integer = 0;
  std::string text;
};

class RegistryStore {
 public:
  virtual ~RegistryStore() = default;
  virtual bool KeyExists(uint32_t root, std::string_view path) = 0;
  // Creates the key and the keys above it; false when it cannot be made.
  virtual bool CreateKey(uint32_t root, std::string_view path) = 0;
  // nullopt when the key or the value is not there.
  virtual std::optional<RegistryValue> ReadValue(uint32_t root, std::string_view path, std::string_view name) = 0;
  // The names of the key's sub-keys or values; nullopt when the key is not there.
  virtual std::optional<std::vector<std::string>> KeyNames(uint32_t root, std::string_view path) = 0;
  virtual std::optional<std::vector<std::string>> ValueNames(uint32_t root, std::string_view path) = 0;
  // Writes the value, creating the key; false when it cannot be kept.
  virtual bool WriteValue(uint32_t root, std::string_view path, std::string_view name, const RegistryValue& value) = 0;
  // Deletes the key with everything under it.
  virtual bool DeleteKey(uint32_t root, std::string_view path) = 0;
  virtual bool DeleteValue(uint32_t root, std::string_view path, std::string_view name) = 0;
};

}  // namespace kel::platform
