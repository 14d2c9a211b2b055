#pragma once
// A list of names without duplicates; membership compares folded names (CompareNames).

#include <string>
#include <string_view>
#include <vector>

#include "foundation/Stream.h"

namespace kel {

class TKelStringList {
 public:
  TKelStringList() = default;
  virtual ~TKelStringList() = default;

  virtual void Clear();
  // Appends s unless a string with the same folded name is there.
  virtual void Add(std::string_view s);
  // Deletes the first string with the same folded name, if any.
  virtual void Remove(std::string_view s);
  // u32 count, then each string as a stream string. False when a string is too long.
  virtual bool SaveToStream(Stream& stream) const;
  // u32 count, then that many stream strings appended as they are. False on a count the
  // bytes left cannot hold or a truncated string; the list is then unchanged.
  virtual bool LoadFromStream(Stream& stream);

  int Count() const { return static_cast<int>(Strings.size()); }
  int IndexOf(std::string_view s) const;
  const std::string& operator[](int index) const { return Strings[static_cast<size_t>(index)]; }
  const std::vector<std::string>& Items() const { return Strings; }

 protected:
  // Reads the count and the strings without touching the list.
  static bool ReadStrings(Stream& stream, std::vector<std::string>& out);

  std::vector<std::string> Strings;
};

}  // namespace kel
