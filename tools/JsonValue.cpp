/*
 * Parses JSON by recursive descent and answers typed queries on the resulting tree. JsonParser
 * keeps a byte cursor into the text and, as a friend, fills JsonValue's private fields directly;
 * any fault throws JsonError quoting the cursor offset. Lookups through operator[] set the found
 * member's mutable read_ flag, so UnreadMembers, called after a tool has read what it wants, can
 * list every key no lookup touched. Typed reads throw on the wrong kind, and Int and Str add the
 * member's name to the message.
 */
#include "tools/JsonValue.h"

#include <cmath>
#include <cstdlib>

namespace kel {

namespace {

// A value deeper than this fails, so deeply nested input ends in an error rather than deep
// recursion; the top value is depth 0.
constexpr int kMaxDepth = 64;

// A shared null that operator[] can return by reference when a member is missing.
const JsonValue& NullValue() {
  static const JsonValue null;
  return null;
}

// Encodes a code point in 1 to 4 bytes; e.g. U+00E9 becomes C3 A9.
void AppendUtf8(std::string& out, uint32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

}  // namespace

class JsonParser {
 public:
  explicit JsonParser(std::string_view text) : s_(text) {}

  JsonValue Document() {
    JsonValue v = Value(0);
    // Only whitespace may follow the top value.
    Space();
    if (p_ != s_.size()) Fail("text after the value");
    return v;
  }

 private:
  [[noreturn]] void Fail(const std::string& what) {
    throw JsonError("JSON: " + what + " at byte " + std::to_string(p_));
  }
  void Space() {
    while (p_ < s_.size() && (s_[p_] == ' ' || s_[p_] == '\t' || s_[p_] == '\n' || s_[p_] == '\r')) ++p_;
  }
  bool Eat(char c) {
    Space();
    if (p_ < s_.size() && s_[p_] == c) {
      ++p_;
      return true;
    }
    return false;
  }
  void Expect(char c) {
    if (!Eat(c)) Fail(std::string("expected '") + c + "'");
  }
  // Matches a literal at the cursor without skipping space; Value has already done that.
  bool Word(std::string_view w) {
    if (s_.substr(p_, w.size()) != w) return false;
    p_ += w.size();
    return true;
  }

  JsonValue Value(int depth) {
    if (depth > kMaxDepth) Fail("nesting too deep");
    Space();
    if (p_ >= s_.size()) Fail("unexpected end");
    JsonValue v;
    char c = s_[p_];
    if (c == '{') {
      ++p_;
      v.kind_ = JsonValue::Kind::Object;
      // Members keep their text order and every duplicate key is kept; operator[] finds the first.
      if (Eat('}')) return v;
      do {
        Space();
        std::string name = StringLiteral();
        Expect(':');
        v.members_.emplace_back(std::move(name), Value(depth + 1));
      } while (Eat(','));
      Expect('}');
    } else if (c == '[') {
      ++p_;
      v.kind_ = JsonValue::Kind::Array;
      if (Eat(']')) return v;
      do {
        v.items_.push_back(Value(depth + 1));
      } while (Eat(','));
      Expect(']');
    } else if (c == '"') {
      v.kind_ = JsonValue::Kind::String;
      v.string_ = StringLiteral();
    } else if (Word("true")) {
      v.kind_ = JsonValue::Kind::Bool;
      v.bool_ = true;
    } else if (Word("false")) {
      v.kind_ = JsonValue::Kind::Bool;
    } else if (Word("null")) {
    } else {
      v.kind_ = JsonValue::Kind::Number;
      v.number_ = NumberLiteral();
    }
    return v;
  }

  // Scans a loose run of number characters, then requires strtod to consume all of it. E.g.
  // "1.2.3" stops at the second dot and fails, with the cursor moved back so the error points at
  // the value's start. Any other unexpected character also ends here as "bad value".
  double NumberLiteral() {
    size_t start = p_;
    if (p_ < s_.size() && s_[p_] == '-') ++p_;
    while (p_ < s_.size() && (std::isdigit(static_cast<unsigned char>(s_[p_])) || s_[p_] == '.' || s_[p_] == 'e' ||
                              s_[p_] == 'E' || s_[p_] == '+' || s_[p_] == '-')) {
      ++p_;
    }
    std::string text(s_.substr(start, p_ - start));
    char* end = nullptr;
    double d = text.empty() ? 0 : std::strtod(text.c_str(), &end);
    if (text.empty() || end != text.c_str() + text.size()) {
      p_ = start;
      Fail("bad value");
    }
    return d;
  }

  // Reads exactly four hex digits; "00e9" gives 0xE9.
  uint32_t Hex4() {
    if (p_ + 4 > s_.size()) Fail("short \\u escape");
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) {
      char c = s_[p_++];
      v <<= 4;
      if (c >= '0' && c <= '9') {
        v |= static_cast<uint32_t>(c - '0');
      } else if (c >= 'a' && c <= 'f') {
        v |= static_cast<uint32_t>(c - 'a' + 10);
      } else if (c >= 'A' && c <= 'F') {
        v |= static_cast<uint32_t>(c - 'A' + 10);
      } else {
        Fail("bad \\u escape");
      }
    }
    return v;
  }

