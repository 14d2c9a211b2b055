// The snapshots: names unique after folding, replacement in place, the stream form, damaged
// sets refused whole, and the script-data budget they draw on.

#include "screens/KelStackSaveData.h"

#include <gtest/gtest.h>

#include "foundation/LittleEndian.h"
#include "foundation/ScriptMemory.h"

namespace kel {
namespace {

std::string Saved(KelStackSaveData& set) {
  MemoryStream out;
  EXPECT_TRUE(set.SaveToStream(out));
  return out.Bytes();
}

TEST(KelStackSaveData, NamesFoldAndReplaceInPlace) {
  KelStackSaveData set;
  EXPECT_FALSE(set.Put("", "x"));
  EXPECT_EQ(Saved(set), std::string(4, '\0')) << "an empty set is a zero count";
  ASSERT_TRUE(set.Put("First", "1"));
  ASSERT_TRUE(set.Put("second", ""));
  ASSERT_TRUE(set.Put("FIRST", "one"));
  EXPECT_EQ(set.Count(), 2);
  EXPECT_EQ(set.IndexOf("first"), 0);
  EXPECT_EQ(set.Name(0), "FIRST") << "the new spelling";
  EXPECT_EQ(*set.Data(0), "one");
  EXPECT_EQ(*set.Data(1), "") << "a zero-length snapshot is an entry";
  EXPECT_EQ(set.Data(2), nullptr);
  EXPECT_EQ(set.Name(-1), "");
  // The stream form, in list order.
  const std::string bytes = Saved(set);
  EXPECT_EQ(bytes, std::string("\x02\0\0\0\x05\0FIRST\x03\0\0\0one\x06\0second\0\0\0\0", 4 + 2 + 5 + 4 + 3 + 2 + 6 + 4));
  KelStackSaveData back;
  MemoryStream in(bytes);
  ASSERT_TRUE(back.LoadFromStream(in));
  EXPECT_EQ(Saved(back), bytes);
  EXPECT_TRUE(back.DeleteByName("Second"));
  EXPECT_FALSE(back.DeleteByName("second"));
  EXPECT_FALSE(back.DeleteAt(1));
  EXPECT_EQ(back.Count(), 1);
  back.Clear();
  EXPECT_EQ(back.Count(), 0);
}

TEST(KelStackSaveData, DamagedSetsAreRefusedWhole) {
  KelStackSaveData set;
  set.Put("kept", "bytes");
  const std::string before = Saved(set);
  auto u32 = [](uint32_t v) {
    std::string s(4, '\0');
    PutU32(reinterpret_cast<uint8_t*>(s.data()), v);
    return s;
  };
  const std::string cases[] = {
      "",                                                   // no count
      u32(0xFFFFFFFF),                                      // a count no stream could hold
      u32(1) + std::string("\x02\0ab", 4),                  // no size
      u32(1) + std::string("\x02\0ab", 4) + u32(0x7FFFFFFF),  // a size past the end
      u32(2) + std::string("\x01\0a", 3) + u32(0),          // the second entry missing
  };
  for (const std::string& bytes : cases) {
    MemoryStream in(bytes);
    EXPECT_FALSE(set.LoadFromStream(in)) << bytes.size();
    MemoryStream skip(bytes);
    EXPECT_FALSE(set.SkipStream(skip));
    EXPECT_EQ(Saved(set), before);
  }
  // Skipping a sound set reads past it and keeps the current snapshots.
  KelStackSaveData other;
  other.Put("elsewhere", std::string(100, 'z'));
  MemoryStream sound(Saved(other) + "after");
  ASSERT_TRUE(set.SkipStream(sound));
  EXPECT_EQ(sound.Remaining(), 5);
  EXPECT_EQ(Saved(set), before);
}

TEST(KelStackSaveData, SnapshotsDrawOnTheScriptBudget) {
  const uint64_t limit = ScriptMemory::Limit();
  const uint64_t base = ScriptMemory::Used();
  {
    KelStackSaveData set;
    ASSERT_TRUE(set.Put("a", std::string(1000, 'x')));
    EXPECT_EQ(ScriptMemory::Used(), base + 1001);
    ASSERT_TRUE(set.Put("A", std::string(10, 'x')));
    EXPECT_EQ(ScriptMemory::Used(), base + 11);
    ScriptMemory::SetLimit(base + 100);
    EXPECT_FALSE(set.Put("big", std::string(1000, 'x')));
    EXPECT_EQ(set.Count(), 1);
    MemoryStream in(Saved(set));
    ScriptMemory::SetLimit(limit);
  }
  EXPECT_EQ(ScriptMemory::Used(), base) << "all given back";
}

}  // namespace
}  // namespace kel
