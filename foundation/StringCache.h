#pragma once
// A tiny memo of recently used names: a fixed number of slots overwritten round robin.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kel {

class TStringCache {
 public:
  explicit TStringCache(int slotCount);

  // Replaces the value of a present name; otherwise overwrites the oldest slot.
  void Add(std::string_view name, uintptr_t value);
  // The stored value, or defaultValue when the name is absent (an empty name always is).
  uintptr_t GetValue(std::string_view name, uintptr_t defaultValue) const;
  // The same for a caller that has the name's StringHash already.
  uintptr_t GetValue(std::string_view name, uint32_t hash, uintptr_t defaultValue) const;
  void Clear();

  int SlotCount() const { return static_cast<int>(slots_.size()); }

 private:
  struct Slot {
    uintptr_t value = 0;
    std::string name;
  };
  int Find(std::string_view name, uint32_t hash) const;

  // The hashes apart from the slots, so that a lookup scans one small array.
  std::vector<uint32_t> hashes_;
  std::vector<Slot> slots_;
  int cursor_ = 0;
  bool isEmpty_ = true;
};

}  // namespace kel
