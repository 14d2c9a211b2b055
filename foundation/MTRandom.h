#pragma once
// The Mersenne Twister generator with its state length, shift, tempering masks and seeding
// multiplier as fields: the scripts use the full 624-word generator, the archive ciphers a
// 64-word one with masks of their own. The twist keeps the upper word's top bit in bit 31
// (the reference shifts it to bit 30); archived data depends on that.

#include <array>
#include <cstddef>
#include <cstdint>

namespace kel {

class TMTRandom {
 public:
  enum class Twist { Variant, Reference };

  static constexpr uint32_t kMaxN = 624;

  // 1 <= m < n <= 624; seeds with 16270930.
  TMTRandom(uint32_t n, uint32_t m, Twist twist = Twist::Variant);

  void SetSeed(uint32_t seed);
  // SetSeed, then XORs the key's little-endian words into the first min(length / 4, n) state words.
  void SetSeedWithKey(uint32_t seed, const void* key, size_t keyLength);
  uint32_t Next();
  // Next() mod n; 0 without drawing when n is 0.
  uint32_t Random(uint32_t n) { return n == 0 ? 0 : Next() % n; }

  // The owner may change these before seeding.
  uint32_t TemperB = 0x9D2C5680u;
  uint32_t TemperC = 0xEFC60000u;
  uint32_t InitMultiplier = 1812433253u;

 private:
  void Regenerate();
  uint32_t Mix(uint32_t u, uint32_t v) const;

  uint32_t n_;
  uint32_t m_;
  Twist twist_;
  std::array<uint32_t, kMaxN> state_{};
  uint32_t left_ = 1;
  uint32_t next_ = 0;
};

}  // namespace kel
