#include "engine/bindings/RegexOperator.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <array>
#include <cctype>
#include <optional>

#include "foundation/TextRoutines.h"
#include "platform/Cp932.h"

namespace kel {

namespace {

// ---------------------------------------------------------------------------------------
// CP932 -> UTF-8 per character, so that every UTF-8 offset maps back to a byte offset.

struct Utf8Char {
  uint8_t len = 0;
  std::array<uint8_t, 4> bytes{};
};

// One entry per single byte and one per lead byte + any byte; built once from the
// platform converter. ASCII stays itself (0x5C is the backslash the pattern needs).
class Cp932Table {
 public:
  static const Cp932Table& Get() {
    static const Cp932Table table;
    return table;
  }
  const Utf8Char& Single(uint8_t b) const { return single_[b]; }
  const Utf8Char& Pair(uint8_t lead, uint8_t trail) const { return pair_[(lead << 8) | trail]; }

 private:
  Cp932Table() : pair_(65536) {
    const Utf8Char bad = Encode(0xFFFD);
    for (int b = 0; b < 0x80; ++b) single_[b] = Encode(static_cast<uint32_t>(b));
    for (auto& p : pair_) p = bad;
    // Everything else goes through the converter in one call, each character followed by
    // a line feed; an invalid character becomes U+FFFD, so the pieces stay aligned.
    std::string in;
    std::vector<Utf8Char*> slots;
    for (int b = 0x80; b < 0x100; ++b) {
      if (IsSJISLeadByte(static_cast<uint8_t>(b))) {
        single_[b] = bad;  // a lead byte that ends the text
        for (int t = 0x40; t <= 0xFC; ++t) {
          if (t == 0x7F) continue;
          in.push_back(static_cast<char>(b));
          in.push_back(static_cast<char>(t));
          in.push_back('\n');
          slots.push_back(&pair_[(b << 8) | t]);
        }
      } else {
        in.push_back(static_cast<char>(b));
        in.push_back('\n');
        slots.push_back(&single_[b]);
      }
    }
    std::string out = platform::Cp932ToUtf8(in);
    size_t pos = 0;
    for (Utf8Char* slot : slots) {
      size_t nl = out.find('\n', pos);
      if (nl == std::string::npos) break;
      size_t len = nl - pos;
      if (len >= 1 && len <= 4) {
        slot->len = static_cast<uint8_t>(len);
        for (size_t i = 0; i < len; ++i) slot->bytes[i] = static_cast<uint8_t>(out[pos + i]);
      } else {
        *slot = bad;
      }
      pos = nl + 1;
    }
  }

  static Utf8Char Encode(uint32_t cp) {
    Utf8Char c;
    if (cp < 0x80) {
      c.len = 1;
      c.bytes[0] = static_cast<uint8_t>(cp);
    } else if (cp < 0x800) {
      c.len = 2;
      c.bytes[0] = static_cast<uint8_t>(0xC0 | (cp >> 6));
      c.bytes[1] = static_cast<uint8_t>(0x80 | (cp & 0x3F));
    } else {
      c.len = 3;
      c.bytes[0] = static_cast<uint8_t>(0xE0 | (cp >> 12));
      c.bytes[1] = static_cast<uint8_t>(0x80 | ((cp >> 6) & 0x3F));
      c.bytes[2] = static_cast<uint8_t>(0x80 | (cp & 0x3F));
    }
    return c;
  }

