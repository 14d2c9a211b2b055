#pragma once
// Writes ".m" motion movies (the player only reads them): frame records chained by their
// next and previous distances, repeated pictures as links to the record that holds them,
// and an index of every n-th frame. Tests and the demo game make their movies with it.

#include <cstdint>
#include <string>
#include <vector>

#include "graphics/ALSGBitmap.h"

namespace kel::tools {

struct MotionMovieFrame {
  int32_t kind = 0;
  // The frame's data as the kind lays it out (see EncodeMotionFrame).
  std::string data;
  // An earlier frame whose picture this one repeats (its record then holds no data); -1 for none.
  int32_t repeats = -1;
};

struct MotionMovieSettings {
  uint32_t durationMs = 0;
  std::vector<MotionMovieFrame> frames;
  // An index entry for every n-th frame from frame 0; 0 writes an empty index.
  uint32_t indexSpacing = 1;
  // Kept in the file; the player does not play it.
  std::string sound;
};

std::string WriteMotionMovie(const MotionMovieSettings& settings);

// The data of a frame of that kind from a picture: kinds 0 and 1 a colour or grey JPEG (grey
// from the green channel), 2 a colour JPEG and a grey JPEG of the alpha bytes, 16..19 raw
// pixels. Empty with the reason in error for another kind or a picture without pixels.
std::string EncodeMotionFrame(int32_t kind, const TALSGBitmap& picture, int quality, std::string& error);

// The test and demo movies' picture of a frame: a gradient with a bar that moves one step a
// frame and, withAlpha, a soft disc as the only opaque part.
void DrawMoviePattern(TALSGBitmap& picture, int32_t width, int32_t height, int32_t frame, bool withAlpha);

// A greyscale JPEG of one channel of a picture (shift 24 alpha, 8 green).
bool EncodeGreyJpeg(const TALSGBitmap& picture, int shift, int quality, std::string& out, std::string& error);

}  // namespace kel::tools
