#pragma once
// Drawing operations on images: copies, fills, alpha writes, scrolling, filled and textured
// polygons in the image blend modes, the two-image effect polygons the compositor replays, and
// the rule blit of the wipes.
//
// Every operation works on the current buffer of its images and does nothing when one of them
// has no pixels. Rectangles cover Left <= x < Right, Top <= y < Bottom; reversed corners are
// swapped first. Rows rowFrom <= y < rowTo limit the polygon draws and the rule blit (the
// compositor passes one band's rows). Image blend-mode bytes: 0..3 normal, 4 screen, 5 multiply,
// 6 difference, 7 lighten, 8 darken, 9 add, 10 subtract, above 10 normal; bit 7 ignored.
//
// The image's has-alpha flag follows its buffer's has-alpha byte after each operation.

#include <cstdint>
#include <memory>

#include "graphics/ARGB8888.h"
#include "graphics/SpanRenderer.h"

namespace kel {

// The interlace option: while it is on (the compositor renders interlaced), the polygon draws
// and the rule blit touch only the rows whose parity differs from the current field; the
// engine flips the field once per tick. Process-wide; set on the main thread only (the
// compositor's band workers read it while a render runs).
void SetInterlaceOption(bool on);
bool InterlaceOption();
void ToggleInterlaceField();
int32_t InterlaceField();
// Sets the buffer's line parity from the option: every row while it is off, else the rows of
// the current field's parity are skipped.
void ApplyInterlace(TALSGBitmap& bitmap);

// True when the image has a current buffer of at least 1 x 1 pixels.
bool HasPixels(const TARGB8888& image);

// Source itself, or a copy of it kept in holder when it is the buffer being drawn into, so a
// draw onto its own picture reads every pixel as it was before the draw.
const TALSGBitmap* DistinctSource(const TALSGBitmap* source, const TALSGBitmap* target,
                                  std::unique_ptr<TALSGBitmap>& holder);

// A polygon of 3 or 4 vertices (below 3 counts as 4) going round its outline; for rectangles
// vertex 0 is top-left, 1 top-right, 2 bottom-right, 3 bottom-left. Texture coordinates are in
// pixels of the drawn image (U, V) and of the second image of the effect draws (U2, V2).
struct TImagePolygon {
  int32_t Count = 4;
  float X[4] = {};
  float Y[4] = {};
  float U[4] = {};
  float V[4] = {};
  float U2[4] = {};
  float V2[4] = {};
};

// An axis-aligned rectangle (x1, y1)-(x2, y2) showing the source pixels (u1, v1)-(u2, v2).
TImagePolygon RectPolygon(float x1, float y1, float x2, float y2, float u1 = 0, float v1 = 0, float u2 = 0,
                          float v2 = 0);

// How a polygon is drawn. The multiply colour tints the picture (0x00FFFFFF neutral); the add
// colour is added per channel with saturation; alpha 0 draws nothing.
struct DrawStyle {
  uint32_t addColour = 0;
  uint32_t mulColour = 0x00FFFFFF;
  int32_t alpha = 255;
  uint8_t mode = 0;    // image blend-mode byte
  uint8_t filter = 0;  // 2: bilinear sampling, else nearest
  int32_t rowFrom = 0;
  int32_t rowTo = 0x7FFFFFFF;
};

// Copies source's rectangle (sx1, sy1)-(sx2, sy2) to (x, y) of dest, clipped to both, every
// pixel OR-ed with orMask (0xFF000000 makes the copy opaque). Dest's has-alpha byte becomes
// false when the copy covers it whole from (0, 0) with opaque pixels, true when a written alpha
// is below 255.
void CopyTo(const TARGB8888& source, TARGB8888& dest, int32_t x, int32_t y, int32_t sx1, int32_t sy1,
            int32_t sx2, int32_t sy2, uint32_t orMask);
// Fills the clipped rectangle with one colour, without blending.
void FillRect(TARGB8888& image, int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t color);
// Writes alpha (clamped to 0..255) into every pixel of the clipped rectangle, colours kept; a
// rectangle narrower than 2 pixels is left alone.
void SetAlphaRect(TARGB8888& image, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t alpha);
// The picture moved by (dx, dy); the uncovered part becomes color.
void Scroll(TARGB8888& image, int32_t dx, int32_t dy, uint32_t color);
// Refreshes the buffer's guard ring from the edge pixels (after an effect).
void UpdateEdges(TARGB8888& image);

// The float rectangle filled with color at its own alpha in the blend mode.
void FillRectF(TARGB8888& image, uint32_t color, uint8_t mode, float x1, float y1, float x2, float y2,
               int32_t rowFrom, int32_t rowTo);
// The same with the colour AddARGB(color2, color1) at the given alpha.
void FillRectAdd(TARGB8888& image, uint32_t color1, uint32_t color2, float x1, float y1, float x2, float y2,
                 int32_t alpha, uint8_t mode, int32_t rowFrom, int32_t rowTo);
// The polygon filled with fillColour plus style.addColour at style.alpha in style.mode; the
// multiply colour and the filter are not used.
void FillPolygon(TARGB8888& image, const TImagePolygon& polygon, uint32_t fillColour, const DrawStyle& style);

// The polygon textured with source, drawn into target.
void DrawPolygon(const TARGB8888& source, TARGB8888& target, const TImagePolygon& polygon, const DrawStyle& style);
// Source's rectangle (sx1, sy1)-(sx2, sy2) drawn unscaled with its top-left corner at (x, y),
// nearest sampling (style.filter is not used).
void DrawRectTo(const TARGB8888& source, TARGB8888& dest, float x, float y, int32_t sx1, int32_t sy1, int32_t sx2,
                int32_t sy2, const DrawStyle& style);

// The effect polygons of the compositor: first drawn at U, V, second at U2, V2. Each needs both
// images and an alpha above 0; the target's linked image masks them as every draw.
// Cross-fade: weight 0 draws first alone, 255 second alone, between them both blended per pixel.
void DrawCrossFade(const TARGB8888& first, const TARGB8888& second, TARGB8888& target,
                   const TImagePolygon& polygon, const DrawStyle& style, int32_t weight);
// Mask fade by second's blue channel with value p; p = 0 draws first plainly.
void DrawEffectPolygon1(const TARGB8888& first, const TARGB8888& second, TARGB8888& target,
                        const TImagePolygon& polygon, const DrawStyle& style, int32_t p);
// Moving threshold over second's blue channel with value q and softness p; q = 255 draws first
// plainly.
void DrawEffectPolygon2(const TARGB8888& first, const TARGB8888& second, TARGB8888& target,
                        const TImagePolygon& polygon, const DrawStyle& style, int32_t q, int32_t p);

// Rule blend of source's rectangle (sx1, sy1)-(sx2, sy2) placed at (x, y) rounded to the nearest
// pixel (halves up) onto dest, clipped to dest and the rows. The source alpha is the rule value:
// threshold 255 shows the source everywhere, 0 (nearly) the destination; sharpness 0..7 makes
// the edge 256 >> sharpness rule levels wide. Rectangles narrower than 2 pixels are skipped.
// The backend only changes the speed.
void RuleBlit(const TARGB8888& source, TARGB8888& dest, float x, float y, int32_t sx1, int32_t sy1, int32_t sx2,
              int32_t sy2, int32_t threshold, int32_t sharpness, int32_t rowFrom, int32_t rowTo,
              PixelBackend backend = DefaultPixelBackend());

// The same on pixel buffers (the compositor's band views); source must not share dest's pixels.
// Dest's has-alpha byte is set when a row was blended from a source with alpha.
void RuleBlitBuffer(const TALSGBitmap& source, TALSGBitmap& dest, float x, float y, int32_t sx1, int32_t sy1,
                    int32_t sx2, int32_t sy2, int32_t threshold, int32_t sharpness, int32_t rowFrom, int32_t rowTo,
                    PixelBackend backend = DefaultPixelBackend());

// The rule blend of one pixel pair: source s over destination d with the threshold and
// sharpness of RuleBlit.
uint32_t RuleBlendPixel(uint32_t s, uint32_t d, int32_t threshold, int32_t sharpness);

}  // namespace kel