  std::array<Utf8Char, 256> single_{};
  std::vector<Utf8Char> pair_;
};

// Converts CP932 text; when offsets is given, offsets[u] is the original byte offset of
// the character that UTF-8 byte u belongs to, and offsets[size] the original size.
std::string ToUtf8(std::string_view text, std::vector<uint32_t>* offsets) {
  const Cp932Table& table = Cp932Table::Get();
  std::string out;
  out.reserve(text.size() * 2);
  if (offsets) {
    offsets->clear();
    offsets->reserve(text.size() * 2 + 1);
  }
  size_t i = 0;
  while (i < text.size()) {
    uint8_t b = static_cast<uint8_t>(text[i]);
    const Utf8Char* c;
    size_t n = 1;
    if (IsSJISLeadByte(b) && i + 1 < text.size()) {
      c = &table.Pair(b, static_cast<uint8_t>(text[i + 1]));
      n = 2;
    } else {
      c = &table.Single(b);
    }
    out.append(reinterpret_cast<const char*>(c->bytes.data()), c->len);
    if (offsets) offsets->insert(offsets->end(), c->len, static_cast<uint32_t>(i));
    i += n;
  }
  if (offsets) offsets->push_back(static_cast<uint32_t>(text.size()));
  return out;
}

// ---------------------------------------------------------------------------------------
// The operator string.

bool IsDelimiter(char c) {
  uint8_t b = static_cast<uint8_t>(c);
  if (b <= 0x20 || b >= 0x7F) return false;
  if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) return false;
  return c != '_' && c != '\\';
}

char ClosingOf(char open) {
  switch (open) {
    case '(': return ')';
    case '[': return ']';
    case '{': return '}';
    case '<': return '>';
    default: return open;
  }
}

// Reads one delimited part starting at the opening delimiter text[pos]. A backslash
// before the delimiter is dropped unless the delimiters bracket (as Perl does); other
// escapes are kept for the part's own parser. Double-byte characters are taken whole.
std::optional<std::string> ReadPart(std::string_view text, size_t& pos) {
  const char open = text[pos];
  const char close = ClosingOf(open);
  const bool bracketing = close != open;
  std::string part;
  int depth = 0;
  size_t i = pos + 1;
  while (i < text.size()) {
    char c = text[i];
    if (IsSJISLeadByte(c)) {
      part.append(text.substr(i, 2));
      i += 2;
      continue;
    }
    if (c == '\\' && i + 1 < text.size()) {
      char next = text[i + 1];
      if (!bracketing && next == open) {
        part.push_back(next);
        i += 2;
        continue;
      }
      size_t n = IsSJISLeadByte(next) ? 3 : 2;
      part.append(text.substr(i, n));
      i += n;
      continue;
    }
    if (bracketing && c == open) {
      ++depth;
    } else if (c == close) {
      if (depth == 0) {
        pos = i + 1;
        return part;
      }
      --depth;
    }
    part.push_back(c);
    ++i;
  }
  return std::nullopt;
}

struct ParsedOperator {
  RegexOperator::Kind kind;
  std::string pattern;
  std::string replacement;
  std::string options;
};

std::optional<ParsedOperator> ParseOperator(std::string_view text) {
  ParsedOperator p{};
  size_t pos;
  int parts;
  if (text.size() > 2 && text.substr(0, 2) == "tr" && IsDelimiter(text[2])) {
    p.kind = RegexOperator::Kind::Trans, pos = 2, parts = 2;
  } else if (text.size() > 1 && text[0] == 's' && IsDelimiter(text[1])) {
    p.kind = RegexOperator::Kind::Subst, pos = 1, parts = 2;
  } else if (text.size() > 1 && text[0] == 'm' && IsDelimiter(text[1])) {
    p.kind = RegexOperator::Kind::Match, pos = 1, parts = 1;
  } else if (!text.empty() && text[0] == '/') {
    p.kind = RegexOperator::Kind::Match, pos = 0, parts = 1;
  } else {
    return std::nullopt;
  }
  const char open = text[pos];
  auto first = ReadPart(text, pos);
  if (!first) return std::nullopt;
  p.pattern = std::move(*first);
  if (parts == 2) {
    if (ClosingOf(open) != open) {
      // "s{a}{b}" and "s{a} /b/": the second part has delimiters of its own.
      while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t')) ++pos;
      if (pos >= text.size() || !IsDelimiter(text[pos])) return std::nullopt;
    } else {
      --pos;  // the closing delimiter opens the second part
    }
    auto second = ReadPart(text, pos);
    if (!second) return std::nullopt;
    p.replacement = std::move(*second);
  }
  p.options = std::string(text.substr(pos));
  const std::string_view allowed = p.kind == RegexOperator::Kind::Trans ? "cdsk" : "igmsxk";
  for (char o : p.options)
    if (allowed.find(o) == std::string_view::npos) return std::nullopt;
  return p;
}

bool HasOption(const std::string& options, char o) { return options.find(o) != std::string::npos; }

// Without "k": a double-byte character keeps its two bytes literal; a trail byte that is
// punctuation gets a backslash so that PCRE2 never reads it as syntax.
std::string ProtectTrailBytes(std::string_view pattern) {
  std::string out;
  out.reserve(pattern.size() + 8);
  size_t i = 0;
  while (i < pattern.size()) {
    char c = pattern[i];
    size_t charStart = i;
    if (c == '\\' && i + 1 < pattern.size()) {
      out.push_back(c);
      charStart = ++i;
      c = pattern[i];
    }
    if (IsSJISLeadByte(c) && charStart + 1 < pattern.size()) {
      out.push_back(c);
      char trail = pattern[charStart + 1];
      uint8_t t = static_cast<uint8_t>(trail);
      bool alnum = (trail >= '0' && trail <= '9') || (trail >= 'a' && trail <= 'z') || (trail >= 'A' && trail <= 'Z');
      if (t < 0x80 && !alnum) out.push_back('\\');
      out.push_back(trail);
      i = charStart + 2;
    } else {
      out.push_back(c);
      i = charStart + 1;
    }
  }
  return out;
}

// ---------------------------------------------------------------------------------------
// The replacement template.

struct TemplatePiece {
  std::string literal;
  int group = -1;  // >= 0: the text of that group instead of the literal
};

std::vector<TemplatePiece> ParseTemplate(std::string_view t) {
  std::vector<TemplatePiece> pieces;
  std::string literal;
  auto flush = [&] {
    if (!literal.empty()) pieces.push_back({std::move(literal), -1});
    literal.clear();
  };
  auto group = [&](int n) {
    flush();
    pieces.push_back({{}, n});
  };
  size_t i = 0;
  while (i < t.size()) {
    char c = t[i];
    if (IsSJISLeadByte(c)) {
      literal.append(t.substr(i, 2));
      i += 2;
    } else if (c == '\\' && i + 1 < t.size()) {
      char n = t[i + 1];
      if (n == 'n') {
        literal.push_back('\n');
        i += 2;
      } else if (n == 't') {
        literal.push_back('\t');
        i += 2;
      } else {
        size_t len = IsSJISLeadByte(n) ? 2 : 1;
        literal.append(t.substr(i + 1, len));
        i += 1 + len;
      }
    } else if (c == '$' && i + 1 < t.size() && t[i + 1] == '&') {
      group(0);
      i += 2;
    } else if (c == '$' && i + 1 < t.size() && t[i + 1] >= '0' && t[i + 1] <= '9') {
      group(t[i + 1] - '0');
      i += 2;
    } else if (c == '$' && i + 2 < t.size() && t[i + 1] == '{') {
      size_t j = i + 2;
      int64_t n = 0;
      while (j < t.size() && t[j] >= '0' && t[j] <= '9') {
        n = std::min<int64_t>(n * 10 + (t[j] - '0'), 1 << 20);
        ++j;
      }
      if (j > i + 2 && j < t.size() && t[j] == '}') {
        group(static_cast<int>(n));
        i = j + 1;
      } else {
        literal.push_back(c);
        ++i;
      }
    } else {
      literal.push_back(c);
      ++i;
    }
  }
  flush();
  return pieces;
}

// ---------------------------------------------------------------------------------------
// Transliteration tables.

constexpr int32_t kUnmapped = -1;
constexpr int32_t kDelete = -2;

// A character code of a tr list: a single byte, or lead << 8 | trail of a real
// double-byte character (ranges skip the holes of the code page).
bool IsCharCode(uint32_t code) {
  if (code <= 0xFF) return true;
  uint32_t lead = code >> 8, trail = code & 0xFF;
  return IsSJISLeadByte(static_cast<uint8_t>(lead)) && trail >= 0x40 && trail <= 0xFC && trail != 0x7F;
}

// The characters of a tr list: escapes resolved, ranges expanded. nullopt for a
// reversed range.
std::optional<std::vector<uint32_t>> ParseTrList(std::string_view s, bool kanji) {
  // First the characters with a flag for the unescaped "-".
  struct Item {
    uint32_t code;
    bool dash;
  };
  std::vector<Item> items;
  size_t i = 0;
  auto readChar = [&](size_t at, size_t& len) -> uint32_t {
    uint8_t b = static_cast<uint8_t>(s[at]);
    if (kanji && IsSJISLeadByte(b) && at + 1 < s.size()) {
      len = 2;
      return (static_cast<uint32_t>(b) << 8) | static_cast<uint8_t>(s[at + 1]);
    }
    len = 1;
    return b;
  };
  while (i < s.size()) {
    size_t len;
    if (s[i] == '\\' && i + 1 < s.size()) {
      char n = s[i + 1];
      uint32_t code;
      if (n == 'x') {
        // \xHH: one byte given by up to two hex digits.
        code = 0;
        len = 1;
        while (len < 3 && i + 1 + len < s.size() && std::isxdigit(static_cast<unsigned char>(s[i + 1 + len]))) {
          char h = s[i + 1 + len];
          code = code * 16 + static_cast<uint32_t>(h <= '9' ? h - '0' : (h | 0x20) - 'a' + 10);
          ++len;
        }
      } else if (n == 'n' || n == 't' || n == 'r') {
        code = n == 'n' ? '\n' : n == 't' ? '\t' : '\r';
        len = 1;
      } else {
        code = readChar(i + 1, len);
      }
      items.push_back({code, false});
      i += 1 + len;
    } else {
      uint32_t code = readChar(i, len);
      // Without "k" a double-byte character still counts as its two bytes here.
      items.push_back({code, code == '-'});
      i += len;
    }
  }
  std::vector<uint32_t> out;
  for (size_t k = 0; k < items.size(); ++k) {
    if (items[k].dash && k > 0 && k + 1 < items.size() && !out.empty()) {
      uint32_t from = out.back();
      uint32_t to = items[k + 1].code;
      if (to < from) return std::nullopt;
      for (uint32_t c = from + 1; c <= to; ++c)
        if (IsCharCode(c)) out.push_back(c);
      ++k;
      continue;
    }
    out.push_back(items[k].code);
  }
  return out;
}

void AppendCode(std::string& out, uint32_t code) {
  if (code > 0xFF) out.push_back(static_cast<char>(code >> 8));
  out.push_back(static_cast<char>(code & 0xFF));
}

}  // namespace

