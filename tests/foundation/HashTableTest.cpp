/*
 * Exercises the string cache and the hash table through their public calls. The cache has a fixed
 * number of slots and replaces entries round-robin. The table finds small data blobs by
 * case-folded name and persists itself as a 32-byte header followed by a compressed, scrambled
 * body. Save and MemoryStream carry bytes between tables, so a save, load and save cycle can be
 * compared byte for byte. MakeStream and Body build streams by hand to feed LoadFromStream older
 * versions, foreign headers and damaged bodies: header faults throw HashTableError, while body
 * faults return false and leave the table empty.
 */
#include "foundation/HashTable.h"

#include <gtest/gtest.h>

#include <cstring>

#include "foundation/ArchiveKeys.h"
#include "foundation/Compressor.h"
#include "foundation/LittleEndian.h"
#include "foundation/Scrambler.h"
#include "foundation/StreamString.h"
#include "foundation/StringCache.h"
#include "tests/support/TempDir.h"

namespace kel {
namespace {

TEST(StringCacheTest, RoundRobinReplacement) {
  TStringCache cache(32);
  // Thirty-three adds into 32 slots make the 33rd wrap back to the first slot, so "name0" is the
  // entry lost.
  for (int i = 0; i < 33; ++i) cache.Add("name" + std::to_string(i), static_cast<uintptr_t>(i + 100));
  EXPECT_EQ(cache.GetValue("name0", 7), 7u);  // overwritten by the 33rd
  EXPECT_EQ(cache.GetValue("name1", 7), 101u);
  EXPECT_EQ(cache.GetValue("name32", 7), 132u);
  cache.Add("name1", 5);  // present: replaced in place, nothing evicted
  EXPECT_EQ(cache.GetValue("name1", 7), 5u);
  EXPECT_EQ(cache.GetValue("name2", 7), 102u);
  EXPECT_EQ(cache.GetValue("NAME1", 7), 7u);  // exact names
  // An empty name is never found, so the default comes back even after adding it.
  cache.Add("", 9);
  EXPECT_EQ(cache.GetValue("", 7), 7u);
  cache.Clear();
  EXPECT_EQ(cache.GetValue("name1", 7), 7u);
}

// The 0xFFFF start makes a failed lookup show up as 65535 as well as through the expectation.
uint16_t Get16(THashTable& t, std::string_view name) {
  uint16_t v = 0xFFFF;
  EXPECT_TRUE(t.GetData(name, &v, 2)) << name;
  return v;
}

// Hands back the whole serialized byte string, so two saves can be compared directly.
std::string Save(const THashTable& t) {
  MemoryStream s;
  EXPECT_TRUE(t.SaveToStream(s));
  return s.TakeBytes();
}

TEST(HashTableTest, SetAndGetByFoldedName) {
  // With 1000 names in 256 buckets the chains average about four, so lookups must walk past
  // collisions.
  THashTable t(256);
  for (uint16_t i = 0; i < 1000; ++i) ASSERT_TRUE(t.SetData("Dir\\File" + std::to_string(i) + ".PNG", &i, 2));
  EXPECT_EQ(t.Count(), 1000u);
  EXPECT_EQ(Get16(t, "dir\\file7.png"), 7);
  EXPECT_EQ(Get16(t, "DIR\\FILE999.png"), 999);
  uint16_t v = 4242;
  EXPECT_TRUE(t.SetData("dir\\FILE7.png", &v, 2));  // overwrites in place
  EXPECT_EQ(t.Count(), 1000u);
  EXPECT_EQ(Get16(t, "Dir\\File7.PNG"), 4242);
  EXPECT_FALSE(t.GetData("dir\\file1000.png", &v, 2));
  // A null buffer with size 0 only asks whether the name exists.
  EXPECT_TRUE(t.GetData("dir\\file1.png", nullptr, 0));
  EXPECT_FALSE(t.SetData("", &v, 2));
  EXPECT_FALSE(t.GetData("", &v, 2));
  uint32_t wide = 0;
  // Each record holds two bytes, so asking for four is refused rather than reading into the next
  // record.
  EXPECT_FALSE(t.GetData("dir\\file999.png", &wide, 4));  // would run past the data
  t.Clear();
  EXPECT_EQ(t.Count(), 0u);
  EXPECT_FALSE(t.GetData("dir\\file7.png", &v, 2));
}

TEST(HashTableTest, SaveAndLoad) {
  // Both bucket counts are run so that header and layout hold for each table size.
  for (uint32_t buckets : {256u, 512u}) {
    THashTable t(buckets);
    // Multiplying by 7919 spreads the names over the buckets; the largest, 2999 * 7919 = 23749081,
    // still fits in an int.
    for (uint16_t i = 0; i < 3000; ++i) t.SetData("entry\\" + std::to_string(i * 7919), &i, 2);
    std::string bytes = Save(t);
    EXPECT_EQ(bytes.substr(0, 16), std::string("HashVer1.3\0\0\0\0\0\0", 16));
    THashTable back(buckets);
    MemoryStream in(bytes);
    ASSERT_TRUE(back.LoadFromStream(in));
    // Loading must consume exactly the saved bytes, leaving the stream at its end.
    EXPECT_EQ(in.Position(), static_cast<int64_t>(bytes.size()));
    EXPECT_EQ(back.Count(), 3000u);
    for (uint16_t i = 0; i < 3000; i += 37) EXPECT_EQ(Get16(back, "ENTRY\\" + std::to_string(i * 7919)), i);
    // Identical bytes on re-save show that loading keeps bucket order and data layout.
    EXPECT_EQ(Save(back), bytes);
  }
}

TEST(HashTableTest, LoadFromFile) {
  test::TempDir dir;
  THashTable t(512);
  uint16_t v = 3;
  t.SetData("a", &v, 2);
  dir.Write("x.hash", Save(t));
  THashTable back(512);
  EXPECT_TRUE(back.LoadFromFile(dir / "x.hash"));
  EXPECT_EQ(Get16(back, "A"), 3);
  // A missing file gives false rather than an exception.
  EXPECT_FALSE(back.LoadFromFile(dir / "missing.hash"));
}

// A stream from raw parts: tag, bucket count, record count, data size, and a body that is
// compressed and scrambled as the format wants.
std::string MakeStream(std::string_view tag, uint32_t buckets, uint32_t count, uint32_t dataSize,
                       std::string_view body) {
  std::string packed = CompressBytes(body);
  ScrambleBlock(packed.data(), packed.size(), ScrambleMode::Encipher, keys::kHashTableKey);
  // Tag bytes beyond the tag's length stay zero, so a 10-byte tag gets six zero pad bytes within
  // its 16.
  std::string h(32, '\0');
  std::memcpy(h.data(), tag.data(), tag.size());
  auto* p = reinterpret_cast<uint8_t*>(h.data());
  PutU32(p + 16, buckets);
  PutU32(p + 20, count);
  PutU32(p + 24, dataSize);
  // The packed length tells the loader where the body ends, which the cut-short case depends on.
  PutU32(p + 28, static_cast<uint32_t>(packed.size()));
  return h + packed;
}

// Two buckets: bucket 0 holds "b" -> offset 2, bucket 1 holds "ab" -> offset 0 (each name's
// bucket is the sum of byte * position, mod 2); the record hashes are 1.3 only; then the data.
std::string Body(bool withHashes, uint64_t bOffset = 2) {
  MemoryStream s;
  // Counting positions from 1, "b" sums to 98 (even, bucket 0) and "ab" to 97 + 196 = 293 (odd,
  // bucket 1).
  s.WriteU16(1);
  WriteStreamString(&s, "b");
  s.WriteU64(bOffset);
  if (withHashes) s.WriteU32(0xDEADBEEF);  // ignored: recomputed on load
  s.WriteU16(1);
  WriteStreamString(&s, "ab");
  s.WriteU64(0);
  if (withHashes) s.WriteU32(0);
  // Offset 0 holds 0x0011 for "ab" and offset 2 holds 0x0022 for "b", each two bytes
  // little-endian.
  s.WriteBytes(std::string_view("\x11\x00\x22\x00", 4));
  return s.TakeBytes();
}

TEST(HashTableTest, ReadsVersion12AndWritesVersion13) {
  THashTable t(2);
  // Version 1.2 uses an upper-case tag and stores no record hashes, hence Body(false).
  MemoryStream in(MakeStream("HASHVER1.2", 2, 2, 4, Body(false)));
  ASSERT_TRUE(t.LoadFromStream(in));
  EXPECT_EQ(Get16(t, "AB"), 0x11);
  EXPECT_EQ(Get16(t, "b"), 0x22);
  std::string saved = Save(t);
  // Save writes the 1.3 tag whatever version was loaded.
  EXPECT_EQ(saved.substr(0, 10), "HashVer1.3");
  THashTable again(2);
  MemoryStream in2(saved);
  ASSERT_TRUE(again.LoadFromStream(in2));
  EXPECT_EQ(Get16(again, "b"), 0x22);
}

TEST(HashTableTest, ForeignTagOrSizeRaisesTheSystemMessage) {
  THashTable t(256);
  // Only the tag is wrong here, and the header check rejects it with the header message before the
  // zero body matters.
  MemoryStream wrongTag(MakeStream("HashVer1.4", 256, 0, 0, std::string(512, '\0')));
  try {
    t.LoadFromStream(wrongTag);
    FAIL();
  } catch (const HashTableError& e) {
    EXPECT_STREQ(e.what(), kHashTableHeaderMessage);
  }
  THashTable small(256);
  // A table saved with 512 buckets is refused by a 256-bucket table, so the header's bucket count
  // must match the constructor's.
  MemoryStream big(Save(THashTable(512)));
  try {
    small.LoadFromStream(big);
    FAIL();
  } catch (const HashTableError& e) {
    EXPECT_STREQ(e.what(), kHashTableSizeMessage);
  }
  MemoryStream empty;
  EXPECT_THROW(t.LoadFromStream(empty), HashTableError);
}

TEST(HashTableTest, BrokenBodiesAreRefused) {
  const std::string valid = MakeStream("HashVer1.3", 2, 2, 4, Body(true));
  // Twenty bytes end the body partway through the records.
  std::string shortBody = MakeStream("HashVer1.3", 2, 2, 4, Body(true).substr(0, 20));
  // Offset 5 plus two bytes runs past the four data bytes.
  std::string offsetPastData = MakeStream("HashVer1.3", 2, 2, 4, Body(true, 5));
  // The header claims three records while the buckets hold two.
  std::string countMismatch = MakeStream("HashVer1.3", 2, 3, 4, Body(true));
  std::string dataPastBody = MakeStream("HashVer1.3", 2, 2, 5, Body(true));
  std::string packedCut = valid.substr(0, valid.size() - 1);
  std::string scrambled = valid;
  // The flipped byte lies inside the packed body, just past the 32-byte header.
  scrambled[40] ^= 0x55;
  for (const std::string& bad : {shortBody, offsetPastData, countMismatch, dataPastBody, packedCut, scrambled,
                                 valid.substr(0, 20)}) {
    THashTable t(2);
    uint16_t v = 1;
    t.SetData("old", &v, 2);
    MemoryStream in(bad);
    // Unlike header faults, these return false, and each refused load still discards the earlier
    // "old" entry.
    EXPECT_FALSE(t.LoadFromStream(in));
    EXPECT_EQ(t.Count(), 0u);
    EXPECT_FALSE(t.GetData("old", &v, 2));
  }
  THashTable t(2);
  MemoryStream in(valid);
  // The undamaged stream loads, so each failure above comes from its own damage.
  EXPECT_TRUE(t.LoadFromStream(in));
}

}  // namespace
}  // namespace kel
