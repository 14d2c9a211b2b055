/*
 * Keeps 32-bit ARGB pictures in bottom-up storage with a border around them, and copies clipped
 * rectangles between such pixel buffers. SetSize lays out the storage and the Rows table, which
 * FillRect and UpdateHasAlpha write and read through. CopyRect and CopyRectOrMask share one
 * clipping core. HasAlpha is cleared by a new size and by a copy or fill that covers the whole
 * picture with opaque pixels, and it is set by any non-opaque one. The BMP, JPEG and PNG loaders
 * decode into a separate bitmap, copy it in whole, then fill the border from the outer pixels.
 */
#include "graphics/ALSGBitmap.h"

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>

#include "foundation/ArgbColor.h"
#include "graphics/BmpCodec.h"
#include "graphics/JpegCodec.h"
#include "graphics/PngCodec.h"
#include "graphics/StreamBytes.h"

namespace kel {

namespace {

// What the copy core did: the alpha AND (or -1) and the destination area it wrote.
struct CopyArea {
  // -1 means nothing was written; otherwise this is the top byte of the AND of all written pixels.
  int alpha = -1;
  int64_t x = 0, y = 0, w = 0, h = 0;
};

// Stride is in bytes and may be negative. The product is formed in 64 bits before the pointer
// moves.
uint32_t* Offset(uint32_t* row0, int32_t stride, int64_t y) {
  return reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(row0) + y * stride);
}
const uint32_t* Offset(const uint32_t* row0, int32_t stride, int64_t y) {
  return reinterpret_cast<const uint32_t*>(reinterpret_cast<const uint8_t*>(row0) + y * stride);
}

// Clipping in the system's order: the destination's negative origin moves the source
// rectangle, then a negative source origin moves the destination. 64-bit so that hostile
// coordinates cannot overflow.
CopyArea CopyCore(uint32_t* dst, int32_t dstStride, int32_t dstWidth, int32_t dstHeight, const uint32_t* src,
                  int32_t srcStride, int32_t srcWidth, int32_t srcHeight, int32_t dstX, int32_t dstY,
                  int32_t srcLeft, int32_t srcTop, int32_t srcRight, int32_t srcBottom, uint32_t orMask) {
  CopyArea area;
  if (dst == nullptr || src == nullptr || dstX >= dstWidth || dstY >= dstHeight) return area;
  // Example: dstX = -3 with srcLeft = 0 gives dx = 0 and sl = 3. srcLeft = -2 with dstX = 5 gives
  // sl = 0 and dx = 7.
  int64_t dx = dstX, dy = dstY, sl = srcLeft, st = srcTop, sr = srcRight, sb = srcBottom;
  if (dx < 0) {
    sl -= dx;
    dx = 0;
  }
  if (dy < 0) {
    st -= dy;
    dy = 0;
  }
  if (sl < 0) {
    dx -= sl;
    sl = 0;
  }
  if (st < 0) {
    dy -= st;
    st = 0;
  }
  // A source origin past the picture, or a right or bottom edge below zero, leaves nothing to
  // copy.
  if (sl > srcWidth || st > srcHeight || sr < 0 || sb < 0) return area;
  sr = std::min<int64_t>(sr, srcWidth);
  sb = std::min<int64_t>(sb, srcHeight);
  int64_t w = std::min<int64_t>(sr - sl, srcWidth);
  int64_t h = std::min<int64_t>(sb - st, srcHeight);
  if (dx + w > dstWidth) w = dstWidth - dx;
  if (dy + h > dstHeight) h = dstHeight - dy;
  if (w < 1 || h < 1) return area;

  // The top byte of all stays 255 only if every written pixel, after orMask, is opaque.
  uint32_t all = 0xFFFFFFFFu;
  for (int64_t row = 0; row < h; ++row) {
    const uint32_t* s = Offset(src, srcStride, st + row) + sl;
    uint32_t* d = Offset(dst, dstStride, dy + row) + dx;
    for (int64_t i = 0; i < w; ++i) {
      uint32_t p = s[i] | orMask;
      d[i] = p;
      all &= p;
    }
  }
  area.alpha = static_cast<int>(all >> 24);
  area.x = dx;
  area.y = dy;
  area.w = w;
  area.h = h;
  return area;
}

}  // namespace

