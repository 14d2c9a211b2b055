#pragma once
// Lines of text used as a list of the class library's kind, without regard to case: the
// "list" script objects and the key=value texts. A line's name is its text before the
// first "="; names and lines compare after the code page's lower-casing.

#include <string>
#include <string_view>
#include <vector>

namespace kel {

using TextLines = std::vector<std::string>;

// The first line equal to the text; -1 when none.
int IndexOfText(const TextLines& lines, std::string_view text);
// The first line whose name is the name; -1 when none (an empty name finds nothing).
int IndexOfName(const TextLines& lines, std::string_view name);
// The text before the first "=", empty for a line without one.
std::string NameOfLine(std::string_view line);
// The text after the first "=" of the name's first line; empty when none.
std::string ValueOfName(const TextLines& lines, std::string_view name);
// The name's first line becomes name=value, or one is appended; an empty value deletes
// that line instead.
void SetValueOfName(TextLines& lines, std::string_view name, std::string_view value);
// Sorts the lines by their lower-cased bytes; lines equal so keep their order.
void SortLines(TextLines& lines);
// Whether a sorts before b in SortLines.
bool LineLess(std::string_view a, std::string_view b);

}  // namespace kel
