/*
 * Checks the regular-expression binding in two ways. The shared TBRegExp object from BRegExp() has
 * Match, Subst, Trans and Split methods that return true or false and leave a count, strings and a
 * result text behind. The free RegexMatch, RegexSubst, RegexTrans and RegexSplit functions return
 * the list or the text directly. The fixture loads the library before each test and frees it
 * after. Once the library is freed, BRegExp() is null, so the unbound test frees it itself and
 * then checks that every call falls back to an empty list or the unchanged target.
 */
#include "engine/bindings/BRegExp.h"

#include <gtest/gtest.h>

namespace kel {
namespace {

// One row of the included table. Which fields are checked depends on kind: list for 'm' and 'p',
// output for 's' and 't', and limit only for 'p'.
struct RegexCase {
  char kind;  // 'm' match, 's' substitution, 't' transliteration, 'p' split
  const char* op;
  std::string target;
  int limit;
  int result;  // match: 1/0; substitution and tr: the count; split: 1
  std::vector<std::string> list;  // groups or split items
  std::string output;
};

// Expected values produced by perl (regex_cases.pl).
const RegexCase kPerlCases[] = {
#include "tests/engine/RegexTable.inc"
};

class BRegExpTest : public ::testing::Test {
 protected:
  void SetUp() override { LoadBregExpDLL("DLL\\BREGEXP.dll"); }
  void TearDown() override { FreeBregExpDLL(); }
};

TEST_F(BRegExpTest, AgreesWithPerl) {
  TBRegExp& re = *BRegExp();
  for (const RegexCase& c : kPerlCases) {
    SCOPED_TRACE(std::string(1, c.kind) + " " + c.op + " on " + c.target);
    std::vector<std::string> list;
    switch (c.kind) {
      case 'm':
        // The list holds the whole match first and then each group, as the kanji-mode test shows
        // when "(.)$" gives the same byte twice.
        EXPECT_EQ(re.Match(c.op, c.target), c.result != 0);
        EXPECT_EQ(RegexMatch(c.op, c.target), c.list);
        break;
      case 's':
        EXPECT_EQ(re.Subst(c.op, c.target), c.result != 0);
        EXPECT_EQ(RegexSubst(c.op, c.target), c.output);
        break;
      case 't':
        EXPECT_EQ(re.Trans(c.op, c.target), c.result != 0);
        EXPECT_EQ(RegexTrans(c.op, c.target), c.output);
        break;
      case 'p':
        // For split, only the free function is checked, and result is not compared.
        EXPECT_EQ(RegexSplit(c.op, c.target, c.limit), c.list);
        break;
    }
  }
}

TEST_F(BRegExpTest, CountsMatchesAndReplacements) {
  auto op = RegexOperator::Compile("s/a*/-/g");
  ASSERT_NE(op, nullptr);
  RegexRecord record;
  // Empty matches count too: in "baaac" the operator replaces the empty text before b, then "aaa",
  // then the empty text before c, then the empty text at the end, four in all.
  EXPECT_EQ(op->Subst("baaac", record), 4);
  auto tr = RegexOperator::Compile("tr/a-c/xy/ds");
  RegexRecord trRecord;
  // With d, c has no partner in "xy" and is deleted. The count is every character found in a-c,
  // the six of "aabbcc", while "dd" is left alone.
  EXPECT_EQ(tr->Trans("aabbccdd", trRecord), 6);
}

// Without "k" a double-byte character in the pattern still stands for its own two bytes,
// even when its trail byte is "\" (0x5C) or "|" (0x7C).
TEST_F(BRegExpTest, DoubleByteCharactersStayLiteralWithoutKanjiMode) {
  const std::string po = "\x83\x7C";     // ポ
  const std::string omote = "\x95\x5C";  // 表
  const std::string ura = "\x97\xA0";    // 裏
  // The lone lead byte before "{" does not pair with it, so only the real double-byte character
  // matches.
  EXPECT_EQ(RegexMatch("m/" + po + "/", "\x83{" + po), std::vector<std::string>{po});
  EXPECT_TRUE(RegexMatch("m/" + po + "/", "\x83").empty());
  EXPECT_EQ(RegexSubst("s/" + omote + "/" + ura + "/g", omote + "x" + omote), ura + "x" + ura);
  EXPECT_EQ(RegexSubst("s/a/" + omote + "n/", "a"), omote + "n");  // the trail is no escape
  EXPECT_EQ(RegexSplit("/" + po + "/", "a" + po + "b", 0), (std::vector<std::string>{"a", "b"}));
}

TEST_F(BRegExpTest, KanjiModeCutsResultsFromTheOriginalBytes) {
  // A lone lead byte at the end and a lead byte before a stray trail stay as they were.
  EXPECT_EQ(RegexMatch("m/(.)$/k", "ab\x82"), (std::vector<std::string>{"\x82", "\x82"}));
  // The two lead bytes, one before a space and one at the very end, come through unchanged around
  // the replaced b.
  EXPECT_EQ(RegexSubst("s/b/X/gk", "\x81 b\x81"), "\x81 X\x81");
  EXPECT_EQ(RegexSplit("/,/k", "\x82\xA0,\xB1,", 0), (std::vector<std::string>{"\x82\xA0", "\xB1"}));
  EXPECT_EQ(RegexTrans("tr/\xB1/\x82\xA0/k", "\xB1\xB2"), "\x82\xA0\xB2");  // half-width kana
}

// $0 is the whole match, and a group that does not exist (12 or 9) gives nothing. A "$" not
// followed by a digit or a closed brace stays as written, and a backslash makes the next character
// literal.
TEST_F(BRegExpTest, ReplacementTemplate) {
  const struct {
    const char* op;
    const char* target;
    const char* expected;
  } cases[] = {
      {"s/b/<$0>/", "abc", "a<b>c"},
      {"s/(b)/${1}${12}$9/", "abc", "abc"},
      {"s/b/$x${/", "abc", "a$x${c"},
      {"s/b/\\$1\\//", "abc", "a$1/c"},
      {"s/b/$/", "abc", "a$c"},
      {"s/b/end\\\\/", "abc", "aend\\c"},
      {"s/b/end\\/", "abc", "abc"},  // the delimiter is escaped: no operator
  };
  for (const auto& c : cases) EXPECT_EQ(RegexSubst(c.op, c.target), c.expected) << c.op;
}

TEST_F(BRegExpTest, BadOperatorsFailQuietly) {
  TBRegExp& re = *BRegExp();
  // The list mixes an unbalanced group, unknown kinds and flags, missing or escaped closing
  // delimiters, a reversed range and an empty text. Each must fail the same way at every entry
  // point.
  for (const char* op : {"m/(/", "/(*UTF)a/", "x/a/", "s/a/b", "tr/z-a/x/", "/a/q", "s/a/b/c", "m", "", "tr/a/b/i", "ma/",
                         "m{a", "s{a}", "s{a}b"}) {
    SCOPED_TRACE(op);
    EXPECT_FALSE(re.Match(op, "abc"));
    EXPECT_EQ(re.Count(), 0);
    EXPECT_TRUE(RegexMatch(op, "abc").empty());
    EXPECT_TRUE(RegexSplit(op, "abc", 0).empty());
    EXPECT_EQ(RegexSubst(op, "abc"), "abc");
    EXPECT_EQ(RegexTrans(op, "abc"), "abc");
  }
  // An operator of the other kind fails too.
  EXPECT_FALSE(re.Match("s/a/b/", "abc"));
  EXPECT_FALSE(re.Subst("/a/", "abc"));
  EXPECT_FALSE(re.Split("tr/a/b/", "abc", 0));
}

TEST_F(BRegExpTest, CountAndStringsDescribeTheLastOperation) {
  TBRegExp& re = *BRegExp();
  ASSERT_TRUE(re.Match("/(a)(b)/", "xab"));
  // After a match, Count is the whole match plus its groups, 1 + 2 = 3. Valid indexes to Strings
  // are therefore 0 to 2, and 3 or -1 throw.
  EXPECT_EQ(re.Count(), 3);
  EXPECT_EQ(re.Strings(2), "b");
  EXPECT_THROW(re.Strings(3), EBRegExpError);
  EXPECT_THROW(re.Strings(-1), EBRegExpError);
  ASSERT_TRUE(re.Split("/,/", "a,b", 0));
  EXPECT_EQ(re.Count(), 2);
  // A failed split clears the previous count of 2, and Strings then throws with the message
  // checked below.
  EXPECT_FALSE(re.Split("/(/", "a,b", 0));
  EXPECT_EQ(re.Count(), 0);
  try {
    re.Strings(0);
    ADD_FAILURE() << "no exception";
  } catch (const EBRegExpError& e) {
    EXPECT_STREQ(e.what(), "no strings now");
  }
  ASSERT_TRUE(re.Subst("s/(a)/x/g", "aba"));
  EXPECT_EQ(re.ResultText(), "xbx");
  // After a substitution, Count is the number of replacements, 2 in "aba", and ResultText is the
  // rewritten target.
  EXPECT_EQ(re.Count(), 2);
}

TEST_F(BRegExpTest, CompiledOperatorsSurviveEviction) {
  // Twice the cache's size of distinct operators pushes the first ones out of the cache. Asking
  // again for "s/a/0/" must still give the right answer.
  for (size_t i = 0; i < TBRegExp::kCacheSize * 2; ++i)
    EXPECT_EQ(RegexSubst("s/a/" + std::to_string(i) + "/", "a"), std::to_string(i));
  EXPECT_EQ(RegexSubst("s/a/0/", "a"), "0");
}

TEST(BRegExpUnboundTest, OperationsFailWithoutTheSharedInstance) {
  // Freeing here means the check does not depend on whether an earlier test left the library
  // loaded.
  FreeBregExpDLL();
  EXPECT_EQ(BRegExp(), nullptr);
  EXPECT_TRUE(RegexMatch("/a/", "a").empty());
  EXPECT_EQ(RegexSubst("s/a/b/", "a"), "a");
}

}  // namespace
}  // namespace kel