// Works on raw buffers and returns only the alpha AND, or -1 when the clipped area is empty.
int CopyRectOrMask(uint32_t* dst, int32_t dstStride, int32_t dstWidth, int32_t dstHeight, const uint32_t* src,
                   int32_t srcStride, int32_t srcWidth, int32_t srcHeight, int32_t dstX, int32_t dstY,
                   int32_t srcLeft, int32_t srcTop, int32_t srcRight, int32_t srcBottom, uint32_t orMask) {
  return CopyCore(dst, dstStride, dstWidth, dstHeight, src, srcStride, srcWidth, srcHeight, dstX, dstY, srcLeft,
                  srcTop, srcRight, srcBottom, orMask)
      .alpha;
}

uint32_t AddColorsSaturated(uint32_t a, uint32_t b) { return ArgbAddSaturate(a, b); }

TALSGBitmap::TALSGBitmap() { Clear(); }

void TALSGBitmap::Clear() {
  Mask = nullptr;
  SetSize(2, 2);
  HasAlpha = 1;
}

bool TALSGBitmap::SetSize(int32_t width, int32_t height) {
  // An out-of-range size still reallocates, as 0x0, and returns false.
  bool ok = width >= 0 && height >= 0 && width <= kMaxBitmapSide && height <= kMaxBitmapSide;
  if (!ok) width = height = 0;
  // At an unchanged size the pixels and HasAlpha are kept. A new size gives zeroed pixels.
  if (width == Width && height == Height && row0_ != nullptr) return ok;
  Width = width;
  Height = height;
  // Example: width 5 gives (5+4)%4 = 1, so pad = 3 and padded = 12: two columns on the left, five
  // on the right, and Stride = -48 bytes.
  int32_t pad = (width + 4) % 4;
  if (pad > 0) pad = 4 - pad;
  int32_t padded = width + 4 + pad;
  Stride = -4 * padded;
  std::vector<uint32_t>(static_cast<size_t>(padded) * static_cast<size_t>(height + 4)).swap(pixels_);
  // Bottom-up: scan line k lies at storage row (height + 3 - k); the picture starts at scan line 2.
  row0_ = pixels_.data() + static_cast<size_t>(height + 1) * padded + 2;
  HasAlpha = 0;
  Rows.resize(static_cast<size_t>(height));
  for (int32_t y = 0; y < height; ++y) Rows[y] = row0_ - static_cast<ptrdiff_t>(y) * padded;
  return ok;
}

int TALSGBitmap::CopyRect(const TALSGBitmap* source, int32_t dstX, int32_t dstY, int32_t srcLeft, int32_t srcTop,
                          int32_t srcRight, int32_t srcBottom, uint32_t orMask) {
  if (source == nullptr) return -1;
  CopyArea area = CopyCore(row0_, Stride, Width, Height, source->row0_, source->Stride, source->Width,
                           source->Height, dstX, dstY, srcLeft, srcTop, srcRight, srcBottom, orMask);
  // A partial opaque copy leaves HasAlpha as it was.
  if (area.alpha < 0) return -1;
  // Only a copy that replaced every pixel may declare the picture opaque.
  if (area.x == 0 && area.y == 0 && area.w == Width && area.h == Height) HasAlpha = 0;
  if (area.alpha != 255) HasAlpha = 1;
  return area.alpha;
}

void TALSGBitmap::Assign(const TALSGBitmap* source) {
  if (source == this) return;
  Clear();
  // A null or empty source leaves the cleared 2x2 bitmap. Mask is then shared as a pointer, not
  // copied.
  if (source == nullptr || source->Width < 1 || source->Height < 1) return;
  SetSize(source->Width, source->Height);
  CopyRect(source, 0, 0, 0, 0, source->Width, source->Height, 0);
  ReplicateEdges();
  Mask = source->Mask;
  HasAlpha = source->HasAlpha;
}

uint32_t TALSGBitmap::FillRect(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t color) {
  uint32_t alpha = color >> 24;
  // The colour's alpha is returned even when nothing is filled. A non-opaque colour sets HasAlpha
  // even for an empty clipped rectangle.
  if (Width < 1 || Height < 1) return alpha;
  x1 = std::max(x1, 0);
  y1 = std::max(y1, 0);
  x2 = std::min(x2, Width);
  y2 = std::min(y2, Height);
  if (x1 < x2) {
    for (int32_t y = y1; y < y2; ++y) std::fill(Rows[y] + x1, Rows[y] + x2, color);
  }
  if (alpha < 255) {
    HasAlpha = 1;
  } else if (x1 == 0 && y1 == 0 && x2 == Width && y2 == Height) {
    // A partial opaque fill says nothing about the pixels it left alone.
    HasAlpha = 0;
  }
  return alpha;
}

