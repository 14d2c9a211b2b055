// The settings-file readers and writer: any text reads without fault; the written file
// reads back as the settings that were written, and writing it again changes nothing.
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
  MemoryStream fresh, freshAgain;
  SaveUserConfig(record, &fresh);
  SaveUserConfig(again, &freshAgain);
  if (fresh.Bytes() != freshAgain.Bytes()) std::abort();
  return 0;
}
