// The whole open-and-read path of an archive. Input: u16 length n of a ".hash" companion
// (0 = none), the companion's n bytes, then the archive file. Both become files, the pair
// is opened as the player opens it, and every entry is looked up and read.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "foundation/FilePack.h"
#include "foundation/HashFilePack.h"

namespace {

// One folder for the run, removed at exit.
struct TempFolder {
  TempFolder() : path(std::filesystem::temp_directory_path() / ("kel-fuzz-filepack-" + std::to_string(std::random_device{}()))) {
    std::filesystem::create_directories(path);
  }
  ~TempFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
  std::filesystem::path path;
};

const std::filesystem::path& Folder() {
  static const TempFolder folder;
  return folder.path;
}

void WriteFile(const std::filesystem::path& path, const uint8_t* data, size_t size) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  size_t hashSize = data[0] | (data[1] << 8);
  if (hashSize > size - 2) return 0;
  const auto pack = Folder() / "data0.pack";
  const auto hash = Folder() / "data0.hash";
  std::error_code ec;
  std::filesystem::remove(hash, ec);
  if (hashSize) WriteFile(hash, data + 2, hashSize);
  WriteFile(pack, data + 2 + hashSize, size - 2 - hashSize);

  try {
    kel::THashFilePack pair(pack, (size & 1) != 0);
    if (pair.Failed() || !pair.Pack()) return 0;
    kel::TFilePack& p = *pair.Pack();
    for (uint32_t i = 0; i < p.Count() && i < 64; ++i) {
      const std::string& name = p.Names()[i];
      p.FindIndex(name);
      p.ReadEntry(static_cast<int>(i));
      if (pair.Exists(name)) pair.OpenEntry(name);
    }
    pair.OpenEntry("missing");
  } catch (const kel::HashTableError&) {
  } catch (const kel::FilePackError&) {
  }
  return 0;
}