// ---------------------------------------------------------------------------------------

struct RegexOperator::Compiled {
  bool kanji = false;
  bool global = false;
  pcre2_code* code = nullptr;
  uint32_t groupCount = 0;
  std::vector<TemplatePiece> replacement;
  std::vector<int32_t> trMap;  // code -> output code, kUnmapped or kDelete
  bool squeeze = false;

  ~Compiled() {
    if (code) pcre2_code_free(code);
  }
};

RegexOperator::RegexOperator() : c_(std::make_unique<Compiled>()) {}
RegexOperator::~RegexOperator() = default;

std::unique_ptr<RegexOperator> RegexOperator::Compile(std::string_view text) {
  auto parsed = ParseOperator(text);
  if (!parsed) return nullptr;
  std::unique_ptr<RegexOperator> op(new RegexOperator());
  op->kind_ = parsed->kind;
  Compiled& c = *op->c_;
  c.kanji = HasOption(parsed->options, 'k');

  if (parsed->kind == Kind::Trans) {
    auto search = ParseTrList(parsed->pattern, c.kanji);
    auto replace = ParseTrList(parsed->replacement, c.kanji);
    if (!search || !replace) return nullptr;
    const bool complement = HasOption(parsed->options, 'c');
    const bool del = HasOption(parsed->options, 'd');
    c.squeeze = HasOption(parsed->options, 's');
    const size_t domain = c.kanji ? 65536 : 256;
    std::vector<bool> inSearch(domain, false);
    for (uint32_t s : *search)
      if (s < domain) inSearch[s] = true;
    const bool identity = replace->empty() && !del;
    auto target = [&](size_t index, uint32_t self) -> int32_t {
      if (identity) return static_cast<int32_t>(self);
      if (index < replace->size()) return static_cast<int32_t>((*replace)[index]);
      if (del) return kDelete;
      return static_cast<int32_t>(replace->back());
    };
    c.trMap.assign(domain, kUnmapped);
    if (complement) {
      // The complement in code order; a lead byte with a stray trail takes the list's end.
      size_t rank = 0;
      for (size_t code = 0; code < domain; ++code) {
        if (inSearch[code]) continue;
        uint32_t self = static_cast<uint32_t>(code);
        c.trMap[code] = IsCharCode(self) ? target(rank++, self) : target(SIZE_MAX, self);
      }
    } else {
      // The first mention of a character wins.
      std::vector<bool> seen(domain, false);
      for (size_t k = 0; k < search->size(); ++k) {
        uint32_t s = (*search)[k];
        if (s >= domain || seen[s]) continue;
        seen[s] = true;
        c.trMap[s] = target(k, s);
      }
    }
    return op;
  }

  std::string pattern = c.kanji ? ToUtf8(parsed->pattern, nullptr) : ProtectTrailBytes(parsed->pattern);
  uint32_t flags = 0;
  if (HasOption(parsed->options, 'i')) flags |= PCRE2_CASELESS;
  if (HasOption(parsed->options, 'm')) flags |= PCRE2_MULTILINE;
  if (HasOption(parsed->options, 's')) flags |= PCRE2_DOTALL;
  if (HasOption(parsed->options, 'x')) flags |= PCRE2_EXTENDED;
  // Byte mode stays byte mode: a pattern cannot switch UTF-8 on by itself.
  flags |= c.kanji ? PCRE2_UTF : PCRE2_NEVER_UTF;
  // Perl treats a lone "^" given to split as "^" with /m.
  if (parsed->kind == Kind::Match && parsed->pattern == "^") flags |= PCRE2_MULTILINE;
  c.global = HasOption(parsed->options, 'g');

  pcre2_compile_context* context = pcre2_compile_context_create(nullptr);
  if (!context) return nullptr;
  pcre2_set_newline(context, PCRE2_NEWLINE_LF);
  int error = 0;
  PCRE2_SIZE errorOffset = 0;
  c.code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(), flags, &error,
                         &errorOffset, context);
  pcre2_compile_context_free(context);
  if (!c.code) return nullptr;
  pcre2_pattern_info(c.code, PCRE2_INFO_CAPTURECOUNT, &c.groupCount);
  if (parsed->kind == Kind::Subst) c.replacement = ParseTemplate(parsed->replacement);
  return op;
}