  std::string StringLiteral() {
    if (p_ >= s_.size() || s_[p_] != '"') Fail("expected a string");
    ++p_;
    std::string out;
    while (true) {
      if (p_ >= s_.size()) Fail("unterminated string");
      char c = s_[p_++];
      if (c == '"') return out;
      // Bytes other than escapes, control bytes included, are copied as they are.
      if (c != '\\') {
        out.push_back(c);
        continue;
      }
      if (p_ >= s_.size()) Fail("unterminated string");
      char e = s_[p_++];
      switch (e) {
        case '"': out.push_back('"'); break;
        case '\\': out.push_back('\\'); break;
        case '/': out.push_back('/'); break;
        case 'b': out.push_back('\b'); break;
        case 'f': out.push_back('\f'); break;
        case 'n': out.push_back('\n'); break;
        case 'r': out.push_back('\r'); break;
        case 't': out.push_back('\t'); break;
        case 'u': {
          uint32_t c1 = Hex4();
          if (c1 >= 0xD800 && c1 < 0xDC00 && s_.substr(p_, 2) == "\\u") {
            p_ += 2;
            uint32_t c2 = Hex4();
            if (c2 >= 0xDC00 && c2 < 0xE000) c1 = 0x10000 + ((c1 - 0xD800) << 10) + (c2 - 0xDC00);
          }
          AppendUtf8(out, c1);
          break;
        }
        default:
          Fail("bad escape");
      }
    }
  }

  std::string_view s_;
  size_t p_ = 0;
};

JsonValue JsonValue::Parse(std::string_view text) { return JsonParser(text).Document(); }

// A linear search of an object's members; on a non-object members_ is empty, so the shared null
// comes back.
const JsonValue& JsonValue::operator[](std::string_view name) const {
  for (const auto& [key, value] : members_) {
    if (key == name) {
      value.read_ = true;
      return value;
    }
  }
  return NullValue();
}

std::vector<std::string> JsonValue::UnreadMembers() const {
  std::vector<std::string> out;
  CollectUnread("", out);
  return out;
}

// A member never read is reported by its own path only, without its children; a read member is
// searched further. Array items are always walked, adding "[i]" to the path.
void JsonValue::CollectUnread(const std::string& path, std::vector<std::string>& out) const {
  for (const auto& [key, value] : members_) {
    const std::string at = path.empty() ? key : path + "." + key;
    if (value.read_) {
      value.CollectUnread(at, out);
    } else {
      out.push_back(at);
    }
  }
  for (size_t i = 0; i < items_.size(); ++i) items_[i].CollectUnread(path + "[" + std::to_string(i) + "]", out);
}

// This goes through operator[], so asking also marks the member read; a member written as null
// counts as absent.
bool JsonValue::Has(std::string_view name) const { return !(*this)[name].IsNull(); }

const std::vector<JsonValue>& JsonValue::Items() const { return items_; }
const std::vector<std::pair<std::string, JsonValue>>& JsonValue::Members() const { return members_; }

double JsonValue::Number() const {
  if (kind_ != Kind::Number) throw JsonError("JSON: a number was expected");
  return number_;
}

int64_t JsonValue::Integer(int64_t low, int64_t high) const {
  double d = 0;
  // A string starting "0x" with at least one more character is read as hexadecimal, e.g.
  // "0xFF00FF" gives 16711935; any trailing non-hex character throws.
  if (kind_ == Kind::String && string_.size() > 2 && string_[0] == '0' && (string_[1] == 'x' || string_[1] == 'X')) {
    char* end = nullptr;
    unsigned long long v = std::strtoull(string_.c_str() + 2, &end, 16);
    if (*end != '\0') throw JsonError("JSON: bad hexadecimal number \"" + string_ + "\"");
    d = static_cast<double>(v);
  } else {
    d = Number();
  }
  // Fractions and values outside [low, high] throw; e.g. 3.5, or 300 with high 255.
  if (d != std::trunc(d) || d < static_cast<double>(low) || d > static_cast<double>(high)) {
    throw JsonError("JSON: " + std::to_string(d) + " is not a whole number in " + std::to_string(low) + ".." +
                    std::to_string(high));
  }
  return static_cast<int64_t>(d);
}

const std::string& JsonValue::String() const {
  if (kind_ != Kind::String) throw JsonError("JSON: a string was expected");
  return string_;
}

bool JsonValue::Bool() const {
  if (kind_ == Kind::Bool) return bool_;
  // A number also serves as a boolean: non-zero is true.
  if (kind_ == Kind::Number) return number_ != 0;
  throw JsonError("JSON: true or false was expected");
}

int64_t JsonValue::Int(std::string_view name, int64_t fallback, int64_t low, int64_t high) const {
  const JsonValue& v = (*this)[name];
  // Absent or null members take the fallback; a wrong kind throws with the member's name appended.
  if (v.IsNull()) return fallback;
  try {
    return v.Integer(low, high);
  } catch (const JsonError& e) {
    throw JsonError(std::string(e.what()) + " (\"" + std::string(name) + "\")");
  }
}

std::string JsonValue::Str(std::string_view name, std::string fallback) const {
  const JsonValue& v = (*this)[name];
  if (v.IsNull()) return fallback;
  try {
    return v.String();
  } catch (const JsonError& e) {
    throw JsonError(std::string(e.what()) + " (\"" + std::string(name) + "\")");
  }
}

std::string JsonQuote(std::string_view text) {
  std::string out = "\"";
  for (char c : text) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (static_cast<unsigned char>(c) < 0x20) {
          static const char* hex = "0123456789abcdef";
          out += "\\u00";
          out.push_back(hex[(c >> 4) & 0xF]);
          out.push_back(hex[c & 0xF]);
        } else {
          out.push_back(c);
        }
    }
  }
  out.push_back('"');
  return out;
}

}  // namespace kel
