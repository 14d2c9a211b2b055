/*
 * Tests the checked-stream envelope. Envelope wraps a body with WriteCheckedStream, which adds a
 * 12-byte header. ReadCheckedStream must give that body back, rewound to 0, and consume exactly
 * the envelope. It must refuse a damaged checksum word, a wrong magic, an oversized length or a
 * cut input.
 */
#include "foundation/CheckedStream.h"

#include <gtest/gtest.h>

#include "foundation/LittleEndian.h"

namespace kel {
namespace {

std::string Envelope(std::string_view body) {
  MemoryStream source{std::string(body)};
  // Leaves the source at offset 3 to show the body is still read from its start; the +1 keeps the
  // divisor non-zero, so the empty body gets 3 % 1 = 0.
  source.Seek(3 % (body.size() + 1), SeekOrigin::Begin);  // the writer rewinds
  MemoryStream dest;
  EXPECT_TRUE(WriteCheckedStream(source, dest));
  return dest.TakeBytes();
}

TEST(CheckedStreamTest, RoundTrip) {
  for (std::string body : {std::string(), std::string("1234567"), std::string(20, 'x'), std::string(100000, '\x81')}) {
    std::string env = Envelope(body);
    EXPECT_EQ(env.size(), body.size() + 12);
    // The trailing bytes must stay unread: the input position has to stop at the end of the
    // envelope.
    MemoryStream in(env + "trailing");
    auto out = ReadCheckedStream(in);
    ASSERT_TRUE(out) << body.size();
    EXPECT_EQ(out->Bytes(), body);
    EXPECT_EQ(out->Position(), 0);
    EXPECT_EQ(in.Position(), static_cast<int64_t>(env.size()));
  }
}

TEST(CheckedStreamTest, ChecksumCoversWholeWordsOnly) {
  std::string env = Envelope("abcdefghijklmnopqrst");  // 20 bytes: 16 covered, 4 not
  ASSERT_EQ(env.size(), 32u);
  // Bytes 12..31 hold the body. Flips in 12..27, the two covered 8-byte words, must be caught;
  // flips in 28..31, the 4-byte tail, pass unnoticed.
  for (size_t i = 12; i < 32; ++i) {
    std::string bad = env;
    bad[i] ^= 0x10;
    MemoryStream in(bad);
    EXPECT_EQ(ReadCheckedStream(in) != nullptr, i >= 28) << i;
  }
}

TEST(CheckedStreamTest, MalformedEnvelopes) {
  std::string env = Envelope("abcdefghijklmnop");
  std::string wrongMagic = env;
  wrongMagic[0] ^= 1;
  std::string longBody = env;
  // The u32 at offset 8 is the body length; 0xFFFFFFF0 points far past the input.
  PutU32(reinterpret_cast<uint8_t*>(longBody.data()) + 8, 0xFFFFFFF0u);
  // A cut to 11 bytes falls inside the header; a cut to 27 bytes leaves the 16-byte body one byte
  // short of 12 + 16 = 28.
  for (const std::string& bad : {wrongMagic, longBody, env.substr(0, 11), env.substr(0, 27), std::string()}) {
    MemoryStream in(bad);
    EXPECT_EQ(ReadCheckedStream(in), nullptr) << bad.size();
  }
}

}  // namespace
}  // namespace kel