void TALSGBitmap::ReplicateEdges() {
  if (Width < 1 || Height < 1) return;
  // Only one ring of the border is filled. The column pass runs after the row pass and covers rows
  // -1 and Height, so each corner takes its nearest picture pixel.
  std::copy(Pixel(-1, 0), Pixel(Width + 1, 0), Pixel(-1, -1));
  std::copy(Pixel(-1, Height - 1), Pixel(Width + 1, Height - 1), Pixel(-1, Height));
  for (int32_t y = -1; y <= Height; ++y) {
    *Pixel(-1, y) = *Pixel(0, y);
    *Pixel(Width, y) = *Pixel(Width - 1, y);
  }
}

void TALSGBitmap::AssignDecoded(const TALSGBitmap& decoded) {
  SetSize(decoded.Width, decoded.Height);
  CopyRect(&decoded, 0, 0, 0, 0, decoded.Width, decoded.Height, 0);
  ReplicateEdges();
}

void TALSGBitmap::LoadBmpStream(Stream* stream) {
  if (stream == nullptr) return;
  std::string bytes, error;
  // A null stream is silently ignored. A decode failure throws ImageLoadError carrying the
  // decoder's message, before this bitmap is touched.
  auto decoded = DecodeBmp(RestOfStream(*stream, bytes), error);
  if (decoded == nullptr) throw ImageLoadError(error);
  AssignDecoded(*decoded);
}

void TALSGBitmap::LoadJpegStream(Stream* stream) {
  if (stream == nullptr) return;
  std::string bytes, error;
  auto decoded = DecodeJpeg(RestOfStream(*stream, bytes), error);
  if (decoded == nullptr) throw ImageLoadError(error);
  AssignDecoded(*decoded);
}

bool TALSGBitmap::LoadPngStream(Stream* stream) {
  if (stream == nullptr) return false;
  std::string bytes, error;
  auto decoded = DecodePng(RestOfStream(*stream, bytes), error);
  if (decoded == nullptr) throw ImageLoadError(error);
  // Unlike the BMP and JPEG paths, this one rescans the pixels for HasAlpha, which marks pictures
  // narrower or shorter than 2 as having alpha.
  SetSize(decoded->Width, decoded->Height);
  CopyRect(decoded.get(), 0, 0, 0, 0, Width, Height, 0);
  UpdateHasAlpha();
  ReplicateEdges();
  return true;
}

bool TALSGBitmap::SaveJpegToStream(Stream* stream, int quality) const {
  std::string bytes, error;
  // Fails on a null stream, an encoder failure or a short write; the encoder's error text is
  // dropped.
  return stream != nullptr && EncodeJpeg(*this, quality, bytes, error) && stream->WriteAll(bytes.data(), bytes.size());
}

bool TALSGBitmap::SaveBmpToStream(Stream* stream) const {
  if (stream == nullptr) return false;
  std::string bytes = EncodeBmp32(*this);
  return stream->WriteAll(bytes.data(), bytes.size());
}

void TALSGBitmap::UpdateHasAlpha() {
  HasAlpha = 1;
  if (Width < 2 || Height < 2) return;
  uint32_t all = 0xFFFFFFFFu;
  // The scan stops after the first row that brings a non-opaque pixel into the AND.
  for (int32_t y = 0; y < Height && (all >> 24) == 255; ++y) {
    const uint32_t* row = Rows[y];
    for (int32_t x = 0; x < Width; ++x) all &= row[x];
  }
  if ((all >> 24) == 255) HasAlpha = 0;
}

// Frees its own storage and borrows the other bitmap's pixels through row0_ and Rows. The other
// must stay alive and unresized while this view is used. Mask is not shared.
void TALSGBitmap::ViewOf(const TALSGBitmap& other) {
  pixels_.clear();
  pixels_.shrink_to_fit();
  row0_ = other.row0_;
  Width = other.Width;
  Height = other.Height;
  Stride = other.Stride;
  Rows = other.Rows;
  HasAlpha = other.HasAlpha;
  SkipParity = other.SkipParity;
  Mask = nullptr;
}

}  // namespace kel
