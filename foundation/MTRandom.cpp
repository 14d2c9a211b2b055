/*
 * A Mersenne Twister whose state length, offset, tempering masks and seeding multiplier are set
 * per instance. SetSeed fills n words from the seed. Next hands out state words in order and
 * regenerates all n of them when left_ runs out, then tempers each word.
 */
#include "foundation/MTRandom.h"

#include <algorithm>
#include <stdexcept>

#include "foundation/LittleEndian.h"

namespace kel {

TMTRandom::TMTRandom(uint32_t n, uint32_t m, Twist twist) : n_(n), m_(m), twist_(twist) {
  if (n > kMaxN || m < 1 || m >= n) throw std::invalid_argument("generator shape out of range");
  SetSeed(16270930u);
}

void TMTRandom::SetSeed(uint32_t seed) {
  state_[0] = seed;
  for (uint32_t i = 1; i < n_; ++i) state_[i] = InitMultiplier * (state_[i - 1] ^ (state_[i - 1] >> 30)) + i;
  // Setting left_ to 1 makes the first Next regenerate the state before it draws.
  left_ = 1;
}

void TMTRandom::SetSeedWithKey(uint32_t seed, const void* key, size_t keyLength) {
  SetSeed(seed);
  const auto* k = static_cast<const uint8_t*>(key);
  size_t words = std::min<size_t>(keyLength / 4, n_);
  // Bytes past the last whole word are ignored: a 10-byte key changes 2 words. A later SetSeed
  // erases the key's effect.
  for (size_t i = 0; i < words; ++i) state_[i] ^= GetU32(k + 4 * i);
}

uint32_t TMTRandom::Mix(uint32_t u, uint32_t v) const {
  uint32_t t = twist_ == Twist::Variant ? (u & 0x80000000u) | ((v & 0x7FFFFFFFu) >> 1)
                                        : ((u & 0x80000000u) | (v & 0x7FFFFFFFu)) >> 1;
  return (v & 1) ? t ^ 0x9908B0DFu : t;
}

void TMTRandom::Regenerate() {
  uint32_t k = 0;
  // The offset k + m wraps around the state in the second loop, and the last word pairs with word
  // 0.
  for (; k < n_ - m_; ++k) state_[k] = state_[k + m_] ^ Mix(state_[k], state_[k + 1]);
  for (; k < n_ - 1; ++k) state_[k] = state_[k + m_ - n_] ^ Mix(state_[k], state_[k + 1]);
  state_[n_ - 1] = state_[m_ - 1] ^ Mix(state_[n_ - 1], state_[0]);
  left_ = n_;
  next_ = 0;
}

uint32_t TMTRandom::Next() {
  // After a regeneration left_ is n, so n words are drawn before the next one.
  if (--left_ == 0) Regenerate();
  uint32_t y = state_[next_++];
  y ^= y >> 11;
  y ^= (y << 7) & TemperB;
  y ^= (y << 15) & TemperC;
  y ^= y >> 18;
  return y;
}

}  // namespace kel
