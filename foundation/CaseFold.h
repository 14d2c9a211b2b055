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
// Ordinal comparison of the folded names: 0 when equal, else negative or positive.
int CompareNames(std::string_view a, std::string_view b);

}  // namespace kel
