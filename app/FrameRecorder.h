#pragma once
// Writes the pictures a headless display shows as PNG files: the first shown picture and
// every K-th one after it, as DIR/frame-NNNNNN.png (NNNNNN counts shown pictures from 0),
// 8-bit RGBA, rows top-down, the top byte of each pixel replaced by 255 as on the screen.
// Each written picture is listed with the tick it was shown in and the SHA-256 of its
// RGBA bytes.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/StateDump.h"

namespace kel {

class FrameRecorder {
 public:
  // Frames beyond this many written stop the recording with an error.
  static constexpr size_t kMaxFrames = 1000000;

  FrameRecorder(std::filesystem::path folder, int every);

  // Creates the folder; false (with Error()) when it cannot.
  bool Prepare();
  // The tick later pictures belong to.
  void SetTick(int tick) { tick_ = tick; }
  // One shown picture: tightly packed rows of 0xAARRGGBB, top-down.
  void Record(const uint32_t* pixels, int width, int height);

  const std::vector<RecordedFrame>& Frames() const { return frames_; }
  // Empty while every picture was written.
  const std::string& Error() const { return error_; }

  // The RGBA bytes a picture is written as.
  static std::vector<uint8_t> ToRgba(const uint32_t* pixels, int width, int height);
  // Writes RGBA rows as a PNG file; false when the file cannot be written.
  static bool WritePng(const std::filesystem::path& path, const uint8_t* rgba, int width, int height);

 private:
  std::filesystem::path folder_;
  int every_;
  int tick_ = 0;
  uint64_t shown_ = 0;
  std::vector<RecordedFrame> frames_;
  std::string error_;
};

}  // namespace kel
