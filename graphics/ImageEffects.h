#pragma once
// Whole-image effects: each replaces the pixels of the image's current buffer and does nothing
// without pixels. The animation engine's image filters apply them to a copy of a picture and
// then refresh its edges (UpdateEdges); the effects leave the guard ring as it was. Colour
// effects build 256-entry tables once per call and keep alpha. Roundings are half away from
// zero.

#include <array>
#include <cstdint>

#include "graphics/ARGB8888.h"
#include "graphics/SpanRenderer.h"

namespace kel {

// A copy of the picture scaled by the scales with its centre at (x, y).
void Zoom(TARGB8888& image, float x, float y, float scaleX, float scaleY);
// A copy scaled by the scales so that the point (x, y) lands on the picture's centre.
void Zoom2(TARGB8888& image, float x, float y, float scaleX, float scaleY);
// The rectangle (x1, y1)-(x2, y2) stretched over the whole picture; nothing unless x1 < x2 and
// y1 < y2.
void Stretch(TARGB8888& image, int32_t x1, int32_t y1, int32_t x2, int32_t y2);
// Box blur over (2 (w div 2) + 1) x (2 (h div 2) + 1) pixels, every channel alpha included, in
// two passes (across, then down), the picture's edge pixels repeating beyond it; nothing when
// both halves are below 1, else each half is at least 1. The backend only changes the speed.
void Blur(TARGB8888& image, int32_t w, int32_t h, PixelBackend backend = DefaultPixelBackend());
// Brightness and contrast through ToneLine.
void Bright(TARGB8888& image, float brightness, float contrast);
// c := 255 x (c / 255) ^ (1 / g); nothing for g <= 0.
void Gamma(TARGB8888& image, float g);
// Saturation: k = round(-v x 85); c := (c x (255 - 2k) + (other two) x k) >> 8, held to 0..255.
void Chroma(TARGB8888& image, float v);
// ToneLine(min(a, b), 0, 255, max(a, b)).
void Range(TARGB8888& image, int32_t a, int32_t b);
// The line through (inLow, outLow) and (inHigh, outHigh) applied to R, G and B.
void ToneLine(TARGB8888& image, int32_t inLow, int32_t outLow, int32_t outHigh, int32_t inHigh);
// The colour, weighted by its own alpha, laid over the picture in blend mode 3 (toward the
// colour), 4 screen, 5 multiply, 6 difference, 7 lighten or 8 darken; other modes nothing.
void ColorEffect(TARGB8888& image, uint32_t color, int32_t mode);
// Flipped left-right and/or top-bottom.
void Mirror(TARGB8888& image, bool horizontal, bool vertical);

// The tables behind the colour effects (index: channel value).
using ChannelTable = std::array<uint8_t, 256>;
ChannelTable ToneLineTable(int32_t inLow, int32_t outLow, int32_t outHigh, int32_t inHigh);
ChannelTable GammaTable(float g);
// Blur's division of a window sum by its pixel count n: the 16.16 reciprocal of n (rounded up)
// after halving n until it is at most 256, then one right shift per halving; at most 255.
uint32_t BlurAverage(uint64_t sum, uint64_t n);

}  // namespace kel
