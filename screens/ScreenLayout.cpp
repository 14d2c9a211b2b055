/*
 * Reads a screen's layout through the game's data-file lookup into key=value lines. Numbers,
 * colours, comma fields and counts are all parsed from those lines. Resolve picks the name, Load
 * reads it, and the getters parse values on each call. Load clears the layout first, so a failed
 * load never leaves the old layout in place.
 */
#include "screens/ScreenLayout.h"

#include <algorithm>

#include "engine/interpreter/KelScript.h"
#include "foundation/CaseFold.h"
#include "foundation/ErrorLog.h"
#include "foundation/TextRoutines.h"
#include "foundation/TextToInteger.h"

namespace kel {

std::vector<std::string> SplitCommas(std::string_view text) {
  // The list starts with one piece, so empty text gives one empty field, and "a,,b" gives "a", ""
  // and "b".
  std::vector<std::string> pieces(1);
  for (size_t i = 0; i < text.size(); ++i) {
    // A Shift-JIS lead byte takes its trail byte along, so a trail byte equal to ',' does not
    // split the text. A lead byte in the last position is kept as a plain byte.
    if (IsSJISLeadByte(text[i]) && i + 1 < text.size()) {
      pieces.back().append(text.substr(i, 2));
      ++i;
    } else if (text[i] == ',') {
      pieces.emplace_back();
    } else {
      pieces.back() += text[i];
    }
  }
  return pieces;
}

int32_t FieldInt(const std::vector<std::string>& fields, size_t index) {
  return index < fields.size() ? TextToInt(fields[index], 0) : 0;
}

std::string ScreenLayout::Resolve(const TKelScript& game, std::string_view folder, std::string_view chosen,
                                  std::string_view fallback) {
  // An empty chosen name skips straight to the fallback.
  if (!chosen.empty()) {
    std::string name = std::string(folder) + std::string(chosen);
    if (game.DataFileExists(name)) return name;
  }
  std::string name = std::string(folder) + std::string(fallback);
  return game.DataFileExists(name) ? name : std::string();
}

bool ScreenLayout::Load(const TKelScript& game, std::string_view name) {
  // The layout is cleared before the read, so a failed read leaves it empty with no name.
  Clear();
  std::string bytes;
  if (name.empty() || !game.ReadDataFile(name, bytes)) return false;
  lines_.SetText(bytes);
  name_ = name;
  return true;
}

void ScreenLayout::Clear() {
  lines_.Clear();
  name_.clear();
}

bool ScreenLayout::IsLoaded(std::string_view resolved) const {
  // When no layout is loaded, no name matches, not even an empty one.
  return !name_.empty() && SameTextAnsi(name_, resolved);
}

std::string ScreenLayout::Text(std::string_view key) const { return lines_.Value(key); }

int32_t ScreenLayout::Int(std::string_view key, int32_t defaultValue) const {
  return TextToInt(lines_.Value(key), defaultValue);
}

uint32_t ScreenLayout::Color(std::string_view key, uint32_t defaultValue) const {
  return static_cast<uint32_t>(Int(key, static_cast<int32_t>(defaultValue)));
}

std::vector<std::string> ScreenLayout::Fields(std::string_view key, size_t minCount) const {
  // Only the fields are lower-cased; Text and Numbers keep the case.
  std::vector<std::string> fields = SplitCommas(AnsiLowerCase(lines_.Value(key)));
  if (fields.size() < minCount) fields.resize(minCount);
  return fields;
}

std::vector<int32_t> ScreenLayout::Numbers(std::string_view key, std::vector<int32_t> defaults) const {
  size_t at = 0;
  for (const std::string& piece : SplitCommas(lines_.Value(key))) {
    // Empty pieces do not take a position. With defaults {5,6,7}, "1,,2" gives {1,2,7}, and
    // "1,2,3,4" grows the list to {1,2,3,4}.
    if (piece.empty()) continue;
    if (at == defaults.size()) defaults.push_back(0);
    defaults[at++] = TextToInt(piece, 0);
  }
  return defaults;
}

std::string ScreenLayout::IndexedKey(std::string_view prefix, int index, std::string_view field) {
  return std::string(prefix) + "[" + std::to_string(index) + "]." + std::string(field);
}

int32_t ScreenLayout::Count(std::string_view key, int32_t maxCount) const {
  const int32_t count = Int(key);
  if (count > maxCount)
    LogWarning(name_, std::string(key) + " " + std::to_string(count) + " is more than " + std::to_string(maxCount) +
                          "; the first " + std::to_string(maxCount) + " are used");
  // A negative count becomes 0 without a warning.
  return std::clamp(count, 0, maxCount);
}

}  // namespace kel
