#pragma once
// The system-information library: text queries about the machine ("OS,Name",
// "CPU,MMX", "DRIVE,Total,/home", ...) answered through the library entry `Get`
// (key, 1024-byte buffer) -> non-zero when answered. The library is built in; its
// facts come from the platform.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/SystemInfo.h"

namespace kel {

// The library's entry: writes a zero-terminated CP932 answer into a 1024-byte buffer.
using SystemInfoGet = std::function<int32_t(const char* key, char* buffer)>;

class TDllSystemInfo {
 public:
  static constexpr size_t kBufferSize = 1024;

  explicit TDllSystemInfo(SystemInfoGet get = {}) : Get(std::move(get)) {}

  // The answer to a key; empty when `Get` is not bound or does not answer.
  std::string Query(std::string_view key) const;

  SystemInfoGet Get;
};

// The built-in library: answers every key the engine asks from the platform's facts.
// Sizes are in megabytes, the clock in MHz, caches in kilobytes, processor features
// "1" or "0"; keys about DirectX and file versions answer "N/A". A fact the machine
// does not give leaves its key unanswered.
class SystemInfoLibrary {
 public:
  explicit SystemInfoLibrary(platform::SystemInfo& machine) : machine_(&machine) {}

  std::optional<std::string> Answer(std::string_view key) const;
  // The library entry: the answer cut to 1023 bytes (never inside a double-byte
  // character) and zero-terminated; 0 when unanswered.
  int32_t Get(const char* key, char* buffer) const;

 private:
  platform::SystemInfo* machine_;
};

// Binds the built-in library; start-up never fails on it.
std::unique_ptr<TDllSystemInfo> LoadSystemInfoDLL(platform::SystemInfo& machine);

}  // namespace kel
