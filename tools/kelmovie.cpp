// kelmovie: writes the movies of the tests and the demo game from a drawn test pattern.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "tools/FfmpegMovieWriter.h"
#include "tools/MotionMovieWriter.h"
#include "tools/TheoraMovieWriter.h"
#include "tools/ToolOutput.h"
#include <stdexcept>

namespace {

const char kUsage[] =
    "usage: kelmovie m OUT.m [--kind K] [--frames N] [--size WxH] [--duration MS] [--index N] [--hold N]\n"
    "  a \".m\" motion movie of the test pattern: frame kind K (0, 1, 2 JPEG colour, grey, colour\n"
    "  with alpha; 16..19 raw BGR, BGRA, 565, 4444; default 0), N frames (default 30) of WxH\n"
    "  (default 64x48), lasting MS milliseconds (default 1000), an index entry every N frames\n"
    "  (default 10; 0 none), each picture held for N frames by links (default 1)\n"
    "       kelmovie theora OUT.ogv [--size WxH] [--frames N] [--fps N] [--keyint N] [--format 420|422|444]\n"
    "                [--rate HZ] [--tone HZ] [--amplitude A] [--no-sound]\n"
    "  an Ogg Theora movie of the test pattern (default 64x48, 30 frames at 30 a second, a key\n"
    "  frame every 8, 4:2:0) with a Vorbis sound track of a tone (default 44100 Hz, 440 Hz) as\n"
    "  long as the picture\n"
    "       kelmovie avi OUT.avi [--size WxH] [--frames N] [--fps N] [--rate HZ] [--tone HZ] [--no-sound]\n"
    "  an AVI file of MPEG-4 pictures of the test pattern (default 64x48, 30 frames at 30 a\n"
    "  second) with a 16-bit PCM tone track (default 44100 Hz, 440 Hz)\n";

// Writes the bytes through WriteToolOutput and prints its message on failure. It returns true only
// when no error came back.
bool WriteFile(const char* path, const std::string& bytes) {
  const std::string error = kel::tools::WriteToolOutput(path, bytes);
  if (!error.empty()) std::fprintf(stderr, "kelmovie: %s\n", error.c_str());
  return error.empty();
}

int Usage() {
  std::fputs(kUsage, stderr);
  return 2;
}

// Options start after the command and output path (argv[3]). Each one is a key followed by its
// value, so the loop steps by two.
int WriteMotion(int argc, char** argv) {
  int kind = 0, frames = 30, w = 64, h = 48, duration = 1000, index = 10, hold = 1;
  for (int i = 3; i < argc; i += 2) {
    if (i + 1 >= argc) return Usage();
    const std::string key = argv[i];
    const char* value = argv[i + 1];
    if (key == "--kind") kind = std::atoi(value);
    else if (key == "--frames") frames = std::atoi(value);
    else if (key == "--duration") duration = std::atoi(value);
    else if (key == "--index") index = std::atoi(value);
    else if (key == "--hold") hold = std::atoi(value);
    else if (key == "--size") {
      if (std::sscanf(value, "%dx%d", &w, &h) != 2) return Usage();
    } else return Usage();
  }
  // The sides must be between 1 and 4096. Requiring hold >= 1 also keeps the `f % hold` below from
  // dividing by zero. An index of 0 is allowed and, per the usage text, writes no index entries.
  if (frames < 1 || w < 1 || h < 1 || w > 4096 || h > 4096 || hold < 1 || index < 0 || duration < 0) return Usage();
  kel::tools::MotionMovieSettings settings;
  settings.durationMs = static_cast<uint32_t>(duration);
  settings.indexSpacing = static_cast<uint32_t>(index);
  // The one bitmap is reused for every frame. It is redrawn only on frames that start a hold
  // group.
  kel::TALSGBitmap picture;
  for (int f = 0; f < frames; ++f) {
    kel::tools::MotionMovieFrame frame;
    frame.kind = kind;
    // A frame inside a hold group carries no picture and points back to the group's first frame.
    // For example, with hold 3, frame 4 gets repeats = 4 - 1 = 3, and frame 3 is the one that was
    // drawn.
    if (f % hold != 0) {
      frame.repeats = f - f % hold;
    } else {
      std::string error;
      // The pattern is drawn with alpha only for kinds 2, 17 and 19, the kinds the usage text
      // lists as colour with alpha, BGRA and 4444.
      kel::tools::DrawMoviePattern(picture, w, h, f, kind == 2 || kind == 17 || kind == 19);
      // The frame is encoded at quality 90. Empty data marks a failure, with `error` explaining
      // why.
      frame.data = kel::tools::EncodeMotionFrame(kind, picture, 90, error);
      if (frame.data.empty()) {
        std::fprintf(stderr, "kelmovie: %s\n", error.c_str());
        return 1;
      }
    }
    settings.frames.push_back(std::move(frame));
  }
  return WriteFile(argv[2], kel::tools::WriteMotionMovie(settings)) ? 0 : 1;
}

// --no-sound is the only option without a value. Every other option consumes the next argument,
// which is why `i` advances inside the loop.
int WriteTheora(int argc, char** argv) {
  kel::tools::TheoraMovieSettings settings;
  double tone = 440;
  for (int i = 3; i < argc; ++i) {
    const std::string key = argv[i];
    if (key == "--no-sound") {
      settings.withSound = false;
      continue;
    }
    if (i + 1 >= argc) return Usage();
    const char* value = argv[++i];
    if (key == "--frames") settings.frames = std::atoi(value);
    else if (key == "--fps") settings.fpsNumerator = std::atoi(value);
    else if (key == "--keyint") settings.keyframeInterval = std::atoi(value);
    else if (key == "--rate") settings.sound.rate = std::atoi(value);
    else if (key == "--tone") tone = std::atof(value);
    else if (key == "--amplitude") settings.sound.amplitude = std::atof(value);
    else if (key == "--format") {
      const int f = std::atoi(value);
      if (f != 420 && f != 422 && f != 444) return Usage();
      // Maps the chroma layout to the writer's pixel format code: 420 becomes 0, 422 becomes 2 and
      // 444 becomes 3.
      settings.pixelFormat = f == 420 ? 0 : f == 422 ? 2 : 3;
    } else if (key == "--size") {
      if (std::sscanf(value, "%dx%d", &settings.width, &settings.height) != 2) return Usage();
    } else return Usage();
  }
  if (settings.frames < 1 || settings.fpsNumerator < 1 || settings.width < 1 || settings.height < 1 || settings.width > 4096 ||
      settings.height > 4096 || settings.sound.rate < 8000)
    return Usage();
  settings.sound.tones = {tone};
  // Makes the sound track as long as the picture. With the defaults, 44100 * 30 / 30 gives 44100
  // sample frames. The cast to int64_t happens before the multiplication, so a high rate times
  // many frames cannot overflow int.
  settings.sound.frames = static_cast<int64_t>(settings.sound.rate) * settings.frames / settings.fpsNumerator;
  // The Theora and Vorbis writer reports failures by throwing, so the message is caught and
  // printed instead of ending the program abnormally.
  try {
    return WriteFile(argv[2], kel::tools::WriteTheoraMovie(settings)) ? 0 : 1;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "kelmovie: %s\n", e.what());
    return 1;
  }
}

