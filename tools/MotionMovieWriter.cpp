/*
 * Builds frame data and the container for motion movies. DrawMoviePattern paints a test picture.
 * EncodeMotionFrame turns a picture into the bytes of one frame kind, using the colour JPEG
 * encoder and EncodeGreyJpeg for the JPEG kinds. WriteMotionMovie lays the frames out as chained
 * records after a sound chunk and before an index. Every number goes out little-endian through the
 * Put helpers.
 */
#include "tools/MotionMovieWriter.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>

#include <jpeglib.h>

#include "graphics/JpegCodec.h"

namespace kel::tools {

namespace {

// Little-endian: the lowest byte first.
void PutU32(std::string& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}
void PutI32(std::string& out, int32_t v) { PutU32(out, static_cast<uint32_t>(v)); }
// Only the low 16 bits of v are written.
void PutU16(std::string& out, uint32_t v) {
  out.push_back(static_cast<char>(v & 0xFF));
  out.push_back(static_cast<char>((v >> 8) & 0xFF));
}

// pub must stay the first member: libjpeg hands back only the jpeg_error_mgr pointer, and
// OnGreyError casts it to the whole struct.
struct GreyErrors {
  jpeg_error_mgr pub;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};

// Replaces libjpeg's default exit: it keeps the formatted message for the caller, then jumps back
// to the setjmp in CompressGrey instead of returning.
void OnGreyError(j_common_ptr c) {
  auto* e = reinterpret_cast<GreyErrors*>(c->err);
  (*c->err->format_message)(c, e->message);
  std::longjmp(e->jump, 1);
}

// Runs the whole compression under one jump point and owns no C++ object inside it.
bool CompressGrey(jpeg_compress_struct* c, const TALSGBitmap* picture, int shift, int quality, unsigned char** buffer,
                  unsigned long* size, GreyErrors* err, unsigned char* line) {
  c->err = jpeg_std_error(&err->pub);
  err->pub.error_exit = OnGreyError;
  // setjmp returns non-zero when OnGreyError jumps back, and the compression is then abandoned
  // with false.
  if (setjmp(err->jump)) return false;
  jpeg_create_compress(c);
  // libjpeg allocates and grows *buffer itself; EncodeGreyJpeg frees it.
  jpeg_mem_dest(c, buffer, size);
  c->image_width = static_cast<JDIMENSION>(picture->Width);
  c->image_height = static_cast<JDIMENSION>(picture->Height);
  c->input_components = 1;
  c->in_color_space = JCS_GRAYSCALE;
  jpeg_set_defaults(c);
  jpeg_set_quality(c, quality, TRUE);
  jpeg_start_compress(c, TRUE);
  while (c->next_scanline < c->image_height) {
    const uint32_t* row = picture->Rows[c->next_scanline];
    // Each sample is the byte at bit offset shift of the 32-bit pixel, e.g. shift 8 on 0x80FF4020
    // gives 0x40.
    for (int32_t x = 0; x < picture->Width; ++x) line[x] = static_cast<unsigned char>((row[x] >> shift) & 0xFF);
    JSAMPROW r = line;
    jpeg_write_scanlines(c, &r, 1);
  }
  jpeg_finish_compress(c);
  return true;
}

// Only an earlier frame can be repeated.
bool Repeats(const MotionMovieFrame& f, size_t i) { return f.repeats >= 0 && static_cast<size_t>(f.repeats) < i; }

}  // namespace

bool EncodeGreyJpeg(const TALSGBitmap& picture, int shift, int quality, std::string& out, std::string& error) {
  if (picture.Width < 1 || picture.Height < 1) {
    error = "JPEG: picture without pixels";
    return false;
  }
  // One scanline of Width bytes, reused by CompressGrey for every row.
  std::string line(static_cast<size_t>(picture.Width), '\0');
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  GreyErrors err{};
  jpeg_compress_struct c{};
  const bool ok =
      CompressGrey(&c, &picture, shift, quality, &buffer, &size, &err, reinterpret_cast<unsigned char*>(line.data()));
  // Called on both paths: after success and after a jump out of the middle of compression.
  jpeg_destroy_compress(&c);
  if (ok) out.assign(reinterpret_cast<const char*>(buffer), size);
  else error = std::string("JPEG: ") + err.message;
  // The buffer is freed whether or not it was copied; freeing a null pointer does nothing.
  std::free(buffer);
  return ok;
}

void DrawMoviePattern(TALSGBitmap& p, int32_t w, int32_t h, int32_t frame, bool withAlpha) {
  p.SetSize(w, h);
  // The bar's left edge moves 7 columns per frame and wraps; e.g. width 64 at frame 10 puts it at
  // column 6, and it covers columns 6..13 (width / 8 wide).
  const int32_t bar = w > 0 ? (frame * 7) % w : 0;
  for (int32_t y = 0; y < h; ++y) {
    for (int32_t x = 0; x < w; ++x) {
      // Red ramps from 0 to 255 across the width and green down the height; the max keeps a
      // one-pixel side from dividing by zero.
      uint32_t r = static_cast<uint32_t>(x * 255 / std::max(w - 1, 1));
      uint32_t g = static_cast<uint32_t>(y * 255 / std::max(h - 1, 1));
      uint32_t b = static_cast<uint32_t>((frame * 16) & 0xFF);
      // Bar pixels are grey 250 in all three channels.
      if (x >= bar && x < bar + std::max(w / 8, 1)) r = g = b = 250;
      uint32_t a = 255;
      if (withAlpha) {
        // Coordinates are doubled, so the centre is at (w, h) and the disc's radius is min(w, h)
        // in those units; alpha falls linearly with squared distance, from 255 at the centre to 0
        // at the rim and beyond.
        const int64_t dx = 2 * x - w, dy = 2 * y - h, rr = static_cast<int64_t>(std::min(w, h)) * std::min(w, h);
        const int64_t d = dx * dx + dy * dy;
        a = d >= rr ? 0 : static_cast<uint32_t>(255 - 255 * d / rr);
      }
      // Packed as 0xAARRGGBB.
      p.Rows[y][x] = a << 24 | r << 16 | g << 8 | b;
    }
  }
  p.UpdateHasAlpha();
  p.ReplicateEdges();
}

std::string EncodeMotionFrame(int32_t kind, const TALSGBitmap& p, int quality, std::string& error) {
  // Checked here too because the raw kinds 16..19 do not pass through a JPEG encoder.
  if (p.Width < 1 || p.Height < 1) {
    error = "picture without pixels";
    return {};
  }
  std::string out;
  switch (kind) {
    case 0:
      if (!EncodeJpeg(p, quality, out, error)) return {};
      return out;
    case 1:
      if (!EncodeGreyJpeg(p, 8, quality, out, error)) return {};
      return out;
    case 2: {
      std::string colour, alpha;
      // Kind 2: a colour JPEG and an alpha JPEG, each preceded by its byte length as a 32-bit
      // word.
      if (!EncodeJpeg(p, quality, colour, error) || !EncodeGreyJpeg(p, 24, quality, alpha, error)) return {};
      PutU32(out, static_cast<uint32_t>(colour.size()));
      out += colour;
      PutU32(out, static_cast<uint32_t>(alpha.size()));
      out += alpha;
      return out;
    }
    case 16:
    case 17:
    case 18:
    case 19:
      // Raw kinds start with width and height as 32-bit words, then the pixels row by row with no
      // padding.
      PutU32(out, static_cast<uint32_t>(p.Width));
      PutU32(out, static_cast<uint32_t>(p.Height));
      for (int32_t y = 0; y < p.Height; ++y) {
        for (int32_t x = 0; x < p.Width; ++x) {
          const uint32_t c = p.Rows[y][x];
          const uint32_t a = c >> 24, r = (c >> 16) & 0xFF, g = (c >> 8) & 0xFF, b = c & 0xFF;
          if (kind == 16) {
            // Kind 16 is three bytes per pixel in the order blue, green, red; alpha is dropped.
            out.push_back(static_cast<char>(b));
            out.push_back(static_cast<char>(g));
            out.push_back(static_cast<char>(r));
          } else if (kind == 17) {
            // Kind 17 keeps the whole pixel; written little-endian, its bytes come out as B, G, R,
            // A.
            PutU32(out, c);
          } else if (kind == 18) {
            // RGB 5-6-5 in 16 bits; e.g. r 255, g 128, b 0 gives 31 << 11 | 32 << 5 = 0xFC00.
            PutU16(out, (r >> 3) << 11 | (g >> 2) << 5 | (b >> 3));
          } else {
            // Four bits each of alpha, red, green and blue, with alpha in the top nibble.
            PutU16(out, (a >> 4) << 12 | (r >> 4) << 8 | (g >> 4) << 4 | (b >> 4));
          }
        }
      }
      return out;
    default: error = "no such frame kind: " + std::to_string(kind); return {};
  }
}

std::string WriteMotionMovie(const MotionMovieSettings& settings) {
  const size_t count = settings.frames.size();
  // Record offsets in the frame area, then the records themselves.
  std::vector<int64_t> offsets(count);
  int64_t at = 0;
  for (size_t i = 0; i < count; ++i) {
    offsets[i] = at;
    const MotionMovieFrame& f = settings.frames[i];
    // Each record is a 28-byte header (seven 32-bit fields) plus its data, and a repeating record
    // has no data; e.g. a first frame of 100 bytes puts the second record at 128.
    at += 28 + (Repeats(f, i) ? 0 : static_cast<int64_t>(f.data.size()));
  }
  // The index follows the last record, so its offset counts from the start of the frame area, like
  // the record offsets.
  const int64_t indexOffset = at;

  // Each chunk starts with an eight-character tag and a zero word.
  std::string out = "KMOVHEAD";
  PutU32(out, 0);
  out += "KMOVSNDB";
  PutU32(out, 0);
  // Sound chunk: byte length, a zero word, then the sound bytes as given.
  PutU32(out, static_cast<uint32_t>(settings.sound.size()));
  PutU32(out, 0);
  out += settings.sound;
  out += "KMOVMOVI";
  PutU32(out, 0);
  PutU32(out, settings.durationMs);
  PutU32(out, static_cast<uint32_t>(count));
  PutU32(out, 0);
  PutU32(out, 0);
  PutU32(out, static_cast<uint32_t>(indexOffset));
  for (size_t i = 0; i < count; ++i) {
    const MotionMovieFrame& f = settings.frames[i];
    // next is the forward distance to the following record and previous the negative distance
    // back; both are 0 at the ends of the chain.
    const int64_t next = i + 1 < count ? offsets[i + 1] - offsets[i] : 0;
    const int64_t previous = i > 0 ? offsets[i - 1] - offsets[i] : 0;
    const bool repeat = Repeats(f, i);
    PutI32(out, static_cast<int32_t>(next));
    PutI32(out, static_cast<int32_t>(previous));
    PutI32(out, static_cast<int32_t>(i));
    PutU32(out, 0);
    // A repeat links back by the negative distance to the record that holds the data, and its data
    // size is written as 0.
    PutI32(out, repeat ? static_cast<int32_t>(offsets[f.repeats] - offsets[i]) : 0);
    PutU32(out, repeat ? 0 : static_cast<uint32_t>(f.data.size()));
    // The kind is written for repeats too.
    PutI32(out, f.kind);
    if (!repeat) out += f.data;
  }
  out += "KMOVINDX";
  PutU32(out, 0);
  std::vector<size_t> entries;
  if (settings.indexSpacing > 0)
    for (size_t i = 0; i < count; i += settings.indexSpacing) entries.push_back(i);
  PutU32(out, static_cast<uint32_t>(entries.size()));
  for (size_t i : entries) {
    PutU32(out, static_cast<uint32_t>(i));
    // Each entry pairs the frame number with its record's offset in the frame area.
    PutU32(out, static_cast<uint32_t>(offsets[i]));
  }
  return out;
}

}  // namespace kel::tools
