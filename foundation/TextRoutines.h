#pragma once
// Shift-JIS (code page 932) text routines. Text is a byte string; a lead byte
// (0x81..0x9F, 0xE0..0xFF) and the byte after it form one character, also when the
// lead byte is the last byte of the text.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kel {

inline bool IsSJISLeadByte(uint8_t b) { return (b >= 0x81 && b <= 0x9F) || b >= 0xE0; }
inline bool IsSJISLeadByte(char c) { return IsSJISLeadByte(static_cast<uint8_t>(c)); }

// Number of characters.
int SJISLength(std::string_view text);
// Characters start .. start+count-1 (1-based), double-byte characters whole.
std::string SJISCopy(std::string_view text, int start, int count);
// Character position (1-based) of the first occurrence of sub; 0 when absent.
int SJISPos(std::string_view sub, std::string_view text);
// The text cut to at most maxBytes bytes, never inside a double-byte character.
std::string_view SJISCutBytes(std::string_view text, size_t maxBytes);
// Byte range start .. start+count-1 (1-based, clamped) with blanks (0x20) dropped at both ends.
std::string TrimSpaces(std::string_view text, int start, int count);
// Splits at the separator outside quotes and brackets; see the .cpp for the rules.
std::vector<std::string> SplitText(std::string_view separator, std::string_view text, bool skipBlanks,
                                   int minCount, bool stopAtComment);
std::string HalfToFullWidth(std::string_view text);
std::string FullToHalfWidth(std::string_view text);

// Sum of byte[i] shl (i and 15) over the 1-based positions, wrapping.
uint32_t StringHash(std::string_view text);
// "true" / "false" in any case; otherwise the default.
bool TextToBool(std::string_view text, bool defaultValue);
// The first four bytes, each AND 127, little-endian.
uint32_t FourCharCode(std::string_view text);
// Hex text with the LOW nibble first in each pair (decode), or the reverse (encode).
std::string HexTextConvert(std::string_view text, bool decode);
// The name with its extension (from the last "." after the last "\", "/" or ":", found
// double-byte aware) replaced by ext, or ext appended when it has none.
std::string ChangeFileExt(std::string_view name, std::string_view ext);
// The folder part of a file name, up to and including its last "\\" or ":"; the name after
// it; and its extension with the dot (empty when it has none). Double-byte aware.
std::string ExtractFilePath(std::string_view name);
std::string ExtractFileName(std::string_view name);
std::string ExtractFileExt(std::string_view name);

}  // namespace kel
