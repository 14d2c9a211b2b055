#include "platform/MovieDecoder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/TempDir.h"
#include "tools/FfmpegMovieWriter.h"

namespace kel {
namespace {

namespace fs = std::filesystem;

const char kFfmpeg[] = "/usr/bin/ffmpeg";
const char kValgrind[] = "/usr/bin/valgrind";

// Every width of one and two vector lengths, and two beside a common size: the scaler's
// vectors end past the rows of most of them.
std::vector<int32_t> Widths() {
  std::vector<int32_t> widths;
  for (int32_t w = 1; w <= 40; ++w) widths.push_back(w);
  widths.push_back(639);
  widths.push_back(641);
  return widths;
}

constexpr int32_t kHeight = 6, kFrames = 3, kFps = 10;

fs::path WriteMovie(const test::TempDir& dir, int32_t width) {
  tools::FfmpegMovieSettings s;
  s.width = width;
  s.height = kHeight;
  s.frames = kFrames;
  s.fps = kFps;
  s.withSound = false;
  const fs::path path = dir / ("w" + std::to_string(width) + ".avi");
  std::string error;
  EXPECT_TRUE(tools::WriteFfmpegMovie(path, s, error)) << error;
  return path;
}

std::string ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The pictures of every width: their size, opaque, and the pattern's left-to-right red ramp
// in every row (a row copied from the wrong place breaks it).
TEST(FfmpegMovieTest, EveryWidthGivesItsWholePicture) {
  test::TempDir dir;
  for (int32_t w : Widths()) {
    std::unique_ptr<platform::MovieVideo> video = platform::MovieVideo::Open(WriteMovie(dir, w));
    ASSERT_TRUE(video) << w;
    ASSERT_EQ(video->Width(), w);
    ASSERT_EQ(video->Height(), kHeight);
    std::vector<uint32_t> pixels;
    for (int32_t f = 0; f < kFrames; ++f) {
      ASSERT_TRUE(video->FrameAt(f * 1000 / kFps, pixels)) << w << " frame " << f;
      ASSERT_EQ(pixels.size(), static_cast<size_t>(w) * kHeight) << w;
      for (uint32_t p : pixels) ASSERT_EQ(p >> 24, 255u) << w;
      // The moving bar covers the left edge in frame 0; the ramp is too short below 16.
      if (w < 16 || f == 0) continue;
      for (int32_t y = 0; y < kHeight; ++y) {
        const uint32_t* row = pixels.data() + static_cast<size_t>(y) * w;
        EXPECT_LT((row[0] >> 16) & 0xFF, 64u) << w << " row " << y;
        EXPECT_GT((row[w - 1] >> 16) & 0xFF, 190u) << w << " row " << y;
      }
    }
  }
}

// Against FFmpeg's own command-line decode of the same files, pixel for pixel; one ffmpeg
// decodes them all.
TEST(FfmpegMovieTest, EveryWidthMatchesFfmpegsOwnDecode) {
  if (!fs::exists(kFfmpeg)) GTEST_SKIP() << kFfmpeg << " is not installed (Debian package ffmpeg)";
  test::TempDir dir;
  const std::vector<int32_t> widths = Widths();
  std::string inputs, outputs;
  for (size_t i = 0; i < widths.size(); ++i) {
    inputs += " -i " + WriteMovie(dir, widths[i]).string();
    outputs += " -map " + std::to_string(i) + ":v -fps_mode passthrough -sws_flags bilinear -f rawvideo -pix_fmt bgra " +
               (dir / ("w" + std::to_string(widths[i]) + ".bgra")).string();
  }
  const std::string cmd = std::string(kFfmpeg) + " -nostdin -v error -y" + inputs + outputs;
  ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
  for (int32_t w : widths) {
    const std::string ref = ReadBytes(dir / ("w" + std::to_string(w) + ".bgra"));
    const size_t frameBytes = static_cast<size_t>(w) * kHeight * 4;
    ASSERT_EQ(ref.size(), frameBytes * kFrames) << w;
    std::unique_ptr<platform::MovieVideo> video = platform::MovieVideo::Open(dir / ("w" + std::to_string(w) + ".avi"));
    ASSERT_TRUE(video) << w;
    std::vector<uint32_t> pixels;
    for (int32_t f = 0; f < kFrames; ++f) {
      ASSERT_TRUE(video->FrameAt(f * 1000 / kFps, pixels)) << w;
      ASSERT_EQ(pixels.size() * 4, frameBytes) << w;
      ASSERT_EQ(0, std::memcmp(pixels.data(), ref.data() + f * frameBytes, frameBytes)) << "width " << w << " frame " << f;
    }
  }
}

// The scaler is not built with the sanitizers: only valgrind sees it write past a picture.
// The movies are written here and taken apart by a small program under valgrind.
TEST(FfmpegMovieTest, NoWidthWritesPastItsPictureUnderValgrind) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "valgrind cannot run a program built with the sanitizers";
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
  GTEST_SKIP() << "valgrind cannot run a program built with the sanitizers";
#endif
#endif
  if (!fs::exists(kValgrind)) GTEST_SKIP() << kValgrind << " is not installed (Debian package valgrind)";
  test::TempDir dir;
  std::string files;
  for (int32_t w : Widths()) files += " " + WriteMovie(dir, w).string();
  const fs::path log = dir / "valgrind.log";
  const std::string cmd = std::string(kValgrind) + " --tool=memcheck --error-exitcode=99 --log-file=" + log.string() +
                          " " MOVIEFRAMES_PATH + files;
  const int status = std::system(cmd.c_str());
  EXPECT_EQ(status, 0) << ReadBytes(log);
}

}  // namespace
}  // namespace kel
