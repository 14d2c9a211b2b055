/*
 * Checks TMTRandom, a Mersenne-twister generator with a configurable state length N and shift M,
 * against std::mt19937 and against pinned sequences. Each case builds a generator and may seed it
 * with SetSeed or SetSeedWithKey before drawing with Next or Random. The public fields TemperB and
 * InitMultiplier are changed before seeding, which shows that both feed the output.
 */
#include "foundation/MTRandom.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace kel {
namespace {

TEST(MTRandomTest, ReferenceTwistMatchesStdMt19937) {
  TMTRandom mt(624, 397, TMTRandom::Twist::Reference);
  mt.SetSeed(5489);
  std::mt19937 ref(5489);
  uint32_t last = 0;
  for (int i = 1; i <= 10000; ++i) {
    last = mt.Next();
    ASSERT_EQ(last, ref()) << i;
  }
  // 4123659995 is the value the C++ standard requires from the 10000th call of a std::mt19937
  // seeded with its default seed.
  EXPECT_EQ(last, 4123659995u);
}

TEST(MTRandomTest, VariantTwistSequences) {
  struct Case {
    uint32_t n, m;
    bool seed;
    uint32_t seedValue;
    std::vector<uint32_t> expect;
  };
  const Case cases[] = {
      {624, 397, true, 5489, {3499211612u, 581869302u, 737790440u}},
      {624, 397, false, 0, {2883561219u, 431821993u}},
      {64, 39, true, 1, {3254016341u, 1681164933u}},
  };
  for (const Case& c : cases) {
    TMTRandom mt(c.n, c.m);
    // Without a seed the generator runs from whatever state its constructor leaves.
    if (c.seed) mt.SetSeed(c.seedValue);
    for (size_t i = 0; i < c.expect.size(); ++i) EXPECT_EQ(mt.Next(), c.expect[i]) << c.n << " #" << i;
  }
}

TEST(MTRandomTest, RandomZeroDrawsNothing) {
  TMTRandom a(624, 397), b(624, 397);
  EXPECT_EQ(a.Random(0), 0u);
  // Random(0) consumes no draw, so a and b are still in step here.
  EXPECT_EQ(a.Next(), b.Next());
  EXPECT_LT(a.Random(6), 6u);
}

std::vector<uint32_t> Draw(TMTRandom& mt, int n) {
  std::vector<uint32_t> v;
  for (int i = 0; i < n; ++i) v.push_back(mt.Next());
  return v;
}

TEST(MTRandomTest, SeedWithKeyUsesWholeWordsUpToTheStateLength) {
  // 264 bytes are 66 whole words, two more than the state length of 64.
  std::vector<uint8_t> key(4 * 64 + 8);
  for (size_t i = 0; i < key.size(); ++i) key[i] = static_cast<uint8_t>(i * 37 + 0x81);
  auto seeded = [&](size_t keyLength) {
    TMTRandom mt(64, 39);
    mt.SetSeedWithKey(7, key.data(), keyLength);
    return Draw(mt, 200);
  };
  TMTRandom plain(64, 39);
  plain.SetSeed(7);
  EXPECT_EQ(seeded(0), Draw(plain, 200));
  EXPECT_EQ(seeded(3), seeded(0));
  EXPECT_EQ(seeded(5), seeded(4));  // only the first word
  // Of the first word only the top bit reaches the output (the twist keeps no more of it);
  // this key's first word has it set.
  EXPECT_NE(seeded(4), seeded(0));
  EXPECT_EQ(seeded(key.size()), seeded(256));  // at most N words
  // The last word that counts sits at bytes 252 to 255, so dropping it changes the output.
  EXPECT_NE(seeded(256), seeded(252));
}

TEST(MTRandomTest, ChangedTemperingAndMultiplier) {
  TMTRandom a(64, 39), b(64, 39);
  b.TemperB = 0x12345678u;
  a.SetSeed(3);
  b.SetSeed(3);
  EXPECT_NE(Draw(a, 4), Draw(b, 4));
  TMTRandom c(64, 39);
  c.InitMultiplier = 69069u;
  c.SetSeed(3);
  // a has already drawn four values, so it is reseeded to compare from the same start.
  a.SetSeed(3);
  EXPECT_NE(Draw(a, 4), Draw(c, 4));
}

}  // namespace
}  // namespace kel
