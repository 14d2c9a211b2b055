/*
 * Reads BMP files into bitmaps, and writes bitmaps as 32-bit or 15-bit BMP files. DecodeBmp parses
 * the file and info headers with ReadHeader and loads the colour table with ReadPalette for depths
 * of 8 bits and below. For RLE data it first expands every pixel into a grid of palette indices
 * with DecodeRle. It then turns each file row into 0xAARRGGBB pixels, placing rows bottom-up
 * unless the header asks for top-down. Bit-field depths use one Channel per colour and alpha,
 * built once per file; the encoders write fixed 54-byte headers and emit rows from the bitmap's
 * last row to its first.
 */
#include "graphics/BmpCodec.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <vector>

#include "foundation/ByteReader.h"
#include "foundation/LittleEndian.h"

namespace kel {

namespace {

// Values of the info header's compression field; DecodeBmp refuses any other value.
constexpr uint32_t kBiRgb = 0, kBiRle8 = 1, kBiRle4 = 2, kBiBitfields = 3, kBiAlphaBitfields = 6;

// One colour channel of a bit-field pixel, widened to 8 bits by repeating its bits.
struct Channel {
  // shift is the mask's lowest set bit and bits the width from there to its highest, so the 5-6-5
  // green mask 0x07E0 gives shift 5 and bits 6; a zero mask leaves bits at 0 and the channel reads
  // as 0.
  uint32_t mask = 0;
  int shift = 0;
  int bits = 0;
  // A narrow channel's values widened once, not per pixel (16-bit thumbnails are common).
  std::array<uint8_t, 128> widened{};

