/*
 * Decodes PNG bytes held in memory into a TALSGBitmap of ARGB pixels through libpng. DecodePng
 * checks the signature, feeds libpng from a PngSource cursor, and reads the header, the rows and
 * the end chunk in separate steps, each under its own setjmp, so an error raised through OnError
 * comes back to that step as a failure result. Size limits and a compression-ratio check run
 * before any pixel memory is taken. ConvertRow turns each row, or the whole interlaced picture,
 * from libpng's native layout into ARGB, and PngReader's destructor frees the libpng structures on
 * every return path.
 */
#include "graphics/PngCodec.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>

namespace kel {

namespace {

// Upper bound on how many decoded bytes one compressed byte may yield, set above deflate's ratio
// of about 1032.
constexpr uint64_t kDeflateMaxRatio = 1100;

// Read cursor over the caller's bytes plus libpng's last error message; pos never passes size, and
// message stays empty unless OnError ran.
struct PngSource {
  const uint8_t* data = nullptr;
  size_t size = 0;
  size_t pos = 0;
  char message[200] = {};
};

// libpng's read callback: a request past the end raises a libpng error instead of reading out of
// range, and since pos never exceeds size the subtraction cannot wrap.
void ReadBytes(png_structp png, png_bytep out, size_t n) {
  auto* s = static_cast<PngSource*>(png_get_io_ptr(png));
  if (n > s->size - s->pos) png_error(png, "unexpected end of file");
  std::memcpy(out, s->data + s->pos, n);
  s->pos += n;
}

// Keeps the message, cut to 199 characters, for DecodePng's fail lambda, then jumps back to the
// setjmp of the running step; it never returns.
void OnError(png_structp png, png_const_charp message) {
  auto* s = static_cast<PngSource*>(png_get_error_ptr(png));
  std::snprintf(s->message, sizeof s->message, "%s", message);
  png_longjmp(png, 1);
}

// Warnings are dropped, so only errors stop a decode.
void OnWarning(png_structp, png_const_charp) {}

// Owns the libpng read and info structures of one decode; the destructor frees whichever were
// created, so each early return in DecodePng releases them.
struct PngReader {
  png_structp png = nullptr;
  png_infop info = nullptr;
  PngSource source;