namespace {

// The target as the matcher sees it.
struct Subject {
  std::string_view original;
  bool kanji = false;
  std::string utf8;
  std::vector<uint32_t> offsets;

  Subject(std::string_view target, bool k) : original(target), kanji(k) {
    if (kanji) utf8 = ToUtf8(target, &offsets);
  }
  std::string_view Text() const { return kanji ? std::string_view(utf8) : original; }
  size_t Original(size_t offset) const { return kanji ? offsets[offset] : offset; }
  std::string Cut(size_t from, size_t to) const {
    size_t a = Original(from), b = Original(to);
    return b > a ? std::string(original.substr(a, b - a)) : std::string();
  }
};

class Matcher {
 public:
  Matcher(const pcre2_code* code, const Subject& subject) : code_(code), subject_(subject) {
    data_ = pcre2_match_data_create_from_pattern(code, nullptr);
  }
  ~Matcher() {
    if (data_) pcre2_match_data_free(data_);
  }
  Matcher(const Matcher&) = delete;
  Matcher& operator=(const Matcher&) = delete;

  // A match at or after start; notEmptyAtStart refuses an empty match at start itself.
  // Errors (limits reached) count as no match.
  bool Find(size_t start, bool notEmptyAtStart) {
    if (!data_) return false;
    std::string_view text = subject_.Text();
    uint32_t options = notEmptyAtStart ? PCRE2_NOTEMPTY_ATSTART : 0;
    // The UTF-8 we made is checked once, not again on every step of a global loop.
    if (subject_.kanji && checked_) options |= PCRE2_NO_UTF_CHECK;
    int rc = pcre2_match(code_, reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(), start, options,
                         data_, nullptr);
    checked_ = true;
    if (rc < 0) return false;
    ovector_ = pcre2_get_ovector_pointer(data_);
    return true;
  }
  size_t Start() const { return ovector_[0]; }
  size_t End() const { return ovector_[1]; }
  // Group n of the last match, cut from the original; empty when it did not take part.
  std::string Group(uint32_t n) const {
    if (n >= pcre2_get_ovector_count(data_)) return {};
    size_t a = ovector_[2 * n], b = ovector_[2 * n + 1];
    if (a == PCRE2_UNSET || b == PCRE2_UNSET || b < a) return {};
    return subject_.Cut(a, b);
  }

