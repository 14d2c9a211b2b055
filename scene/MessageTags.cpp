/*
 * Reads and writes the inline tags of message text. TokenLength cuts the text into single
 * characters or whole bracketed tags; ParseTag trims a tag token, drops its outer bytes and splits
 * the inside with SplitFields into views of the token; TextTag's accessors turn those fields into
 * numbers and colours. TagMaskBit looks a folded name's code up in kTags, and MakeTag and
 * MakeColorTag build the tags the window's setters append, in a form ParseTag reads back.
 */
#include "scene/MessageTags.h"

#include <cstdio>

#include "foundation/CaseFold.h"
#include "foundation/TextRoutines.h"
#include "foundation/TextToInteger.h"

namespace kel {

namespace {

// Several names share one bit ("n" and "np" both give kTagNewLine), so masking a bit consumes
// every spelling of that tag.
constexpr struct {
  uint32_t code;
  uint32_t bit;
} kTags[] = {
    {TagCode("n"), kTagNewLine},       {TagCode("np"), kTagNewLine},        {TagCode("nn"), kTagNewLineNoIndent},
    {TagCode("nnp"), kTagNewLineNoIndent}, {TagCode("pi"), kTagPitch},      {TagCode("pip"), kTagPitch},
    {TagCode("c"), kTagColor},         {TagCode("s"), kTagSize},            {TagCode("sp"), kTagSize},
    {TagCode("p"), kTagPosition},      {TagCode("pp"), kTagPosition},       {TagCode("f"), kTagFont},
    {TagCode("w"), kTagWait},          {TagCode("spd"), kTagSpeed},         {TagCode("rpi"), kTagRubyPitch},
    {TagCode("rs"), kTagRubySize},     {TagCode("rb"), kTagRuby},           {TagCode("rp"), kTagRubyPosition},
    {TagCode("rf"), kTagRubyFont},     {TagCode("rc"), kTagRubyColor},      {TagCode("i"), kTagIndent},
    {TagCode("ip"), kTagIndent},       {TagCode("pc"), kTagCentre},         {TagCode("pr"), kTagRight},
    {TagCode("lim"), kTagLimit},
};

// A lead byte in the last position counts as one byte, so a cut double-byte character never reads
// past the end.
size_t TagCharLength(std::string_view text, size_t pos) {
  return IsSJISLeadByte(text[pos]) && pos + 1 < text.size() ? 2 : 1;
}

// Every byte up to 0x20 counts as blank: space, tab, CR, LF and the other control bytes.
bool IsBlank(char c) { return static_cast<uint8_t>(c) <= 0x20; }

// The text cut at "," as SplitText cuts it (outside double quotes and brackets of the three
// kinds, at CR LF too, an empty field after a last ","), into views of the text.
std::vector<std::string_view> SplitFields(std::string_view text) {
  std::vector<std::string_view> fields;
  int depth = 0;
  bool quoted = false;
  size_t start = 0, i = 0;
  std::string_view last;
  while (i < text.size()) {
    // CR LF ends a field whatever the depth or quoting, and belongs to neither field.
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
      fields.push_back(text.substr(start, i - start));
      // Recording CR LF as the last character means a text ending in ",\r\n" gets no extra empty
      // field.
      last = text.substr(i, 2);
      i += 2;
      start = i;
      continue;
    }
    // A double-byte character is taken whole, so a trail byte equal to ",", a quote or a bracket
    // never acts as one.
    const std::string_view ch = text.substr(i, TagCharLength(text, i));
    i += ch.size();
    last = ch;
    if (ch == "\"") {
      quoted = !quoted;
    } else if (ch == "{" || ch == "(" || ch == "[") {
      ++depth;
    } else if (ch == "}" || ch == ")" || ch == "]") {
      // An unmatched closer takes depth below 0, and no later comma splits from then on.
      --depth;
    } else if (depth == 0 && !quoted && ch == ",") {
      // i - 1 leaves the comma out: "a,b" gives "a" and "b".
      fields.push_back(text.substr(start, i - 1 - start));
      start = i;
    }
  }
  // Empty text gives no fields. For "a," the loop ends with start == i, so nothing is pushed here
  // and the next line adds the empty field: "a" and "".
  if (i > start) fields.push_back(text.substr(start));
  if (last == ",") fields.emplace_back();
  return fields;
}

}  // namespace

