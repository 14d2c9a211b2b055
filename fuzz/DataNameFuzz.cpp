// Data names and paths from arbitrary bytes: the data-name normaliser, the script search
// path's repairs and look-up, and the game folder's name resolution, which must never leave
// the game folder.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <random>
#include <string>
#include <string_view>

#include "foundation/DataFileLookup.h"
#include "foundation/KelPath.h"
#include "platform/GameFileSystem.h"

namespace {

bool Inside(const std::filesystem::path& root, const std::filesystem::path& p) {
  const std::string r = root.lexically_normal().string(), s = p.lexically_normal().string();
  return s.compare(0, r.size(), r) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kel;
  static const std::filesystem::path root = [] {
    auto p = std::filesystem::temp_directory_path() / ("kel_names_fuzz_" + std::to_string(std::random_device()()));
    std::filesystem::create_directories(p / "Data" / "Sub");
    return p;
  }();
  const std::string_view name(reinterpret_cast<const char*>(data), size);
  (void)NormaliseDataPath(name);

  TKelPath path;
  path.SetQuiet(true);
  path.SetExistsHook([](std::string_view n) { return n.size() % 3 == 0; });
  path.SetBasePathHook([] { return std::string("script\\"); });
  path.Add("image");
  path.Add("..\\x/y");
  (void)path.NormalizePath(name, true);
  (void)path.FindFile(name, false, true);

  platform::GameFileSystem files(root);
  if (auto p = files.Resolve(name); p && !Inside(root, *p)) __builtin_trap();
  if (auto p = files.PathForWrite(name); p && !Inside(root, *p)) __builtin_trap();
  return 0;
}
