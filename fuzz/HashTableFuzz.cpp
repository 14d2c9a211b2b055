// The hash-table reader. The first byte picks the table size and whether the rest is a
// whole stream or a header plus a plain body that the harness packs as a writer would, so
// that the body parser sees structured input and not only scrambled noise.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "foundation/ArchiveKeys.h"
#include "foundation/Compressor.h"
#include "foundation/HashTable.h"
#include "foundation/LittleEndian.h"
#include "foundation/Scrambler.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const uint32_t buckets = (data[0] & 1) ? 512 : 256;
  std::string input(reinterpret_cast<const char*>(data + 1), size - 1);
  if (data[0] & 2) {
    if (input.size() < 32) return 0;
    std::string packed = kel::CompressBytes(std::string_view(input).substr(32));
    kel::ScrambleBlock(packed.data(), packed.size(), kel::ScrambleMode::Encipher, kel::keys::kHashTableKey);
    input.resize(32);
    kel::PutU32(reinterpret_cast<uint8_t*>(input.data()) + 28, static_cast<uint32_t>(packed.size()));
    input += packed;
  }
  kel::THashTable table(buckets);
  kel::MemoryStream in(std::move(input));
  try {
    if (!table.LoadFromStream(in)) return 0;
  } catch (const kel::HashTableError&) {
    return 0;
  }
  uint16_t v = 0;
  table.GetData("a", &v, 2);
  table.SetData("new", &v, 2);
  kel::MemoryStream out;
  table.SaveToStream(out);
  return 0;
}
