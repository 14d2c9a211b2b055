/*
 * Treats a vector of lines as a case-insensitive list, comparing texts and names after
 * AnsiLowerCase. Lookups scan from the front and take the first match. ValueOfName and
 * SetValueOfName build on IndexOfName, and SortLines orders by the same lowered keys that LineLess
 * compares.
 */
#include "foundation/StringLists.h"

#include <algorithm>
#include <cstdint>
#include <numeric>

#include "foundation/CaseFold.h"

namespace kel {

int IndexOfText(const TextLines& lines, std::string_view text) {
  const std::string folded = AnsiLowerCase(text);
  for (size_t i = 0; i < lines.size(); ++i)
    if (lines[i].size() == text.size() && AnsiLowerCase(lines[i]) == folded) return static_cast<int>(i);
  return -1;
}

int IndexOfName(const TextLines& lines, std::string_view name) {
  if (name.empty()) return -1;
  const std::string folded = AnsiLowerCase(name);
  for (size_t i = 0; i < lines.size(); ++i) {
    // "=" is below every trail byte, so the first "=" byte is the first "=" character.
    const size_t eq = lines[i].find('=');
    // A line matches only when its first "=" sits exactly at the name's length: "ab=1" is passed
    // over for the name "a", and a line with no "=" (npos) is skipped.
    if (eq != name.size()) continue;
    if (AnsiLowerCase(std::string_view(lines[i]).substr(0, eq)) == folded) return static_cast<int>(i);
  }
  return -1;
}

std::string NameOfLine(std::string_view line) {
  const size_t eq = line.find('=');
  // A line with no "=" gives an empty name.
  return eq == std::string_view::npos ? std::string() : std::string(line.substr(0, eq));
}

std::string ValueOfName(const TextLines& lines, std::string_view name) {
  const int i = IndexOfName(lines, name);
  if (i < 0) return {};
  const std::string& line = lines[static_cast<size_t>(i)];
  // IndexOfName guarantees an "=" here, so find never returns npos; "Key=" yields an empty value.
  return line.substr(line.find('=') + 1);
}

void SetValueOfName(TextLines& lines, std::string_view name, std::string_view value) {
  const int i = IndexOfName(lines, name);
  if (value.empty()) {
    // Only the first matching line is removed; later duplicates stay.
    if (i >= 0) lines.erase(lines.begin() + i);
    return;
  }
  std::string line(name);
  line.append("=").append(value);
  // The replacement takes the caller's spelling of the name, not the old line's case.
  if (i >= 0) lines[static_cast<size_t>(i)] = std::move(line);
  else lines.push_back(std::move(line));
}

bool LineLess(std::string_view a, std::string_view b) {
  // Bytes compare unsigned, so double-byte characters sort after the ASCII ones.
  const std::string fa = AnsiLowerCase(a), fb = AnsiLowerCase(b);
  return std::string_view(fa) < std::string_view(fb);
}

void SortLines(TextLines& lines) {
  // Each line is lowered once, not once per comparison.
  std::vector<std::string> keys(lines.size());
  for (size_t i = 0; i < lines.size(); ++i) AnsiLowerCase(lines[i]).swap(keys[i]);
  std::vector<uint32_t> order(lines.size());
  std::iota(order.begin(), order.end(), 0u);
  // Sorting indexes keeps each key tied to its line; std::string compares bytes as unsigned, as
  // LineLess does, and stable_sort keeps "B" before "b" when they arrive in that order.
  std::stable_sort(order.begin(), order.end(), [&keys](uint32_t a, uint32_t b) { return keys[a] < keys[b]; });
  TextLines sorted;
  sorted.reserve(lines.size());
  // The lines are moved out in sorted order and the emptied originals are replaced wholesale.
  for (uint32_t i : order) sorted.push_back(std::move(lines[i]));
  lines = std::move(sorted);
}

}  // namespace kel
