#pragma once
// Single-instance guard: one running copy per name.

#include <memory>
#include <string>
#include <string_view>

namespace kel::platform {

class InstanceLock {
 public:
  virtual ~InstanceLock() = default;
  // True when this process holds the name; false when another copy does.
  virtual bool Acquire(std::string_view name) = 0;
  virtual void Release() = 0;
};

// A lock file "<runtime folder>/<name>.lock" held with flock while the program runs; the
// runtime folder is $XDG_RUNTIME_DIR, else the temporary folder.
std::unique_ptr<InstanceLock> MakeFileInstanceLock();
// Headless runs never exclude each other.
std::unique_ptr<InstanceLock> MakeNoInstanceLock();

}  // namespace kel::platform
