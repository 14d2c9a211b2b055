// Starts the real player program headless (SDL's dummy video driver).

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

#include "tests/app/PlayerProcess.h"
#include "tests/support/TempDir.h"

namespace kel {
namespace {

using test::Reaper;
using test::WaitExit;

pid_t StartPlayer(const std::filesystem::path& game, const std::filesystem::path& runtime,
                  const char* audioDriver = "dummy", const std::filesystem::path& errors = {}) {
  std::string exe = KELPLAYER_PATH;
  pid_t pid = fork();
  if (pid == 0) {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", audioDriver, 1);
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    // The player's own files (the registry) stay out of the user's home.
    setenv("XDG_DATA_HOME", (runtime / "data").c_str(), 1);
    if (!errors.empty()) std::freopen(errors.c_str(), "w", stderr);
    execl(exe.c_str(), exe.c_str(), game.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  return pid;
}

// Whether the process catches SIGTERM (SDL's handler is in place), from /proc.
bool CatchesTerm(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("SigCgt:", 0) == 0) return (std::stoull(line.substr(7), nullptr, 16) >> (SIGTERM - 1) & 1) != 0;
  return false;
}

// Whether the process's main thread sleeps at this moment (in nanosleep or clock_nanosleep),
// from /proc.
bool MainThreadSleeps(pid_t pid) {
  std::ifstream call("/proc/" + std::to_string(pid) + "/syscall");
  long number = -1;
  return call >> number && (number == SYS_clock_nanosleep || number == SYS_nanosleep);
}

// A folder without archives: the start-up's archives box waits in the window for the
// player; closing it (here the end of the process) ends the program with status 1, and
// standard error says where the archives were looked for.
TEST(Kelplayer, EndsOnAFolderWithoutArchives) {
  test::TempDir game, runtime;
  pid_t pid = StartPlayer(game.path(), runtime.path(), "dummy", runtime / "stderr.txt");
  Reaper reap_pid(pid);
  ASSERT_GT(pid, 0);
  // SDL's handler alone is not enough: an end asked for before the start-up reaches the box
  // ends the program without a start (status 0). The box waits frame by frame, sleeping
  // between frames, and nothing before it sleeps on the main thread: wait until it has been
  // seen sleeping a few times (a busy machine may take many seconds to get there).
  int sleeps = 0;
  for (int waited = 0; waited < 60000 && sleeps < 5; waited += 10) {
    if (CatchesTerm(pid) && MainThreadSleeps(pid)) ++sleeps;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_EQ(sleeps, 5) << "the archives box never came up";
  EXPECT_EQ(WaitExit(pid, 500), -1) << "the box must wait for the player";
  kill(pid, SIGTERM);
  EXPECT_EQ(WaitExit(pid, 10000), 1);
  EXPECT_NE(runtime.Read("stderr.txt").find("kelplayer: no folder GameData in " + game.path().string()), std::string::npos)
      << runtime.Read("stderr.txt");
}

// The demo game plays until the process is told to end; the shutdown then writes the user
// settings and the system data.
TEST(Kelplayer, PlaysTheDemoGameAndClosesCleanly) {
  test::TempDir game, runtime;
  std::filesystem::copy(DEMO_GAME_DIR, game.path(), std::filesystem::copy_options::recursive);
  pid_t pid = StartPlayer(game.path(), runtime.path());
  Reaper reap_pid(pid);
  ASSERT_GT(pid, 0);
  // Running once the engine has made its save folder; only then is SIGTERM SDL's to handle.
  for (int waited = 0; waited < 10000 && !std::filesystem::exists(game.path() / "SaveData"); waited += 10)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(WaitExit(pid, 300), -1) << "the player ended by itself";
  kill(pid, SIGTERM);  // SDL turns this into an end without questions
  EXPECT_EQ(WaitExit(pid, 10000), 0);
  EXPECT_TRUE(std::filesystem::is_regular_file(game.path() / "GameData" / "System" / "config.txt"));
  EXPECT_TRUE(std::filesystem::is_regular_file(game.path() / "SaveData" / "SystemData.dat"));
}

// No sound card to open: the player says so once on standard error and the game plays on,
// silently, with nothing in its error log.
TEST(Kelplayer, PlaysOnWithoutASoundCard) {
  test::TempDir game, runtime;
  std::filesystem::copy(DEMO_GAME_DIR, game.path(), std::filesystem::copy_options::recursive);
  pid_t pid = StartPlayer(game.path(), runtime.path(), "no-such-driver", runtime / "stderr.txt");
  Reaper reap_pid(pid);
  ASSERT_GT(pid, 0);
  for (int waited = 0; waited < 10000 && !std::filesystem::exists(game.path() / "SaveData"); waited += 10)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(WaitExit(pid, 300), -1) << "the player ended by itself";
  kill(pid, SIGTERM);
  EXPECT_EQ(WaitExit(pid, 10000), 0);
  EXPECT_EQ(runtime.Read("stderr.txt"), "kelplayer: the audio device could not be opened; playing without sound\n");
  const std::filesystem::path log = game.path() / "ERRORLOG.txt";
  EXPECT_TRUE(!std::filesystem::exists(log) || game.Read("ERRORLOG.txt").find("[ERROR]") == std::string::npos)
      << game.Read("ERRORLOG.txt");
}

// A second copy of the same game (here through a link to its folder) ends at once and
// says why; another game plays beside the first.
TEST(Kelplayer, SecondCopyOfAGameEndsAtOnceAnotherGamePlays) {
  test::TempDir game, other, runtime;
  std::filesystem::copy(DEMO_GAME_DIR, game.path(), std::filesystem::copy_options::recursive);
  std::filesystem::copy(DEMO_GAME_DIR, other.path(), std::filesystem::copy_options::recursive);
  pid_t first = StartPlayer(game.path(), runtime.path());
  Reaper reap_first(first);
  ASSERT_GT(first, 0);
  // The first copy holds the guard once its engine runs (it has made its save folder); on a
  // busy machine that can take longer than any fixed pause.
  for (int waited = 0; waited < 10000 && !std::filesystem::exists(game.path() / "SaveData"); waited += 10)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_EQ(WaitExit(first, 100), -1);
  std::filesystem::create_directory_symlink(game.path(), runtime / "link");
  pid_t second = StartPlayer(runtime / "link", runtime.path(), "dummy", runtime / "stderr.txt");
  Reaper reap_second(second);
  EXPECT_EQ(WaitExit(second, 10000), 0);
  EXPECT_EQ(runtime.Read("stderr.txt"), "kelplayer: another copy is already playing the game in " +
                                            std::filesystem::canonical(game.path()).string() +
                                            "; this copy ends\n");
  EXPECT_EQ(WaitExit(first, 100), -1) << "the first copy must keep running";

  pid_t third = StartPlayer(other.path(), runtime.path());
  Reaper reap_third(third);
  ASSERT_GT(third, 0);
  for (int waited = 0; waited < 10000 && !std::filesystem::exists(other.path() / "SaveData"); waited += 10)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(WaitExit(third, 300), -1) << "another game must play beside the first";
  kill(third, SIGTERM);
  EXPECT_EQ(WaitExit(third, 10000), 0);
  kill(first, SIGTERM);
  EXPECT_EQ(WaitExit(first, 10000), 0);
}

TEST(Kelplayer, WithoutADisplaySaysSoAndFails) {
  test::TempDir game, runtime;
  // No screen to reach and no driver named: SDL's drawing-nowhere drivers must not be used.
  const std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER XDG_RUNTIME_DIR='" +
                              runtime.path().string() + "' '" + KELPLAYER_PATH + "' '" + game.path().string() +
                              "' 2>'" + (game / "stderr.txt").string() + "'";
  const int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_NE(WEXITSTATUS(status), 0);
  EXPECT_EQ(game.Read("stderr.txt"),
            "kelplayer: no display: set DISPLAY or WAYLAND_DISPLAY, or use kelrun for headless runs\n");
}

}  // namespace
}  // namespace kel
