#include "foundation/Scrambler.h"

#include "foundation/ArchiveKeys.h"
#include "foundation/LittleEndian.h"

namespace kel {

namespace {

// GCC packs the two lanes into one vector register, which only lengthens the feedback
// chain; the plain scalar loop runs at the chain's speed (one add and one xor per block).
#if defined(__GNUC__) && !defined(__clang__)
#define KEL_SCALAR_LOOP __attribute__((optimize("no-tree-vectorize")))
#else
#define KEL_SCALAR_LOOP
#endif

// The feedback is always the plain text: the input when enciphering, the output when
// deciphering. Two independent 32-bit lanes.
template <bool kDecipher>
KEL_SCALAR_LOOP void Scramble(uint8_t* p, size_t blocks, uint32_t k) {
  uint32_t f0 = k, f1 = k;
  uint32_t l0 = keys::kScrambleLaneStart, l1 = keys::kScrambleLaneStart;
  for (size_t b = 0; b < blocks; ++b, p += 8) {
    l0 = (l0 + keys::kScrambleLaneStep) ^ f0;
    l1 = (l1 + keys::kScrambleLaneStep) ^ f1;
    uint32_t w0 = GetU32(p), w1 = GetU32(p + 4);
    uint32_t o0 = w0 ^ l0, o1 = w1 ^ l1;
    PutU32(p, o0);
    PutU32(p + 4, o1);
    f0 = kDecipher ? o0 : w0;
    f1 = kDecipher ? o1 : w1;
  }
}

}  // namespace

void ScrambleBlock(void* buffer, size_t length, ScrambleMode mode, uint32_t key) {
  if (length < 8) return;
  uint32_t k = (static_cast<uint32_t>(length) + key) ^ keys::kScrambleKeyMask;
  auto* p = static_cast<uint8_t*>(buffer);
  if (mode == ScrambleMode::Decipher) {
    Scramble<true>(p, length / 8, k);
  } else {
    Scramble<false>(p, length / 8, k);
  }
}

std::string CipherName(std::string_view text, bool /*decode*/, uint32_t key) {
  std::string out(text);
  uint32_t k = (static_cast<uint32_t>(out.size()) + (key ^ keys::kNameMask)) & 0xFF;
  for (size_t i = 1; i <= out.size(); ++i) {
    uint32_t n = static_cast<uint32_t>(i);
    uint32_t t = ((n ^ k) + n) & 0xFF;
    out[i - 1] = static_cast<char>(static_cast<uint8_t>(out[i - 1]) ^ t);
  }
  return out;
}

}  // namespace kel
