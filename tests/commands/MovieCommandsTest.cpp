// The "theora", "show" and "flash" commands driven by scripts, one line per row: the results
// each leaves and the error text it logs.

#include "commands/MovieCommands.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "foundation/SystemData.h"
#include "tests/commands/CommandRig.h"
#include "tests/support/TempDir.h"
#include "tools/FfmpegMovieWriter.h"
#include "tools/OggToneWriter.h"
#include "tools/TheoraMovieWriter.h"

namespace kel {
namespace {

using Row = test::CommandRow;
namespace mm = movie_messages;

// Movies on disk for "show" and "flash", made once.
bool MakeMovies(const test::TempDir& d) {
  // Holds the writer's message, printed only when WriteFfmpegMovie fails. The Show rows read the
  // resulting "a.avi" as 64 by 48 pixels and 1000 ms long.
  std::string error;
  tools::FfmpegMovieSettings settings;
  EXPECT_TRUE(tools::WriteFfmpegMovie(d / "a.avi", settings, error)) << error;
  tools::ToneDesc tone;
  // 44100 × 3 / 2 gives 66150 frames, which the Show rows read as 1500 ms, so seeking to 1600 lies
  // past the end and playback stops.
  tone.frames = 44100 * 3 / 2;
  d.Write("tone.ogg", tools::EncodeToneOgg(tone));
  // The file holds only text. The Flash rows expect its load to log kFlashLoadFailed while the
  // name query still answers "a.swf".
  d.Write("a.swf", "FWS not played here");
  // Returns a value only so the call can initialise a static bool; write failures are reported
  // through EXPECT_TRUE.
  return true;
}

const test::TempDir& MovieFolder() {
  // Function-local statics: the folder is created on the first call and lives to the end of the
  // program. The bool after it runs MakeMovies once, after the folder exists, so every rig shares
  // one set of files.
  static const test::TempDir dir;
  static const bool made = MakeMovies(dir);
  (void)made;
  return dir;
}

std::string TheoraFile() {
  // Ten frames at ten frames a second make the 1000 ms length the Theora rows expect, and 40 by 30
  // is the size they query.
  tools::TheoraMovieSettings settings;
  settings.width = 40;
  settings.height = 30;
  settings.frames = 10;
  settings.fpsNumerator = 10;
  settings.sound.frames = 44100;
  return tools::WriteTheoraMovie(settings);
}

std::unique_ptr<test::CommandRig> MakeMovieRig() {
  // Static, so the Theora movie is encoded once and the same bytes are served as "a.ogv" to every
  // rig.
  static const std::string theora = TheoraFile();
  auto r = std::make_unique<test::CommandRig>(
      std::vector<std::pair<std::string, std::string>>{{"theora", "mov"}, {"show", "sh"}, {"flash", "fl"}},
      std::vector<std::pair<std::string, std::string>>{{"a.ogv", theora}});
  r->movieFolder = MovieFolder().path();
  // A global setting, written again on each call, so every rig made afterwards sees decoder 1.
  SystemConfig().MovieDecoder = 1;
  return r;
}

TEST(MovieCommands, Theora) {
  const Row rows[] = {
      {"\\l,\"a.ogv\"\\?l", {}, {"a.ogv"}},
      {"\\l,\"none.ogv\"", {}, {}, mm::kTheoraLoadFailed},
      {"\\l,\"a.ogv\"\\tt", {1000}, {}},
      {"\\l,\"a.ogv\"\\?tt", {1000}, {}},
      {"\\l,\"a.ogv\"\\?sk", {-1}, {}},  // its sound is its clock, not yet started
      {"\\l,\"a.ogv\",1\\sk,500\\?sk", {500}, {}},
      {"\\l,\"a.ogv\"\\?ss", {40, 30}, {}},
      {"\\l,\"a.ogv\"\\i\\?l", {}, {""}},
      {"\\p,1\\?p", {1, 1}, {}},
      {"\\p,0\\?p", {1, 0}, {}},
      {"\\p,1\\s\\?p", {0, 1}, {}},
      {"\\e\\?e", {1}, {}},
      {"\\e\\d\\?e", {0}, {}},
      {"\\pp,1,2,3\\?pp", {1, 2, 3}, {}},
      {"\\ss,4,5\\?ss", {4, 5}, {}},
      {"\\v,77\\?v", {77}, {}},
      {"\\?v", {256}, {}},
      {"\\vtn,3\\?vtn", {3}, {}},
      {"\\sc,2\\?sc", {2}, {}},
      {"\\sc,16\\?sc", {0}, {}, mm::kChannelOutOfRange},
      {"\\sc,-1", {}, {}, mm::kChannelOutOfRange},
      {"\\ost,1,100,200\\?ost", {1, 100, 200}, {}},
      {"\\in,9\\?in", {9}, {}},
      {"\\?in", {255}, {}},
      {"\\out,6\\?out", {6}, {}},
      {"\\bm,4\\?bm", {4}, {}},
      {"\\tf,2\\?tf", {2}, {}},
  };
  // CheckRows is given the factory rather than a single rig. Each row holds the script line, the
  // expected ResultInt values, the expected ResultStr values and any logged error.
  test::CheckRows(MakeMovieRig, "mov", rows);
}

TEST(MovieCommands, Show) {
  // The first four rows query the defaults with nothing loaded. Volume comes back as the string
  // "255" here, whereas "theora" answers the number 256.
  const Row rows[] = {
      {"\\?pp", {0, 0, 10000}, {}},
      {"\\?ss", {200, 200}, {}},
      {"\\?vtn", {15}, {}},
      {"\\?v", {}, {"255"}},
      {"\\l,\"a.avi\"\\?l", {}, {"a.avi"}},
      {"\\l,\"a.avi\"\\?ss", {64, 48}, {}},
      {"\\l,\"none.avi\"", {}, {}, mm::kMovieLoadFailed},
      {"\\l,\"a.avi\"\\tt", {1000}, {}},
      {"\\l,\"a.avi\"\\?tt", {1000}, {}},
      {"\\l,\"tone.ogg\"\\tt", {1500}, {}},  // sound alone: its sound's length
      {"\\l,\"tone.ogg\"\\sk,1600\\p\\?p", {0}, {}},  // and it ends there
      {"\\l,\"a.avi\"\\p\\?p", {1}, {}},
      {"\\l,\"a.avi\"\\p\\s\\?p", {0}, {}},
      {"\\l,\"a.avi\"\\sk,300\\?sk", {300}, {}},
      {"\\l,\"a.avi\"\\i\\?l", {}, {""}},
      {"\\v,100\\?v", {}, {"100"}},
      {"\\v,-5\\?v", {}, {"0"}},
      {"\\vtn,3\\?vtn", {3}, {}},
      {"\\tf,1\\?tf", {1}, {}},
      {"\\pp,1,2,3\\?pp", {1, 2, 3}, {}},
      {"\\ss,7,8\\?ss", {7, 8}, {}},
  };
  test::CheckRows(MakeMovieRig, "sh", rows);
}

TEST(MovieCommands, Flash) {
  // Loads fail here. Play, seek and length queries answer 0, but position and size keep what was
  // set until "\i" resets the position to 0,0.
  const Row rows[] = {
      {"\\l,\"a.swf\"\\?l", {}, {"a.swf"}, mm::kFlashLoadFailed},
      {"\\l,\"none.swf\"\\?l", {}, {""}, mm::kFlashLoadFailed},
      {"\\p\\?p", {0}, {}},
      {"\\s\\?sk", {0}, {}},
      {"\\sk,5\\?sk", {0}, {}},
      {"\\tt", {0}, {}},
      {"\\?tt", {0}, {}},
      {"\\pp,10,20\\?pp", {10, 20}, {}},
      {"\\ss,100,50\\?ss", {100, 50}, {}},
      {"\\pp,10,20\\i\\?pp", {0, 0}, {}},
      {"\\?v", {}, {"AutoHigh"}},
      {"\\v,5", {}, {}},
      {"\\vv,\"a\",\"b\"\\?vv,\"a\"", {0}, {""}},
  };
  test::CheckRows(MakeMovieRig, "fl", rows);
}

}  // namespace
}  // namespace kel
