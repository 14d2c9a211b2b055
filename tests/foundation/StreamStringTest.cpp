/*
 * Tests the length-prefixed stream string, ByteReader's bounds checks, and seeking, reading and
 * writing on an in-memory MemoryStream.
 */
#include "foundation/StreamString.h"

#include <gtest/gtest.h>

#include "foundation/ByteReader.h"

namespace kel {
namespace {

TEST(StreamString, WriteAndRead) {
  MemoryStream s;
  WriteStreamString(&s, "");
  // The length prefix is two little-endian bytes, so an empty string writes two zero bytes.
  EXPECT_EQ(s.Bytes(), std::string("\0\0", 2));
  WriteStreamString(&s, "abc");
  s.Seek(0, SeekOrigin::Begin);
  EXPECT_EQ(ReadStreamString(&s), "");
  EXPECT_EQ(ReadStreamString(&s), "abc");
  // A null stream writes nothing and reads as an empty string.
  WriteStreamString(nullptr, "ignored");
  EXPECT_EQ(ReadStreamString(nullptr), "");
}

TEST(StreamString, ShortStreamYieldsOnlyWhatIsThere) {
  MemoryStream s(std::string("\x05\x00" "ab", 4));
  EXPECT_EQ(ReadStreamString(&s), "ab");
  MemoryStream strict(std::string("\x05\x00" "ab", 4));
  std::string out;
  // The pointer form returns the bytes that are present, while the reference form fails on the
  // short read.
  EXPECT_FALSE(ReadStreamString(strict, out));
}

TEST(StreamString, LengthLimit) {
  MemoryStream s;
  WriteStreamString(&s, std::string(65535, 'x'));
  // The 65535 bytes plus the 2-byte prefix make 65537.
  EXPECT_EQ(s.Size(), 65537);
  // 65536 does not fit the 16-bit prefix, so the write throws before anything is written.
  EXPECT_THROW(WriteStreamString(&s, std::string(65536, 'x')), StreamStringTooLong);
  EXPECT_EQ(s.Size(), 65537);  // nothing half-written
}

TEST(ByteReader, BoundsEveryRead) {
  const uint8_t data[] = {1, 0, 2, 0, 0, 0, 9};
  ByteReader r(data, sizeof data);
  // The bytes 1, 0 read as 1 and the bytes 2, 0, 0, 0 read as 2, which leaves one byte.
  EXPECT_EQ(r.U16(), 1);
  EXPECT_EQ(r.U32(), 2u);
  EXPECT_TRUE(r.ok());
  EXPECT_EQ(r.U16(), 0);  // only one byte left
  EXPECT_FALSE(r.ok());
  EXPECT_EQ(r.U8(), 0);  // stays failed
  ByteReader counts(data, sizeof data);
  // 0x40000000 items of 4 bytes are 2^32 bytes, far more than the 7 available.
  EXPECT_FALSE(counts.HasItems(0x40000000u, 4));
  // The prefix asks for 9 bytes where only 3 remain, so the read fails and returns an empty
  // string.
  ByteReader str(std::string_view("\x09\x00" "abc", 5));
  EXPECT_EQ(str.StreamString(), "");
  EXPECT_FALSE(str.ok());
}

TEST(MemoryStreamTest, SeekReadWrite) {
  MemoryStream s;
  s.WriteU32(0x11223344);
  s.WriteF64(1.5);
  EXPECT_EQ(s.Seek(0, SeekOrigin::Begin), 0);
  uint32_t v;
  double d;
  EXPECT_TRUE(s.ReadU32(v));
  EXPECT_TRUE(s.ReadF64(d));
  EXPECT_EQ(v, 0x11223344u);
  EXPECT_EQ(d, 1.5);
  EXPECT_FALSE(s.ReadU32(v));
  // Seeking before the start or past the end returns -1.
  EXPECT_EQ(s.Seek(-1, SeekOrigin::Begin), -1);
  EXPECT_EQ(s.Seek(1, SeekOrigin::End), -1);
  std::string big;
  s.Seek(0, SeekOrigin::Begin);
  EXPECT_FALSE(s.ReadBytes(big, 1u << 30));  // no allocation past the stream
}

}  // namespace
}  // namespace kel
