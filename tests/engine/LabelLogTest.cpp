/*
 * Checks TLabelLog: an absent name reads as -1 and an empty name is refused. A plain set only
 * raises a value, while a forced set overwrites it. Names match without regard to case. A saved
 * log loads back whole, and a stream it did not write is refused and leaves the log empty.
 */
#include "engine/interpreter/LabelLog.h"

#include <gtest/gtest.h>

namespace kel {
namespace {

TEST(LabelLog, KeepsTheLargestUnlessForced) {
  TLabelLog log;
  EXPECT_EQ(log.GetValue("startup.s@@top"), -1);
  EXPECT_FALSE(log.SetValue("", 5, true));
  EXPECT_TRUE(log.SetValue("startup.s@@top", 7, false));
  EXPECT_FALSE(log.SetValue("startup.s@@top", 3, false));
  EXPECT_FALSE(log.SetValue("startup.s@@top", 7, false));
  EXPECT_EQ(log.GetValue("StartUp.s@@TOP"), 7);  // names compare folded
  EXPECT_TRUE(log.SetValue("startup.s@@top", 3, true));
  EXPECT_EQ(log.GetValue("startup.s@@top"), 3);
  EXPECT_TRUE(log.SetValue("neg", -1, true));
  EXPECT_FALSE(log.SetValue("neg2", -1, false));  // -1 is what an absent name counts as
  EXPECT_TRUE(log.SetValue("neg2", 0, false));
}

TEST(LabelLog, RoundTripsAndRefusesForeignStreams) {
  TLabelLog log;
  // i * 3 - 1 gives -1 at i = 0, so the round trip also carries an entry holding the absent value,
  // stored through a forced set.
  for (int i = 0; i < 300; ++i) log.SetValue("file" + std::to_string(i), i * 3 - 1, true);
  MemoryStream stream;
  ASSERT_TRUE(log.SaveToStream(stream));
  stream.Seek(0, SeekOrigin::Begin);
  TLabelLog loaded;
  ASSERT_TRUE(loaded.LoadFromStream(stream));
  for (int i = 0; i < 300; ++i) EXPECT_EQ(loaded.GetValue("file" + std::to_string(i)), i * 3 - 1);

  MemoryStream junk(std::string(64, 'x'));
  EXPECT_FALSE(loaded.LoadFromStream(junk));
  EXPECT_EQ(loaded.GetValue("file1"), -1);
}

}  // namespace
}  // namespace kel
