/*
 * Checks the interpreter's text helpers, the command-code packer and StateBlock. The helpers are a
 * one-argument printf-style formatter, bracket and brace handling, case-insensitive replacement,
 * upper-casing and trimming, all of which step over double-byte characters whole. StateBlock is
 * checked through a byte-for-byte save and load. Where the formatter refuses a format, only its
 * false result is checked.
 */
#include "engine/interpreter/ScriptText.h"

#include <gtest/gtest.h>

#include "engine/interpreter/CommandCode.h"
#include "engine/interpreter/StateBlock.h"
#include "foundation/Stream.h"

namespace kel {
namespace {

// The leading flag tells the two argument kinds apart: false with the number for an integer, true
// with the text for a string.
FormatArgument Int(int32_t v) { return FormatArgument{false, v, {}}; }
FormatArgument Text(std::string v) { return FormatArgument{true, 0, std::move(v)}; }

TEST(FormatScriptValue, AcceptsTheSystemSyntax) {
  struct Case {
    const char* format;
    FormatArgument arg;
    const char* expected;
  } cases[] = {
      {"%d", Int(42), "42"},
      {"%5d", Int(42), "   42"},
      {"%-5d|", Int(42), "42   |"},
      {"%.4d", Int(-7), "-0007"},
      {"%d", Int(INT32_MIN), "-2147483648"},
      {"%u", Int(-1), "4294967295"},
      {"%x", Int(255), "FF"},
      {"%.4X", Int(255), "00FF"},
      {"[%s]", Text("abc"), "[abc]"},
      {"%.2s", Text("abc"), "ab"},
      {"%0:s-%0:s", Text("ab"), "ab-ab"},
      {"100%%", Int(0), "100%"},
      {"plain text", Int(1), "plain text"},
      {"\x83\x74%d", Int(1), "\x83\x74" "1"},  // a trail byte never starts a specifier
      {"%\x83\x74", Int(1), nullptr},
  };
  // A null expectation marks a format that must be refused; the output is not checked then.
  for (const Case& c : cases) {
    std::string out;
    const bool ok = FormatScriptValue(c.format, c.arg, out);
    if (c.expected) {
      EXPECT_TRUE(ok) << c.format;
      EXPECT_EQ(out, c.expected) << c.format;
    } else {
      EXPECT_FALSE(ok) << c.format;
    }
  }
}

TEST(FormatScriptValue, RefusesWhatDoesNotFit) {
  // All of these fail with one integer argument: a text conversion given a number, two specifiers,
  // an argument index past 0, an unfinished or too-wide specifier, a precision without digits, and
  // conversions outside the accepted set.
  const char* bad[] = {"%s", "%d%d", "%1:d", "%", "%5", "%.d", "%99999d", "%n", "%f", "%p", "%e"};
  for (const char* f : bad) {
    std::string out;
    EXPECT_FALSE(FormatScriptValue(f, Int(1), out)) << f;
  }
  std::string out;
  // The numeric conversions refuse a text argument even when the text is a number.
  EXPECT_FALSE(FormatScriptValue("%d", Text("1"), out));
  EXPECT_FALSE(FormatScriptValue("%x", Text("1"), out));
}

TEST(DeleteBracketedText, DropsEveryBracketedPart) {
  // Brackets nest by depth, so the whole of "[cd[ef]gh]" goes and only the text at depth zero
  // stays.
  EXPECT_EQ(DeleteBracketedText("ab[cd[ef]gh]ij"), "abij");
  // An unmatched "]" goes below zero: nothing is kept until a "[" brings it back.
  EXPECT_EQ(DeleteBracketedText("a]b[c]d"), "ac");
  // 0x83 is a lead byte, so the "[" after it is its second half and opens nothing.
  EXPECT_EQ(DeleteBracketedText("x\x83[y"), "x\x83[y");  // 0x5B as a trail byte
  EXPECT_EQ(DeleteBracketedText(""), "");
}

TEST(ExtractBraceText, TakesTheFirstPair) {
  // With the option on, a brace pair opens after leading spaces and a nested pair stays in the
  // result.
  EXPECT_EQ(ExtractBraceText("  {a {b} c} rest", true), "a {b} c");
  // Inside brackets, unquoted spaces and tabs are dropped: "a b\t" gives "ab", and the inner pair
  // is kept.
  EXPECT_EQ(ExtractBraceText("[a b\t[c]]x", false), "ab[c]");
  // Quotes enclose text too, and spaces between them are kept.
  EXPECT_EQ(ExtractBraceText("\"a b\" x", false), "a b");
  // Parentheses nest, and a ")" inside quotes does not close the pair.
  EXPECT_EQ(ExtractBraceText("(1,(2),\"3 )\") z", false), "1,(2),\"3 )\"");
  // Without the option a brace opens nothing: everything after the first character is taken.
  EXPECT_EQ(ExtractBraceText("{a}", false), "a}");
  EXPECT_EQ(ExtractBraceText("[unclosed", false), "unclosed");
}

TEST(ReplaceTextNoCase, ReplacesWithoutLooping) {
  // The scan goes on after each inserted replacement, so the "a" inside "xa" is never matched
  // again: three matches give three "xa".
  EXPECT_EQ(ReplaceTextNoCase("aAbA", "a", "xa"), "xaxabxa");
  // An empty pattern matches nothing and returns the input unchanged.
  EXPECT_EQ(ReplaceTextNoCase("abc", "", "x"), "abc");
  // 0x41 here is the second byte of a double-byte character, so only the standalone "A" is
  // replaced.
  EXPECT_EQ(ReplaceTextNoCase("\x83\x41" "A", "a", "z"), "\x83\x41" "z");  // no match inside a character
}

TEST(UpperCaseText, LeavesDoubleByteCharactersAlone) {
  EXPECT_EQ(UpperCaseText("ab\x82\x81z"), "AB\x82\x81Z");
  // Tabs, spaces, CR and LF go from both ends; the inner space stays.
  EXPECT_EQ(TrimText("\t a b \r\n"), "a b");
}

TEST(PackCommandCode, PacksTheFirstFourLetters) {
  // The letters after the backslash go in from the low byte up: 'g' (0x67) is the low byte and 'o'
  // (0x6F) the next.
  EXPECT_EQ(PackCommandCode("\\go"), 0x6F67u);
  EXPECT_EQ(PackCommandCode("\\jmp"), 0x706D6Au);
  EXPECT_EQ(PackCommandCode("\\subr"), 0x72627573u);
  // Only the first four letters count, and they are folded to lower case first.
  EXPECT_EQ(PackCommandCode("\\SUBROUTINE"), PackCommandCode("\\subr"));
  // No letters after the backslash, no leading backslash, or empty input each give 0.
  EXPECT_EQ(PackCommandCode("\\"), 0u);
  EXPECT_EQ(PackCommandCode("@@label"), 0u);
  EXPECT_EQ(PackCommandCode(""), 0u);
  EXPECT_EQ(Cmd("subr"), PackCommandCode("\\Subr"));
}

TEST(StateBlock, RoundTripsEveryByte) {
  StateBlock block;
  // Every byte gets a value derived from its index, so a shifted or dropped byte would show in the
  // comparison.
  for (size_t i = 0; i < StateBlock::kSize; ++i) block.SetU8(i, static_cast<uint8_t>(i * 7 + 3));
  block.SetLinesPerFrame(65536);
  block.SetSceneReturnLabel(std::string(200, 'x'));
  MemoryStream stream;
  ASSERT_TRUE(block.SaveToStream(stream));
  EXPECT_EQ(stream.Size(), 1199);
  stream.Seek(0, SeekOrigin::Begin);
  StateBlock loaded;
  ASSERT_TRUE(loaded.LoadFromStream(stream));
  EXPECT_EQ(loaded.Bytes(), block.Bytes());
  EXPECT_EQ(loaded.LinesPerFrame(), 65536u);
  EXPECT_EQ(loaded.SceneReturnLabel(), std::string(127, 'x'));

  // 100 bytes are too few for a block; the failed load leaves the earlier contents in place.
  MemoryStream shortStream(std::string(100, '\0'));
  EXPECT_FALSE(loaded.LoadFromStream(shortStream));
  EXPECT_EQ(loaded.Bytes(), block.Bytes());
}

TEST(StateBlock, ShortStringsKeepDoubleByteCharactersWhole) {
  StateBlock block;
  std::string text(126, 'a');
  text += "\x82\xa0";  // the last character would straddle the 127-byte limit
  block.SetSceneReturnLabel(text);
  // The pair would take bytes 127 and 128, so the whole character is dropped, leaving the 126
  // single bytes.
  EXPECT_EQ(block.SceneReturnLabel(), std::string(126, 'a'));
}

}  // namespace
}  // namespace kel