  explicit Channel(uint32_t m = 0) : mask(m) {
    if (m == 0) return;
    shift = std::countr_zero(m);
    bits = std::bit_width(m >> shift);
    // The table covers every value of a channel narrower than 8 bits; 128 entries are enough for 7
    // bits.
    if (bits < 8)
      for (uint32_t v = 0; v < (1u << bits); ++v) widened[v] = Widen(v, bits);
  }
  // Repeats the value's bits from the top down until 8 are filled: 5-bit 22 (10110) gives 22 << 3
  // = 176, then 22 >> 2 = 5, so 181; 5-bit 31 gives 255, and a 1-bit 1 gives 255.
  static uint8_t Widen(uint32_t v, int bits) {
    uint32_t out = 0;
    for (int filled = 0; filled < 8; filled += bits) {
      int left = 8 - filled - bits;
      out |= left >= 0 ? v << left : v >> -left;
    }
    return static_cast<uint8_t>(out);
  }
  uint32_t Get(uint32_t pixel) const {
    if (bits == 0) return 0;
    uint32_t v = (pixel & mask) >> shift;
    // Channels of 8 bits or more keep their top 8 bits.
    if (bits >= 8) return (v >> (bits - 8)) & 0xFF;
    return widened[v];
  }
};

// Fields of both header forms gathered into one; ReadHeader makes height positive and records a
// negative stored height in topDown.
struct BmpHeader {
  int64_t width = 0, height = 0;
  bool topDown = false;
  int bpp = 0;
  uint32_t compression = kBiRgb;
  uint32_t colorsUsed = 0;
  uint32_t masks[4] = {};  // red, green, blue, alpha
  bool core = false;       // the 12-byte header with 3-byte palette entries
  // paletteStart is the offset just past the info header and any bit fields behind it; dataStart
  // is the file header's pixel offset, not yet checked against the file size.
  size_t paletteStart = 0;
  size_t dataStart = 0;
};

// Reads the 14-byte file header, then the info header at offset 14: either the 12-byte core form
// with 16-bit sizes, or any form of 40 bytes or more, whose fields past the bit fields are skipped
// by seeking to its end. Fails with error set on a wrong signature, an unknown size or too few
// bytes.
bool ReadHeader(std::string_view bytes, BmpHeader& h, std::string& error) {
  ByteReader r(bytes);
  if (r.U8() != 'B' || r.U8() != 'M') {
    error = "not a BMP file";
    return false;
  }
  // File size and the two reserved words.
  r.Skip(8);
  h.dataStart = r.U32();
  size_t infoStart = r.pos();
  uint32_t infoSize = r.U32();
  if (!r.ok()) {
    error = "truncated BMP header";
    return false;
  }
  if (infoSize == 12) {
    h.core = true;
    h.width = r.U16();
    h.height = r.U16();
    r.U16();
    h.bpp = r.U16();
  } else if (infoSize >= 40) {
    h.width = r.I32();
    h.height = r.I32();
    r.U16();
    h.bpp = r.U16();
    h.compression = r.U32();
    // Image size and the two resolutions; the important-colours count after colorsUsed is read and
    // dropped.
    r.Skip(12);
    h.colorsUsed = r.U32();
    r.U32();
    if (infoSize >= 52)
      for (int i = 0; i < 3; ++i) h.masks[i] = r.U32();
    if (infoSize >= 56) h.masks[3] = r.U32();
  } else {
    error = "unknown BMP header size";
    return false;
  }
  // The claimed size is compared with what remains before seeking, so a header longer than the
  // file fails here.
  if (infoSize > r.size() - infoStart || !r.Seek(infoStart + infoSize)) {
    error = "truncated BMP header";
    return false;
  }
  // A short header carries its bit fields after it.
  if (infoSize == 40 && (h.compression == kBiBitfields || h.compression == kBiAlphaBitfields)) {
    int n = h.compression == kBiAlphaBitfields ? 4 : 3;
    for (int i = 0; i < n; ++i) h.masks[i] = r.U32();
  }
  if (!r.ok()) {
    error = "truncated BMP header";
    return false;
  }
  h.paletteStart = r.pos();
  // Core headers read heights unsigned, so only the 40-byte and longer forms can be top-down.
  if (h.height < 0) {
    h.topDown = true;
    h.height = -h.height;
  }
  return true;
}

bool ReadPalette(std::string_view bytes, const BmpHeader& h, std::vector<uint32_t>& palette, std::string& error) {
  // colorsUsed counts only when nonzero and below 1 << bpp; for example, 8 bits with colorsUsed 0
  // asks for 256 entries, but a 64-byte gap before the pixel data cuts that to 16 four-byte
  // entries.
  size_t count = h.colorsUsed != 0 && h.colorsUsed < (1u << h.bpp) ? h.colorsUsed : (1u << h.bpp);
  size_t entry = h.core ? 3 : 4;
  // Writers often store fewer entries than the depth allows; the pixel data starts after them.
  if (h.dataStart > h.paletteStart) count = std::min(count, (h.dataStart - h.paletteStart) / entry);
  ByteReader r(bytes);
  r.Seek(h.paletteStart);
  if (!r.HasItems(count, entry)) {
    error = "truncated BMP palette";
    return false;
  }
  palette.resize(count);
  // Entries are stored as blue, green, red, plus a fourth byte in the longer form that is ignored;
  // each becomes opaque 0xFFRRGGBB.
  for (uint32_t& c : palette) {
    std::string_view e = r.Bytes(entry);
    c = 0xFF000000u | (static_cast<uint32_t>(static_cast<uint8_t>(e[2])) << 16) |
        (static_cast<uint32_t>(static_cast<uint8_t>(e[1])) << 8) | static_cast<uint8_t>(e[0]);
  }
  return true;
}

// RLE4 and RLE8 pixel data into one palette index per pixel, rows bottom-up as in the file.
// Pixels the data never reaches keep index 0.
void DecodeRle(ByteReader& r, bool four, int64_t w, int64_t h, std::vector<uint8_t>& indices) {
  // x and y count from the file's first (bottom) row; put advances x even past the picture, so
  // overlong runs are dropped, not wrapped.
  int64_t x = 0, y = 0;
  auto put = [&](uint8_t v) {
    if (x < w && y < h) indices[static_cast<size_t>(y * w + x)] = v;
    ++x;
  };
  // A nonzero count repeats the second byte, alternating its high and low nibble for RLE4 (03 05
  // gives 0, 5, 0). A zero count makes the second byte an escape: end of line, end of picture, a
  // move by the next two bytes, or a literal run of that many pixels.
  while (y < h && r.left() >= 2) {
    uint8_t n = r.U8(), c = r.U8();
    if (n > 0) {
      for (int k = 0; k < n; ++k) put(four ? ((k & 1) ? (c & 15) : (c >> 4)) : c);
    } else if (c == 0) {
      x = 0;
      ++y;
    } else if (c == 1) {
      break;
    } else if (c == 2) {
      x += r.U8();
      y += r.U8();
    } else {
      size_t bytes = four ? (c + 1u) / 2 : c;
      std::string_view run = r.Bytes(bytes);
      if (!r.ok()) break;
      for (int k = 0; k < c; ++k) {
        uint8_t b = static_cast<uint8_t>(run[four ? k / 2 : k]);
        put(four ? ((k & 1) ? (b & 15) : (b >> 4)) : b);
      }
      // Literal runs are padded to an even number of bytes.
      if (bytes & 1) r.Skip(1);
    }
  }
}

}  // namespace

std::unique_ptr<TALSGBitmap> DecodeBmp(std::string_view bytes, std::string& error, int32_t maxSide) {
  BmpHeader h;
  if (!ReadHeader(bytes, h, error)) return nullptr;
  if (h.width < 1 || h.height < 1) {
    error = "BMP picture without pixels";
    return nullptr;
  }
  if (h.width > maxSide || h.height > maxSide) {
    error = "BMP picture too large";
    return nullptr;
  }
  const int bpp = h.bpp;
  const uint32_t comp = h.compression;
  bool depthOk = bpp == 1 || bpp == 4 || bpp == 8 || bpp == 16 || bpp == 24 || bpp == 32;
  bool compOk = comp == kBiRgb || (comp == kBiRle8 && bpp == 8) || (comp == kBiRle4 && bpp == 4) ||
                ((comp == kBiBitfields || comp == kBiAlphaBitfields) && (bpp == 16 || bpp == 32));
  // Only the depth and compression pairs that have a row routine pass; RLE is accepted only
  // bottom-up.
  if (!depthOk || !compOk || (h.topDown && (comp == kBiRle8 || comp == kBiRle4))) {
    error = "unsupported BMP format";
    return nullptr;
  }
  std::vector<uint32_t> palette;
  // Every indexed depth, RLE included, reads a palette, which may hold fewer entries than the
  // depth can address.
  if (bpp <= 8 && !ReadPalette(bytes, h, palette, error)) return nullptr;
  if (h.dataStart > bytes.size()) {
    error = "BMP pixel data outside the file";
    return nullptr;
  }
  ByteReader data(bytes.substr(h.dataStart));
  const int64_t w = h.width, ht = h.height;
  // Rows are padded to 4 bytes: width 3 at 24 bits is 72 bits, giving (72 + 31) / 32 * 4 = 12
  // bytes.
  const int64_t stride = (w * bpp + 31) / 32 * 4;

  std::vector<uint8_t> rle;
  // RLE data gets no size check, since DecodeRle stops when the data runs out. Uncompressed data
  // must hold every row before the last plus the last row unpadded, e.g. 12 + 12 + 9 bytes for
  // three rows of width 3 at 24 bits.
  if (comp == kBiRle8 || comp == kBiRle4) {
    rle.assign(static_cast<size_t>(w * ht), 0);
    DecodeRle(data, comp == kBiRle4, w, ht, rle);
  } else if (static_cast<uint64_t>(stride) * (ht - 1) + (w * bpp + 7) / 8 > data.left()) {
    // The last row may lack its padding.
    error = "truncated BMP pixel data";
    return nullptr;
  }

  Channel ch[4];
  bool fields = comp == kBiBitfields || comp == kBiAlphaBitfields;
  if (bpp == 16) {
    // 16-bit data without bit fields is 5-5-5 with no alpha; masks are cut to 16 bits in either
    // case.
    if (!fields) h.masks[0] = 0x7C00, h.masks[1] = 0x03E0, h.masks[2] = 0x001F, h.masks[3] = 0;
    for (int i = 0; i < 4; ++i) ch[i] = Channel(h.masks[i] & 0xFFFF);
  } else if (bpp == 32 && fields) {
    for (int i = 0; i < 4; ++i) ch[i] = Channel(h.masks[i]);
  }
  // Indices beyond the palette read as opaque black.
  auto paletteColor = [&](uint32_t index) { return index < palette.size() ? palette[index] : 0xFF000000u; };

  auto bitmap = std::make_unique<TALSGBitmap>();
  bitmap->SetSize(static_cast<int32_t>(w), static_cast<int32_t>(ht));
  const uint8_t* base = data.data();
  for (int64_t i = 0; i < ht; ++i) {
    // File row 0 lands in the bitmap's last row unless topDown; the RLE grid keeps the file's
    // order and maps the same way.
    uint32_t* out = bitmap->Rows[static_cast<size_t>(h.topDown ? i : ht - 1 - i)];
    if (!rle.empty()) {
      const uint8_t* idx = rle.data() + i * w;
      for (int64_t x = 0; x < w; ++x) out[x] = paletteColor(idx[x]);
      continue;
    }
    const uint8_t* row = base + i * stride;
    switch (bpp) {
      case 1:
      case 4:
      case 8: {
        const int perByte = 8 / bpp;
        const uint32_t mask = (1u << bpp) - 1;
        for (int64_t x = 0; x < w; ++x) {
          // Pixels are packed from the most significant bits: at 4 bits, x = 3 reads the low
          // nibble of byte 1 (shift 8 - 4 * 2 = 0).
          int shift = 8 - bpp * (static_cast<int>(x % perByte) + 1);
          out[x] = paletteColor((row[x / perByte] >> shift) & mask);
        }
        break;
      }
      case 16:
        for (int64_t x = 0; x < w; ++x) {
          uint32_t p = GetU16(row + 2 * x);
          // Opaque unless the file gives an alpha mask.
          uint32_t a = ch[3].bits ? ch[3].Get(p) : 255;
          out[x] = (a << 24) | (ch[0].Get(p) << 16) | (ch[1].Get(p) << 8) | ch[2].Get(p);
        }
        break;
      case 24:
        for (int64_t x = 0; x < w; ++x) {
          const uint8_t* p = row + 3 * x;
          out[x] = 0xFF000000u | (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[1]) << 8) | p[0];
        }
        break;
      case 32:
        if (!fields) {
          // Without bit fields, the little-endian bytes B, G, R, X already form 0xXXRRGGBB, so the
          // fourth byte is kept as alpha.
          for (int64_t x = 0; x < w; ++x) out[x] = GetU32(row + 4 * x);
        } else {
          for (int64_t x = 0; x < w; ++x) {
            uint32_t p = GetU32(row + 4 * x);
            uint32_t a = ch[3].bits ? ch[3].Get(p) : 255;
            out[x] = (a << 24) | (ch[0].Get(p) << 16) | (ch[1].Get(p) << 8) | ch[2].Get(p);
          }
        }
        break;
    }
  }
  bitmap->ReplicateEdges();
  bitmap->UpdateHasAlpha();
  return bitmap;
}

