#pragma once
// "A".."Z" to "a".."z", every other byte kept: how host names compare without regard to case.

#include <string>
#include <string_view>

namespace kel::platform {

inline std::string AsciiLower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  }
  return out;
}

}  // namespace kel::platform
