#pragma once
// Picture files for tests and the demo game that the player itself never writes: PNG of
// several colour types and the ".argb" container.

#include <cstdint>
#include <string>
#include <string_view>

#include "graphics/ALSGBitmap.h"

namespace kel::tools {

enum class PngKind { Grey, GreyAlpha, Rgb, Rgba };

// The picture as an 8-bit PNG of that kind (grey takes the green channel); empty when the
// picture has no pixels or libpng refuses.
std::string EncodePng(const TALSGBitmap& bitmap, PngKind kind);

// An "ARGBSaveData1" container; sizes are the parts' lengths unless given.
std::string EncodeArgbSaveData(uint8_t kind, std::string_view colour, std::string_view mask,
                               std::string_view tag = "ARGBSaveData1");
std::string EncodeArgbSaveData(uint8_t kind, std::string_view colour, std::string_view mask, int32_t colourSize,
                               int32_t maskSize, std::string_view tag = "ARGBSaveData1");

}  // namespace kel::tools
