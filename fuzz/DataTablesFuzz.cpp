// The message table, voice data, font data and random table readers.
#include <string>

#include "foundation/ActorAndFontLists.h"
#include "foundation/MessageTable.h"
#include "foundation/MiscMath.h"
#include "platform/headless/FixedFontEnumerator.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kel;
  // The same text goes to four readers, each through its own MemoryStream, so every reader starts
  // from the first byte.
  std::string text(reinterpret_cast<const char*>(data), size);
  KeyValueLines table;
  MemoryStream messages(text);
  LoadMessageText(table, &messages);
  (void)table.Value("OK");
  (void)table.Value(text.substr(0, text.find('=')));

  // The voice and font loaders fill this record, which starts from the initial system data on
  // every input.
  TSystemData record = InitialSystemData();
  MemoryStream voices(text);
  LoadVoiceData(record, &voices);
  (void)FindActor(record, "voice");
  // Static, so the font enumerator is built once and shared by all inputs.
  static const platform::FixedFontEnumerator fonts;
  MemoryStream fontData(text);
  LoadFontData(record, &fontData, fonts);

  MemoryStream randomTable(text);
  LoadRandomTable(&randomTable);
  (void)TableRandom(size > 0 ? -static_cast<int32_t>(data[0]) : 0);
  return 0;
}