// 54 header bytes are the 14-byte file header and a 40-byte info header; compression is left zero,
// which means BI_RGB. The positive height marks the rows bottom-up, hence writing from the last
// row. Each pixel written little-endian gives B, G, R, A and needs no padding.
std::string EncodeBmp32(const TALSGBitmap& bitmap) {
  const uint32_t w = static_cast<uint32_t>(std::max(bitmap.Width, 0));
  const uint32_t h = static_cast<uint32_t>(std::max(bitmap.Height, 0));
  const uint32_t imageSize = w * h * 4;
  std::string out(54 + static_cast<size_t>(imageSize), '\0');
  auto* p = reinterpret_cast<uint8_t*>(out.data());
  p[0] = 'B';
  p[1] = 'M';
  PutU32(p + 2, 54 + imageSize);
  PutU32(p + 10, 54);
  PutU32(p + 14, 40);
  PutU32(p + 18, w);
  PutU32(p + 22, h);
  PutU16(p + 26, 1);
  PutU16(p + 28, 32);
  PutU32(p + 34, imageSize);
  uint8_t* dst = p + 54;
  for (int64_t y = static_cast<int64_t>(h) - 1; y >= 0; --y) {
    const uint32_t* row = bitmap.Rows[static_cast<size_t>(y)];
    for (uint32_t x = 0; x < w; ++x, dst += 4) PutU32(dst, row[x]);
  }
  return out;
}

