#include "foundation/StringCache.h"

#include <algorithm>

#include "foundation/TextRoutines.h"

namespace kel {

TStringCache::TStringCache(int slotCount) : slots_(static_cast<size_t>(std::max(slotCount, 1))) {}

int TStringCache::Find(std::string_view name, uint32_t hash) const {
  if (name.empty()) return -1;
  for (size_t i = 0; i < slots_.size(); ++i) {
    if (slots_[i].hash == hash && slots_[i].name == name) return static_cast<int>(i);
  }
  return -1;
}

void TStringCache::Add(std::string_view name, uintptr_t value) {
  uint32_t hash = StringHash(name);
  int found = Find(name, hash);
  if (found >= 0) {
    slots_[static_cast<size_t>(found)].value = value;
  } else {
    Slot& slot = slots_[static_cast<size_t>(cursor_)];
    slot.value = value;
    slot.name.assign(name);
    slot.hash = hash;
    cursor_ = (cursor_ + 1) % static_cast<int>(slots_.size());
  }
  isEmpty_ = false;
}

uintptr_t TStringCache::GetValue(std::string_view name, uintptr_t defaultValue) const {
  int found = Find(name, StringHash(name));
  return found >= 0 ? slots_[static_cast<size_t>(found)].value : defaultValue;
}

void TStringCache::Clear() {
  if (isEmpty_) return;
  for (Slot& slot : slots_) slot = Slot{};
  isEmpty_ = true;
}

}  // namespace kel
