/*
 * Pins the interpreter's number parsing and parameter splitting with tables of inputs and expected
 * results. TryTextToInt and TryTextToInt64 report success and write the value, TextToInt gives a
 * fallback on failure, and IntToText formats a number. SplitParams, BracketContent and
 * NameBeforeBracket must treat brackets, parentheses, quotes and, when asked, braces as nesting.
 */
#include "engine/interpreter/ParamSplit.h"

#include <gtest/gtest.h>

#include <climits>

#include "engine/interpreter/ReturnValue.h"

namespace kel {
namespace {

using Items = std::vector<std::string>;

TEST(TextToIntTest, Rule) {
  struct Case {
    const char* text;
    bool ok;
    int32_t value;
  };
  // Leading spaces are allowed, but tabs and trailing characters are not. A sign may precede a
  // "$", "x" or "0x" hex prefix. Hex is taken as 32-bit two's complement, so $FFFFFFFF is -1 and
  // -$FFFFFFFF is 1; leading zeros don't count toward the width. Decimal outside int32 fails.
  const Case cases[] = {
      {"0", true, 0},
      {"123", true, 123},
      {"  42", true, 42},
      {"+7", true, 7},
      {"-7", true, -7},
      {"$1F", true, 31},
      {"x1f", true, 31},
      {"X1F", true, 31},
      {"0x1F", true, 31},
      {"0X1f", true, 31},
      {"-$10", true, -16},
      {"$FFFFFFFF", true, -1},
      {"-$FFFFFFFF", true, 1},
      {"$0000000000FF", true, 255},
      {"2147483647", true, INT32_MAX},
      {"-2147483648", true, INT32_MIN},
      {"2147483648", false, 0},
      {"-2147483649", false, 0},
      {"$100000000", false, 0},
      {"12 ", false, 0},
      {"1a", false, 0},
      {"", false, 0},
      {" ", false, 0},
      {"-", false, 0},
      {"$", false, 0},
      {"0x", false, 0},
      {"--1", false, 0},
      {"\t1", false, 0},
      {"1.5", false, 0},
  };
  for (const Case& c : cases) {
    // v is checked only on success, so what a failed parse leaves in it is not pinned.
    int32_t v = 12345;
    EXPECT_EQ(TryTextToInt(c.text, v), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(v, c.value) << c.text;
    }
    EXPECT_EQ(TextToInt(c.text, -99), c.ok ? c.value : -99) << c.text;
  }
}

TEST(TextToIntTest, SixtyFourBitRange) {
  int64_t v;
  ASSERT_TRUE(TryTextToInt64("9223372036854775807", v));
  EXPECT_EQ(v, INT64_MAX);
  ASSERT_TRUE(TryTextToInt64("-9223372036854775808", v));
  EXPECT_EQ(v, INT64_MIN);
  EXPECT_FALSE(TryTextToInt64("9223372036854775808", v));
  // Sixteen hex digits wrap to int64, giving -1, while seventeen fail.
  ASSERT_TRUE(TryTextToInt64("$FFFFFFFFFFFFFFFF", v));
  EXPECT_EQ(v, -1);
  EXPECT_FALSE(TryTextToInt64("$10000000000000000", v));
  ASSERT_TRUE(TryTextToInt64("4294967296", v));
  EXPECT_EQ(v, 4294967296LL);
  EXPECT_EQ(IntToText(INT32_MIN), "-2147483648");
}

TEST(SplitParamsTest, Cases) {
  struct Case {
    const char* text;
    size_t minCount;
    bool braces;
    Items expected;
  };
  // Splits only at separators outside brackets and quotes, and trims the spaces around each item.
  // A final separator adds no item, but one followed by a space adds an empty item. minCount pads
  // with empty items.
  const Case cases[] = {
      {"a, (b,c) , \"d,e\"", 0, false, {"a", "(b,c)", "\"d,e\""}},
      {"a,,b", 0, false, {"a", "", "b"}},
      {"a,", 0, false, {"a"}},
      {"a, ", 0, false, {"a", ""}},
      {",", 0, false, {""}},
      {"", 0, false, {}},
      {"", 3, false, {"", "", ""}},
      {"\\mv,10,20", 5, false, {"\\mv", "10", "20", "", ""}},
      {"  a  ,  b  ", 0, false, {"a", "b"}},
      {"x[1,2],y", 0, false, {"x[1,2]", "y"}},
      {"a),b", 0, false, {"a),b"}},         // a stray closer never comes back to depth 0
      {"\"a,b,c", 0, false, {"\"a,b,c"}},   // an open quote runs to the end
      {"{a,b},c", 0, true, {"{a,b}", "c"}},
      {"{a,b},c", 0, false, {"{a", "b}", "c"}},
      {"{\"},x", 0, true, {"{\"}", "x"}},  // the quote inside braces does not count
      {"\x83[,b", 0, false, {"\x83[", "b"}},  // a trail byte "[" opens nothing
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SplitParams(c.text, ',', c.minCount, c.braces), c.expected) << c.text;
  }
}

TEST(SplitParamsTest, BracketContentAndName) {
  struct Case {
    const char* text;
    const char* content;
  };
  // Yields what lies inside the first opened pair up to its matching closer, and an empty string
  // when that pair never closes.
  const Case contents[] = {
      {"a[1,2]", "1,2"},   {"\"abc\"", "abc"},        {"(a(b)c)", "a(b)c"}, {"(\"a)\")", "\"a)\""},
      {"a[1", ""},         {"x", ""},                 {"[a]b]", "a"},       {"\"ab", ""},
      {"a[b[1]]", "b[1]"}, {"\x83]a[\x83]]", "\x83]"},  // trail bytes "]" are no closers
  };
  for (const Case& c : contents) EXPECT_EQ(BracketContent(c.text), c.content) << c.text;

  EXPECT_EQ(NameBeforeBracket("arr[1]"), "arr");
  EXPECT_EQ(NameBeforeBracket("abc"), "ab");
  EXPECT_EQ(NameBeforeBracket("s{1}", true), "s");
  EXPECT_EQ(NameBeforeBracket("s{1}", false), "s{1");
  EXPECT_EQ(NameBeforeBracket("\x83[x[1]"), "\x83[x");
  EXPECT_EQ(NameBeforeBracket(""), "");
}

}  // namespace
}  // namespace kel