std::string EncodeBmp15(const TALSGBitmap& bitmap) {
  const uint32_t w = static_cast<uint32_t>(std::max(bitmap.Width, 0));
  const uint32_t h = static_cast<uint32_t>(std::max(bitmap.Height, 0));
  // Two-byte pixels padded to 4 bytes per row: width 3 needs 6 bytes and is stored in 8.
  const uint32_t rowBytes = (w * 2 + 3) & ~3u;
  const uint32_t imageSize = rowBytes * h;
  std::string out(54 + static_cast<size_t>(imageSize), '\0');
  auto* p = reinterpret_cast<uint8_t*>(out.data());
  p[0] = 'B';
  p[1] = 'M';
  PutU32(p + 2, 54 + imageSize);
  PutU32(p + 10, 54);
  PutU32(p + 14, 40);
  PutU32(p + 18, w);
  PutU32(p + 22, h);
  PutU16(p + 26, 1);
  PutU16(p + 28, 16);
  PutU32(p + 34, imageSize);
  uint8_t* dst = p + 54;
  for (int64_t y = static_cast<int64_t>(h) - 1; y >= 0; --y, dst += rowBytes) {
    const uint32_t* row = bitmap.Rows[static_cast<size_t>(y)];
    for (uint32_t x = 0; x < w; ++x) {
      const uint32_t c = row[x];
      // Each channel keeps its top five bits; the top bit of the word stays clear.
      const auto v = static_cast<uint16_t>(((c >> 9) & 0x7C00) | ((c >> 6) & 0x03E0) | ((c >> 3) & 0x001F));
      // For 0xFF804020, red 0x80 gives 0x4000, green 0x40 gives 0x0100 and blue 0x20 gives 0x0004,
      // stored as 0x4104.
      PutU16(dst + 2 * x, v);
    }
  }
  return out;
}

}  // namespace kel
