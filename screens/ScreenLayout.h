#pragma once
// The layout file of an engine screen: key=value lines read through the data-file lookup
// from the screen's folder ("System\Menu\" and the like). The name the scripts chose is
// tried first, then the screen's own fallback ("Layout.dat"). Numbers read as 0 when
// absent or not a number and accept "$" hexadecimal; the values of the per-object keys
// ("btn[%d].Filename") are lower-cased and cut at "," into fields.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/KeyValueLines.h"

namespace kel {

class TKelScript;

class ScreenLayout {
 public:
  // The data name of the layout: folder + chosen when that data file exists, else folder +
  // fallback when that one does; empty when neither does.
  static std::string Resolve(const TKelScript& game, std::string_view folder, std::string_view chosen,
                             std::string_view fallback);

  // Reads the data file of that name; false (and the layout empty) when it cannot be read.
  bool Load(const TKelScript& game, std::string_view name);
  void Clear();
  // The resolved name of the loaded layout; empty when none is loaded.
  const std::string& Name() const { return name_; }
  // Whether `resolved` names the loaded layout (names compare without regard to case).
  bool IsLoaded(std::string_view resolved) const;

  std::string Text(std::string_view key) const;
  int32_t Int(std::string_view key, int32_t defaultValue = 0) const;
  uint32_t Color(std::string_view key, uint32_t defaultValue = 0) const;
  // The value lower-cased, cut at "," (a double-byte character whole) into at least
  // minCount fields; missing fields are empty.
  std::vector<std::string> Fields(std::string_view key, size_t minCount = 8) const;
  // The value's numbers, cut at every "," with empty pieces dropped; a piece that is no
  // number reads 0. Positions past the list take the defaults given.
  std::vector<int32_t> Numbers(std::string_view key, std::vector<int32_t> defaults) const;

  // "btn[3].Action" and the like.
  static std::string IndexedKey(std::string_view prefix, int index, std::string_view field);
  // A count key, held to 0 .. maxCount; a larger count is logged as a warning.
  int32_t Count(std::string_view key, int32_t maxCount) const;

 private:
  KeyValueLines lines_;
  std::string name_;
};

// Cuts at "," (double-byte characters whole), keeping empty pieces.
std::vector<std::string> SplitCommas(std::string_view text);
// A field read as a number: 0 when empty or not a number.
int32_t FieldInt(const std::vector<std::string>& fields, size_t index);

}  // namespace kel
