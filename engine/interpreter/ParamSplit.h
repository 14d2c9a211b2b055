#pragma once
// Cutting command lines and references: the comma split of a command line, the text
// inside the first bracket pair, and the name in front of it. Every scan is double-byte
// aware. `oldStringWords` is the game setting OldStringWordEnable: with it, "{...}" is
// opaque to the split and "{" ends a name.

#include <string>
#include <string_view>
#include <vector>

namespace kel {

// Cuts text at separator outside double quotes, brackets and parentheses (and braces with
// oldStringWords); each item is trimmed of blanks; consecutive separators give empty items,
// a trailing separator none; empty items pad the list to minCount.
std::vector<std::string> SplitParams(std::string_view text, char separator, size_t minCount,
                                     bool oldStringWords = false);

// The text strictly inside the first double-quote, "[" or "(" pair (nesting and quotes
// respected); empty when the closer never comes.
std::string BracketContent(std::string_view text);
// The same, as a view into text.
std::string_view BracketContentView(std::string_view text);

// The text before the first double quote, "[" or "(" (or "{" with oldStringWords); all but
// the last character when none occurs.
std::string NameBeforeBracket(std::string_view text, bool oldStringWords = false);

// Drops blanks (0x20 only) at both ends.
std::string_view TrimBlanks(std::string_view text);

}  // namespace kel
