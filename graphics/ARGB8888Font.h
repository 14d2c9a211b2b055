#pragma once
// The font objects that text is drawn with: each holds a system font or a bitmap font (or
// neither). Eight of them, numbered 0..7, form the process-wide font table.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "foundation/Stream.h"
#include "graphics/BitmapFont.h"
#include "graphics/GlyphTarget.h"
#include "graphics/SystemFont.h"

namespace kel {

constexpr int kFontTableSize = 8;

class TARGB8888Font {
 public:
  // Frees both fonts and empties the name.
  void Clear();
  // A system font with the default layer record.
  void SetSystemFont(std::string_view name, uint8_t options, bool centre, uint32_t supersampling);
  bool SetSystemFontLayers(std::string_view name, uint8_t options, bool centre, const TFontLayers& layers,
                           uint32_t supersampling);
  // False and nothing changed when both streams are missing; else the bitmap font's load result.
  bool LoadBitmapFont(std::string_view name, Stream* horizontal, Stream* vertical);

  // Draws through the system font and then the bitmap font, whichever exist.
  void DrawText(const GlyphTarget& target, int32_t x, int32_t y, bool vertical, int32_t cellWidth, int32_t cellHeight,
                uint32_t colour, std::string_view text) const;
  // A bitmap font measures the text's first character; a system font each character in
  // turn, the last one counting. (0, 0) without a font.
  FontSize GetCharSize(std::string_view text, int32_t cellWidth, bool vertical, int32_t cellHeight) const;

  const std::string& Name() const { return name_; }
  bool HasBitmapFont() const { return bitmapFont_ != nullptr; }
  const TSystemFont* SystemFont() const { return systemFont_.get(); }
  const TBitmapFont* BitmapFont() const { return bitmapFont_.get(); }

 private:
  std::unique_ptr<TSystemFont> systemFont_;
  std::unique_ptr<TBitmapFont> bitmapFont_;
  std::string name_;
};

// The font table: each slot starts as a system font with an empty face name, option byte 0,
// centring off and supersampling 2.
std::array<TARGB8888Font, kFontTableSize>& FontTable();
// The font of a slot; slots outside 0..7 give slot 0.
TARGB8888Font& FontSlot(int slot);
// Counts every change of any font object (each goes through Clear), so that who set the
// fonts can tell whether they are still as it left them.
uint64_t FontTableChanges();
// The default face name of the font unit (empty at start).
std::string& DefaultFaceName();

}  // namespace kel
