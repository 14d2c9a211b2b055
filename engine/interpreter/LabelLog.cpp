/*
 * Stores each name's value as four bytes in the hash table, and bumps the generation on every
 * change that can lower a value.
 */
#include "engine/interpreter/LabelLog.h"

#include "foundation/LittleEndian.h"

namespace kel {

bool TLabelLog::SetValue(std::string_view name, int32_t value, bool force) {
  if (name.empty()) return false;
  // When the store is not forced, an absent name reads as -1, so a first store needs a value of 0
  // or more.
  if (!force && value <= GetValue(name)) return false;
  uint8_t bytes[4];
  PutU32(bytes, static_cast<uint32_t>(value));
  if (force) ++generation_;
  return table_.SetData(name, bytes, sizeof bytes);
}

int32_t TLabelLog::GetValue(std::string_view name) {
  uint8_t bytes[4];
  if (name.empty() || !table_.GetData(name, bytes, sizeof bytes)) return -1;
  return GetI32(bytes);
}

bool TLabelLog::LoadFromStream(Stream& stream) {
  ++generation_;
  try {
    return table_.LoadFromStream(stream);
  } catch (const HashTableError&) {
    table_.Clear();
    return false;
  }
}

}  // namespace kel
