// The settings-file readers and writer: any text reads without fault, and writing the
// record back is stable: a file written from its own reading writes itself again unchanged.
#include <cstdlib>
#include <string>

#include "foundation/SystemData.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kel;
  std::string text(reinterpret_cast<const char*>(data), size);
  TSystemData record = InitialSystemData();
  MemoryStream game(text);
  ReadGameSettings(record, &game);
  MemoryStream user(text);
  LoadUserConfig(record, &user);

  MemoryStream out(text);
  SaveUserConfig(record, &out);
  TSystemData again;
  MemoryStream reread(out.Bytes());
  LoadUserConfig(again, &reread);
  MemoryStream second(out.Bytes());
  SaveUserConfig(again, &second);
  if (second.Bytes() != out.Bytes()) std::abort();
  return 0;
}
