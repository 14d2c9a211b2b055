#include "engine/interpreter/CommandCode.h"

#include "foundation/CaseFold.h"

namespace kel {

uint32_t PackCommandCode(std::string_view name) {
  if (name.size() < 2 || name[0] != '\\') return 0;
  // Plain ASCII names (every command name) fold alike in both folding modes: A-Z only.
  const size_t n = name.size() < 5 ? name.size() : 5;
  bool ascii = true;
  for (size_t i = 1; i < n + 1 && i < name.size(); ++i) ascii = ascii && static_cast<uint8_t>(name[i]) < 0x80;
  if (ascii) {
    uint32_t code = 0;
    for (size_t i = 1; i < n; ++i) {
      uint8_t c = static_cast<uint8_t>(name[i]);
      if (c >= 'A' && c <= 'Z') c = static_cast<uint8_t>(c + 32);
      code |= static_cast<uint32_t>(c) << (8 * (i - 1));
    }
    return code;
  }
  // Folding never changes a length; fold one byte past the cut so that a double-byte
  // character straddling it folds as a whole.
  const std::string folded = CaseFold(name.substr(0, 6));
  uint32_t code = 0;
  for (size_t i = 1; i < folded.size() && i < 5; ++i)
    code |= static_cast<uint32_t>(static_cast<uint8_t>(folded[i])) << (8 * (i - 1));
  return code;
}

}  // namespace kel
