/*
 * Draws and measures text with numbered font slots. The text is split into one- or two-byte
 * characters by its first byte. Each character is sized by its slot, or by slot 0 when that slot
 * gives a zero size, and is drawn by the font that sized it. The pen then advances by the
 * character's width, or by its height for vertical text. Drawing stops once the pen is about 2^30
 * pixels away.
 */
#include "graphics/ImageText.h"

#include <algorithm>

#include "graphics/ALSGBitmap.h"
#include "graphics/ARGB8888.h"
#include "graphics/ARGB8888Font.h"

namespace kel {

namespace {

// Pen positions beyond this are far outside any picture: drawing stops there.
constexpr int64_t kFarAway = int64_t{1} << 30;

// A byte in these ranges starts a two-byte character.
bool IsLead(uint8_t b) { return (b >= 0x80 && b <= 0x9F) || b >= 0xE0; }

}  // namespace

GlyphTarget GlyphTargetOf(const TALSGBitmap& bitmap) {
  return {bitmap.Rows0(), bitmap.Stride / 4, bitmap.Width, bitmap.Height};
}

FontSize MeasureChar(std::string_view character, int32_t cellWidth, int slot, bool vertical, int32_t cellHeight) {
  FontSize size = FontSlot(slot).GetCharSize(character, cellWidth, vertical, cellHeight);
  // A zero size from the chosen slot falls back to slot 0.
  if (size == FontSize{}) size = FontSlot(0).GetCharSize(character, cellWidth, vertical, cellHeight);
  return size;
}

namespace {

// One character with the slot that sizes it (else slot 0): drawn at (x, y) unless that is
// long past any picture; its size.
FontSize DrawOne(const GlyphTarget& target, int64_t x, int64_t y, std::string_view ch, uint32_t colour,
                 int32_t cellWidth, int32_t cellHeight, int slot, bool vertical, bool& far) {
  const TARGB8888Font* font = &FontSlot(slot);
  FontSize size = font->GetCharSize(ch, cellWidth, vertical, cellHeight);
  if (size == FontSize{}) {
    font = &FontSlot(0);
    size = font->GetCharSize(ch, cellWidth, vertical, cellHeight);
  }
  // Positions arrive as int64, so pen offsets cannot overflow. The narrowing casts below run only
  // while both coordinates are within +-2^30.
  far = x <= -kFarAway || x >= kFarAway || y <= -kFarAway || y >= kFarAway;
  if (!far)
    font->DrawText(target, static_cast<int32_t>(x), static_cast<int32_t>(y), vertical, cellWidth, cellHeight, colour,
                   ch);
  return size;
}

}  // namespace

FontSize DrawCharGlyph(const GlyphTarget& target, int32_t x, int32_t y, std::string_view character, uint32_t colour,
                       int32_t cellWidth, int32_t cellHeight, int slot, bool vertical) {
  // Without a usable target, or with an empty character, the character is still measured.
  if (!target.Valid() || character.empty()) return MeasureChar(character, cellWidth, slot, vertical, cellHeight);
  bool far = false;
  return DrawOne(target, x, y, character, colour, cellWidth, cellHeight, slot, vertical, far);
}

FontSize DrawTextGlyphs(const GlyphTarget& target, int32_t x, int32_t y, std::string_view text, uint32_t colour,
                        int32_t cellWidth, int32_t cellHeight, int slot, bool vertical) {
  FontSize pen;
  if (!target.Valid() || text.empty()) return pen;
  for (size_t i = 0; i < text.size();) {
    // A lead byte in the last position of the text is taken as a single-byte character.
    size_t n = IsLead(static_cast<uint8_t>(text[i])) && i + 1 < text.size() ? 2 : 1;
    std::string_view ch = text.substr(i, n);
    i += n;
    bool far = false;
    const FontSize size =
        DrawOne(target, int64_t{x} + pen.cx, int64_t{y} + pen.cy, ch, colour, cellWidth, cellHeight, slot, vertical, far);
    if (far) break;  // long past the picture
    if (vertical) {
      // Holding the pen to +-2^30 keeps it within int32 and lets the far test end the loop.
      pen.cy = static_cast<int32_t>(std::clamp<int64_t>(int64_t{pen.cy} + size.cy, -kFarAway, kFarAway));
    } else {
      pen.cx = static_cast<int32_t>(std::clamp<int64_t>(int64_t{pen.cx} + size.cx, -kFarAway, kFarAway));
    }
  }
  // The result is the pen's total advance from (x, y). It is zero for empty text or an unusable
  // target.
  return pen;
}

void DrawText(TARGB8888& image, int32_t x, int32_t y, std::string_view text, uint32_t fontParamA, int32_t fontParamB,
              int32_t fontParamC, int slot, bool vertical) {
  if (!image.Bitmap()) return;
  // fontParamA is passed as the colour, and fontParamB and fontParamC as the cell width and
  // height.
  DrawTextGlyphs(GlyphTargetOf(*image.Bitmap()), x, y, text, fontParamA, fontParamB, fontParamC, slot, vertical);
}

}  // namespace kel
