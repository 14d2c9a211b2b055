#pragma once
// How the channels reach the game's data files: by default the process's data-file lookup.

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "foundation/Stream.h"

namespace kel {

struct TSoundDataAccess {
  // The normalised name of a data file; empty when there is none.
  std::function<std::string(std::string_view name)> resolve;
  // The data file as a memory stream; nullptr when absent.
  std::function<std::unique_ptr<MemoryStream>(std::string_view name)> open;

  static TSoundDataAccess Lookup();
};

}  // namespace kel
