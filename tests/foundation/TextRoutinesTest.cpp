#include "foundation/TextRoutines.h"

#include <gtest/gtest.h>

#include <limits>

#include "foundation/ArgbColor.h"
#include "foundation/StringWriter.h"

namespace kel {
namespace {

// "あい" in CP932 is 82 A0 82 A2; "ソ" is 83 5C (a 0x5C trail byte).
const std::string kA = "\x82\xA0", kI = "\x82\xA2", kSo = "\x83\x5C";

TEST(SJIS, LeadBytes) {
  for (int b = 0; b < 256; ++b) {
    bool expected = (b >= 0x81 && b <= 0x9F) || b >= 0xE0;
    EXPECT_EQ(IsSJISLeadByte(static_cast<uint8_t>(b)), expected) << b;
  }
}

TEST(SJIS, LengthCopyPos) {
  std::string text = kA + kI + "x";
  EXPECT_EQ(SJISLength(text), 3);
  EXPECT_EQ(SJISLength(""), 0);
  EXPECT_EQ(SJISPos("x", text), 3);
  EXPECT_EQ(SJISPos("q", text), 0);
  EXPECT_EQ(SJISCopy(text, 2, 2), kI + "x");
  EXPECT_EQ(SJISCopy(text, 3, 10), "x");
  // A lead byte at the very end counts as a character of its own.
  EXPECT_EQ(SJISLength("a\x82"), 2);
  EXPECT_EQ(SJISCopy("a\x82", 2, 1), "\x82");
  // The 0x5C trail byte stays inside its character.
  EXPECT_EQ(SJISLength(kSo + "\\"), 2);
  EXPECT_EQ(SJISCopy(kSo + "\\", 1, 1), kSo);
}

// Bounds at the ends of the integer range: start + count must not wrap.
TEST(SJIS, CopyAndTrimAtIntegerLimits) {
  constexpr int kMax = std::numeric_limits<int>::max(), kMin = std::numeric_limits<int>::min();
  struct Case {
    int start, count;
    const char* copy;
  } cases[] = {
      {2, kMax, "bc"}, {kMax, kMax, ""}, {kMin, kMax, ""}, {kMin, 3, ""}, {1, kMin, ""}, {-5, 7, "a"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SJISCopy("abc", c.start, c.count), c.copy) << c.start << "," << c.count;
    EXPECT_EQ(TrimSpaces("abc", c.start, c.count), c.copy) << c.start << "," << c.count;
  }
}

TEST(SJIS, TrimSpaces) {
  EXPECT_EQ(TrimSpaces("  ab  ", 1, 6), "ab");
  EXPECT_EQ(TrimSpaces("\tab ", 1, 4), "\tab");  // tabs are kept
  EXPECT_EQ(TrimSpaces("abcdef", 2, 3), "bcd");
  EXPECT_EQ(TrimSpaces("abc", 3, 100), "c");
  EXPECT_EQ(TrimSpaces("   ", 1, 3), "");
  EXPECT_EQ(TrimSpaces("abc", 5, 2), "");
}

struct SplitCase {
  const char* text;
  const char* sep;
  bool skipBlanks;
  int minCount;
  bool stopAtComment;
  std::vector<std::string> expected;
};

TEST(SJIS, SplitText) {
  const SplitCase cases[] = {
      {"a,(b,c),d", ",", false, 0, false, {"a", "(b,c)", "d"}},
      {"a,(b,c),d", ",", false, 5, false, {"a", "(b,c)", "d", "", ""}},
      {"a,\"b,c\",d", ",", false, 0, false, {"a", "\"b,c\"", "d"}},
      {"a,", ",", false, 0, false, {"a", ""}},
      {"a,b//c,d", ",", false, 0, true, {"a", "b"}},
      {"a/b,c", ",", false, 0, true, {"a/b", "c"}},
      {"a b,\" c \"", ",", true, 0, false, {"ab", "\"c\""}},
      {"a\r\nb", ",", false, 0, false, {"a", "b"}},
      {"x{a,b}[c,d],e", ",", false, 0, false, {"x{a,b}[c,d]", "e"}},
      {"", ",", false, 2, false, {"", ""}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SplitText(c.sep, c.text, c.skipBlanks, c.minCount, c.stopAtComment), c.expected) << c.text;
  }
  // A 0x5C trail byte never matches a backslash separator.
  EXPECT_EQ(SplitText("\\", kSo + "\\b", false, 0, false), (std::vector<std::string>{kSo, "b"}));
}

TEST(SJIS, WidthConversion) {
  EXPECT_EQ(HalfToFullWidth("\xB6\xDE"), "\x83\x4B");  // ｶﾞ -> ガ
  EXPECT_EQ(HalfToFullWidth("\xCA\xDF"), "\x83\x70");  // ﾊﾟ -> パ
  EXPECT_EQ(HalfToFullWidth("A"), "\x82\x60");         // Ａ
  EXPECT_EQ(HalfToFullWidth("\\,"), "\x81\x8F\x81\x41");  // ￥、
  EXPECT_EQ(HalfToFullWidth("\xA1"), "\x81\x40");      // ｡ is in no table
  EXPECT_EQ(HalfToFullWidth(kA), kA);
  EXPECT_EQ(FullToHalfWidth("\x83\x70"), "\xCA\xDF");  // パ -> ﾊﾟ
  EXPECT_EQ(FullToHalfWidth("\x82\x60x"), "Ax");
  EXPECT_EQ(FullToHalfWidth("\x88\x9F"), " ");  // a kanji
  // Every plain table entry survives the round trip.
  std::string half = "abcXYZ0189-^!\"#$%&()=~|@[`{;:]+*},./<>?_' \xB1\xDD\xAF";
  EXPECT_EQ(FullToHalfWidth(HalfToFullWidth(half)), half);
}

TEST(TextMisc, HashBoolFourCharHex) {
  EXPECT_EQ(StringHash("ab"), 0x24Au);
  EXPECT_EQ(StringHash(""), 0u);
  // Shifts wrap at 16 positions: byte 16 is shifted by 0.
  EXPECT_EQ(StringHash(std::string(15, '\0') + "\x01"), 1u);
  EXPECT_TRUE(TextToBool("TRUE", false));
  EXPECT_FALSE(TextToBool("False", true));
  EXPECT_TRUE(TextToBool("yes", true));
  EXPECT_EQ(FourCharCode("ABCDE"), 0x44434241u);
  EXPECT_EQ(FourCharCode("\xC1"), 0x41u);
  EXPECT_EQ(FourCharCode(""), 0u);
  EXPECT_EQ(HexTextConvert("1F", true), "\xF1");
  EXPECT_EQ(HexTextConvert("1f0", true), "\xF1");  // an odd last digit is ignored
  EXPECT_EQ(HexTextConvert("zz", true), std::string(1, '\0'));
  EXPECT_EQ(HexTextConvert("\xF1", false), "1F");
}

TEST(TextMisc, ChangeFileExt) {
  struct Row {
    const char* name;
    const char* expected;
  };
  const Row rows[] = {
      {"a.bmp", "a.jpg"},
      {"dir.x\\file", "dir.x\\file.jpg"},      // a dot of a folder is no extension
      {"$$$saveimage,s.1.bmp", "$$$saveimage,s.1.jpg"},
      {"noext", "noext.jpg"},
      {"\x95\x5C.bmp", "\x95\x5C.jpg"},        // the trail byte 0x5C is no separator
      {"a.b\x95\x5C", "a.jpg"},
      {"", ".jpg"},
  };
  for (const Row& r : rows) EXPECT_EQ(ChangeFileExt(r.name, ".jpg"), r.expected) << r.name;
}

TEST(TextMisc, StringWriterCapacity) {
  TStringWriter w;
  EXPECT_EQ(w.Capacity(), 128);
  w.Write(std::string(200, 'x'));
  EXPECT_EQ(w.Capacity(), 256);
  EXPECT_EQ(w.GetText(), std::string(200, 'x'));
  w.Write(std::string(56, 'y'));
  EXPECT_EQ(w.Capacity(), 384);  // 256 needed: strictly above
  w.Clear();
  EXPECT_EQ(w.Capacity(), 128);
  EXPECT_EQ(w.GetText(), "");
  w.WritePChar("ab");
  EXPECT_EQ(w.GetText(), "ab");
}

TEST(TextMisc, ArgbRoutines) {
  EXPECT_EQ(ColorToArgb(0x00332211), 0x02112233u);
  EXPECT_EQ(ArgbLerp(0x00000000, 0xFFFFFFFF, 255), 0xFFFFFFFFu);
  EXPECT_EQ(ArgbLerp(0x00000000, 0xFF80FF00, 128), 0x80408000u);
  EXPECT_EQ(ArgbMultiply(0xFF80FF00, 0x80FFFF10), 0x8080FF00u);
  EXPECT_EQ(ArgbAddSaturate(0xF0102030, 0x20F01010), 0xFFFF3040u);
}

}  // namespace
}  // namespace kel
