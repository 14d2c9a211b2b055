/*
 * Writes a sample of the shown pictures as PNG files. Record counts every call and keeps only
 * indices that are multiples of every_, starting at 0. Each kept picture is converted to RGBA,
 * written as frame-NNNNNN.png in the folder Prepare creates, and listed with its tick, file name
 * and lowercase SHA-256. The first failure stores a message in error_, and from then on Record
 * only counts.
 */
#include "app/FrameRecorder.h"

#include <png.h>

#include <cstdio>
#include <memory>

#include "foundation/Sha256.h"

namespace kel {

// An every value below 1 becomes 1, so 0 or a negative number records every picture.
FrameRecorder::FrameRecorder(std::filesystem::path folder, int every)
    : folder_(std::move(folder)), every_(every < 1 ? 1 : every) {}

bool FrameRecorder::Prepare() {
  std::error_code ec;
  std::filesystem::create_directories(folder_, ec);
  if (!std::filesystem::is_directory(folder_, ec)) {
    error_ = "cannot make the folder " + folder_.string();
    return false;
  }
  return true;
}

// Reorders each 0xAARRGGBB pixel into R, G, B bytes and forces alpha to 255. For example,
// 0x80112233 becomes 11 22 33 FF.
std::vector<uint8_t> FrameRecorder::ToRgba(const uint32_t* pixels, int width, int height) {
  std::vector<uint8_t> rgba(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
  for (size_t i = 0, n = static_cast<size_t>(width) * static_cast<size_t>(height); i < n; ++i) {
    const uint32_t p = pixels[i];
    rgba[i * 4 + 0] = static_cast<uint8_t>(p >> 16);
    rgba[i * 4 + 1] = static_cast<uint8_t>(p >> 8);
    rgba[i * 4 + 2] = static_cast<uint8_t>(p);
    rgba[i * 4 + 3] = 255;
  }
  return rgba;
}

bool FrameRecorder::WritePng(const std::filesystem::path& path, const uint8_t* rgba, int width, int height) {
  // The fclose deleter closes the file on every return, including the path through the setjmp
  // error branch.
  std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "wb"), &std::fclose);
  if (!file) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    return false;
  }
  // libpng reports errors by jumping back here; nothing above owns memory that the jump skips.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_init_io(png, file.get());
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
               PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_compression_level(png, 1);  // frames are many; size matters less than time
  png_write_info(png, info);
  for (int y = 0; y < height; ++y) {
    png_write_row(png, const_cast<png_bytep>(rgba + static_cast<size_t>(y) * static_cast<size_t>(width) * 4));
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  // Buffered bytes reach the file only on flush, so a failed flush reports the write as failed.
  return std::fflush(file.get()) == 0;
}

void FrameRecorder::Record(const uint32_t* pixels, int width, int height) {
  // shown_ advances before any check, so skipped calls, calls after an error and calls over the
  // limit all keep the numbering. With every = 3 the files are frame-000000, frame-000003,
  // frame-000006 and so on.
  const uint64_t index = shown_++;
  if (!error_.empty() || index % static_cast<uint64_t>(every_) != 0) return;
  if (frames_.size() >= kMaxFrames) {
    error_ = "more than " + std::to_string(kMaxFrames) + " frames to write";
    return;
  }
  char name[40];
  std::snprintf(name, sizeof name, "frame-%06llu.png", static_cast<unsigned long long>(index));
  const std::vector<uint8_t> rgba = ToRgba(pixels, width, height);
  if (!WritePng(folder_ / name, rgba.data(), width, height)) {
    error_ = "cannot write " + (folder_ / name).string();
    return;
  }
  std::string digest = Sha256Hex(rgba.data(), rgba.size());
  // Lowercases any hex letters A to F, so every listed digest is lowercase.
  for (char& c : digest) {
    if (c >= 'A' && c <= 'F') c = static_cast<char>(c + 32);
  }
  // tick_ is the last value given to SetTick, or 0 if SetTick was never called.
  frames_.push_back({tick_, name, std::move(digest)});
}

}  // namespace kel
