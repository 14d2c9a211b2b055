// Code page 932 to UTF-8 and back on arbitrary bytes: each direction gives well-formed
// output, and a text that converted without loss converts back to the same UTF-8.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/Cp932.h"

namespace {

bool ValidUtf8(std::string_view s) {
  for (size_t i = 0; i < s.size();) {
    const auto c = static_cast<uint8_t>(s[i]);
    size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    if (n == 0 || i + n > s.size()) return false;
    for (size_t k = 1; k < n; ++k)
      if ((static_cast<uint8_t>(s[i + k]) & 0xC0) != 0x80) return false;
    i += n;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kel::platform;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::string utf8 = Cp932ToUtf8(input);
  if (!ValidUtf8(utf8)) __builtin_trap();
  // Bytes without a character become U+FFFD, which has no way back.
  if (utf8.find("\xEF\xBF\xBD") == std::string::npos && Cp932ToUtf8(Utf8ToCp932(utf8)) != utf8) __builtin_trap();
  (void)Utf8ToCp932(input);
  return 0;
}
