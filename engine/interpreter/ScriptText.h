#pragma once
// Text routines of the script commands: the "fmt" formatter, bracket and brace
// extraction, case-insensitive replacement and the system's upper-casing. All walk
// Shift-JIS text a character at a time, so a trail byte is never taken as syntax.

#include <cstdint>
#include <string>
#include <string_view>

namespace kel {

// One argument of the formatter: an integer, or a text.
struct FormatArgument {
  bool isText = false;
  int32_t integer = 0;
  std::string text;
};

// Applies a format of the system's syntax to one argument:
//   literal text, "%%" for "%", and specifiers "%" [index ":"] ["-"] [width] ["." precision] type
// with the types d (decimal), u (unsigned decimal), x (upper-case hexadecimal) for an integer
// and s for a text; the precision gives the least number of digits (d, u, x) or the most
// characters taken (s); width and precision are at most 4 digits. The index selects the
// argument (only 0 exists); a specifier without index takes the next one. False, with
// `out` unspecified, when the format is malformed or does not fit the argument.
bool FormatScriptValue(std::string_view format, const FormatArgument& argument, std::string& out);

// The text without every part between "[" and "]" (brackets included, nesting counted).
std::string DeleteBracketedText(std::string_view text);

// The text inside the first bracketing pair: "{...}" (only when `braceOption`), "\"...\"",
// "[...]" or "(...)"; outside quotes and braces, characters below 33 are dropped.
std::string ExtractBraceText(std::string_view text, bool braceOption);

// Every occurrence of `from` (compared after folding) replaced by `to`; the text unchanged
// when `from` is empty.
std::string ReplaceTextNoCase(std::string_view text, std::string_view from, std::string_view to);

// Single-byte letters upper-cased; double-byte characters untouched.
std::string UpperCaseText(std::string_view text);

// Without leading and trailing characters up to the blank (codes 0..32).
std::string TrimText(std::string_view text);

}  // namespace kel