 private:
  const pcre2_code* code_;
  const Subject& subject_;
  pcre2_match_data* data_ = nullptr;
  PCRE2_SIZE* ovector_ = nullptr;
  bool checked_ = false;
};

void FillGroups(const Matcher& m, uint32_t groupCount, RegexRecord& out) {
  out.groups.clear();
  for (uint32_t g = 0; g <= groupCount; ++g) out.groups.push_back(m.Group(g));
}

}  // namespace

bool RegexOperator::Match(std::string_view target, RegexRecord& out) const {
  if (kind_ != Kind::Match) return false;
  Subject subject(target, c_->kanji);
  Matcher m(c_->code, subject);
  if (!m.Find(0, false)) return false;
  FillGroups(m, c_->groupCount, out);
  return true;
}

int RegexOperator::Subst(std::string_view target, RegexRecord& out) const {
  if (kind_ != Kind::Subst) return 0;
  Subject subject(target, c_->kanji);
  Matcher m(c_->code, subject);
  const size_t length = subject.Text().size();
  std::string result;
  int count = 0;
  size_t copied = 0;  // original bytes copied so far
  size_t pos = 0;
  bool lastEmpty = false;
  while (pos <= length) {
    // Perl's rule: after an empty match the next one may not be empty at the same place.
    if (!m.Find(pos, lastEmpty)) break;
    ++count;
    size_t start = subject.Original(m.Start());
    result.append(target.substr(copied, start - copied));
    for (const TemplatePiece& piece : c_->replacement) {
      if (piece.group < 0)
        result.append(piece.literal);
      else if (static_cast<uint32_t>(piece.group) <= c_->groupCount)
        result.append(m.Group(static_cast<uint32_t>(piece.group)));
    }
    copied = subject.Original(m.End());
    FillGroups(m, c_->groupCount, out);
    if (!c_->global) break;
    lastEmpty = m.End() == m.Start();
    pos = m.End();
  }
  if (count == 0) return 0;
  result.append(target.substr(copied));
  out.output = std::move(result);
  return count;
}

