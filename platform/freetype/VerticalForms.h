#pragma once
// The vertical forms of a font: the glyph substitutions of its OpenType "vert" and "vrt2"
// features (single substitutions, also behind extension lookups), read from the raw GSUB
// table with every offset checked against the table's size.

#include <cstddef>
#include <cstdint>
#include <unordered_map>

namespace kel::platform {

// Glyph index → vertical glyph index; empty for a missing or malformed table.
std::unordered_map<uint16_t, uint16_t> ReadVerticalForms(const uint8_t* gsub, size_t size);

}  // namespace kel::platform
