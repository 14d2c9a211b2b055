#pragma once
// A name-to-number table that only grows: how far the player has read in each label, or
// how often each watched file was used. It survives from one run to the next in the
// system-data file.

#include <cstdint>
#include <string_view>

#include "foundation/HashTable.h"
#include "foundation/Stream.h"

namespace kel {

class TLabelLog {
 public:
  TLabelLog() : table_(256) {}

  // Stores the value when forced or when it is greater than the stored one (an absent
  // name counts as -1); false for an empty name or when nothing was stored.
  bool SetValue(std::string_view name, int32_t value, bool force);
  // The stored value, -1 when absent.
  int32_t GetValue(std::string_view name);
  void Clear() {
    table_.Clear();
    ++generation_;
  }
  bool SaveToStream(Stream& stream) const { return table_.SaveToStream(stream); }
  // False (the log empty) for a stream that is not a log of this size.
  bool LoadFromStream(Stream& stream);

  // Changes with every clear, load and forced store (whatever may lower a value), so a
  // caller may cache lower bounds of what it read.
  uint64_t Generation() const { return generation_; }

 private:
  THashTable table_;
  uint64_t generation_ = 0;
};

}  // namespace kel
