#pragma once
// The ".argb" container "ARGBSaveData1": a 16-byte tag, a kind byte, the byte lengths of a
// colour part and a mask part, then the parts. Kinds: 0 BMP; 1 PNG (its alpha channel, else
// opaque); 2 JPEG colour with a JPEG grey mask; 3 JPEG colour with a PNG mask (its green);
// 4 PNG colour with a JPEG grey mask. The mask's value becomes the alpha.

#include <cstdint>
#include <memory>
#include <string>

#include "foundation/Stream.h"
#include "graphics/ALSGBitmap.h"

namespace kel {

struct ArgbSaveData {
  std::unique_ptr<TALSGBitmap> bitmap;
  // The header's kind byte, whenever the tag matched.
  uint8_t kind = 0;
  bool tagMatched = false;
  // Without a bitmap: true when a part could not be read or decoded (a broken file), false
  // when the stream is no container of a known kind.
  bool partFailed = false;
  std::string error;
};

// Reads a container from the stream's position.
ArgbSaveData ReadARGBSaveData(Stream* stream, int32_t maxSide = kMaxBitmapSide);

}  // namespace kel
