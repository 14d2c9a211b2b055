#pragma once
// Drawing a source picture through a convex polygon of three or four vertices into a pixel
// buffer: the entry of every image draw of the engine (sprites, scaled and turned images,
// animation layers, movie frames, transitions), of the two-image effect draws and of polygon
// fills.
//
// Each vertex carries a destination point and a normalised texture coordinate. The polygon is
// scanned into the destination's Edges table (left and right edge per row with the texture
// coordinates there), and each row's span goes to the span renderer chosen once per draw by the
// quad's kind (unscaled, axis-aligned stretch, general), the sampling (nearest or bilinear) and
// the pixel path (general, alpha, opaque).
//
// Colour inputs of every draw: tint (RGB multiply, 0xFFFFFF none), add colour (RGB, saturating,
// 0 none), alpha 0..255, and the renderer mode byte: 0 the plain alpha blend, 1..7 the blend
// kernels (screen, multiply, difference, lighten, darken, add, subtract), bit 7 forcing the
// general path. An image operation's blend-mode byte (0..3 normal, 4..10 the kernels) maps to
// it with RendererModeForImageMode.
//
// An image operation draws a polygon of its source like this (texture coordinates in pixels of
// the source divided by its width and height first):
//   QuadDrawOptions o;
//   o.mode = RendererModeForImageMode(blendMode);  o.smooth = filter == 2;
//   o.tint = mulColour & 0xFFFFFF;  o.addColor = addColour & 0xFFFFFF;  o.alpha = alpha;
//   o.clipTop = firstRow;  o.clipBottom = endRow;  // rows firstRow <= y < endRow
//   DrawQuad(*target.Bitmap(), quad, source.Bitmap(), o);
//
// Rows drawn: clipTop <= y < clipBottom inside the buffer and, when the destination's
// SkipParity is 0 or 1, only rows whose parity differs from it. Every draw that reaches the
// pixels sets the destination's HasAlpha. The Edges table is scratch of the draw in progress:
// two draws into one buffer must not run at once.

#include <cstdint>

#include "graphics/ALSGBitmap.h"
#include "graphics/SpanRenderer.h"

namespace kel {

// 29 words: X, Y destination pixels; U, V texture coordinates 0..1 across the source; U2, V2
// the effect image's; Z carried for callers. Vertices go round the polygon; for the rectangle
// tests vertex 0 is top-left, 1 top-right, 2 bottom-right, 3 bottom-left. Count 3 or 4; below
// 3 (and, here, above 4) is taken as 4.
struct TQuadRecord {
  float X[4] = {};
  float Y[4] = {};
  float U[4] = {};
  float V[4] = {};
  float U2[4] = {};
  float V2[4] = {};
  float Z[4] = {};
  int32_t Count = 4;
};

enum class QuadKind : uint8_t { Unscaled = 0, Stretch = 1, General = 2 };

// f x 65536 rounded to an integer, fractions of 0.49 and more going up, computed in double:
// trunc((f + 8192) x 65536 + 0.51) - 0x20000000. Saturates to the 32-bit range.
int32_t ToFixed16(double f);

// trunc(f) held to the 32-bit range; NaN gives 0.
int32_t SaturatingTrunc(double f);

// Renderer mode byte of an image operation's blend-mode byte (bit 7 ignored): 0..3 and above
// 10 give 0, 4..10 give kernels 1..7.
uint8_t RendererModeForImageMode(uint8_t imageMode);

// The kind of a quad already scaled to texels (effect: the U2, V2 rectangle counts too).
QuadKind ClassifyQuad(const TQuadRecord& texelQuad, bool withEffect);

struct QuadDrawOptions {
  int32_t clipTop = 0;
  int32_t clipBottom = 0x7FFFFFFF;
  bool smooth = false;          // bilinear sampling
  uint8_t mode = 0;             // renderer mode byte
  uint32_t addColor = 0;        // RGB
  uint32_t tint = 0x00FFFFFF;   // RGB
  int32_t alpha = 255;          // 0 draws nothing
  // Whether the source may have alpha below 255: -1 takes the source buffer's HasAlpha; an
  // image object whose own answer differs (moving pictures) passes 0 or 1.
  int8_t sourceHasAlpha = -1;
  PixelBackend backend = DefaultPixelBackend();
};

// Draws source through quad into target.
void DrawQuad(TALSGBitmap& target, const TQuadRecord& quad, const TALSGBitmap* source,
              const QuadDrawOptions& options);

// effect 0 draws plainly (and marks the target as having alpha); 1 mask fade, 2 threshold with
// softness N, 3 cross-fade, each with value V 0..255 and the effect image sampled at U2, V2;
// other effect numbers draw nothing.
void DrawQuadEffect(TALSGBitmap& target, const TQuadRecord& quad, const TALSGBitmap* source,
                    const QuadDrawOptions& options, int effect, uint32_t softness, int value,
                    const TALSGBitmap* effectImage);

// Draws with two images and a prepared effect (MakeEffectParams).
void DrawQuadWithEffectImage(TALSGBitmap& target, const TQuadRecord& quad, const TALSGBitmap* source,
                             const QuadDrawOptions& options, const EffectParams& effect,
                             const TALSGBitmap* effectImage);

// Fills the polygon with the per-channel saturating sum of color1's and color2's RGB at
// options.alpha, through the mask and the kernel of options.mode; texture coordinates, tint,
// add colour and smoothing are not used.
void FillQuad(TALSGBitmap& target, const TQuadRecord& quad, uint32_t color1, uint32_t color2,
              const QuadDrawOptions& options);

}  // namespace kel
