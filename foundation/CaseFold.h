#pragma once
// Name folding: names of files, labels, objects and variables compare after folding.

#include <string>
#include <string_view>

namespace kel {

// The multibyte-names mode (the game setting "OldFilePackMBCSMode"): on, only "A".."Z" fold
// and double-byte characters stay whole; off, the code page's own lower-casing applies
// (ASCII, full-width Latin, Greek and Cyrillic), still never touching a trail byte.
void SetMultiByteNames(bool on);
bool MultiByteNames();

std::string CaseFold(std::string_view name);
// The same into `out`, reusing its storage (for lookups that run often).
void CaseFold(std::string_view name, std::string& out);
// The code page's own lower-casing whatever the mode (the platform's ANSI lower-casing):
// what key=value files, the cache keys and formats outside the name folding compare with.
std::string AnsiLowerCase(std::string_view text);
// Whether two texts are equal after AnsiLowerCase.
bool SameTextAnsi(std::string_view a, std::string_view b);
// Ordinal comparison of the folded names: 0 when equal, else negative or positive.
int CompareNames(std::string_view a, std::string_view b);

}  // namespace kel
