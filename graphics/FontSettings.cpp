/*
 * Settles each font slot's name and points the slot's font object at it. LoadBitmapFonts trims the
 * stored name and checks it, ignoring case, against the slot's list. It then either loads a bitmap
 * font from the horizontal and vertical ".of" streams or sets a system font. A system font takes
 * its layers from DecorationLayers and its supersampling from AntiAliasLevel.
 */
#include "graphics/FontSettings.h"

#include <algorithm>
#include <memory>
#include <string>

#include "foundation/ActorAndFontLists.h"
#include "foundation/CaseFold.h"
#include "graphics/ARGB8888Font.h"

namespace kel {

namespace {

// Strips every byte up to 0x20 (space and control bytes) from both ends; an all-blank name becomes
// empty.
std::string TrimBlanks(std::string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && static_cast<uint8_t>(s[b]) <= 0x20) ++b;
  while (e > b && static_cast<uint8_t>(s[e - 1]) <= 0x20) --e;
  return std::string(s.substr(b, e - b));
}

bool ListContains(const std::vector<std::string>& list, std::string_view name) {
  return std::any_of(list.begin(), list.end(), [&](const std::string& e) { return SameTextAnsi(e, name); });
}

void SetLayer(TFontLayers& layers, int i, uint32_t colour, int16_t x, int16_t y, uint8_t weight) {
  layers.color[i] = colour;
  layers.offsetX[i] = x;
  layers.offsetY[i] = y;
  layers.weight[i] = weight;
  layers.flags[i] = 1;
}

}  // namespace

TFontLayers DecorationLayers(int32_t style, int32_t styleColor) {
  TFontLayers layers;
  const uint8_t weight = (style & 1) ? 3 : 0;
  layers.color[15] = 0xFFFFFFFFu;
  layers.weight[15] = weight;
  const uint32_t rgb = static_cast<uint32_t>(styleColor) & 0x00FFFFFFu;
  if (style & 2) SetLayer(layers, 0, rgb | 0x66000000u, 2, 2, weight);
  if (style & 4) {
    const int16_t offsets[4][2] = {{-1, 0}, {1, 0}, {0, 1}, {0, -1}};
    for (int i = 0; i < 4; ++i) SetLayer(layers, 2 + i, rgb | 0xFF000000u, offsets[i][0], offsets[i][1], weight);
  }
  if (style & 8) {
    const int16_t offsets[8][2] = {{-2, 0}, {2, 0}, {0, 2}, {0, -2}, {-1, -1}, {1, -1}, {-1, 1}, {1, 1}};
    for (int i = 0; i < 8; ++i) SetLayer(layers, 2 + i, rgb | 0xFF000000u, offsets[i][0], offsets[i][1], weight);
  }
  return layers;
}

uint32_t AntiAliasLevel(int32_t setting) {
  switch (setting) {
    case 0: return 1;
    case 1: return 2;
    case 2: return 4;
    case 3: return 8;
    default: return 2;
  }
}

void LoadBitmapFonts(TSystemData& record, const DataFileReader& read) {
  for (int s = 0; s < kFontSlotCount; ++s) {
    const size_t i = static_cast<size_t>(s);
    TARGB8888Font& font = FontSlot(s);
    std::string& name = record.FontName[i];
    name = TrimBlanks(name);
    const auto& list = record.FontList[i];
    if (list.empty()) {
      name = record.DefaultFont;
    } else if (!ListContains(list, name)) {
      const auto& kinds = record.FontListKind[i];
      // The fallback is the default font when the list's first kind is the system kind, else the
      // list's first name.
      name = (!kinds.empty() && kinds[0] == kSystemFontKind) ? record.DefaultFont : list[0];
    }

    std::unique_ptr<MemoryStream> horizontal, vertical;
    bool bitmap = false, system = false;
    // Files are read only when the name differs from the slot's current font. With the same name a
    // loaded bitmap font is kept as it is. A system font gets its layers and anti-aliasing set
    // again, so style changes still apply.
    if (!SameTextAnsi(name, font.Name())) {
      horizontal = ReadDataStream(read, "system\\font\\" + name + ".of");
      vertical = ReadDataStream(read, "system\\font\\@" + name + ".of");
      // One stream is enough; the missing one is passed as null.
      bitmap = horizontal || vertical;
      system = !bitmap;
    } else {
      system = !font.HasBitmapFont();
    }

    if (bitmap) {
      font.LoadBitmapFont(name, horizontal.get(), vertical.get());
    } else if (system) {
      font.SetSystemFontLayers(name, 0, false, DecorationLayers(record.FontStyle[i], record.FontStyleColor[i]),
                               AntiAliasLevel(record.FontAA[i]));
    }
  }
}

}  // namespace kel
