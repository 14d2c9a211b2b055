/*
 * Builds test bitmaps from a per-pixel function, moves raw bytes to and from files, runs outside
 * programs, and converts between bitmaps and the binary PNM formats that an outside decoder
 * writes. MakeBitmap fills every pixel and then replicates edges, and Gradient feeds it a smooth
 * pattern. ParsePnm fills a Pnm whose At returns pixels in the same 0xAARRGGBB word layout the
 * bitmaps use, so tests can compare the two word for word.
 */
#pragma once
// Pictures, files and outside tools for the image tests.

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "graphics/ALSGBitmap.h"

namespace kel::test {

inline std::unique_ptr<TALSGBitmap> MakeBitmap(int w, int h, const std::function<uint32_t(int, int)>& pixel) {
  auto b = std::make_unique<TALSGBitmap>();
  b->SetSize(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) b->Rows[y][x] = pixel(x, y);
  // Called after the fill so that it works on the final pixels.
  b->ReplicateEdges();
  return b;
}

// A smooth, colourful picture that JPEG keeps close.
inline std::unique_ptr<TALSGBitmap> Gradient(int w, int h, uint32_t alpha = 255) {
  return MakeBitmap(w, h, [=](int x, int y) {
    // Red runs 0 to 255 across and green 0 to 255 down, and max(..., 1) keeps a one-pixel side
    // from dividing by zero. Blue stays below 127: for w = h = 16 the far corner gives 30 × 127 /
    // 32 = 119.
    return (alpha << 24) | (static_cast<uint32_t>(x * 255 / std::max(w - 1, 1)) << 16) |
           (static_cast<uint32_t>(y * 255 / std::max(h - 1, 1)) << 8) | static_cast<uint32_t>((x + y) * 127 / (w + h));
  });
}

inline std::string ReadFileBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

inline void WriteFileBytes(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Only checks that the path exists.
inline bool HaveProgram(const std::string& path) { return std::filesystem::exists(path); }

// Success means an exit status of 0 from the shell.
inline bool Run(const std::string& command) { return std::system(command.c_str()) == 0; }

// A binary PPM (P6) or PGM (P5) with maxval 255.
struct Pnm {
  int width = 0, height = 0, channels = 0;
  std::string data;
  // 0xFFRRGGBB of pixel (x, y).
  uint32_t At(int x, int y) const {
    const auto* p = reinterpret_cast<const uint8_t*>(data.data()) + (static_cast<size_t>(y) * width + x) * channels;
    // A grey sample is copied into all three colour bytes, and alpha is always opaque.
    if (channels == 1) return 0xFF000000u | (p[0] << 16) | (p[0] << 8) | p[0];
    return 0xFF000000u | (p[0] << 16) | (p[1] << 8) | p[2];
  }
};

inline bool ParsePnm(const std::string& bytes, Pnm& out) {
  std::istringstream in(bytes);
  std::string magic;
  int maxval = 0;
  in >> magic >> out.width >> out.height >> maxval;
  if ((magic != "P6" && magic != "P5") || maxval != 255) return false;
  // Skips the single whitespace byte after maxval so that the read starts at the first sample.
  in.get();
  out.channels = magic == "P6" ? 3 : 1;
  size_t n = static_cast<size_t>(out.width) * out.height * out.channels;
  out.data.resize(n);
  in.read(out.data.data(), static_cast<std::streamsize>(n));
  // False when fewer than width × height × channels bytes follow; extra bytes are ignored.
  return static_cast<size_t>(in.gcount()) == n;
}

inline std::string EncodePpm(const TALSGBitmap& b) {
  // Alpha is dropped, and each pixel becomes three bytes taken from bits 23..16, 15..8 and 7..0.
  std::string out = "P6\n" + std::to_string(b.Width) + " " + std::to_string(b.Height) + "\n255\n";
  for (const uint32_t* row : b.Rows)
    for (int x = 0; x < b.Width; ++x) {
      out.push_back(static_cast<char>(row[x] >> 16));
      out.push_back(static_cast<char>(row[x] >> 8));
      out.push_back(static_cast<char>(row[x]));
    }
  return out;
}

}  // namespace kel::test
