/*
 * Decodes JPEG bytes into TALSGBitmap pictures and encodes such pictures back to JPEG with
 * libjpeg. Both decoders drive JpegDecompressor in the same order: header, size bound, output
 * parameters, Start, line reading, Finish. Any failed step becomes nullptr with the library's
 * message in error. Encoding runs entirely inside CompressRows, whose own jump point catches
 * library errors, while EncodeJpeg destroys the compressor and frees the memory output on both
 * paths.
 */
#include "graphics/JpegCodec.h"

#include <cstdlib>
#include <vector>

#include "graphics/JpegDecompressor.h"

namespace kel {

namespace {

// Checked straight after the header and before Start, so an oversized picture fails before any
// output buffer or bitmap is allocated; with maxSide 4096 a 5000 × 10 picture is refused.
bool HeaderWithin(JpegDecompressor& d, int32_t maxSide, std::string& error) {
  const jpeg_decompress_struct& c = d.Info();
  if (c.image_width > static_cast<JDIMENSION>(maxSide) || c.image_height > static_cast<JDIMENSION>(maxSide)) {
    error = "JPEG picture too large";
    return false;
  }
  return true;
}

// Returns nullptr_t so a decoder can return its result directly as an empty unique_ptr.
std::nullptr_t Failed(const JpegDecompressor& d, std::string& error) {
  error = "JPEG: " + d.Error();
  return nullptr;
}

// pub must stay the first member, because the handler casts the library's err pointer back to the
// whole struct.
struct CompressErrors {
  jpeg_error_mgr pub;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};

// The library's text is kept in message before jumping, because EncodeJpeg reads it after
// CompressRows returns false.
void OnCompressError(j_common_ptr cinfo) {
  auto* err = reinterpret_cast<CompressErrors*>(cinfo->err);
  (*cinfo->err->format_message)(cinfo, err->message);
  std::longjmp(err->jump, 1);
}

void OnCompressMessage(j_common_ptr) {}

// The whole compression under one jump point; it owns no C++ object and no local state,
// so the jump of a library error leaves nothing behind. The caller destroys the object and
// frees the output buffer whatever the result.
bool CompressRows(jpeg_compress_struct* c, const TALSGBitmap* bitmap, int quality, unsigned char** out,
                  unsigned long* outSize, CompressErrors* err) {
  c->err = jpeg_std_error(&err->pub);
  err->pub.error_exit = OnCompressError;
  err->pub.output_message = OnCompressMessage;
  // The jump point is set before jpeg_create_compress, so a failure while creating also lands here
  // and the caller still destroys the zero-initialised object.
  if (setjmp(err->jump)) return false;
  jpeg_create_compress(c);
  jpeg_mem_dest(c, out, outSize);
  c->image_width = static_cast<JDIMENSION>(bitmap->Width);
  c->image_height = static_cast<JDIMENSION>(bitmap->Height);
  c->input_components = 4;
  // Four bytes per input pixel with the fourth ignored, which is how the alpha is dropped.
  c->in_color_space = JCS_EXT_BGRX;
  jpeg_set_defaults(c);
  jpeg_set_quality(c, quality, TRUE);
  c->dct_method = JDCT_ISLOW;
  jpeg_start_compress(c, TRUE);
  while (c->next_scanline < c->image_height) {
    JSAMPROW row = reinterpret_cast<JSAMPROW>(bitmap->Rows[c->next_scanline]);
    jpeg_write_scanlines(c, &row, 1);
  }
  jpeg_finish_compress(c);
  return true;
}

}  // namespace

std::unique_ptr<TALSGBitmap> DecodeJpeg(std::string_view bytes, std::string& error, const JpegDecodeOptions& options,
                                        int32_t maxSide) {
  JpegDecompressor d;
  if (!d.ReadHeader(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size())) return Failed(d, error);
  if (!HeaderWithin(d, maxSide, error)) return nullptr;
  jpeg_decompress_struct& c = d.Info();
  // Four output bytes per pixel are written straight into the bitmap rows, with no intermediate
  // buffer.
  c.out_color_space = JCS_EXT_BGRA;
  c.dct_method = JDCT_ISLOW;
  c.do_fancy_upsampling = TRUE;
  c.do_block_smoothing = options.blockSmoothing ? TRUE : FALSE;
  c.quantize_colors = FALSE;
  if (!d.Start()) return Failed(d, error);

  auto bitmap = std::make_unique<TALSGBitmap>();
  bitmap->SetSize(static_cast<int32_t>(c.output_width), static_cast<int32_t>(c.output_height));
  std::vector<uint8_t*> rows(bitmap->Rows.size());
  for (size_t y = 0; y < rows.size(); ++y) rows[y] = reinterpret_cast<uint8_t*>(bitmap->Rows[y]);
  if (!d.ReadLines(rows.data(), static_cast<int>(rows.size())) || !d.Finish()) return Failed(d, error);
  // Alpha 255 is what the BGRA output already fills in; any other value is forced into the top
  // byte of every pixel, so alpha 0 turns 0xFF336699 into 0x00336699.
  if (options.alpha != 255) {
    const uint32_t a = static_cast<uint32_t>(options.alpha) << 24;
    for (uint32_t* row : bitmap->Rows)
      for (int32_t x = 0; x < bitmap->Width; ++x) row[x] = (row[x] & 0x00FFFFFFu) | a;
  }
  bitmap->ReplicateEdges();
  // Every pixel has the same alpha, so no pass over the pixels is needed to know it.
  bitmap->HasAlpha = options.alpha == 255 && bitmap->Width >= 2 && bitmap->Height >= 2 ? 0 : 1;
  return bitmap;
}

std::unique_ptr<TALSGBitmap> DecodeJpegGreyMask(std::string_view bytes, std::string& error, int32_t maxSide) {
  JpegDecompressor d;
  if (!d.ReadHeader(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size())) return Failed(d, error);
  if (!HeaderWithin(d, maxSide, error)) return nullptr;
  jpeg_decompress_struct& c = d.Info();
  c.out_color_space = JCS_GRAYSCALE;
  // One-pass quantising gives a colormap whose row 0 maps each output index to a grey level; the
  // count guard below maps an index past actual_number_of_colors to black.
  c.quantize_colors = TRUE;
  c.desired_number_of_colors = 236;
  c.two_pass_quantize = FALSE;
  c.do_block_smoothing = FALSE;
  if (!d.Start()) return Failed(d, error);

  auto bitmap = std::make_unique<TALSGBitmap>();
  const int32_t w = static_cast<int32_t>(c.output_width);
  bitmap->SetSize(w, static_cast<int32_t>(c.output_height));
  std::vector<uint8_t> line(static_cast<size_t>(w));
  uint8_t* linePtr = line.data();
  for (uint32_t* row : bitmap->Rows) {
    if (!d.ReadLines(&linePtr, 1)) return Failed(d, error);
    const JSAMPLE* levels = c.colormap[0];
    const int count = c.actual_number_of_colors;
    for (int32_t x = 0; x < w; ++x) {
      uint32_t g = line[x] < count ? levels[line[x]] : 0;
      // The level goes to blue, green and red while the top byte stays 0, so every pixel has alpha
      // 0.
      row[x] = (g << 16) | (g << 8) | g;
    }
  }
  if (!d.Finish()) return Failed(d, error);
  bitmap->ReplicateEdges();
  bitmap->UpdateHasAlpha();
  return bitmap;
}

bool EncodeJpeg(const TALSGBitmap& bitmap, int quality, std::string& out, std::string& error) {
  if (bitmap.Width < 1 || bitmap.Height < 1) {
    error = "JPEG: picture without pixels";
    return false;
  }
  // Null and 0 let jpeg_mem_dest allocate the buffer; std::free releases it whether or not
  // compression succeeded.
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  CompressErrors err{};
  jpeg_compress_struct c{};
  bool ok = CompressRows(&c, &bitmap, quality, &buffer, &size, &err);
  // Destroyed on both paths; on failure the jump leaves the object half-built.
  jpeg_destroy_compress(&c);
  if (ok) {
    out.assign(reinterpret_cast<const char*>(buffer), size);
  } else {
    error = std::string("JPEG: ") + err.message;
  }
  std::free(buffer);
  return ok;
}

}  // namespace kel
