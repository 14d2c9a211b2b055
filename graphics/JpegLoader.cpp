/*
 * Decodes a stream's JPEG line by line into one reusable buffer. It calls the header call-back
 * after the header, then the grey or colour line call-back after each line. Any failed library
 * step throws JpegLoadError with the library's message.
 */
#include "graphics/JpegLoader.h"

#include <string>

#include "graphics/ALSGBitmap.h"
#include "graphics/JpegDecompressor.h"
#include "graphics/StreamBytes.h"

namespace kel {

bool TJpegLoader::LoadFromStream(Stream* stream) {
  if (stream == nullptr || stream->Size() <= 0) return false;
  // Declared before the decompressor so the bytes it may hold outlive the decoder, as ReadHeader
  // requires.
  std::string holder;
  std::string_view bytes = RestOfStream(*stream, holder);

  JpegDecompressor d;
  auto fail = [&]() { throw JpegLoadError("JPEG: " + d.Error()); };
  if (!d.ReadHeader(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size())) fail();
  jpeg_decompress_struct& c = d.Info();
  if (c.image_width > static_cast<JDIMENSION>(kMaxBitmapSide) ||
      c.image_height > static_cast<JDIMENSION>(kMaxBitmapSide)) {
    throw JpegLoadError("JPEG picture too large");
  }
  greyscale_ = c.jpeg_color_space == JCS_GRAYSCALE;
  format_ = greyscale_ ? kFormatGrey : kFormatColour;
  c.out_color_space = greyscale_ ? JCS_GRAYSCALE : JCS_EXT_BGR;
  c.dct_method = JDCT_ISLOW;
  c.do_fancy_upsampling = TRUE;
  width_ = static_cast<int32_t>(c.image_width);
  height_ = static_cast<int32_t>(c.image_height);
  size_t lineSize = static_cast<size_t>(width_) * (greyscale_ ? 2 : 6);
  // The buffer is kept across loads and resized only when the width or format changes.
  if (line_.size() != lineSize) line_.resize(lineSize);
  if (header_) header_(width_, height_, format_);

  if (!d.Start()) fail();
  const LineCallback& deliver = greyscale_ ? greyLine_ : colourLine_;
  uint8_t* line = line_.data();
  while (c.output_scanline < c.output_height) {
    // Taken before reading, because ReadLines advances output_scanline.
    int32_t index = static_cast<int32_t>(c.output_scanline);
    if (!d.ReadLines(&line, 1)) fail();
    if (deliver) deliver(line, index);
  }
  if (!d.Finish()) fail();
  return true;
}

}  // namespace kel