// Unlike the other formats, each side must be at least 2. The writer is given the path itself and
// reports failure through `error`.
int WriteAvi(int argc, char** argv) {
  kel::tools::FfmpegMovieSettings settings;
  for (int i = 3; i < argc; ++i) {
    const std::string key = argv[i];
    if (key == "--no-sound") {
      settings.withSound = false;
      continue;
    }
    if (i + 1 >= argc) return Usage();
    const char* value = argv[++i];
    if (key == "--frames") settings.frames = std::atoi(value);
    else if (key == "--fps") settings.fps = std::atoi(value);
    else if (key == "--rate") settings.rate = std::atoi(value);
    else if (key == "--tone") settings.tone = std::atof(value);
    else if (key == "--size") {
      if (std::sscanf(value, "%dx%d", &settings.width, &settings.height) != 2) return Usage();
    } else return Usage();
  }
  if (settings.frames < 1 || settings.fps < 1 || settings.width < 2 || settings.height < 2 || settings.width > 4096 ||
      settings.height > 4096 || settings.rate < 8000)
    return Usage();
  std::string error;
  if (!kel::tools::WriteFfmpegMovie(argv[2], settings, error)) {
    std::fprintf(stderr, "kelmovie: %s\n", error.c_str());
    return 1;
  }
  return 0;
}

}  // namespace

// The help check comes first. Each command also needs the output path as argv[2], so with fewer
// than three arguments everything falls through to the usage text.
int main(int argc, char** argv) {
  if (argc >= 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (argc >= 3 && std::strcmp(argv[1], "m") == 0) return WriteMotion(argc, argv);
  if (argc >= 3 && std::strcmp(argv[1], "theora") == 0) return WriteTheora(argc, argv);
  if (argc >= 3 && std::strcmp(argv[1], "avi") == 0) return WriteAvi(argc, argv);
  return Usage();
}
