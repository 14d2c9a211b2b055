#include "platform/MovieDecoder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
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
const char kFfprobe[] = "/usr/bin/ffprobe";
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

// Half a second of picture before the sound begins: a flash at frame 20 (0.8 s) and, in the
// sound's own time, a beep at 0.8 s, which the file's time line puts at 1.3 s.
fs::path WriteLateSound(const test::TempDir& dir) {
  tools::FfmpegMovieSettings s;
  s.fps = 25;
  s.frames = 50;
  s.flashes = {20};
  s.soundDelayMs = 500;
  s.container = "matroska";
  const fs::path path = dir / "late.mkv";
  std::string error;
  EXPECT_TRUE(tools::WriteFfmpegMovie(path, s, error)) << error;
  return path;
}

// The first loud frame of the sound read from a seek to ms; -1 for none.
int64_t FirstLoud(platform::MovieAudio& audio, int64_t ms) {
  audio.Seek(ms);
  std::vector<int16_t> pcm(2 * 4096);
  int64_t at = 0;
  for (int32_t n; (n = audio.Read(pcm.data(), 4096)) > 0; at += n)
    for (int32_t i = 0; i < n; ++i)
      if (std::abs(pcm[2 * static_cast<size_t>(i)]) > 1000) return at + i;
  return -1;
}

TEST(FfmpegMovieTest, PictureAndSoundKeepTheFilesTimeLine) {
  test::TempDir dir;
  const fs::path path = WriteLateSound(dir);
  std::unique_ptr<platform::MovieAudio> audio = platform::MovieAudio::Open(path);
  std::unique_ptr<platform::MovieVideo> video = platform::MovieVideo::Open(path);
  ASSERT_TRUE(audio && video);
  // Within a tenth of a millisecond: the beep's sine rises over its first samples.
  EXPECT_NEAR(FirstLoud(*audio, 0), 1300 * 44100 / 1000, 4);
  EXPECT_NEAR(FirstLoud(*audio, 1000), 300 * 44100 / 1000, 4);
  EXPECT_NEAR(FirstLoud(*audio, 200), 1100 * 44100 / 1000, 4);
  std::vector<uint32_t> pixels;
  ASSERT_TRUE(video->FrameAt(760, pixels));
  EXPECT_LT(pixels[0] & 0xFF, 64u);
  ASSERT_TRUE(video->FrameAt(800, pixels));
  EXPECT_GT(pixels[0] & 0xFF, 192u);
  // The length runs to the end of the longer stream, the sound's.
  EXPECT_EQ(audio->DurationMs(), 2500);
  EXPECT_EQ(video->DurationMs(), 2500);
}

// The same file as ffprobe sees it: where its sound starts and how long it is.
TEST(FfmpegMovieTest, TimeLineAgreesWithFfprobe) {
  if (!fs::exists(kFfprobe)) GTEST_SKIP() << kFfprobe << " is not installed (Debian package ffmpeg)";
  test::TempDir dir;
  const fs::path path = WriteLateSound(dir);
  const auto probe = [&](const std::string& what) {
    const std::string cmd = std::string(kFfprobe) + " -v error " + what + " -of csv=p=0 " + path.string();
    std::string out;
    if (FILE* p = popen(cmd.c_str(), "r")) {
      char buf[256];
      while (std::fgets(buf, sizeof buf, p)) out += buf;
      pclose(p);
    }
    return std::strtod(out.c_str(), nullptr);
  };
  const double soundStart = probe("-select_streams a -show_entries stream=start_time");
  const double pictureStart = probe("-select_streams v -show_entries stream=start_time");
  const double duration = probe("-show_entries format=duration");
  ASSERT_GT(duration, 0);
  std::unique_ptr<platform::MovieAudio> audio = platform::MovieAudio::Open(path);
  ASSERT_TRUE(audio);
  // The beep lies 0.8 s into the sound itself.
  EXPECT_NEAR(FirstLoud(*audio, 0), std::lround((soundStart - pictureStart + 0.8) * 44100), 4);
  EXPECT_EQ(audio->DurationMs(), std::lround(duration * 1000));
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
  const std::string report = ReadBytes(log);
  // Some virtual processors run RDTSCP without listing it, and valgrind then stops at the
  // first one, which FFmpeg's image libraries execute as they load: nothing was checked.
  if (status != 0 && report.find("Unrecognised instruction") != std::string::npos &&
      report.find("Invalid write") == std::string::npos)
    GTEST_SKIP() << "valgrind cannot run FFmpeg's libraries on this processor:\n" << report.substr(0, 2000);
  EXPECT_EQ(status, 0) << report;
}

}  // namespace
}  // namespace kel
