#pragma once
// How the loaders of the settings, tables and text files reach the game's data files.
// They take a small function that reads a data file by name, so that the data-file lookup
// (loose files, archives, the engine's hook) is plugged in by whoever owns it:
//
//   DataFileReader read = [&](std::string_view name, std::string& bytes) {
//     auto s = OpenDataFile(name, -1);
//     if (!s) return false;
//     bytes = s->TakeBytes();
//     return true;
//   };

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "foundation/Stream.h"

namespace kel {

// Reads the whole data file of that name into bytes; false when there is none.
using DataFileReader = std::function<bool(std::string_view name, std::string& bytes)>;
// The name under which a data file is found (its normalised name), empty when absent.
using DataNameResolver = std::function<std::string(std::string_view name)>;

// The data file as a memory stream at position 0; nullptr when absent or without a reader.
inline std::unique_ptr<MemoryStream> ReadDataStream(const DataFileReader& read, std::string_view name) {
  std::string bytes;
  if (!read || !read(name, bytes)) return nullptr;
  return std::make_unique<MemoryStream>(std::move(bytes));
}

}  // namespace kel
