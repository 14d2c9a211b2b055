#include "engine/CommandCode.h"

#include "foundation/CaseFold.h"

namespace kel {

uint32_t PackCommandCode(std::string_view name) {
  if (name.size() < 2 || name[0] != '\\') return 0;
  // Folding never changes a length; fold one byte past the cut so that a double-byte
  // character straddling it folds as a whole.
  const std::string folded = CaseFold(name.substr(0, 6));
  uint32_t code = 0;
  for (size_t i = 1; i < folded.size() && i < 5; ++i)
    code |= static_cast<uint32_t>(static_cast<uint8_t>(folded[i])) << (8 * (i - 1));
  return code;
}

}  // namespace kel
