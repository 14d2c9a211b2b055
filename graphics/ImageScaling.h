#pragma once
// Scaled copies between images: the bilinear stretch of the zoom effects and captures, the
// box-average reduction of save thumbnails and the half-and-half average of the compositor's
// blend-in. Each works on the current buffers and does nothing when an image has no pixels;
// reversed rectangle corners are swapped first.

#include <cstdint>

#include "graphics/ARGB8888.h"
#include "graphics/SpanRenderer.h"

namespace kel {

// Source's rectangle (sx1, sy1)-(sx2, sy2), cut to the source picture, stretched bilinearly
// over dest's rectangle (x1, y1)-(x2, y2). Steps are 22.10 fixed point (source size x 1024 /
// destination size) from each rectangle's top-left corner; the top 7 bits of the fraction
// weight the two neighbours, horizontally then vertically, every channel alpha included; the
// last source column and row repeat. Unless the destination rectangle starts within 1 pixel of
// (0, 0) and reaches within 2 pixels of dest's far edges, dest is first cleared to transparent
// black (an empty destination rectangle then leaves dest clear).
// The backend only changes the speed: both give the same pixels.
void StretchDraw(const TARGB8888& source, TARGB8888& dest, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                 int32_t sx1, int32_t sy1, int32_t sx2, int32_t sy2,
                 PixelBackend backend = DefaultPixelBackend());

// Box-average reduction: each destination pixel is the rounded average of a block of
// (source size div destination size) pixels per side, at least 1, every channel alpha included.
void DrawReduced(const TARGB8888& source, TARGB8888& dest, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                 int32_t sx1, int32_t sy1, int32_t sx2, int32_t sy2);

// Over the rectangle, clipped to both pictures: every byte of dest becomes
// (dest byte >> 1) + (source byte >> 1).
void AverageInto(const TARGB8888& source, TARGB8888& dest, int32_t x1, int32_t y1, int32_t x2, int32_t y2);

// The interpolation of one channel pair at fraction f (0..127): (a x (128 - f) + b x f) >> 7.
constexpr uint32_t StretchLerp(uint32_t a, uint32_t b, uint32_t f) { return (a * (128 - f) + b * f) >> 7; }

}  // namespace kel
