#include "engine/interpreter/StateBlock.h"

#include <algorithm>

#include "foundation/LittleEndian.h"
#include "foundation/TextRoutines.h"

namespace kel {

uint32_t StateBlock::U32(size_t offset) const { return GetU32(bytes_.data() + offset); }

void StateBlock::SetU32(size_t offset, uint32_t v) { PutU32(bytes_.data() + offset, v); }

std::string StateBlock::ShortString(size_t offset, size_t fieldSize) const {
  const size_t n = std::min<size_t>(bytes_[offset], fieldSize - 1);
  return std::string(reinterpret_cast<const char*>(bytes_.data() + offset + 1), n);
}

void StateBlock::SetShortString(size_t offset, size_t fieldSize, std::string_view text) {
  const size_t limit = std::min<size_t>(fieldSize - 1, 255);
  size_t n = 0;
  while (n < text.size()) {
    const size_t step = IsSJISLeadByte(text[n]) && n + 1 < text.size() ? 2 : 1;
    if (n + step > limit) break;
    n += step;
  }
  bytes_[offset] = static_cast<uint8_t>(n);
  std::copy_n(reinterpret_cast<const uint8_t*>(text.data()), n, bytes_.data() + offset + 1);
}

bool StateBlock::LoadFromStream(Stream& stream) {
  std::array<uint8_t, kSize> incoming;
  if (!stream.ReadExact(incoming.data(), kSize)) return false;
  bytes_ = incoming;
  return true;
}

}  // namespace kel