  ~PngReader() {
    if (png != nullptr) png_destroy_read_struct(&png, info != nullptr ? &info : nullptr, nullptr);
  }
};

// Each step runs libpng under its own jump point and owns no C++ object, so the jump of a
// libpng error skips no destructor.
bool ReadInfo(PngReader* r) {
  if (setjmp(png_jmpbuf(r->png))) return false;
  png_read_info(r->png, r->info);
  return true;
}

int StartRows(PngReader* r) {
  if (setjmp(png_jmpbuf(r->png))) return 0;
  // Returns 7 for an interlaced file and 1 otherwise; png_read_update_info applies the setting
  // before row sizes are read again.
  int passes = png_set_interlace_handling(r->png);
  png_read_update_info(r->png, r->info);
  return passes;
}

bool ReadRow(PngReader* r, uint8_t* row) {
  if (setjmp(png_jmpbuf(r->png))) return false;
  png_read_row(r->png, row, nullptr);
  return true;
}

bool ReadEnd(PngReader* r) {
  if (setjmp(png_jmpbuf(r->png))) return false;
  // Reads the chunks after the image data up to the end chunk, so a cut or damaged tail fails the
  // decode.
  png_read_end(r->png, nullptr);
  return true;
}

// A sample of depth 1, 2, 4 or 8 from a packed row, most significant bits first.
inline uint32_t Packed(const uint8_t* row, size_t x, int depth) {
  // Example: depth 2 and x = 5 give bit 10, so byte 1 is shifted right by 8 - 2 - 2 = 4 and masked
  // with 3, taking its bits 5 and 4.
  if (depth == 8) return row[x];
  size_t bit = x * depth;
  return (row[bit >> 3] >> (8 - depth - (bit & 7))) & ((1u << depth) - 1);
}

// Packs the channels as 0xAARRGGBB; each value must already lie in 0..255.
inline uint32_t Argb(uint32_t a, uint32_t r, uint32_t g, uint32_t b) { return (a << 24) | (r << 16) | (g << 8) | b; }

void ConvertRow(const uint8_t* raw, uint32_t* out, size_t w, int colorType, int depth,
                const std::vector<uint32_t>& palette) {
  const size_t step = depth == 16 ? 2 : 1;  // bytes per sample; the high byte comes first
  switch (colorType) {
    case PNG_COLOR_TYPE_GRAY: {
      // Depth 8 reads each byte, and depth 16 reads only each sample's high byte through step.
      if (depth >= 8) {
        for (size_t x = 0; x < w; ++x) {
          uint32_t g = raw[x * step];
          out[x] = Argb(255, g, g, g);
        }
      } else {
        // Low depths are stretched to 0..255: depth 1 gives scale 255, depth 2 gives 85, so sample
        // 3 becomes 255, and depth 4 gives 17.
        const uint32_t scale = 255 / ((1u << depth) - 1);
        for (size_t x = 0; x < w; ++x) {
          uint32_t g = Packed(raw, x, depth) * scale;
          out[x] = Argb(255, g, g, g);
        }
      }
      break;
    }
    case PNG_COLOR_TYPE_RGB:
      for (size_t x = 0; x < w; ++x) {
        const uint8_t* p = raw + x * 3 * step;
        out[x] = Argb(255, p[0], p[step], p[2 * step]);
      }
      break;
    case PNG_COLOR_TYPE_PALETTE:
      for (size_t x = 0; x < w; ++x) {
        uint32_t i = Packed(raw, x, depth);
        // An index past the palette's entries becomes opaque black.
        out[x] = i < palette.size() ? palette[i] : 0xFF000000u;
      }
      break;
    case PNG_COLOR_TYPE_GRAY_ALPHA:
      for (size_t x = 0; x < w; ++x) {
        const uint8_t* p = raw + x * 2 * step;
        // A grey-alpha pixel is grey then alpha, so alpha is the second sample, at offset step.
        out[x] = Argb(p[step], p[0], p[0], p[0]);
      }
      break;
    case PNG_COLOR_TYPE_RGB_ALPHA:
      for (size_t x = 0; x < w; ++x) {
        const uint8_t* p = raw + x * 4 * step;
        out[x] = Argb(p[3 * step], p[0], p[step], p[2 * step]);
      }
      break;
  }
}

}  // namespace

std::unique_ptr<TALSGBitmap> DecodePng(std::string_view bytes, std::string& error, int32_t maxSide) {
  PngReader r;
  r.source.data = reinterpret_cast<const uint8_t*>(bytes.data());
  r.source.size = bytes.size();
  // Prefers libpng's own message, prefixed with "PNG: ", over the fixed text, and yields nullptr
  // as the result.
  auto fail = [&](const char* what) {
    error = r.source.message[0] != 0 ? std::string("PNG: ") + r.source.message : std::string(what);
    return nullptr;
  };
  // The 8-byte signature is checked before any libpng structure exists, so short or foreign data
  // gets its own message.
  if (bytes.size() < 8 || png_sig_cmp(reinterpret_cast<png_const_bytep>(bytes.data()), 0, 8) != 0) {
    error = "not a PNG file";
    return nullptr;
  }
  // The source is also the error pointer, so OnError writes its message where fail reads it.
  r.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &r.source, OnError, OnWarning);
  if (r.png == nullptr) return fail("PNG reader unavailable");
  r.info = png_create_info_struct(r.png);
  if (r.info == nullptr) return fail("PNG reader unavailable");
  png_set_read_fn(r.png, &r.source, ReadBytes);
  // libpng refuses a header larger than maxSide on either side; the check after ReadInfo also
  // refuses a zero size.
  png_set_user_limits(r.png, static_cast<png_uint_32>(maxSide), static_cast<png_uint_32>(maxSide));
  // A damaged ancillary chunk fails the file like a damaged critical one.
  png_set_crc_action(r.png, PNG_CRC_DEFAULT, PNG_CRC_ERROR_QUIT);
  if (!ReadInfo(&r)) return fail("unreadable PNG header");

