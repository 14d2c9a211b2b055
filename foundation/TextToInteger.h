#pragma once
// Text to integer, wherever a script or settings text becomes a number: optional leading
// blanks, an optional "-" or "+", then decimal digits, or hexadecimal digits after "$", "x",
// "X", "0x" or "0X"; nothing may follow. Decimal values must fit the signed range;
// hexadecimal ones fill the unsigned range and are taken as the bit pattern (negated after "-").

#include <cstdint>
#include <string_view>

namespace kel {

bool TryTextToInt(std::string_view text, int32_t& out);
bool TryTextToInt64(std::string_view text, int64_t& out);
inline int32_t TextToInt(std::string_view text, int32_t defaultValue = 0) {
  int32_t v;
  return TryTextToInt(text, v) ? v : defaultValue;
}

}  // namespace kel
