#pragma once
// Applies the user's font settings of the eight font slots ("Font[%d].Name", ".Style",
// ".StyleColor", ".AA") to the font table: a name with ".of" files under "system\font\"
// becomes a bitmap font, any other a system font with its decoration layers.

#include <cstdint>

#include "foundation/DataFileReader.h"
#include "foundation/SystemData.h"
#include "graphics/SystemFont.h"

namespace kel {

// The decoration layers of a style: bit 0 bold, bit 1 shadow, bit 2 outline, bit 3 thick
// outline; styleColor is 0xRRGGBB. Layer 15 is the text itself.
TFontLayers DecorationLayers(int32_t style, int32_t styleColor);
// The supersampling of an anti-alias setting: 0 → 1, 1 → 2, 2 → 4, 3 → 8, else 2.
uint32_t AntiAliasLevel(int32_t setting);

// Settles each slot's font name (trimmed; a name the slot's list lacks falls back to the
// default font or the list's first bitmap font; stored back into the record) and sets the
// slot's font object accordingly.
void LoadBitmapFonts(TSystemData& record, const DataFileReader& read);

}  // namespace kel
