/*
 * Reads an image container made of a 25-byte header followed by a colour part and a mask part. The
 * header's kind byte selects the decoders for both parts. For kinds 2, 3 and 4, the mask's green
 * channel becomes the picture's alpha. Problems are reported through the returned record's error
 * text. A bad tag or an unknown kind only sets the error. A failure in a part also sets partFailed
 * and drops any bitmap.
 */
#include "graphics/ArgbSaveData.h"

#include <string_view>

#include "foundation/LittleEndian.h"
#include "graphics/BmpCodec.h"
#include "graphics/JpegCodec.h"
#include "graphics/PngCodec.h"

namespace kel {

namespace {

// The header holds the tag in bytes 0..15, the kind in byte 16, and two 32-bit part lengths at
// offsets 17 and 21.
constexpr size_t kHeaderSize = 25;
constexpr std::string_view kTag = "ARGBSaveData1";

bool TagMatches(const uint8_t* tag) {
  size_t n = 0;
  while (n < 16 && tag[n] != 0) ++n;
  if (n != kTag.size()) return false;
  for (size_t i = 0; i < n; ++i) {
    uint8_t c = tag[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<uint8_t>(c + 32);
    uint8_t t = static_cast<uint8_t>(kTag[i]);
    if (t >= 'A' && t <= 'Z') t = static_cast<uint8_t>(t + 32);
    if (c != t) return false;
  }
  return true;
}

// A part of the given length from the stream; a length past the stream's end fails.
bool ReadPart(Stream& stream, int32_t size, std::string& part) {
  part.clear();
  // A zero or negative length gives an empty part and counts as success.
  if (size <= 0) return true;
  if (size > stream.Remaining()) return false;
  return stream.ReadBytes(part, static_cast<size_t>(size));
}

// The mask's green byte becomes the picture's alpha; both must be the same size.
bool MergeMaskAlpha(TALSGBitmap& picture, const TALSGBitmap& mask) {
  if (mask.Width != picture.Width || mask.Height != picture.Height) return false;
  for (int32_t y = 0; y < picture.Height; ++y) {
    uint32_t* p = picture.Rows[y];
    const uint32_t* m = mask.Rows[y];
    // The alpha is ORed in, so the picture's alpha bits must be zero beforehand. For example, mask
    // pixel 0xFF80C040 gives green 0xC0, which becomes alpha 0xC0.
    for (int32_t x = 0; x < picture.Width; ++x) p[x] |= ((m[x] >> 8) & 0xFF) << 24;
  }
  return true;
}

void ClearAlpha(TALSGBitmap& b) {
  for (uint32_t* row : b.Rows)
    for (int32_t x = 0; x < b.Width; ++x) row[x] &= 0x00FFFFFFu;
}

}  // namespace

ArgbSaveData ReadARGBSaveData(Stream* stream, int32_t maxSide) {
  ArgbSaveData out;
  if (stream == nullptr) {
    out.error = "no stream";
    return out;
  }
  uint8_t header[kHeaderSize] = {};
  // The header starts zeroed, so any bytes not read stay zero and then fail the tag check.
  stream->Read(header, kHeaderSize);
  if (!TagMatches(header)) {
    out.error = "not an ARGBSaveData1 container";
    return out;
  }
  out.tagMatched = true;
  out.kind = header[16];
  auto broken = [&](std::string why) {
    out.partFailed = true;
    out.error = std::move(why);
    out.bitmap.reset();
    return std::move(out);
  };
  std::string colour, mask;
  if (!ReadPart(*stream, GetI32(header + 17), colour)) return broken("colour part past the end of the file");
  if (!ReadPart(*stream, GetI32(header + 21), mask)) return broken("mask part past the end of the file");

  std::string error;
  JpegDecodeOptions jpegColour;
  jpegColour.blockSmoothing = false;
  jpegColour.alpha = 0;
  std::unique_ptr<TALSGBitmap> picture, alpha;
  switch (out.kind) {
    case 0:
      picture = DecodeBmp(colour, error, maxSide);
      break;
    case 1:
      picture = DecodePng(colour, error, maxSide);
      break;
    case 2:
    case 3:
      picture = DecodeJpeg(colour, error, jpegColour, maxSide);
      if (picture != nullptr) {
        // The mask is decoded only when the colour decode succeeded. Kind 2 uses a grey JPEG mask
        // and kind 3 a PNG mask.
        alpha = out.kind == 2 ? DecodeJpegGreyMask(mask, error, maxSide) : DecodePng(mask, error, maxSide);
        if (alpha == nullptr) return broken("mask: " + error);
      }
      break;
    case 4:
      picture = DecodePng(colour, error, maxSide);
      if (picture != nullptr) {
        // The PNG's own alpha is cleared so that the ORed mask alone decides the alpha.
        ClearAlpha(*picture);
        alpha = DecodeJpegGreyMask(mask, error, maxSide);
        if (alpha == nullptr) return broken("mask: " + error);
      }
      break;
    default:
      // An unknown kind leaves partFailed false, while tagMatched stays true.
      out.error = "unknown ARGBSaveData1 kind";
      return out;
  }
  if (picture == nullptr) return broken("colour: " + error);
  if (alpha != nullptr && !MergeMaskAlpha(*picture, *alpha)) return broken("mask size differs from the picture");
  // These run after the merge, so both see the final alpha.
  picture->ReplicateEdges();
  picture->UpdateHasAlpha();
  out.bitmap = std::move(picture);
  return out;
}

}  // namespace kel
