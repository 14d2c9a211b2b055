// The inline tag tokenizer and parser: tokens with nested brackets and double-byte text,
// fields, packed names, numbers and colours, and the tags the window's setters write.

#include "scene/MessageTags.h"

#include <gtest/gtest.h>

#include "foundation/TextRoutines.h"

namespace kel {
namespace {

TEST(MessageTags, TokensAreCharactersOrWholeTags) {
  struct Row {
    const char* text;
    size_t pos;
    size_t length;
  };
  const Row rows[] = {
      {"abc", 0, 1},
      {"\x82\xA0" "b", 0, 2},                // a double-byte character
      {"a\x82", 1, 1},                       // a lone lead byte at the end
      {"[c,$ff]x", 0, 7},
      {"[rb,[c],x]y", 0, 10},                // nested brackets
      {"[pc,\x83[x]z", 0, 8},                // 0x83 0x5B is one character, not a bracket
      {"[n\x81]]", 0, 5},                    // 0x81 0x5D neither
      {"[unclosed", 0, 9},                   // runs to the end
      {"[a[b]", 0, 5},
      {"abc", 3, 0},
  };
  for (const Row& r : rows) EXPECT_EQ(TokenLength(r.text, r.pos), r.length) << r.text;
}

TEST(MessageTags, FieldsAndPackedNames) {
  const TextTag a = ParseTag("  [C,$ff00ff00]  ");
  ASSERT_EQ(a.Count(), 2u);
  EXPECT_EQ(a.fields[0], "C");  // as written
  EXPECT_EQ(a.code, TagCode("c"));
  EXPECT_EQ(a.Color(1), 0xFF00FF00u);

  const TextTag b = ParseTag("[rb,[c,$1]x, y ]");
  ASSERT_EQ(b.Count(), 3u);
  EXPECT_EQ(b.code, TagCode("rb"));
  EXPECT_EQ(b.fields[1], "[c,$1]x");  // commas inside brackets do not split
  EXPECT_EQ(b.fields[2], " y ");      // fields are not trimmed

  // Names past four characters pack to their first four.
  EXPECT_EQ(ParseTag("[limit]").code, TagCode("limi"));
  EXPECT_EQ(ParseTag("[nnpq,1]").code, ParseTag("[NNPQRS,1]").code);
  EXPECT_NE(ParseTag("[spdx,1]").code, TagCode("spd"));
  EXPECT_EQ(TagMaskBit(ParseTag("[LIM,3]").code), kTagLimit);
  EXPECT_EQ(TagMaskBit(TagCode("xyz")), 0u);
  // Two bytes keep their brackets; an unclosed tag loses its first and last byte.
  EXPECT_EQ(ParseTag("[]").fields[0], "[]");
  EXPECT_EQ(ParseTag("[abc").fields[0], "ab");
}

// A tag's fields are cut as the script texts are (SplitText): quotes, brackets of three
// kinds, CR LF, a trailing comma, double-byte characters; here as views of the token.
TEST(MessageTags, FieldsAreCutAsScriptTextsAre) {
  const char alphabet[] = {'a', ',', ',', '[', ']', '(', ')', '{', '}', '"', '\r', '\n', ' ', '\x82', '\x5B', '\x81'};
  uint32_t seed = 12345;
  auto next = [&seed] {
    seed = seed * 1103515245u + 12345u;
    return seed >> 16;
  };
  for (int n = 0; n < 20000; ++n) {
    std::string interior;
    const size_t length = 1 + next() % 12;
    for (size_t i = 0; i < length; ++i) interior.push_back(alphabet[next() % sizeof alphabet]);
    const std::string token = "[" + interior + "]";
    const TextTag tag = ParseTag(token);
    const std::vector<std::string> expected = SplitText(",", interior, false, 0, false);
    ASSERT_EQ(tag.Count(), expected.size()) << testing::PrintToString(interior);
    for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(tag.fields[i], expected[i]) << testing::PrintToString(interior);
  }
}

TEST(MessageTags, NumbersAndColours) {
  const TextTag t = ParseTag("[x,12,-3,abc,,$10]");
  EXPECT_EQ(t.Int(1, 7), 12);
  EXPECT_EQ(t.Int(2, 7), -3);
  EXPECT_EQ(t.Int(3, 7), 7);  // not a number: the default
  EXPECT_EQ(t.Int(4, 7), 7);
  EXPECT_EQ(t.Int(9, 7), 7);  // absent
  struct Row {
    const char* tag;
    uint32_t colour;
  };
  const Row rows[] = {
      {"[c,$ffff0000]", 0xFFFF0000u},
      {"[c,$  ff0000]", 0x00FF0000u},  // blank-padded by older writers: red with alpha 0, not white
      {"[c, $ 80]", 0x00000080u},
      {"[c,16711680]", 0x00FF0000u},
      {"[c,$1ffffffff]", 0xFFFFFFFFu},  // read in 64 bits, the low 32 kept
      {"[c,$100000000]", 0x00000000u},
      {"[c,red]", 0xFFFFFFFFu},
      {"[c,]", 0xFFFFFFFFu},
      {"[c]", 0xFFFFFFFFu},
  };
  for (const Row& r : rows) EXPECT_EQ(ParseTag(r.tag).Color(1), r.colour) << r.tag;
}

TEST(MessageTags, WrittenTagsReadBack) {
  EXPECT_EQ(MakeTag("p", 3, -4), "[p,3,-4]");
  EXPECT_EQ(MakeTag("spd", -1), "[spd,-1]");
  EXPECT_EQ(MakeColorTag("c", 0x00FF0000u), "[c,$00ff0000]");  // zero-padded, never blanks
  EXPECT_EQ(ParseTag(MakeColorTag("rc", 0x0000000Fu)).Color(1), 0x0000000Fu);
  EXPECT_EQ(PercentOf(32, 50), 16);
  EXPECT_EQ(PercentOf(-7, 50), -3);  // toward zero
  EXPECT_EQ(PercentOf(2000000000, 200), -294967296);  // the 64-bit product, cut to 32 bits
}

}  // namespace
}  // namespace kel
