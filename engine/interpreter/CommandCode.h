#pragma once
// Packed command codes: the folded command name after "\" (at most four characters),
// one character per byte, the first in the low byte. Every command handler compares
// against these codes, so "\subroutine" is "\subr".

#include <cstdint>
#include <string_view>

namespace kel {

// The code of an entry-0 text of a command line; 0 for anything not beginning with "\"
// or for "\" alone.
uint32_t PackCommandCode(std::string_view name);

// The code of a lower-case name written without its "\", for use in switch labels.
constexpr uint32_t Cmd(std::string_view name) {
  uint32_t code = 0;
  for (size_t i = 0; i < name.size() && i < 4; ++i)
    code |= static_cast<uint32_t>(static_cast<uint8_t>(name[i])) << (8 * i);
  return code;
}

}  // namespace kel
