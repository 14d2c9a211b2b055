/*
 * Reports the first reason a script would not read as CP932. The first check is for text that
 * scans cleanly as UTF-8 and holds a non-ASCII character. Otherwise it reports the first byte or
 * byte pair that does not convert as CP932. Each position comes from Where as a line and a column.
 */
#include "tools/ScriptCheck.h"

#include <cstdio>

#include "platform/Cp932.h"

namespace kel::tools {
namespace {

// CP932 lead bytes: a byte in these ranges starts a two-byte character.
bool IsLead(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }

// Length of the UTF-8 sequence at i, 0 when there is none.
size_t Utf8Sequence(std::string_view s, size_t i) {
  const auto c = static_cast<unsigned char>(s[i]);
  // 0xC0, 0xC1, the continuation bytes 0x80..0xBF and 0xF5 upward start no sequence, and a
  // sequence cut off by the end of the text counts as none.
  size_t n = c >= 0xF0 && c <= 0xF4 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 && c <= 0xDF ? 2 : 0;
  if (c >= 0xF5 || n == 0 || i + n > s.size()) return 0;
  for (size_t k = 1; k < n; ++k) {
    if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return 0;
  }
  return n;
}

// True when the text holds UTF-8 characters beyond ASCII and nothing that is not UTF-8.
bool LooksLikeUtf8(std::string_view s, size_t& first, size_t& length) {
  bool any = false;
  for (size_t i = 0; i < s.size();) {
    if (static_cast<unsigned char>(s[i]) < 0x80) {
      ++i;
      continue;
    }
    const size_t n = Utf8Sequence(s, i);
    if (n == 0) return false;
    // Only the first non-ASCII sequence is kept for the report.
    if (!any) first = i, length = n;
    any = true;
    i += n;
  }
  return any;
}

std::string Hex(std::string_view bytes) {
  std::string out;
  for (char c : bytes) {
    char b[8];
    // Bytes are joined with single spaces, e.g. "0xE3 0x81 0x82".
    std::snprintf(b, sizeof b, "%s0x%02X", out.empty() ? "" : " ", static_cast<unsigned char>(c));
    out += b;
  }
  return out;
}

// "line L, column C" of byte offset at (columns count characters as CP932 reads them).
std::string Where(std::string_view s, size_t at) {
  size_t line = 1, column = 1;
  for (size_t i = 0; i < at;) {
    if (s[i] == '\n') {
      ++line;
      column = 1;
      ++i;
      continue;
    }
    // A lead byte and its trail count as one column, unless the trail lies at or past at.
    i += IsLead(static_cast<unsigned char>(s[i])) && i + 1 < at ? 2 : 1;
    ++column;
  }
  return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

}  // namespace

std::string Cp932ScriptFault(std::string_view s) {
  size_t first = 0, length = 0;
  // UTF-8 is checked first, because its multi-byte sequences can also pair up as CP932 lead and
  // trail bytes.
  if (LooksLikeUtf8(s, first, length)) {
    return Where(s, first) + ": " + Hex(s.substr(first, length)) + " (\"" + std::string(s.substr(first, length)) +
           "\" in UTF-8): the file looks like UTF-8; the player reads scripts as CP932 (Shift-JIS)";
  }
  for (size_t i = 0; i < s.size();) {
    const auto c = static_cast<unsigned char>(s[i]);
    // Non-lead bytes from 0x80 up are tried on their own; a lead byte in the last position gives a
    // one-byte view and is reported.
    const size_t n = IsLead(c) ? 2 : 1;
    if (c < 0x80) {
      ++i;
      continue;
    }
    const std::string_view character = s.substr(i, n);
    // A character is rejected when its conversion contains the searched three-byte sequence.
    if (character.size() < n || platform::Cp932ToUtf8(character).find("\xEF\xBF\xBD") != std::string::npos) {
      return Where(s, i) + ": " + Hex(character) + " is not a CP932 character";
    }
    i += n;
  }
  return {};
}

}  // namespace kel::tools
