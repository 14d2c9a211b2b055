// The saved search-path list and text-file object, and path repair of any text.
#include <cstdlib>
#include <string>

#include "foundation/FileIOLib.h"
#include "foundation/KelPath.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kel;
  std::string bytes(reinterpret_cast<const char*>(data), size);

  TKelPath path;
  path.SetQuiet(true);
  MemoryStream in(bytes);
  if (path.LoadFromStream(in)) {
    // What loads saves back as the same bytes.
    MemoryStream out;
    if (!path.SaveToStream(out) || out.Bytes() != bytes.substr(0, static_cast<size_t>(in.Position()))) std::abort();
  }
  path.SetExistsHook([](std::string_view name) { return name.size() % 3 == 0; });
  (void)path.NormalizePath(bytes, true);
  (void)path.FindFile(bytes, false, true);

  TFileIOLib file([&](std::string_view, std::string& out) {
    out = bytes;
    return true;
  });
  MemoryStream saved(bytes);
  file.LoadFromStream(saved);
  (void)file.GetValue("key");
  (void)file.GetLine(file.Count() - 1);
  return 0;
}
