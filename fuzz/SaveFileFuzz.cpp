// The save-file reader on arbitrary bytes. The first byte chooses how much of a sound file
// the harness supplies around the rest: the envelope (so the body's fields are reached), the
// magic, check field and version (so the sizes and the payload are), and what is read. A
// read either fails and leaves the object cleared, or succeeds and writes a file that reads
// back the same.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "foundation/CheckedStream.h"
#include "foundation/LittleEndian.h"
#include "foundation/Scrambler.h"
#include "screens/KelSaveFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kel;
  if (size == 0) return 0;
  constexpr uint32_t kKey = 0x5A17C0DE;
  const uint8_t mode = data[0];
  std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  if (mode & 2 && bytes.size() >= KelSaveFile::kHeaderSize) {
    std::memcpy(bytes.data(), "KELSAVE110\0\0\0\0\0\0", 16);
    std::memcpy(bytes.data() + 666, kSaveCheckString.data(), 32);
    ScrambleBlock(bytes.data() + 666, 32, ScrambleMode::Encipher, kKey);
    PutU32(reinterpret_cast<uint8_t*>(bytes.data()) + 698, 4);
  }
  if (mode & 1) {
    MemoryStream body(bytes), file;
    WriteCheckedStream(body, file);
    bytes = file.TakeBytes();
  }
  KelSaveFile save(kKey);
  MemoryStream in(bytes);
  const bool thumbnail = mode & 4, payload = mode & 8;
  if (!save.LoadFromStream(in, thumbnail, payload)) {
    if (save.HasData() || !save.ThumbnailBmp().empty() || !save.InfoText(0).empty()) __builtin_trap();
    return 0;
  }
  if (!payload) return 0;
  MemoryStream out;
  if (!save.SaveToStream(out, save.Enciphered(), save.Compressed())) __builtin_trap();
  KelSaveFile back(kKey);
  out.Seek(0, SeekOrigin::Begin);
  if (!back.LoadFromStream(out, true, true) || back.Data() != save.Data() ||
      (thumbnail && back.ThumbnailBmp() != save.ThumbnailBmp()))
    __builtin_trap();
  return 0;
}
