// Fixed records of the stream forms: fields at offsets, short strings clamped to their
// field and cut on whole characters, all-or-nothing reads, and the stored-number encodings.

#include "foundation/RecordBlock.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace kel {
namespace {

TEST(RecordBlock, FieldsSitWhereTheyAreWritten) {
  RecordBlock b(16);
  b.SetI32(0, -2);
  b.SetU8(4, 7);
  b.SetF32(5, 1.5f);
  b.SetU32(12, 0xA1B2C3D4);
  MemoryStream out;
  ASSERT_TRUE(b.WriteTo(out));
  const std::string bytes = out.Bytes();
  EXPECT_EQ(bytes.substr(0, 5), std::string("\xFE\xFF\xFF\xFF\x07", 5));
  EXPECT_EQ(bytes.substr(12), "\xD4\xC3\xB2\xA1");
  EXPECT_EQ(b.F32(5), 1.5f);
  // Outside the record: reads 0, writes nothing.
  b.SetU32(13, 1);
  EXPECT_EQ(b.U32(13), 0u);
  EXPECT_EQ(b.U8(16), 0);
  EXPECT_TRUE(b.Bytes(10, 7).empty());
}

TEST(RecordBlock, ShortStringsStayInTheirField) {
  RecordBlock b(130);
  b.SetShortString(0, 128, std::string(200, 'a'));
  EXPECT_EQ(b.ShortString(0, 128), std::string(127, 'a'));
  // 126 ASCII bytes and a double-byte character do not fit 127: the character goes whole.
  b.SetShortString(0, 128, std::string(126, 'a') + "\x82\xA0");
  EXPECT_EQ(b.ShortString(0, 128), std::string(126, 'a'));
  b.SetShortString(0, 128, "");
  EXPECT_EQ(b.U8(1), 0) << "the rest of the field is zeroed";
  // A length byte beyond the field, as a damaged file may hold, reads only the field.
  b.SetU8(0, 255);
  EXPECT_EQ(b.ShortString(0, 128).size(), 127u);
  EXPECT_EQ(GetShortString({}), "");
}

TEST(RecordBlock, ReadsWholeOrNotAtAll) {
  RecordBlock b(8);
  b.SetU8(0, 9);
  MemoryStream shortStream(std::string(7, '\x01'));
  EXPECT_FALSE(b.ReadFrom(shortStream));
  EXPECT_EQ(b.U8(0), 9);
  EXPECT_EQ(shortStream.Position(), 0);
  MemoryStream full(std::string(9, '\x01'));
  ASSERT_TRUE(b.ReadFrom(full));
  EXPECT_EQ(b.U8(0), 1);
  EXPECT_EQ(full.Position(), 8);
}

TEST(RecordBlock, StoredNumberEncodings) {
  struct Row {
    int32_t value, written, readBack;
  };
  for (const Row& r : {Row{0, -1, 0}, Row{5, 5, 5}, Row{-7, -7, -7}, Row{2000, 2000, 2000}}) {
    EXPECT_EQ(ZeroAsMinusOne(r.value), r.written);
    EXPECT_EQ(StoredOrDefault(r.written, 100), r.readBack);
  }
  EXPECT_EQ(StoredOrDefault(0, 100), 100);
  EXPECT_EQ(RoundToInt32(2.5f), 3);
  EXPECT_EQ(RoundToInt32(-2.5f), -3);
  EXPECT_EQ(RoundToInt32(std::numeric_limits<float>::quiet_NaN()), 0);
  EXPECT_EQ(RoundToInt32(1e20f), INT32_MAX);
  EXPECT_EQ(RoundToInt32(-1e20f), INT32_MIN);
}

}  // namespace
}  // namespace kel
