// A Theora movie with its own sound, as a player sees and hears it in a headless run: each
// picture shown is named by libtheora's own decode of the file, and the sound recorded is
// compared with the Vorbis library's decode of it. Played once after a name dialog held open
// for five seconds, the movie shows every frame to its last and its time reaches its length;
// looped, its sound runs on with no gap and its picture with it, in step.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "tests/app/PngRead.h"
#include "tests/support/TempDir.h"
#include "tests/support/TheoraReference.h"
#include "tests/support/VorbisReference.h"
#include "tools/ArchiveWriter.h"
#include "tools/TheoraMovieWriter.h"

// The helpers' names are this file's own: the test files compile several to a unit.
namespace kel::theora_clip {
namespace {

// 64 x 48, 50 frames at 25 a second (40 ms each), two seconds of a tone.
constexpr int kWidth = 64, kHeight = 48, kFrames = 50, kFrameMs = 40, kLengthMs = kFrames * kFrameMs;
constexpr int kTickMs = 25;           // kelrun's ticks at the default frame limit
constexpr int kNotShown = -1, kUnknown = -2;

std::string Movie() {
  tools::TheoraMovieSettings settings;
  settings.width = kWidth;
  settings.height = kHeight;
  settings.frames = kFrames;
  settings.fpsNumerator = 1000 / kFrameMs;
  settings.sound.tones = {1000};
  settings.sound.frames = 44100 * kLengthMs / 1000;
  return tools::WriteTheoraMovie(settings);
}

struct Shown {
  int tick, frame;  // the movie's frame, kNotShown or kUnknown
};

struct ClipRun {
  std::string dump;
  std::vector<int16_t> sound;
  std::vector<Shown> pictures;
};

// The first value of an integer variable in the state document.
int Variable(const std::string& dump, const std::string& name) {
  const size_t at = dump.find("{\"name\":\"" + name + "\"");
  if (at == std::string::npos) return -65536;
  const size_t values = dump.find("\"values\":[", at);
  return values == std::string::npos ? -65536 : std::atoi(dump.c_str() + values + 10);
}

// The movie's frame in a picture (drawn at 0,0 at its size): the reference frame within one
// level in every channel, kNotShown where the area is black.
int FrameIn(const test::RgbaImage& picture, const std::vector<std::vector<uint32_t>>& reference) {
  const auto at = [&](int x, int y) { return &picture.rgba[(size_t(y) * picture.width + x) * 4]; };
  bool black = true;
  for (int y = 0; y < kHeight && black; ++y)
    for (int x = 0; x < kWidth && black; ++x) black = (at(x, y)[0] | at(x, y)[1] | at(x, y)[2]) == 0;
  if (black) return kNotShown;
  for (size_t f = 0; f < reference.size(); ++f) {
    bool same = true;
    for (int y = 0; y < kHeight && same; ++y) {
      for (int x = 0; x < kWidth && same; ++x) {
        const uint8_t* p = at(x, y);
        const uint32_t r = reference[f][size_t(y) * kWidth + x];
        for (int c = 0; c < 3; ++c) same = same && std::abs(int(p[c]) - int((r >> (16 - 8 * c)) & 0xFF)) <= 1;
      }
    }
    if (same) return static_cast<int>(f);
  }
  return kUnknown;
}

ClipRun RunGame(const std::string& movie, const std::string& script, int ticks, const std::string& answers) {
  test::TempDir game, out;
  std::filesystem::create_directories(game / "GameData" / "movie");
  {
    std::ofstream file(game / "GameData" / "movie" / "clip.ogv", std::ios::binary);
    file.write(movie.data(), static_cast<std::streamsize>(movie.size()));
  }
  tools::WriteArchiveFiles(game / "GameData" / "data0.pack",
                           {{"StartUp.s", script}, {"System\\etc\\Game.dat", "GameTitle=Test\r\nScreenWidth=160\r\nScreenHeight=120\r\n"}}, {});
  const std::string command = std::string(KELRUN_PATH) + " " + game.path().string() + " --ticks " +
                              std::to_string(ticks) + " --answers '" + answers + "' --frames " +
                              (out / "frames").string() + " --audio " + (out / "mix.raw").string() +
                              " --dump-state " + (out / "state.json").string() + " >/dev/null 2>&1";
  ClipRun run;
  const int status = std::system(command.c_str());
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  run.dump = out.Read("state.json");
  const std::string raw = out.Read("mix.raw");
  run.sound.resize(raw.size() / 2);
  std::memcpy(run.sound.data(), raw.data(), run.sound.size() * 2);
  const std::vector<std::vector<uint32_t>> reference = test::ReferenceFrames(movie);
  EXPECT_EQ(reference.size(), size_t(kFrames));
  static const std::regex entry(R"re(\{"tick":(\d+),"file":"([^"]+)")re");
  for (std::sregex_iterator i(run.dump.begin(), run.dump.end(), entry), end; i != end; ++i) {
    test::RgbaImage picture;
    if (!test::ReadPng(out / "frames" / (*i)[2].str(), picture)) {
      ADD_FAILURE() << (*i)[2];
      continue;
    }
    run.pictures.push_back({std::stoi((*i)[1]), FrameIn(picture, reference)});
  }
  return run;
}

// Where the movie's first samples begin in the recording (in frames); -1 when nowhere.
long SoundStart(const std::vector<int16_t>& heard, const std::vector<int16_t>& decoded) {
  constexpr size_t kMatch = 2000;
  for (size_t at = 0; 2 * (at + kMatch) <= heard.size(); ++at)
    if (std::equal(decoded.begin(), decoded.begin() + 2 * kMatch, heard.begin() + 2 * long(at))) return long(at);
  return -1;
}

// Every picture from the movie's first on shows one of its frames, each the same as the one
// before or up to two later (around the end of a loop, back at its start).
void ExpectForwardFromTheFirst(const std::vector<Shown>& pictures, bool looped) {
  auto first = std::find_if(pictures.begin(), pictures.end(), [](const Shown& s) { return s.frame >= 0; });
  ASSERT_NE(first, pictures.end()) << "the movie never showed";
  EXPECT_LE(first->frame, 1);
  for (auto p = first; p != pictures.end(); ++p) {
    ASSERT_GE(p->frame, 0) << "tick " << p->tick;
    if (p == first) continue;
    const int step = looped ? (p->frame - (p - 1)->frame + kFrames) % kFrames : p->frame - (p - 1)->frame;
    EXPECT_TRUE(step >= 0 && step <= 2) << "tick " << p->tick << ": frame " << p->frame << " after " << (p - 1)->frame;
  }
}

TEST(TheoraClip, PlayedOnceAfterANameDialogHeldFiveSeconds) {
  const std::string movie = Movie();
  const char* script =
      "@@reset\r\n@@top\r\n"
      "\\gvar,theora,mov\r\n\\gvar,dlg,ask\r\n\\gvar,int,sk,tt,ended\r\n"
      "\\scp,ask\r\n\\t,\"Name\"\r\n\\c,\"Your name\"\r\n\\l,16\r\n\\p,\"x\"\r\n\\e\r\n"
      "\\scp,mov\r\n\\l,\"clip.ogv\"\r\n\\pp,0,0,5\r\n\\ss,64,48\r\n\\e\r\n\\p,0\r\n"
      "\\tt\r\n\\cal,tt=ResultInt[0]\r\n"
      "@@playing\r\n\\wait,25\r\n\\?sk\r\n\\cal,sk=ResultInt[0]\r\n\\if,sk<tt\r\n\\jmp,@@playing\r\n\\fi\r\n"
      "\\cal,ended=1\r\n\\wait,99999\r\n";
  // About 313 dialog frames of 16 ms, then 25 ms ticks: the movie's two seconds and more.
  const ClipRun run = RunGame(movie, script, 560, "wait:5000,ok");
  EXPECT_NE(run.dump.find(R"("kind":"text","caption":"Name","answer":"ok")"), std::string::npos);
  EXPECT_NE(run.dump.find("\"errors\": []"), std::string::npos);
  EXPECT_EQ(Variable(run.dump, "ended"), 1);
  EXPECT_EQ(Variable(run.dump, "tt"), kLengthMs);
  EXPECT_EQ(Variable(run.dump, "sk"), kLengthMs);
  ExpectForwardFromTheFirst(run.pictures, false);
  ASSERT_FALSE(run.pictures.empty());
  EXPECT_EQ(run.pictures.back().frame, kFrames - 1);

  // The sound whole, once, then silence.
  const std::vector<int16_t> decoded = test::DecodeVorbis(movie);
  ASSERT_EQ(decoded.size(), size_t(2 * 44100 * kLengthMs / 1000));
  const long start = SoundStart(run.sound, decoded);
  ASSERT_GE(start, 0);
  ASSERT_GE(run.sound.size(), 2 * size_t(start) + decoded.size());
  EXPECT_TRUE(std::equal(decoded.begin(), decoded.end(), run.sound.begin() + 2 * start));
  EXPECT_TRUE(std::all_of(run.sound.begin() + 2 * start + long(decoded.size()), run.sound.end(),
                          [](int16_t v) { return v == 0; }));
}

TEST(TheoraClip, LoopedItsSoundAndPictureRunOnInStep) {
  const std::string movie = Movie();
  const char* script =
      "@@reset\r\n@@top\r\n\\gvar,theora,mov\r\n"
      "\\scp,mov\r\n\\l,\"clip.ogv\"\r\n\\pp,0,0,5\r\n\\ss,64,48\r\n\\e\r\n\\p,1\r\n\\wait,99999\r\n";
  const int ticks = 400;  // ten seconds: five rounds
  const ClipRun run = RunGame(movie, script, ticks, "");
  EXPECT_NE(run.dump.find("\"errors\": []"), std::string::npos);
  ExpectForwardFromTheFirst(run.pictures, true);

  // From its first sample on, the sound is the decode again and again, with no gap.
  const std::vector<int16_t> decoded = test::DecodeVorbis(movie);
  ASSERT_EQ(decoded.size(), size_t(2 * 44100 * kLengthMs / 1000));
  const long start = SoundStart(run.sound, decoded);
  ASSERT_GE(start, 0);
  ASSERT_EQ(run.sound.size(), size_t(2 * 44100 * ticks * kTickMs / 1000));
  for (size_t i = 2 * size_t(start); i < run.sound.size(); ++i)
    ASSERT_EQ(run.sound[i], decoded[(i - 2 * size_t(start)) % decoded.size()]) << "frame " << i / 2;

  // Each picture shows the frame of the sound heard as it is shown, within one frame period.
  // The recording begins as the engine opens the sound device in the first tick: tick N
  // stands at (N - 1) x 25 ms of it.
  const double startMs = start * 1000.0 / 44100;
  for (const Shown& s : run.pictures) {
    if (s.frame < 0) continue;
    const double heard = std::fmod((s.tick - 1) * kTickMs - startMs + kLengthMs, kLengthMs);
    const double apart = std::fabs(s.frame * kFrameMs - heard);
    EXPECT_LE(std::min(apart, kLengthMs - apart), kFrameMs) << "tick " << s.tick << ": frame " << s.frame;
  }
}

}  // namespace
}  // namespace kel::theora_clip