  const size_t w = png_get_image_width(r.png, r.info);
  const size_t h = png_get_image_height(r.png, r.info);
  const int depth = png_get_bit_depth(r.png, r.info);
  const int colorType = png_get_color_type(r.png, r.info);
  if (w < 1 || h < 1 || w > static_cast<size_t>(maxSide) || h > static_cast<size_t>(maxSide)) {
    error = "PNG picture too large";
    return nullptr;
  }
  // Deflate packs at most about 1032 bytes into one, so a file too short for its picture is
  // refused before the picture's memory is taken.
  const uint64_t rawBytes = static_cast<uint64_t>(h) * (png_get_rowbytes(r.png, r.info) + 1);
  // Compares against the bytes after the header. Example: a 4000 by 4000 RGBA picture needs 4000 ×
  // 16001 = 64,004,000 raw bytes with filter bytes, so at least 58,185 bytes must follow.
  if (rawBytes / kDeflateMaxRatio > bytes.size() - r.source.pos) {
    error = "PNG data too short for its picture";
    return nullptr;
  }
  std::vector<uint32_t> palette;
  png_colorp entries = nullptr;
  int count = 0;
  // The palette stays empty unless the picture is of palette type and has PLTE entries, which all
  // become opaque.
  if (colorType == PNG_COLOR_TYPE_PALETTE && png_get_PLTE(r.png, r.info, &entries, &count) != 0) {
    for (int i = 0; i < count; ++i) palette.push_back(Argb(255, entries[i].red, entries[i].green, entries[i].blue));
  }
  const int passes = StartRows(&r);
  // A 0 from StartRows means libpng failed there.
  if (passes < 1) return fail("unreadable PNG header");
  // Read again after png_read_update_info, since libpng writes rows at that size.
  const size_t rowBytes = png_get_rowbytes(r.png, r.info);

  auto bitmap = std::make_unique<TALSGBitmap>();
  bitmap->SetSize(static_cast<int32_t>(w), static_cast<int32_t>(h));
  // With one pass each row is converted straight into the bitmap, so one row of scratch memory is
  // enough.
  if (passes == 1) {
    std::vector<uint8_t> row(rowBytes);
    for (size_t y = 0; y < h; ++y) {
      if (!ReadRow(&r, row.data())) return fail("damaged PNG data");
      ConvertRow(row.data(), bitmap->Rows[y], w, colorType, depth, palette);
    }
  } else {
    // Interlaced passes fill in the whole picture before it can be converted.
    std::vector<uint8_t> image(rowBytes * h);
    // Each pass reads every row once, and libpng merges that pass's pixels into the stored row.
    for (int pass = 0; pass < passes; ++pass)
      for (size_t y = 0; y < h; ++y)
        if (!ReadRow(&r, image.data() + y * rowBytes)) return fail("damaged PNG data");
    for (size_t y = 0; y < h; ++y) ConvertRow(image.data() + y * rowBytes, bitmap->Rows[y], w, colorType, depth, palette);
  }
  if (!ReadEnd(&r)) return fail("damaged PNG end");
  bitmap->ReplicateEdges();
  // Only colour types with an alpha channel scan the pixels; the others set HasAlpha from the size
  // alone, 0 only when both sides are at least 2.
  if (colorType & PNG_COLOR_MASK_ALPHA) {
    bitmap->UpdateHasAlpha();
  } else {
    bitmap->HasAlpha = w >= 2 && h >= 2 ? 0 : 1;  // opaque by construction
  }
  return bitmap;
}

}  // namespace kel