// A linear scan of kTags: TagCode("np") answers kTagNewLine, an unknown name 0.
uint32_t TagMaskBit(uint32_t code) {
  for (const auto& t : kTags)
    if (t.code == code) return t.bit;
  return 0;
}

// "[c,[x]]ab" at 0: depth goes 1, 2, 1, 0 and 7 is returned. Only single-byte brackets count, so a
// trail byte never opens or closes a tag.
size_t TokenLength(std::string_view text, size_t pos) {
  if (pos >= text.size()) return 0;
  if (text[pos] != '[') return TagCharLength(text, pos);
  int depth = 0;
  size_t i = pos;
  while (i < text.size()) {
    const size_t n = TagCharLength(text, i);
    if (n == 1 && text[i] == '[') {
      ++depth;
    } else if (n == 1 && text[i] == ']' && --depth == 0) {
      return i + 1 - pos;
    }
    i += n;
  }
  return text.size() - pos;
}

// "[c,$ff]" is trimmed, loses its first and last byte and splits into "c" and "$ff"; the code is
// that of the folded "c". A token of two bytes or fewer keeps its bytes, and an empty one gives no
// fields and code 0.
TextTag ParseTag(std::string_view token) {
  while (!token.empty() && IsBlank(token.front())) token.remove_prefix(1);
  while (!token.empty() && IsBlank(token.back())) token.remove_suffix(1);
  if (token.size() > 2) token = token.substr(1, token.size() - 2);
  TextTag tag;
  tag.fields = SplitFields(token);
  if (!tag.fields.empty()) tag.code = TagCode(CaseFold(tag.fields[0]));
  return tag;
}

// The fallback covers both a missing field and one TryTextToInt rejects.
int32_t TextTag::Int(size_t i, int32_t fallback) const {
  int32_t v = 0;
  return i < fields.size() && TryTextToInt(fields[i], v) ? v : fallback;
}

// Only the blanks between "$" and the digits are removed: " $ ff00ff00" becomes " $ff00ff00". The
// value is read in 64 bits and its low 32 bits kept.
uint32_t TextTag::Color(size_t i) const {
  if (i >= fields.size()) return 0xFFFFFFFFu;
  std::string text(fields[i]);
  const size_t dollar = text.find_first_not_of(' ');
  if (dollar != std::string::npos && text[dollar] == '$') {
    const size_t digits = text.find_first_not_of(' ', dollar + 1);
    if (digits != std::string::npos) text.erase(dollar + 1, digits - dollar - 1);
  }
  int64_t v = 0;
  return TryTextToInt64(text, v) ? static_cast<uint32_t>(v) : 0xFFFFFFFFu;
}

namespace {

// Appended piece by piece: GCC 12 warns falsely about chains of string operator+.
std::string TagText(std::string_view name, std::initializer_list<std::string_view> fields) {
  // Fields go in as given, unescaped: ("p", {"10", "20"}) gives "[p,10,20]".
  std::string tag(1, '[');
  tag.append(name);
  for (std::string_view f : fields) {
    tag.push_back(',');
    tag.append(f);
  }
  tag.push_back(']');
  return tag;
}

}  // namespace

std::string MakeTag(std::string_view name, int32_t a) { return TagText(name, {std::to_string(a)}); }

std::string MakeTag(std::string_view name, int32_t a, int32_t b) {
  return TagText(name, {std::to_string(a), std::to_string(b)});
}

// Lower-case hex: 0xFF00 gives "[name,$0000ff00]". The 9 characters and the terminator fit in the
// 16-byte buffer.
std::string MakeColorTag(std::string_view name, uint32_t argb) {
  // Eight digits zero-padded: blank padding would read back as a different colour.
  char digits[16];
  std::snprintf(digits, sizeof digits, "$%08x", argb);
  return TagText(name, {digits});
}

// The 64-bit product cannot overflow: 2000000000 × 50 / 100 gives 1000000000, and -7 × 50 / 100
// gives -3.
int32_t PercentOf(int32_t v, int32_t percent) {
  return static_cast<int32_t>(static_cast<int64_t>(v) * percent / 100);
}

}  // namespace kel
