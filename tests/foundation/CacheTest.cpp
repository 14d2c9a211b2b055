/*
 * Tests TMemoryStreamCache through a subclass that loads strings of 'x' bytes. Names match without
 * regard to case. Each Load or LoadStream locks an entry, and each Release gives a lock back and
 * empties the caller's pointer. Release and SetMaxSize run passes that evict only unlocked
 * entries: by size bound (lowest Life first, at most kCacheMaxEvictionsPerPass per pass), after
 * kCacheFullLife untouched passes, and beyond kCacheMaxEntries. Flush drops every unlocked entry.
 */
#include "foundation/Cache.h"

#include <gtest/gtest.h>

#include <string>

namespace kel {
namespace {

// "n12" and the like (built piecewise: GCC 12 warns falsely on literal + to_string).
std::string N(const char* prefix, int i) {
  std::string s(prefix);
  s += std::to_string(i);
  return s;
}

// Caches streams of the given length; size = length.
class TestCache : public TMemoryStreamCache {
 public:
  // The returned pointer holds one lock, and size also becomes the entry's Size.
  std::shared_ptr<MemoryStream> Put(const std::string& name, size_t size = 10) {
    MemoryStream s(std::string(size, 'x'));
    return LoadStream(&s, name, "test");
  }
  // Loads and gives the lock back at once: the entry stays only as the bounds allow.
  void PutUnlocked(const std::string& name, size_t size = 10) {
    auto item = Put(name, size);
    Release(item);
  }
  // Only for cached names, since IndexOf answers -1 for others.
  const TCacheListObject& Of(const std::string& name) { return Entry(static_cast<size_t>(IndexOf(name))); }
};

// With the bound left as built, an entry lives only while locked. The second Load takes it by
// name, making Locks and Uses 2, and the last Release removes it and frees the stream.
TEST(CacheTest, BoundZeroKeepsOnlyWhileLocked) {
  TestCache cache;
  auto a = cache.Put("A.png");
  std::weak_ptr<MemoryStream> watch = a;
  auto again = cache.Load(nullptr, 0, "test", "a.PNG");  // same key without regard to case
  EXPECT_EQ(again.get(), a.get());
  EXPECT_EQ(cache.Of("a.png").Locks, 2);
  EXPECT_EQ(cache.Of("a.png").Uses, 2);
  cache.Release(again);
  EXPECT_FALSE(again);
  EXPECT_EQ(cache.IndexOf("A.PNG"), 0);
  cache.Release(a);
  EXPECT_EQ(cache.IndexOf("a.png"), -1);
  EXPECT_TRUE(watch.expired());
}

// Release of a stream the cache never held only empties the caller's pointer.
TEST(CacheTest, ReleasingAnItemTheCacheDoesNotHoldNeverFreesItUnderAnotherHolder) {
  TestCache cache;
  auto outsider = std::make_shared<MemoryStream>(std::string("keep"));
  auto otherHolder = outsider;
  cache.Release(outsider);
  EXPECT_FALSE(outsider);
  EXPECT_EQ(otherHolder->Bytes(), "keep");

  // An evicted item stays valid for a holder that still has it, and a late Release is harmless.
  cache.SetMaxSize(0);
  auto item = cache.Put("x");
  auto copy = item;
  cache.Release(item);
  EXPECT_EQ(cache.Count(), 0u);
  cache.Release(copy);
  EXPECT_EQ(cache.Count(), 0u);
}

// With sharing off, each load builds its own object under the same name, and neither can be found
// by name.
TEST(CacheTest, ShareByNameOffBuildsSeparateObjects) {
  TestCache cache;
  cache.SetMaxSize(1000);
  cache.SetShareByName(false);
  auto a = cache.Put("voice.ogg");
  auto b = cache.Put("voice.ogg");
  EXPECT_NE(a.get(), b.get());
  EXPECT_EQ(cache.Count(), 2u);
  EXPECT_EQ(cache.IndexOf("voice.ogg"), -1);
  EXPECT_FALSE(cache.Find("voice.ogg", true, true));
  cache.Release(a);
  cache.Release(b);
}

// A hit still moves the source past the given size, 10 + 30 = 40, and counts as a load.
TEST(CacheTest, LoadOfACachedNameMovesTheStreamOn) {
  TestCache cache;
  auto first = cache.Put("a");
  MemoryStream source(std::string(100, 'y'));
  source.Seek(10, SeekOrigin::Begin);
  auto hit = cache.Load(&source, 30, "test", "A");
  EXPECT_EQ(hit.get(), first.get());
  EXPECT_EQ(source.Position(), 40);
  EXPECT_EQ(cache.LoadCounter(), 2u);
}

// Copies from the start, whatever the position; a null stream gives nothing.
TEST(CacheTest, MemoryStreamCacheCopiesTheWholeSource) {
  TestCache cache;
  MemoryStream source(std::string("0123456789"));
  source.Seek(7, SeekOrigin::Begin);
  auto copy = cache.LoadStream(&source, "n", "archive");
  ASSERT_TRUE(copy);
  EXPECT_EQ(copy->Bytes(), "0123456789");
  EXPECT_EQ(cache.Of("n").Size, 10u);
  EXPECT_EQ(cache.Of("n").Source, "archive");
  EXPECT_FALSE(cache.LoadStream(nullptr, "m", "archive"));
}

// Bound 25 with 10-byte entries: a, b and c make 30, so a goes. Find renews b, so d displaces c.
// The 100-byte locked entry outlasts bound 0 and Flush until it is released.
TEST(CacheTest, SizeBoundEvictsLowestLifeFirstAndKeepsLockedItems) {
  TestCache cache;
  cache.SetMaxSize(25);
  auto locked = cache.Put("locked", 100);  // locked objects do not count against the bound
  cache.PutUnlocked("a");
  cache.PutUnlocked("b");
  cache.PutUnlocked("c");  // 30 > 25: the oldest goes
  EXPECT_EQ(cache.IndexOf("a"), -1);
  EXPECT_GE(cache.IndexOf("b"), 0);
  EXPECT_GE(cache.IndexOf("c"), 0);

  // A renewed object outlives an older untouched one.
  ASSERT_TRUE(cache.Find("b", false, true));
  cache.PutUnlocked("d");
  EXPECT_GE(cache.IndexOf("b"), 0);
  EXPECT_EQ(cache.IndexOf("c"), -1);

  cache.SetMaxSize(0);
  EXPECT_EQ(cache.Count(), 1u);
  EXPECT_GE(cache.IndexOf("locked"), 0);
  cache.Flush();
  EXPECT_GE(cache.IndexOf("locked"), 0);
  cache.Release(locked);
  EXPECT_EQ(cache.Count(), 0u);
}

// Release is pass 1 and each SetMaxSize adds one more, so the loop leaves kCacheFullLife − 1
// passes and Life 1. The next pass removes the entry, though it is far under the bound.
TEST(CacheTest, AnObjectUntouchedFor4096PassesGoesUnderTheBound) {
  TestCache cache;
  cache.SetMaxSize(1 << 20);
  cache.PutUnlocked("old");  // the Release runs pass 1
  for (int pass = 2; pass < kCacheFullLife; ++pass) cache.SetMaxSize(1 << 20);
  ASSERT_GE(cache.IndexOf("old"), 0);
  EXPECT_EQ(cache.Of("old").Life, 1);
  cache.SetMaxSize(1 << 20);
  EXPECT_EQ(cache.IndexOf("old"), -1);
}

TEST(CacheTest, AtMost512EntriesTheOldestGoing) {
  TestCache cache;
  cache.SetMaxSize(1 << 30);
  for (int i = 0; i < 600; ++i) {
    cache.PutUnlocked(N("n", i), 1);
    // A new entry may briefly make the count kCacheMaxEntries + 1 before the pass trims it.
    ASSERT_LE(cache.Count(), kCacheMaxEntries + 1);
  }
  EXPECT_EQ(cache.Count(), kCacheMaxEntries);
  // 600 − 88 = 512 newest entries remain.
  for (int i = 0; i < 88; ++i) EXPECT_EQ(cache.IndexOf(N("n", i)), -1) << i;
  for (int i = 88; i < 600; ++i) EXPECT_GE(cache.IndexOf(N("n", i)), 0) << i;

  // Locked entries are never marked: the bound gives way to them.
  std::vector<std::shared_ptr<MemoryStream>> held;
  for (int i = 0; i < 600; ++i) held.push_back(cache.Put(N("held", i), 1));
  EXPECT_EQ(cache.Count(), 600u);
  for (auto& h : held) cache.Release(h);
  cache.SetMaxSize(1 << 30);
  EXPECT_EQ(cache.Count(), kCacheMaxEntries);
}

// From 300 unlocked entries, one pass at bound 0 removes only kCacheMaxEvictionsPerPass. Flush
// then takes the rest and keeps the bound.
TEST(CacheTest, OnePassEvictsAtMost256ForTheSizeBoundAndFlushTakesEveryUnlockedObject) {
  TestCache cache;
  cache.SetMaxSize(1 << 20);
  for (int i = 0; i < 300; ++i) cache.PutUnlocked(N("n", i));
  auto locked = cache.Put("locked");
  ASSERT_EQ(cache.Count(), 301u);
  cache.SetMaxSize(0);
  EXPECT_EQ(cache.Count(), 301u - kCacheMaxEvictionsPerPass);
  cache.SetMaxSize(1 << 20);
  cache.Flush();
  EXPECT_EQ(cache.Count(), 1u);
  EXPECT_EQ(cache.GetMaxSize(), 1u << 20);
  cache.Release(locked);
}

TEST(CacheTest, AddRefusesACachedNameAndEmptyNamesAreNeverFound) {
  TestCache cache;
  auto a = cache.Put("a");
  auto other = std::make_shared<MemoryStream>(std::string("zz"));
  EXPECT_FALSE(cache.Add(other, "A", "x"));
  EXPECT_EQ(cache.Count(), 1u);
  EXPECT_EQ(cache.IndexOf(""), -1);
  // 'a' is 97, doubled 194, plus 'b' (98) gives 292.
  EXPECT_EQ(CacheNameHash("ab"), (uint32_t{'a'} << 1) + 'b');
  cache.Release(a);
}

}  // namespace
}  // namespace kel
