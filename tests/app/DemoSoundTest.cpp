// The demo game's sounds, heard as a headless run hears them: read from its archive, mixed
// on the stepped capture device and recorded.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "app/SoundRig.h"
#include "foundation/DataFileLookup.h"
#include "foundation/SystemData.h"
#include "platform/GameFileSystem.h"
#include "tests/app/DemoGame.h"
#include "tests/app/DemoTitle.h"
#include "tests/support/TempDir.h"

namespace kel {
namespace {

std::vector<int16_t> ReadRaw(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  const std::string s = bytes.str();
  std::vector<int16_t> out(s.size() / 2);
  if (!out.empty()) std::memcpy(out.data(), s.data(), out.size() * 2);
  return out;
}

double Rms(const std::vector<int16_t>& pcm, double fromSeconds, double toSeconds) {
  const size_t from = size_t(fromSeconds * 44100) * 2, to = std::min(pcm.size(), size_t(toSeconds * 44100) * 2);
  double sum = 0;
  for (size_t i = from; i < to; ++i) sum += double(pcm[i]) * pcm[i];
  return to > from ? std::sqrt(sum / double(to - from)) : 0;
}

TEST(DemoSound, MusicLoopsAndEffectsAreHeard) {
  InitSystemConfig();
  platform::GameFileSystem files(DEMO_GAME_DIR);
  DataFileLookup lookup(files);
  ASSERT_TRUE(lookup.MountPacks(nullptr, "GameData\\"));
  InstallDataFiles(&lookup);
  std::string settings;
  ASSERT_TRUE(lookup.ReadDataFile("System\\etc\\Game.dat", settings));
  MemoryStream game(settings);
  ReadGameSettings(SystemConfig(), &game);
  const test::TempDir dir;  // tests of other builds may run at the same time
  const std::filesystem::path raw = dir / "demo_sound.raw";
  {
    SoundRig rig(1000);
    ASSERT_TRUE(rig.Open());
    ASSERT_NE(rig.Make(), nullptr);
    ASSERT_TRUE(rig.RecordTo(raw.string()));
    TSoundSystem& sound = *rig.Sound();
    // No user settings file: every volume kind starts audible.
    for (int group = 0; group < 16; ++group) EXPECT_EQ(sound.GroupVolume(group), 256) << group;
    ASSERT_TRUE(sound.Streams().Load(0, "sound\\bgm.ogg", 0, false, 0));
    EXPECT_NEAR(sound.Streams().GetLength(0), 4000.0, 50.0);
    sound.Streams().Play(0, true);
    ASSERT_TRUE(sound.Effects().Load(0, "sound\\chime.ogg", 2, false, 0));
    EXPECT_EQ(sound.Effects().GetDataSize(0), 70656u);  // 0.4 s at 44100 Hz, in whole KiB
    sound.Effects().Play(0, false, 0);
    rig.Pump(1000 + 7000);
    EXPECT_EQ(sound.Streams().GetStatus(0), 3);  // past the file's end: the loop holds it
  }
  InstallDataFiles(nullptr);
  InitSystemConfig();
  const std::vector<int16_t> pcm = ReadRaw(raw);
  ASSERT_EQ(pcm.size(), size_t(7 * 44100 * 2));
  EXPECT_GT(Rms(pcm, 0.0, 0.4), 3000.0);   // the chime over the music's first buffer
  EXPECT_GT(Rms(pcm, 6.0, 7.0), 1000.0);   // music, two loops on
}

// The feature scene, reached from the title (its times below count from there: kShift
// seconds into the run).
constexpr int kSoundTicks = 160 + test::kExtrasTicks;
constexpr double kShift = test::kExtrasTicks * 0.025;

// The demo's own script starts the music, rings the chime, speaks its first line (a 1.2 s
// voice, heard once the stream buffer has filled) and rings the chime again for a click on
// its button (at 320,400; let go at tick 110, 2.75 s).
TEST(DemoSound, TheDemoPlaysItsMusicAndChimes) {
  const test::TempDir dir, game;  // a copy: a run writes its system data into the game folder
  test::CopyDemoGame(game.path());
  const std::filesystem::path raw = dir / "demo_run.raw";
  const std::string command = std::string(KELRUN_PATH) + " " + game.path().string() +
                              " --ticks " + std::to_string(kSoundTicks) + " --input \"" + test::ExtrasInput() +
                              "move:320,400@110 down:0x01@116 up:0x01@120\" --audio " +
                              raw.string() + " >/dev/null 2>&1";
  const int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  const std::vector<int16_t> pcm = ReadRaw(raw);
  ASSERT_EQ(pcm.size(), size_t(kSoundTicks * 25 * 441 / 10 * 2));
  EXPECT_LT(Rms(pcm, 0.0, kShift), 50.0);  // the title is silent
  EXPECT_GT(Rms(pcm, kShift, kShift + 0.3), 6000.0);  // the chime, on its own buffer at once
  EXPECT_GT(Rms(pcm, kShift + 0.8, kShift + 1.8), 6000.0);  // the voice over the music
  // The music alone.
  EXPECT_GT(Rms(pcm, kShift + 2.0, kShift + 2.6), 1000.0);
  EXPECT_LT(Rms(pcm, kShift + 2.0, kShift + 2.6), 5000.0);
  EXPECT_GT(Rms(pcm, kShift + 2.8, kShift + 3.0), 6000.0);  // the chime over it
  EXPECT_LT(Rms(pcm, kShift + 3.3, kShift + 4.0), 5000.0);
}

// The demo's volume slider (its track at 420..619, 440..463): a press at the track's start
// at tick 72 (1.8 s) drags it to 0, and the music falls silent once the stream buffer
// already filled has played out; a press at its end at tick 150 (3.75 s) turns it up to full
// again, and the music, paused at 0, plays on.
TEST(DemoSound, TheSliderTurnsTheMusicDownAndUpAgain) {
  const test::TempDir dir, game;
  test::CopyDemoGame(game.path());
  const std::filesystem::path raw = dir / "demo_slider.raw";
  constexpr int kTicks = 240 + test::kExtrasTicks;
  const std::string command = std::string(KELRUN_PATH) + " " + game.path().string() +
                              " --ticks " + std::to_string(kTicks) + " --input \"" + test::ExtrasInput() +
                              "move:421,452@70 down:0x01@72 up:0x01@76 move:619,452@148 down:0x01@150 up:0x01@154\" --audio " +
                              raw.string() + " >/dev/null 2>&1";
  const int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  const std::vector<int16_t> pcm = ReadRaw(raw);
  ASSERT_EQ(pcm.size(), size_t(kTicks * 25 * 441 / 10 * 2));
  EXPECT_GT(Rms(pcm, kShift + 1.0, kShift + 1.5), 1000.0);
  EXPECT_LT(Rms(pcm, kShift + 2.6, kShift + 3.4), 50.0);
  EXPECT_GT(Rms(pcm, kShift + 4.6, kShift + 5.8), 1000.0) << "the music again";
}

}  // namespace
}  // namespace kel
