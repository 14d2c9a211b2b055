#include "foundation/Compressor.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "foundation/ByteReader.h"
#include "foundation/LittleEndian.h"

namespace kel {
namespace {

std::string RandomBytes(size_t n, uint32_t seed, int alphabet = 256) {
  std::mt19937 rng(seed);
  std::string s(n, '\0');
  for (char& c : s) c = static_cast<char>(rng() % static_cast<uint32_t>(alphabet));
  return s;
}

std::string Repeat(std::string_view unit, size_t n) {
  std::string s;
  while (s.size() < n) s += unit;
  s.resize(n);
  return s;
}

std::string AllByteValues() {
  std::string s;
  for (int round = 0; round < 4; ++round)
    for (int c = 0; c < 256; ++c) s.push_back(static_cast<char>(c));
  return s;
}

// A block built to fill the pair-count table: a walk over 95 symbols that never repeats a
// pair, laced every 24 bytes with one of 8 fixed pairs. Those are frequent enough to be
// replaced, and each replacement adds new distinct pairs with the code around every
// occurrence, until no free slot is left.
std::string FullTableBlock() {
  constexpr int kWalk = 95;
  std::mt19937 rng(12345);
  std::vector<bool> seen(kWalk * kWalk);
  std::string s(1, '\0');
  int cur = 0;
  while (s.size() < 8192) {
    if (s.size() % 24 == 0) {
      int k = static_cast<int>(rng() % 8);
      s.push_back(static_cast<char>(kWalk + 2 * k));
      s.push_back(static_cast<char>(kWalk + 2 * k + 1));
    }
    int next = static_cast<int>(rng() % kWalk);
    for (int tries = 0; tries < kWalk && seen[static_cast<size_t>(cur * kWalk + next)]; ++tries) next = (next + 1) % kWalk;
    seen[static_cast<size_t>(cur * kWalk + next)] = true;
    s.push_back(static_cast<char>(next));
    cur = next;
  }
  s.resize(8192);
  return s;
}

struct RoundTripCase {
  const char* name;
  std::string data;
};

void PrintTo(const RoundTripCase& c, std::ostream* os) { *os << c.name; }

class CompressorRoundTrip : public ::testing::TestWithParam<RoundTripCase> {};

TEST_P(CompressorRoundTrip, DecompressesToTheSource) {
  const std::string& data = GetParam().data;
  std::string packed = CompressBytes(data);
  std::string out;
  ASSERT_TRUE(DecompressBytes(packed, true, out));
  EXPECT_EQ(out, data);
  // Block lengths as u32 and no stream header: the identifier archive's form.
  std::string blocks;
  EncodePairBlocks(data, false, blocks);
  ASSERT_TRUE(DecodePairBlocks(blocks, false, data.size(), out));
  EXPECT_EQ(out, data);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CompressorRoundTrip,
    ::testing::Values(RoundTripCase{"Empty", ""}, RoundTripCase{"OneByte", "x"},
                      RoundTripCase{"Block8191", RandomBytes(8191, 1, 16)},
                      RoundTripCase{"Block8192", RandomBytes(8192, 2, 16)},
                      RoundTripCase{"Block8193", RandomBytes(8193, 3, 16)},
                      RoundTripCase{"Random", RandomBytes(100000, 4)},
                      RoundTripCase{"Repetitive", Repeat("abcabcabd", 300000)},
                      RoundTripCase{"OneValue", std::string(70000, '\0')},
                      RoundTripCase{"AllByteValues", AllByteValues()},
                      RoundTripCase{"FullPairTable", FullTableBlock()}),
    [](const auto& param) { return std::string(param.param.name); });

TEST(CompressorTest, EmptySourceGivesTheBareTable) {
  const std::string expect("\x31\x50\x43\xFF\x01\0\0\0\0\0\0\0\xFE\x7F\xFE\xFF\0\0", 18);
  EXPECT_EQ(CompressBytes(""), expect);
  MemoryStream source;
  auto packed = CompressStream(source, CompressMode::Compress);
  ASSERT_TRUE(packed);
  EXPECT_EQ(packed->Position(), 0);
  EXPECT_EQ(packed->Bytes(), expect);
  packed->Seek(5, SeekOrigin::Begin);  // decompression reads from the start regardless
  auto plain = CompressStream(*packed, CompressMode::Decompress);
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain->Size(), 0);
}

TEST(CompressorTest, RepetitiveDataShrinks) {
  std::string data = Repeat("\x82\xA0\x82\xA2 script line;\r\n", 100000);
  EXPECT_LT(CompressBytes(data).size(), data.size() / 4);
}

std::string Header(uint32_t flags, uint32_t size) {
  std::string h(12, '\0');
  auto* p = reinterpret_cast<uint8_t*>(h.data());
  PutU32(p, kCompressedMagic);
  PutU32(p + 4, flags);
  PutU32(p + 8, size);
  return h;
}

TEST(CompressorTest, LegacyAndU32LengthLayouts) {
  std::string data = Repeat("legacy layout ", 20000);
  std::string blocks;
  EncodePairBlocks(data, false, blocks);
  std::string out;
  ASSERT_TRUE(DecompressBytes(Header(0, static_cast<uint32_t>(data.size())) + blocks, true, out));
  EXPECT_EQ(out, data);

  std::string legacy(4, '\0');
  PutU32(reinterpret_cast<uint8_t*>(legacy.data()), static_cast<uint32_t>(data.size()));
  legacy += blocks;
  EXPECT_FALSE(DecompressBytes(legacy, true, out));
  ASSERT_TRUE(DecompressBytes(legacy, false, out));
  EXPECT_EQ(out, data);
}

// A hand-made block: pair table (count byte, entries), u16 length, packed bytes.
std::string Block(std::string_view table, std::string_view packed) {
  std::string b(table);
  b.push_back(static_cast<char>(packed.size() & 0xFF));
  b.push_back(static_cast<char>(packed.size() >> 8));
  b += packed;
  return b;
}
// 65 literals and the entry of code 0x41 = ('a', 'b'); 128 literals and the entry of code
// 0xC2 (a literal written as an entry); 61 literals to code 255.
const std::string kPairTable = "\xC0" "ab" "\xFF\xC2\xBC";

TEST(CompressorTest, HandMadeBlockExpands) {
  std::string out;
  ASSERT_TRUE(DecompressBytes(Header(1, 5) + Block(kPairTable, "AxA"), true, out));
  EXPECT_EQ(out, "abxab");
}

struct BrokenCase {
  const char* name;
  std::string stream;
  bool strict;
};

void PrintTo(const BrokenCase& c, std::ostream* os) { *os << c.name; }

class BrokenStream : public ::testing::TestWithParam<BrokenCase> {};

TEST_P(BrokenStream, IsRefused) {
  std::string out;
  EXPECT_FALSE(DecompressBytes(GetParam().stream, GetParam().strict, out));
  MemoryStream source(GetParam().stream);
  EXPECT_EQ(CompressStream(source, CompressMode::Decompress, GetParam().strict), nullptr);
}

std::string ValidStream() { return CompressBytes(Repeat("valid stream ", 4000)); }

INSTANTIATE_TEST_SUITE_P(
    Cases, BrokenStream,
    ::testing::Values(
        BrokenCase{"NoMagicWhenStrict", std::string("\x05\0\0\0", 4) + Block("\xFF\xFF\x01", "hello"), true},
        BrokenCase{"TooShort", "\x31\x50", false},
        BrokenCase{"HeaderCut", Header(1, 0).substr(0, 8), true},
        BrokenCase{"DeclaredOver512MB", Header(1, 0x20000001u) + Block("\xFF\xFF\x01", "x"), true},
        // An entry run from code 250 that would define codes 250..259.
        // Literals to code 250, then a run of 10 entries for codes 251..260.
        BrokenCase{"TableRunsPastCode255", Header(1, 1) + "\xFF\x80\xF8\xFA\x09" + std::string(40, '\x01'), true},
        BrokenCase{"TableCut", Header(1, 1) + "\xC0", true},
        BrokenCase{"LengthPastInput", Header(1, 3) + Block(kPairTable, "xyz").substr(0, kPairTable.size() + 2 + 2), true},
        BrokenCase{"ExpandsPastDeclaredSize", Header(1, 4) + Block(kPairTable, "AxA"), true},
        BrokenCase{"ShorterThanDeclared", Header(1, 6) + Block(kPairTable, "AxA"), true},
        // Code 0x41 = (0x42, 'x') and 0x42 = (0x41, 'y'): an endless expansion.
        BrokenCase{"CyclicPairs", Header(1, 100) + Block(std::string("\xC0" "Bx" "\x00" "Ay" "\xFF\xC3\xBB", 9), "A"), true},
        BrokenCase{"TruncatedValidStream", ValidStream().substr(0, ValidStream().size() - 1), true}),
    [](const auto& param) { return std::string(param.param.name); });

// The block format read the plain way: a byte stack of 256 entries, every code expanded
// afresh. The decoder under test must agree with it on every input, broken ones included.
bool StackDecode(std::string_view blocks, bool u16Lengths, size_t expectedSize, std::string& out) {
  ByteReader r(blocks);
  out.clear();
  while (!r.AtEnd()) {
    uint8_t left[256], right[256] = {};
    for (int c = 0; c < 256; ++c) left[c] = static_cast<uint8_t>(c);
    unsigned c = 0;
    for (;;) {
      unsigned count = r.U8();
      if (!r.ok()) return false;
      if (count > 127) {
        c += count - 127;
        count = 0;
      }
      if (c > 255) break;
      for (unsigned i = 0; i <= count; ++i, ++c) {
        if (c > 255) return false;
        left[c] = r.U8();
        if (left[c] != c) right[c] = r.U8();
      }
      if (!r.ok()) return false;
      if (c > 255) break;
    }
    size_t len = u16Lengths ? r.U16() : r.U32();
    std::string_view packed = r.Bytes(len);
    if (!r.ok()) return false;
    std::vector<uint8_t> stack;
    size_t i = 0;
    for (;;) {
      uint8_t ch;
      if (!stack.empty()) {
        ch = stack.back();
        stack.pop_back();
      } else if (i < packed.size()) {
        ch = static_cast<uint8_t>(packed[i++]);
      } else {
        break;
      }
      if (left[ch] == ch) {
        if (out.size() == expectedSize) return false;
        out.push_back(static_cast<char>(ch));
      } else {
        if (stack.size() + 2 > 256) return false;
        stack.push_back(right[ch]);
        stack.push_back(left[ch]);
      }
    }
  }
  return out.size() == expectedSize;
}

TEST(CompressorTest, DecoderAgreesWithThePlainStackDecoder) {
  std::mt19937 rng(2024);
  const std::string sources[] = {Repeat("abcabcabd", 20000), RandomBytes(30000, 5, 12), FullTableBlock(),
                                 Repeat("\x82\xA0\x82\xA2\x82\xA4", 9000)};
  std::string encoded[std::size(sources)][2];
  for (size_t i = 0; i < std::size(sources); ++i) {
    EncodePairBlocks(sources[i], false, encoded[i][0]);
    EncodePairBlocks(sources[i], true, encoded[i][1]);
  }
  int agreedBroken = 0;
  for (int round = 0; round < 3000; ++round) {
    size_t which = static_cast<size_t>(round) % std::size(sources);
    const std::string& src = sources[which];
    bool u16 = (round / 4) % 2 == 0;
    std::string blocks = encoded[which][u16];
    int flips = round % 5;  // round 0, 5, ... stay intact
    for (int f = 0; f < flips; ++f) blocks[rng() % blocks.size()] = static_cast<char>(rng());
    size_t expected = round % 7 == 6 ? rng() % (2 * src.size()) : src.size();
    std::string got, want;
    bool ok = DecodePairBlocks(blocks, u16, expected, got);
    ASSERT_EQ(ok, StackDecode(blocks, u16, expected, want)) << round;
    if (ok) {
      ASSERT_EQ(got, want) << round;
    } else {
      ++agreedBroken;
    }
    if (flips == 0 && expected == src.size()) {
      ASSERT_EQ(got, src) << round;
    }
  }
  EXPECT_GT(agreedBroken, 100);
}

TEST(CompressorTest, DeepestAcyclicExpansionFitsTheStack) {
  // Code c = (c - 1, 0) for c = 1..255: a left spine 255 pairs long, the deepest a table can
  // define; expanding code 255 needs all 256 stack entries.
  std::string table = "\x80";  // code 0 literal, then the entry of code 1
  table += {'\0', '\0'};
  table.push_back('\x7D');  // 126 entries: codes 2..127
  for (int c = 2; c <= 127; ++c) table += {static_cast<char>(c - 1), '\0'};
  table.push_back('\x7F');  // 128 entries: codes 128..255
  for (int c = 128; c <= 255; ++c) table += {static_cast<char>(c - 1), '\0'};
  std::string out;
  ASSERT_TRUE(DecodePairBlocks(Block(table, "\xFF\xFF"), true, 512, out));
  EXPECT_EQ(out, std::string(512, '\0'));
}

}  // namespace
}  // namespace kel
