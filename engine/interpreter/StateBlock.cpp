/*
 * Implements StateBlock's word and short-string accessors by handing the foundation helpers a
 * pointer or a span at the field's offset, and loads the block from a stream without touching it
 * unless every byte arrives.
 */
#include "engine/interpreter/StateBlock.h"

#include "foundation/LittleEndian.h"
#include "foundation/RecordBlock.h"

namespace kel {

uint32_t StateBlock::U32(size_t offset) const { return GetU32(bytes_.data() + offset); }

void StateBlock::SetU32(size_t offset, uint32_t v) { PutU32(bytes_.data() + offset, v); }

std::string StateBlock::ShortString(size_t offset, size_t fieldSize) const {
  // The helper sees only the field's own bytes, so a short string cannot run into the next field.
  return GetShortString(std::span<const uint8_t>(bytes_).subspan(offset, fieldSize));
}

void StateBlock::SetShortString(size_t offset, size_t fieldSize, std::string_view text) {
  PutShortString(std::span<uint8_t>(bytes_).subspan(offset, fieldSize), text);
}

bool StateBlock::LoadFromStream(Stream& stream) {
  // The read lands in a local array that is copied over bytes_ only after ReadExact succeeds.
  std::array<uint8_t, kSize> incoming;
  if (!stream.ReadExact(incoming.data(), kSize)) return false;
  bytes_ = incoming;
  return true;
}

}  // namespace kel
