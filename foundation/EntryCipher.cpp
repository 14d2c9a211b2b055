/*
 * Enciphers or deciphers an archive entry in place, choosing the method from the entry's mode.
 * Modes 2 and 3 use a generator seeded from the entry name, its length, the archive key and an
 * optional key stream, and mix each 8-byte block into a running 64-bit word. Any other nonzero
 * mode goes to ScrambleBlock, and mode 0 leaves the data alone.
 */
#include "foundation/EntryCipher.h"

#include "foundation/ArchiveKeys.h"
#include "foundation/LittleEndian.h"
#include "foundation/MTRandom.h"
#include "foundation/Scrambler.h"

namespace kel {

namespace {

// Lane-wise additions inside one 64-bit word.
uint64_t AddLanes(uint64_t a, uint64_t b, uint64_t topBits) {
  // Adds each lane without carry into the next, since the top bits are summed by XOR; with kTop32
  // the two 32-bit halves each add modulo 2^32.
  return ((a & ~topBits) + (b & ~topBits)) ^ ((a ^ b) & topBits);
}
constexpr uint64_t kTop32 = 0x8000000080000000ull;
constexpr uint64_t kTop16 = 0x8000800080008000ull;
constexpr uint64_t kTop8 = 0x8080808080808080ull;

void GeneratorCipher(uint8_t* p, size_t length, bool mode3, std::string_view name, uint32_t packKey,
                     std::string_view keyStream, bool decipher) {
  const keys::GeneratorCipherKeys& k = mode3 ? keys::kCipherMode3 : keys::kCipherMode2;
  uint32_t a = k.seedA, b = k.seedB;
  // Every byte of the name, weighted by its position mod 256, feeds both seeds, so the same data
  // under another name ciphers differently.
  for (size_t i = 0; i < name.size(); ++i) {
    a += static_cast<uint32_t>(static_cast<uint8_t>(name[i])) * static_cast<uint32_t>(i & 255);
    b ^= a;
  }
  const auto len = static_cast<uint32_t>(length);
  uint32_t s = (len ^ k.lengthMask ^ a) + a + len;
  s = ((s + (len & 0xFFFFFF) * 7) ^ packKey) + b;
  s &= 0xFFFFFF;

  TMTRandom rng(64, 39);
  rng.TemperB = k.temperB;
  rng.TemperC = k.temperC;
  rng.InitMultiplier = k.initMultiplier;
  // Only the first kMaxKeyStream bytes of a longer key stream are used.
  if (keyStream.size() > kMaxKeyStream) keyStream = keyStream.substr(0, kMaxKeyStream);
  rng.SetSeedWithKey(s * 9, keyStream.data(), keyStream.size());

  uint8_t table[164];
  for (int i = 0; i < 41; ++i) PutU32(table + 4 * i, rng.Next());
  uint64_t w = rng.Next();
  w |= static_cast<uint64_t>(rng.Next()) << 32;
  // The table and running word are drawn before this test, but entries shorter than 8 bytes stay
  // unchanged; so do the last length mod 8 bytes of longer ones.
  if (length < 8) return;
  uint32_t r = rng.Next();
  // Mode 3 starts at a multiple of 8 up to 120, mode 2 at any offset up to 127; an 8-byte read
  // from 127 ends at 134, inside the 164-byte table.
  size_t pos = mode3 ? (r & 15) * 8 : (r & 0x7F);
  const size_t step = mode3 ? 8 : 4;

  for (size_t blocks = length / 8; blocks > 0; --blocks, p += 8) {
    uint64_t key = GetU64(table + pos);
    w ^= key;
    w = AddLanes(w, key, kTop32);
    uint64_t stored = GetU64(p);
    // The feedback always uses the plain block, so enciphering and deciphering keep the same
    // running word.
    uint64_t plain = decipher ? stored ^ w : stored;
    PutU64(p, decipher ? plain : plain ^ w);
    if (mode3) {
      w = AddLanes(w, plain, kTop8);
      w ^= plain;
      w = (w << 1) & 0xFFFFFFFEFFFFFFFEull;  // each 32-bit half on its own
      w = AddLanes(w, plain, kTop16);
    } else {
      w += plain;
      w ^= plain;
    }
    pos = (pos + step) & 0x7F;
  }
}

void Apply(void* data, size_t length, uint32_t mode, std::string_view name, uint32_t packKey,
           std::string_view keyStream, bool decipher) {
  auto* p = static_cast<uint8_t*>(data);
  switch (mode) {
    case 0: return;
    case 2:
    case 3: GeneratorCipher(p, length, mode == 3, name, packKey, keyStream, decipher); return;
    default:
      ScrambleBlock(p, length, decipher ? ScrambleMode::Decipher : ScrambleMode::Encipher, packKey);
      return;
  }
}

}  // namespace

void DecipherEntry(void* data, size_t length, uint32_t mode, std::string_view name, uint32_t packKey,
                   std::string_view keyStream) {
  Apply(data, length, mode, name, packKey, keyStream, true);
}

void EncipherEntry(void* data, size_t length, uint32_t mode, std::string_view name, uint32_t packKey,
                   std::string_view keyStream) {
  Apply(data, length, mode, name, packKey, keyStream, false);
}

}  // namespace kel