int RegexOperator::Trans(std::string_view target, RegexRecord& out) const {
  if (kind_ != Kind::Trans) return 0;
  const Compiled& c = *c_;
  std::string result;
  result.reserve(target.size());
  int count = 0;
  bool lastTranslated = false;
  int32_t lastCode = -1;
  size_t i = 0;
  while (i < target.size()) {
    uint32_t code = static_cast<uint8_t>(target[i]);
    size_t len = 1;
    if (c.kanji && IsSJISLeadByte(target[i]) && i + 1 < target.size()) {
      code = (code << 8) | static_cast<uint8_t>(target[i + 1]);
      len = 2;
    }
    int32_t to = c.trMap[code];
    if (to == kUnmapped) {
      result.append(target.substr(i, len));
      lastTranslated = false;
    } else if (to == kDelete) {
      ++count;  // a deleted character does not break a squeezed run
    } else {
      ++count;
      if (!(c.squeeze && lastTranslated && lastCode == to)) AppendCode(result, static_cast<uint32_t>(to));
      lastTranslated = true;
      lastCode = to;
    }
    i += len;
  }
  out.output = std::move(result);
  return count;
}

bool RegexOperator::Split(std::string_view target, int limit, RegexRecord& out) const {
  if (kind_ != Kind::Match) return false;
  Subject subject(target, c_->kanji);
  Matcher m(c_->code, subject);
  const size_t length = subject.Text().size();
  std::vector<std::string> items;
  size_t pos = 0;
  size_t fields = 0;  // fields cut so far; with a positive limit at most limit - 1 here
  while (pos < length && (limit <= 0 || fields + 1 < static_cast<size_t>(limit))) {
    // A field may not end in an empty match where it starts.
    if (!m.Find(pos, true)) break;
    items.push_back(subject.Cut(pos, m.Start()));
    for (uint32_t g = 1; g <= c_->groupCount; ++g) items.push_back(m.Group(g));
    ++fields;
    pos = m.End();
  }
  if (pos < length || (!items.empty() && limit != 0)) {
    items.push_back(subject.Cut(pos, length));
  } else if (limit == 0) {
    while (!items.empty() && items.back().empty()) items.pop_back();
  }
  out.items = std::move(items);
  return true;
}

}  // namespace kel
