// Scripts making sound in a headless run: a small game plays the demo's looped music on a
// "snd" object, stops it, and rings the demo's chime once on a "dsnd" object; kelrun mixes
// it on its capture device and records it, and the recording is measured.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "foundation/DataFileLookup.h"
#include "platform/GameFileSystem.h"
#include "tests/support/TempDir.h"
#include "tools/ArchiveWriter.h"

namespace kel {
namespace {

std::string DemoFile(const char* name) {
  platform::GameFileSystem files(DEMO_GAME_DIR);
  DataFileLookup lookup(files);
  std::string bytes;
  EXPECT_TRUE(lookup.MountPacks(nullptr, "GameData\\"));
  EXPECT_TRUE(lookup.ReadDataFile(name, bytes)) << name;
  return bytes;
}

// Root mean square of the 16-bit stereo samples between two times.
double Rms(const std::string& raw, double fromSeconds, double toSeconds) {
  const size_t from = size_t(fromSeconds * 44100) * 4, to = std::min(raw.size(), size_t(toSeconds * 44100) * 4);
  double sum = 0;
  size_t n = 0;
  for (size_t i = from; i + 2 <= to; i += 2, ++n) {
    int16_t s;
    std::memcpy(&s, raw.data() + i, 2);
    sum += double(s) * s;
  }
  return n ? std::sqrt(sum / double(n)) : 0;
}

// The first value of an integer variable in the state document.
int Variable(const std::string& dump, const std::string& name) {
  const size_t at = dump.find("{\"name\":\"" + name + "\"");
  if (at == std::string::npos) return -1;
  const size_t values = dump.find("\"values\":[", at);
  return values == std::string::npos ? -1 : std::atoi(dump.c_str() + values + 10);
}

// Runs a game of the script with the demo's music and chime for 200 ticks of 25 ms (five
// seconds): its state document and its recorded sound.
void RunFiveSeconds(const char* script, std::string& dump, std::string& raw) {
  test::TempDir game, out;
  std::filesystem::create_directories(game / "GameData");
  tools::WriteArchiveFiles(game / "GameData" / "data0.pack",
                           {{"StartUp.s", script},
                            {"System\\etc\\Game.dat", "GameTitle=Test\r\nScreenWidth=640\r\n"},
                            {"sound\\bgm.ogg", DemoFile("sound\\bgm.ogg")},
                            {"sound\\chime.ogg", DemoFile("sound\\chime.ogg")}},
                           {});
  // 200 ticks of 25 ms: five seconds.
  const std::string command = std::string(KELRUN_PATH) + " " + game.path().string() + " --ticks 200 --audio " +
                              (out / "mix.raw").string() + " --dump-state " + (out / "state.json").string() +
                              " >/dev/null 2>&1";
  const int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  dump = out.Read("state.json");
  EXPECT_NE(dump.find("\"errors\": []"), std::string::npos) << dump;
  raw = out.Read("mix.raw");
}

TEST(ScriptSound, MusicPlaysAndStopsAndTheChimeRingsOnce) {
  const char* script =
      "@@reset\r\n@@top\r\n"
      "\\gvar,int,level\r\n\\gvar,int,playing\r\n"
      "\\scp,snd[0]\r\n\\l,\"sound\\bgm.ogg\"\r\n\\p,1\r\n"
      "\\wait,1500\r\n"
      "\\?nv,2\r\n\\cal,level=ResultInt[0]\r\n\\?p\r\n\\cal,playing=ResultInt[0]\r\n"
      "\\wait,500\r\n\\s,0\r\n"
      "\\wait,1500\r\n"
      "\\scp,dsnd[0]\r\n\\l,\"sound\\chime.ogg\"\r\n\\p,0\r\n"
      "\\wait,99999\r\n";
  std::string dump, raw;
  ASSERT_NO_FATAL_FAILURE(RunFiveSeconds(script, dump, raw));
  EXPECT_EQ(Variable(dump, "playing"), 2);  // looped
  EXPECT_GT(Variable(dump, "level"), 10);
  ASSERT_EQ(raw.size(), size_t(5 * 44100 * 4));
  // The stream buffer holds up to 0.75 s ahead: music from then until 0.75 s after the stop.
  EXPECT_GT(Rms(raw, 0.8, 2.0), 1000.0);
  EXPECT_EQ(Rms(raw, 2.8, 3.5), 0.0);
  // The chime at 3.5 s, on its own buffer at once, and only once.
  EXPECT_GT(Rms(raw, 3.55, 3.85), 3000.0);
  EXPECT_EQ(Rms(raw, 4.0, 5.0), 0.0);
}

// Music as stories start it, after a chime: silence, play, then a fade up on the next line.
// The fade is heard; a stream started silent with no fade up pauses, as a faded-out one does.
TEST(ScriptSound, MusicFadedInFromSilenceIsHeard) {
  const char* script =
      "@@reset\r\n@@top\r\n"
      "\\gvar,int,silent\r\n\\gvar,int,faded\r\n"
      "\\scp,dsnd[0]\r\n\\l,\"sound\\chime.ogg\"\r\n\\p,0\r\n\\wait,1000\r\n"
      "\\scp,snd[1]\r\n\\l,\"sound\\bgm.ogg\"\r\n\\v,0,0\r\n\\p,1\r\n\\wait,1000\r\n"
      "\\?p\r\n\\cal,silent=ResultInt[0]\r\n"
      "\\scp,snd[0]\r\n\\l,\"sound\\bgm.ogg\"\r\n\\v,0,0\r\n\\p,1\r\n\\v,256,2000\r\n\\wait,2500\r\n"
      "\\?p\r\n\\cal,faded=ResultInt[0]\r\n"
      "\\wait,99999\r\n";
  std::string dump, raw;
  ASSERT_NO_FATAL_FAILURE(RunFiveSeconds(script, dump, raw));
  EXPECT_EQ(Variable(dump, "silent"), 0);
  EXPECT_EQ(Variable(dump, "faded"), 2);  // looped
  ASSERT_EQ(raw.size(), size_t(5 * 44100 * 4));
  EXPECT_GT(Rms(raw, 0.0, 0.4), 3000.0);  // the chime
  EXPECT_EQ(Rms(raw, 1.0, 2.0), 0.0);     // the stream started silent
  // The music fades in from 2 s: heard within 2.5 s of its start, and louder as it goes.
  EXPECT_GT(Rms(raw, 3.5, 4.5), 1000.0);
  EXPECT_GT(Rms(raw, 2.0, 4.5), 0.0);
  EXPECT_LT(Rms(raw, 2.0, 2.5), Rms(raw, 3.0, 3.5));
}

}  // namespace
}  // namespace kel
