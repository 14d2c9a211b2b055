#pragma once
// The raw picture store under every image: ARGB8888 pixels (0xAARRGGBB, bytes B, G, R, A in
// memory) in a bottom-up buffer with a two-pixel guard ring, a table of row pointers and a
// flag that says whether any pixel may be transparent.
//
// Layout: the storage is PaddedWidth() x (Height + 4) pixels, padded width = Width + 4
// rounded up to a multiple of 4. Picture pixel (x, y) is storage pixel (x + 2, y + 2) of a
// bottom-up picture, so Rows[y + 1] = Rows[y] + Stride bytes (Stride is negative) and the
// renderers address a texel as Rows[0] + v * Stride + 4 * u. The inner guard ring is filled
// by ReplicateEdges so bilinear sampling may read one pixel past every edge.

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <vector>

#include "foundation/Stream.h"

namespace kel {

// Sides above this are refused: no picture of the engine comes near it, and it bounds the
// memory a hostile file can ask for.
constexpr int32_t kMaxBitmapSide = 16384;

// A picture file that could not be read.
class ImageLoadError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// One destination row of the polygon scan table.
struct TSpanRecord {
  static constexpr float kResetMin = 16777215.0f;
  static constexpr float kResetMax = -16777215.0f;

  float XMin = kResetMin;
  float XMax = kResetMax;
  float ULeft = 0, URight = 0;
  float VLeft = 0, VRight = 0;
  float U2Left = 0, U2Right = 0;
  float V2Left = 0, V2Right = 0;

  void Reset() {
    XMin = kResetMin;
    XMax = kResetMax;
  }
};

// The clipped copy core: copies the source rectangle [srcLeft, srcRight) x [srcTop, srcBottom)
// to (dstX, dstY), every pixel OR-ed with orMask. Row-0 addresses and byte strides describe
// both pictures. Returns the alpha byte of the AND of every written pixel, or -1 when
// nothing was copied.
int CopyRectOrMask(uint32_t* dst, int32_t dstStride, int32_t dstWidth, int32_t dstHeight,
                   const uint32_t* src, int32_t srcStride, int32_t srcWidth, int32_t srcHeight,
                   int32_t dstX, int32_t dstY, int32_t srcLeft, int32_t srcTop, int32_t srcRight,
                   int32_t srcBottom, uint32_t orMask);

// Per channel, alpha included: min(255, a + b).
uint32_t AddColorsSaturated(uint32_t a, uint32_t b);

class TALSGBitmap {
 public:
  // A new buffer is 2 x 2, draws every row and may have alpha.
  TALSGBitmap();
  TALSGBitmap(const TALSGBitmap&) = delete;
  TALSGBitmap& operator=(const TALSGBitmap&) = delete;

  // Mask = none, a 2 x 2 picture that may have alpha.
  void Clear();
  // Same size: nothing (the pixels stay). Otherwise new storage (zeroed), HasAlpha = 0 and
  // the row table rebuilt. A negative side or one above kMaxBitmapSide gives a 0 x 0 picture
  // and false.
  bool SetSize(int32_t width, int32_t height);

  // Clipped copy of a rectangle of source to (dstX, dstY); see CopyRectOrMask. A copy that
  // covers the whole picture decides HasAlpha from the copied pixels; any copy of a pixel
  // with alpha below 255 sets it.
  int CopyRect(const TALSGBitmap* source, int32_t dstX, int32_t dstY, int32_t srcLeft, int32_t srcTop,
               int32_t srcRight, int32_t srcBottom, uint32_t orMask);
  // A copy of source: size, pixels, edges, Mask and HasAlpha; a missing or empty source
  // leaves the cleared buffer.
  void Assign(const TALSGBitmap* source);
  // Fills [x1, x2) x [y1, y2), clipped; returns the colour's alpha. A colour with alpha below
  // 255 sets HasAlpha; an opaque one clears it only when it covers the whole picture.
  uint32_t FillRect(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t color);
  // Copies the edge pixels into the inner guard ring (corners from the corner pixels).
  void ReplicateEdges();
  // HasAlpha = 0 only when the picture is at least 2 x 2 and every pixel is opaque.
  void UpdateHasAlpha();
  // Makes this buffer a view of other's pixels (not owned; other must outlive the view and keep
  // its size) with scratch tables of its own, so draws clipped to disjoint rows can run at once.
  void ViewOf(const TALSGBitmap& other);

  // Loaders from the stream's position: the decoded picture replaces this one (size, pixels,
  // edges, HasAlpha as a whole-picture copy decides it; Mask kept). Nothing for a missing
  // stream; a file that cannot be decoded throws ImageLoadError with the decoder's reason and
  // leaves the buffer as it was. BMP and JPEG pictures below 32 bits come out opaque.
  void LoadBmpStream(Stream* stream);
  void LoadJpegStream(Stream* stream);
  // False only for a missing stream.
  bool LoadPngStream(Stream* stream);
  // The picture as a JPEG of that quality (alpha dropped) or a 32-bit BMP; false for a
  // missing stream, a picture without pixels or a short write.
  bool SaveJpegToStream(Stream* stream, int quality) const;
  bool SaveBmpToStream(Stream* stream) const;

  // Picture pixel (x, y); no bounds test (the guard ring is reachable with -2..-1).
  uint32_t* Pixel(int32_t x, int32_t y) const {
    return reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(Rows0()) + static_cast<intptr_t>(y) * Stride) + x;
  }
  // Storage width in pixels (Width + 4 rounded up to a multiple of 4).
  int32_t PaddedWidth() const { return -Stride / 4; }
  // Row 0's address, valid also for a 0-high picture (the renderers offset from it).
  uint32_t* Rows0() const { return row0_; }
  // Whole storage, bottom row first (for tests of the guard ring and for blits).
  const std::vector<uint32_t>& Storage() const { return pixels_; }

  int32_t Width = 0;
  int32_t Height = 0;
  // Bytes from one picture row to the next: -4 x padded width.
  int32_t Stride = 0;
  // Scratch table of the polygon renderers; EdgeCount is the length last given to it.
  std::vector<TSpanRecord> Edges;
  int32_t EdgeCount = 0;
  // The renderers skip rows y with (y & 1) == SkipParity; -1 draws every row.
  int32_t SkipParity = -1;
  // Destination mask of the renderers; not owned.
  TALSGBitmap* Mask = nullptr;
  // 1 when some pixel may have alpha below 255.
  uint8_t HasAlpha = 1;
  // Rows[y] addresses picture pixel (0, y).
  std::vector<uint32_t*> Rows;

 private:
  // Takes the decoded picture as the loaders' class-library copy did.
  void AssignDecoded(const TALSGBitmap& decoded);

  std::vector<uint32_t> pixels_;
  uint32_t* row0_ = nullptr;
};

}  // namespace kel
