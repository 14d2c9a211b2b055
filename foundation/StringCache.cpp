/*
 * Keeps name/value pairs in a fixed ring of slots, with each slot's StringHash held in a parallel
 * array that Find scans before comparing any name. Add either updates the slot already holding the
 * name or writes at cursor_, so the oldest insertion is replaced first.
 */
#include "foundation/StringCache.h"

#include <algorithm>

#include "foundation/TextRoutines.h"

namespace kel {

// A slot count below 1 is raised to 1, so the modulo in Add never divides by zero.
TStringCache::TStringCache(int slotCount)
    : hashes_(static_cast<size_t>(std::max(slotCount, 1))), slots_(static_cast<size_t>(std::max(slotCount, 1))) {}

int TStringCache::Find(std::string_view name, uint32_t hash) const {
  // The empty-name guard also keeps cleared slots, whose names are empty, from ever matching.
  if (name.empty()) return -1;
  const uint32_t* hashes = hashes_.data();
  // Most lookups miss: a pass without early exit (it vectorises) settles those first.
  bool any = false;
  for (size_t i = 0; i < hashes_.size(); ++i) any |= hashes[i] == hash;
  if (!any) return -1;
  for (size_t i = 0; i < hashes_.size(); ++i) {
    if (hashes[i] == hash && slots_[i].name == name) return static_cast<int>(i);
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
    hashes_[static_cast<size_t>(cursor_)] = hash;
    // The cursor wraps, e.g. with 4 slots it goes from 3 back to 0.
    cursor_ = (cursor_ + 1) % static_cast<int>(slots_.size());
  }
  isEmpty_ = false;
}

uintptr_t TStringCache::GetValue(std::string_view name, uintptr_t defaultValue) const {
  return GetValue(name, StringHash(name), defaultValue);
}

uintptr_t TStringCache::GetValue(std::string_view name, uint32_t hash, uintptr_t defaultValue) const {
  int found = Find(name, hash);
  return found >= 0 ? slots_[static_cast<size_t>(found)].value : defaultValue;
}

void TStringCache::Clear() {
  // isEmpty_ lets a repeated Clear skip the work; cursor_ is not reset, so insertion resumes at
  // the same slot.
  if (isEmpty_) return;
  for (Slot& slot : slots_) slot = Slot{};
  std::fill(hashes_.begin(), hashes_.end(), 0);
  isEmpty_ = true;
}

}  // namespace kel
