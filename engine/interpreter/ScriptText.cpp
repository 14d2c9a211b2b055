/*
 * Formats one script value, strips bracketed parts, takes the text inside an opening pair,
 * replaces text ignoring case, upper-cases and trims, all over Shift-JIS text. Every routine that
 * scans syntax steps by CharLength, so a two-byte character is copied or skipped whole and its
 * trail byte is never compared with '%', brackets, quotes or letters. The routines keep no state;
 * the only call between them is ExtractBraceText trimming its input first.
 */
#include "engine/interpreter/ScriptText.h"

#include "foundation/CaseFold.h"
#include "foundation/ScriptMemory.h"
#include "foundation/TextRoutines.h"

namespace kel {

namespace {

// A lead byte in the last position counts as one byte, so a cut-off character never makes a caller
// read past the end.
size_t CharLength(std::string_view text, size_t i) {
  return IsSJISLeadByte(text[i]) && i + 1 < text.size() ? 2 : 1;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Reads up to four digits; false when there are more.
bool ReadNumber(std::string_view format, size_t& i, int& value) {
  // With no digit at i the value is 0 and the call succeeds, which is how a missing width reads as
  // 0.
  value = 0;
  size_t digits = 0;
  while (i < format.size() && IsDigit(format[i])) {
    // The count is checked before the digit is added, so the value stays within 0..9999; on a
    // fifth digit i has already moved past the first four.
    if (++digits > 4) return false;
    value = value * 10 + (format[i] - '0');
    ++i;
  }
  return true;
}

std::string Digits(uint32_t value, bool hex) {
  // Zero is handled apart because the loop below would produce no digit for it.
  if (value == 0) return "0";
  std::string s;
  while (value) {
    const uint32_t d = hex ? value % 16 : value % 10;
    // Each digit is put in front, since the remainders come out least significant first.
    s.insert(s.begin(), static_cast<char>(d < 10 ? '0' + d : 'A' + d - 10));
    value = hex ? value / 16 : value / 10;
  }
  return s;
}

}  // namespace

bool FormatScriptValue(std::string_view format, const FormatArgument& argument, std::string& out) {
  out.clear();
  // An unindexed specifier takes nextArgument, which starts at 0 and becomes one past the last
  // index used.
  int nextArgument = 0;
  size_t i = 0;
  while (i < format.size()) {
    const size_t len = CharLength(format, i);
    if (format[i] != '%') {
      out.append(format.substr(i, len));
      i += len;
      continue;
    }
    ++i;
    // "%%" yields one '%' and uses no argument.
    if (i < format.size() && format[i] == '%') {
      out.push_back('%');
      ++i;
      continue;
    }
    // Optional index: digits followed by ":".
    int index = nextArgument;
    {
      size_t j = i;
      int value = 0;
      // The index is only taken when its digits are followed by ':'; otherwise i stays put and the
      // same digits are read again below as the width, so "%5d" gives width 5 and index 0.
      if (j < format.size() && IsDigit(format[j]) && ReadNumber(format, j, value) && j < format.size() &&
          format[j] == ':') {
        index = value;
        i = j + 1;
      }
    }
    bool left = false;
    if (i < format.size() && format[i] == '-') {
      left = true;
      ++i;
    }
    int width = 0;
    if (!ReadNumber(format, i, width)) return false;
    int precision = -1;
    if (i < format.size() && format[i] == '.') {
      ++i;
      // A '.' must be followed by at least one digit, so "%.d" fails.
      if (i >= format.size() || !IsDigit(format[i]) || !ReadNumber(format, i, precision)) return false;
    }
    // A specifier cut off before its type fails.
    if (i >= format.size()) return false;
    // OR-ing 0x20 lower-cases an ASCII letter, so "D", "U", "X" and "S" are accepted; "X" still
    // yields upper-case digits.
    const char type = static_cast<char>(format[i] | 0x20);
    ++i;
    // Only argument 0 exists: a second specifier without index asks for 1 and fails, while
    // "%0:d%0:d" uses the argument twice.
    if (index != 0) return false;  // one argument only
    nextArgument = index + 1;

    std::string piece;
    if (type == 'd' || type == 'u' || type == 'x') {
      if (argument.isText) return false;
      const uint32_t bits = static_cast<uint32_t>(argument.integer);
      // The magnitude is taken as 0u - bits in unsigned arithmetic, which also holds for the
      // lowest int32_t. Worked: "%-5.3d" with -7 gives "7", then "007", then "-007", then "-007 ".
      // For u and x a negative integer prints as its 32-bit pattern.
      const bool negative = type == 'd' && argument.integer < 0;
      piece = Digits(negative ? 0u - bits : bits, type == 'x');
      // Precision 0 adds no zeros; the sign goes in front after this padding, so the precision
      // does not count it.
      if (precision > 0 && piece.size() < static_cast<size_t>(precision))
        piece.insert(0, static_cast<size_t>(precision) - piece.size(), '0');
      if (negative) piece.insert(piece.begin(), '-');
    } else if (type == 's') {
      if (!argument.isText) return false;
      piece = argument.text;
      // The precision cuts the text in bytes.
      if (precision >= 0 && piece.size() > static_cast<size_t>(precision)) piece.resize(static_cast<size_t>(precision));
    } else {
      return false;
    }
    // Width pads with spaces on the left, or on the right after '-', counting bytes; a longer
    // piece is never cut.
    if (piece.size() < static_cast<size_t>(width)) {
      const size_t pad = static_cast<size_t>(width) - piece.size();
      if (left)
        piece.append(pad, ' ');
      else
        piece.insert(0, pad, ' ');
    }
    out += piece;
  }
  return true;
}

std::string DeleteBracketedText(std::string_view text) {
  std::string out;
  // Only characters at depth 0 are kept and the brackets themselves never are, so "a[b[c]d]e"
  // gives "ae".
  int depth = 0;
  for (size_t i = 0; i < text.size();) {
    const size_t len = CharLength(text, i);
    const std::string_view ch = text.substr(i, len);
    i += len;
    if (ch == "[") {
      ++depth;
    } else if (ch == "]") {
      --depth;
    } else if (depth == 0) {
      out.append(ch);
    }
  }
  return out;
}

std::string ExtractBraceText(std::string_view text, bool braceOption) {
  const std::string trimmed = TrimText(text);
  std::string out;
  bool opened = false;
  char closer = 0;
  int braces = 0, brackets = 0;
  bool quoted = false;
  for (size_t i = 0; i < trimmed.size();) {
    const size_t len = CharLength(trimmed, i);
    const std::string_view ch = std::string_view(trimmed).substr(i, len);
    i += len;
    // A double-byte character sets c to 0, so it never matches any syntax character below.
    const char c = len == 1 ? ch[0] : 0;
    if (len == 1 && static_cast<uint8_t>(c) < 33 && !quoted && braces == 0) continue;
    // The opening character counts like any other, so the closing one brings every
    // depth back to zero.
    if (braceOption && (c == '{' || c == '}')) {
      braces += c == '{' ? 1 : -1;
    } else if (braces == 0 && c == '"') {
      // The quote flips before the closing check, so the closing '"' of a quoted opening leaves
      // quoted false and ends the loop.
      quoted = !quoted;
    } else if (braces == 0 && !quoted && (c == '[' || c == '(')) {
      ++brackets;
    } else if (braces == 0 && !quoted && (c == ']' || c == ')')) {
      --brackets;
    }
    // The first kept character is consumed as the opener; when it opens nothing, closer stays 0
    // and everything after it is returned.
    if (!opened) {
      opened = true;
      closer = c == '{' && braceOption ? '}' : c == '"' ? '"' : c == '[' ? ']' : c == '(' ? ')' : 0;
      continue;
    }
    // Worked: "(a(b)c)" counts brackets 1, 2, 1, 0; the inner ')' is copied and the outer one ends
    // with "a(b)c". Without a closing match the text runs to the end.
    if (closer != 0 && c == closer && braces == 0 && !quoted && brackets == 0) break;
    out.append(ch);
  }
  return out;
}

std::string ReplaceTextNoCase(std::string_view text, std::string_view from, std::string_view to) {
  if (from.empty()) return std::string(text);
  // Folding keeps every byte in place, so positions in the folded text are positions in
  // the original.
  const std::string foldedText = CaseFold(text);
  const std::string foldedFrom = CaseFold(from);
  std::string out;
  size_t i = 0;
  while (i < text.size()) {
    if (foldedText.compare(i, foldedFrom.size(), foldedFrom) == 0) {
      // A short pattern and a long replacement multiply the text: held to one string's cap.
      ScriptMemory::CheckTextLength(uint64_t{out.size()} + to.size());
      out.append(to);
      // Matches do not overlap: in "aaa" the pattern "aa" is replaced once and the last "a" is
      // copied.
      i += foldedFrom.size();
      continue;
    }
    // Unmatched positions advance a whole character, so a match never starts on a trail byte.
    const size_t len = CharLength(text, i);
    out.append(text.substr(i, len));
    i += len;
  }
  return out;
}

std::string UpperCaseText(std::string_view text) {
  std::string out(text);
  for (size_t i = 0; i < out.size();) {
    const size_t len = CharLength(out, i);
    // Only single-byte characters are changed, since the trail byte of a double-byte character can
    // fall in 'a'..'z'.
    if (len == 1 && out[i] >= 'a' && out[i] <= 'z') out[i] = static_cast<char>(out[i] - 32);
    i += len;
  }
  return out;
}

std::string TrimText(std::string_view text) {
  // All-blank text gives an empty string, because the second loop stops at b.
  size_t b = 0, e = text.size();
  while (b < e && static_cast<uint8_t>(text[b]) <= 32) ++b;
  while (e > b && static_cast<uint8_t>(text[e - 1]) <= 32) --e;
  return std::string(text.substr(b, e - b));
}

}  // namespace kel
