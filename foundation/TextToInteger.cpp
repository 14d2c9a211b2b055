#include "foundation/TextToInteger.h"

namespace kel {

namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Parses into the two's complement pattern of a `bits`-wide integer.
bool ParseInteger(std::string_view text, int bits, uint64_t& pattern) {
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  bool hex = false;
  if (i < text.size() && (text[i] == '$' || text[i] == 'x' || text[i] == 'X')) {
    hex = true;
    ++i;
  } else if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
    hex = true;
    i += 2;
  }
  if (i == text.size()) return false;
  const uint64_t unsignedMax = bits == 64 ? ~uint64_t{0} : (uint64_t{1} << bits) - 1;
  const uint64_t limit = hex ? unsignedMax : (uint64_t{1} << (bits - 1)) - (negative ? 0 : 1);
  const uint64_t base = hex ? 16 : 10;
  uint64_t value = 0;
  for (; i < text.size(); ++i) {
    int d = hex ? HexDigit(text[i]) : (text[i] >= '0' && text[i] <= '9' ? text[i] - '0' : -1);
    if (d < 0) return false;
    if (value > (limit - static_cast<uint64_t>(d)) / base) return false;
    value = value * base + static_cast<uint64_t>(d);
  }
  if (negative) value = ~value + 1;
  pattern = value & unsignedMax;
  return true;
}

}  // namespace

bool TryTextToInt(std::string_view text, int32_t& out) {
  uint64_t v;
  if (!ParseInteger(text, 32, v)) return false;
  out = static_cast<int32_t>(static_cast<uint32_t>(v));
  return true;
}

bool TryTextToInt64(std::string_view text, int64_t& out) {
  uint64_t v;
  if (!ParseInteger(text, 64, v)) return false;
  out = static_cast<int64_t>(v);
  return true;
}

}  // namespace kel
