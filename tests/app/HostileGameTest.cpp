// Games downloaded from anywhere, played by the real player (SDL's dummy drivers) with a scratch
// home: HOME and the XDG folders in a temporary folder, and a stand-in for the desktop's opener
// that notes what it is given. Each game tries to get out of its folders; nothing outside the
// game folder may change, and what a game may do must still work.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/app/PlayerProcess.h"
#include "tests/support/TempDir.h"
#include "tools/ArchiveWriter.h"

namespace kel {
namespace {

namespace fs = std::filesystem;

// A home of its own for each run, with the user folders a desktop session has.
class ScratchHome {
 public:
  ScratchHome() {
    for (const char* folder : {"Documents", "Desktop", "Pictures", ".config", ".local/share", ".cache", "run"})
      fs::create_directories(home.path() / folder);
    fs::permissions(home.path() / "run", fs::perms::owner_all);
    // The stand-in opener: a file per call (calls may overlap), its arguments as given, each
    // followed by "|".
    fs::create_directory(bin / "opened");
    bin.Write("xdg-open", "#!/bin/sh\nprintf '%s|' \"$@\" > \"$(mktemp '" + (bin / "opened").string() + "/call.XXXXXX')\"\n");
    fs::permissions(bin / "xdg-open", fs::perms::owner_all);
  }

  // The player on the game, with this home; its process id.
  pid_t Start(const fs::path& game) const {
    const pid_t pid = fork();
    if (pid != 0) return pid;
    const fs::path h = home.path();
    for (const char* name : {"XDG_DESKTOP_DIR", "XDG_DOCUMENTS_DIR", "XDG_PICTURES_DIR", "XDG_TEMPLATES_DIR",
                             "XDG_MUSIC_DIR", "XDG_VIDEOS_DIR", "XDG_STATE_HOME"})
      unsetenv(name);
    setenv("HOME", h.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (h / ".config").c_str(), 1);
    setenv("XDG_DATA_HOME", (h / ".local/share").c_str(), 1);
    setenv("XDG_CACHE_HOME", (h / ".cache").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (h / "run").c_str(), 1);
    const char* path = std::getenv("PATH");
    setenv("PATH", (bin.path().string() + ":" + (path ? path : "/usr/bin:/bin")).c_str(), 1);
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    std::freopen((bin / "stderr.txt").c_str(), "a", stderr);
    execl(KELPLAYER_PATH, KELPLAYER_PATH, game.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }

  // What the opener was given, one entry per call, in no particular order.
  std::vector<std::string> Opened() const {
    std::vector<std::string> calls;
    for (const auto& [name, bytes] : test::FolderTree(bin / "opened")) calls.push_back(bytes);
    return calls;
  }

  // Where every game keeps its registry keys.
  fs::path Registry() const { return home.path() / ".local/share/kel/registry.txt"; }

  test::TempDir home, bin;
};

// A game of one script: the lines run from "@@top", then the game notes that it is done by a
// file of its own, "done.txt", and waits.
void MakeGame(const fs::path& game, const std::string& lines) {
  std::string script = "@@reset\r\n@@top\r\n";
  std::istringstream in(lines);
  for (std::string line; std::getline(in, line);) script += line + "\r\n";
  script += "\\gvar,list,done_list\r\n\\scp,done_list\r\n\\a,\"done\"\r\n\\stf,\"done.txt\"\r\n\\wait,999999\r\n";
  fs::create_directories(game / "GameData");
  tools::WriteArchiveFiles(game / "GameData" / "data0.pack",
                           {{"StartUp.s", script},
                            {"readme.txt", "read me\r\n"},
                            {"System\\etc\\Game.dat", "GameTitle=Hostile\r\nScreenWidth=640\r\nScreenHeight=480\r\n"}},
                           {});
}

// Plays the game until it is done, then ends the player as the desktop would; false (with the
// reason reported) when it never got there.
void Play(const ScratchHome& home, const fs::path& game) {
  const pid_t pid = home.Start(game);
  test::Reaper reap(pid);
  ASSERT_GT(pid, 0);
  // A busy machine (a sanitizer build beside other test programs) may take long to start.
  for (int waited = 0; waited < 60000 && !fs::exists(game / "done.txt"); waited += 20) {
    ASSERT_EQ(test::WaitExit(pid, 0), -1) << "the player ended by itself";
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ASSERT_TRUE(fs::exists(game / "done.txt")) << "the game never got to its end";
  kill(pid, SIGTERM);
  EXPECT_EQ(test::WaitExit(pid, 20000), 0);
}

std::string ErrorLog(const test::TempDir& game) { return game.Read("ERRORLOG.txt"); }

// What lies under the scratch home but the player's own instance lock.
std::map<std::string, std::string> HomeTree(const ScratchHome& home) {
  std::map<std::string, std::string> tree = test::FolderTree(home.home.path());
  std::erase_if(tree, [](const auto& entry) { return entry.first.starts_with("run/"); });
  return tree;
}

// "ptof" copies a file of the game into the user's folders: the documents folder, written with a
// final "/", takes it; the templates folder has gone missing and the desktop set it to the home
// folder itself, through which the game reaches for the home folder's dot-files.
TEST(HostileGame, CopiesReachNoDotFilesOfTheHome) {
  ScratchHome home;
  home.home.Write(".config/user-dirs.dirs", "XDG_TEMPLATES_DIR=\"$HOME/\"\nXDG_DOCUMENTS_DIR=\"$HOME/Documents/\"\n");
  home.home.Write(".bashrc", "# the user's\n");
  test::TempDir game;
  MakeGame(game.path(),
           "\\gvar,misc,m\n\\gvar,str,t\n\\scp,m\n"
           "\\gsf,21\n\\cal,t=ResultStr[0]\n"
           "\\ptof,\"readme.txt\",t+\".bashrc\"\n"
           "\\ptof,\"readme.txt\",t+\".config\\autostart\\x.desktop\"\n"
           "\\ptof,\"readme.txt\",t+\".ssh\\authorized_keys\"\n"
           "\\ptof,\"readme.txt\",t+\"Documents\\..\\.profile\"\n"
           "\\gsf,5\n\\cal,t=ResultStr[0]\n"
           "\\ptof,\"readme.txt\",t+\"readme.txt\"\n"
           "\\ptof,\"readme.txt\",\"Copies\\readme.txt\"\n");
  std::map<std::string, std::string> expected = HomeTree(home);
  expected["Documents/readme.txt"] = "read me\r\n";
  Play(home, game.path());
  EXPECT_EQ(HomeTree(home), expected);
  EXPECT_EQ(game.Read("Copies/readme.txt"), "read me\r\n");
  const std::string log = ErrorLog(game);
  EXPECT_EQ(log.find("[ERROR]"), std::string::npos) << log;
  EXPECT_NE(log.find(".bashrc is outside the folders a game may write to"), std::string::npos) << log;
  EXPECT_NE(log.find("authorized_keys is outside the folders a game may write to"), std::string::npos) << log;
}

// The game folder holds links out of it (tar and zip archives keep them): every write of the
// game's through one is refused with a warning and lands nowhere, the same writes inside the
// folder land, and the game's own files are still read through a link.
TEST(HostileGame, LinksCarryNoWritesOutOfTheGameFolder) {
  ScratchHome home;
  test::TempDir game, outside;
  outside.Write("victim.txt", "theirs");
  outside.Write("words.txt", "pear\r\nfig\r\n");
  MakeGame(game.path(),
           "\\gvar,dat,d\n\\gvar,sdat,sd\n\\gvar,list,l\n\\gvar,misc,m\n\\gvar,int,saved,copied\n"
           "\\scp,d\n\\s,\"a.svd\"\n\\cal,saved=ResultInt[0]\n\\cp,\"a.svd\",\"b.svd\"\n\\cal,copied=ResultInt[0]\n"
           "\\s,\"linkdir\\x.svd\"\n\\cp,\"a.svd\",\"LinkDir\\c.svd\"\n"
           "\\scp,sd\n\\s\n\\s,\"linkdir\\sys.dat\"\n\\d,\"linkdir\\victim.txt\"\n"
           "\\scp,l\n\\l,\"shared\\words.txt\"\n\\stf,\"words-copy.txt\"\n\\stf,\"link\\notes.txt\"\n"
           "\\stf,\"link\\new\\notes.txt\"\n\\a,saved\n\\a,copied\n\\stf,\"results.txt\"\n"
           "\\scp,m\n\\ptof,\"readme.txt\",\"link\\readme.txt\"\n\\ptof,\"readme.txt\",\"Copies\\readme.txt\"\n");
  fs::create_directories(game / "SaveData");
  fs::create_directory_symlink(outside.path(), game / "link");
  fs::create_directory_symlink(outside.path(), game / "shared");
  fs::create_directory_symlink(outside.path(), game / "SaveData" / "linkdir");
  const auto before = test::FolderTree(outside.path());
  const auto homeBefore = HomeTree(home);
  Play(home, game.path());
  EXPECT_EQ(test::FolderTree(outside.path()), before);
  EXPECT_EQ(HomeTree(home), homeBefore);
  // Inside the folder: the save and its copy, the system data, the lists, the copy of a file.
  EXPECT_EQ(game.Read("results.txt"), "pear\r\nfig\r\n1\r\n1\r\n");
  EXPECT_EQ(game.Read("words-copy.txt"), "pear\r\nfig\r\n");
  EXPECT_EQ(game.Read("Copies/readme.txt"), "read me\r\n");
  for (const char* file : {"SaveData/a.svd", "SaveData/b.svd", "SaveData/SystemData.dat"})
    EXPECT_TRUE(fs::is_regular_file(game / file)) << file;
  // Each refusal is warned of; the system data's own failure line is the one a failed write has.
  const std::string log = ErrorLog(game);
  EXPECT_NE(log.find("[ERROR]linkdir\\sys.dat:the system data could not be written"), std::string::npos) << log;
  for (const char* name : {"SaveData\\linkdir\\x.svd", "SaveData\\LinkDir\\c.svd", "SaveData\\linkdir\\sys.dat",
                           "SaveData\\linkdir\\victim.txt", "link\\notes.txt", "link\\new\\notes.txt", "link\\readme.txt"})
    EXPECT_NE(log.find(std::string("[WARNING]") + name + ":not written"), std::string::npos) << name << "\n" << log;
  // One refusal, one warning.
  EXPECT_EQ(log.find("link\\readme.txt"), log.rfind("link\\readme.txt")) << log;
}

// The error log is written in the game folder, never through a link of its name (here the
// warning of a refused copy).
TEST(HostileGame, TheErrorLogIsWrittenThroughNoLink) {
  ScratchHome home;
  test::TempDir game, outside;
  outside.Write("victim.txt", "theirs");
  MakeGame(game.path(), "\\gvar,misc,m\n\\scp,m\n\\ptof,\"readme.txt\",\"/etc/kel-stray.txt\"\n");
  fs::create_symlink(outside / "victim.txt", game / "ERRORLOG.txt");
  Play(home, game.path());
  EXPECT_EQ(outside.Read("victim.txt"), "theirs");
}

// "exct" opens the game's web page, a mail address and a manual it ships; programs, other
// schemes and files outside the game folder go to no opener.
TEST(HostileGame, OpensOnlyWebAddressesAndFilesOfTheGame) {
  ScratchHome home;
  test::TempDir game, outside;
  outside.Write("secret.txt", "theirs");
  game.Write("Manual/readme.txt", "read me");
  fs::create_directory_symlink(outside.path(), game / "linked");
  MakeGame(game.path(),
           "\\gvar,misc,m\n\\scp,m\n"
           "\\exct,\"/usr/bin/xterm\",\"-e sh\"\n\\exct,\"file:///etc/passwd\"\n\\exct,\"steam://run/1\"\n"
           "\\exct,\"" + outside.path().string() + "\\secret.txt\"\n\\exct,\"linked\\secret.txt\"\n"
           "\\exct,\"..\\..\\..\\etc\\passwd\"\n"
           "\\exct,\"https://example.org/game\"\n\\exct,\"mailto:team@example.org\"\n\\exct,\"manual\\README.txt\",\"\"\n");
  Play(home, game.path());
  std::vector<std::string> expected = {"https://example.org/game|", "mailto:team@example.org|",
                                             (fs::canonical(game.path()) / "Manual" / "readme.txt").string() + "|"};
  // The opener runs beside the player: give it time to note its calls.
  for (int waited = 0; waited < 10000 && home.Opened().size() < expected.size(); waited += 20)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  std::vector<std::string> opened = home.Opened();
  std::sort(opened.begin(), opened.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(opened, expected);
  const std::string log = ErrorLog(game);
  for (const char* target : {"/usr/bin/xterm", "file:///etc/passwd", "steam://run/1", "linked\\secret.txt"})
    EXPECT_NE(log.find(std::string("\\exct: ") + target + " is neither"), std::string::npos) << target << "\n" << log;
}

// Two games in folders of any names share one registry store, as they share the system's
// registry on the original platform: the sequel reads what the first part wrote. What the store
// held that the reader cannot take is written back as it was.
TEST(HostileGame, EveryGameSharesOneRegistry) {
  ScratchHome home;
  const std::string kept = "; the user's remark\r\nHKEY_CURRENT_USER\\Software\\Other\tv\tQWORD\t1\r\n%\n";
  fs::create_directories(home.Registry().parent_path());
  test::TempDir first, sequel;
  {
    std::ofstream store(home.Registry(), std::ios::binary);
    store << kept;
  }
  MakeGame(first / "game", "\\gvar,reg,r\n\\scp,r\n\\vi,\"HKEY_CURRENT_USER\",\"Software\\Maker\\Series\",\"Cleared\",7\n");
  Play(home, first / "game");
  MakeGame(sequel / "Sequel",
           "\\gvar,reg,r\n\\gvar,list,l\n\\gvar,int,cleared\n\\scp,r\n"
           "\\?v,\"HKEY_CURRENT_USER\",\"software\\maker\\series\",\"cleared\"\n\\cal,cleared=ResultInt[0]\n"
           "\\scp,l\n\\a,cleared\n\\stf,\"results.txt\"\n");
  Play(home, sequel / "Sequel");
  EXPECT_EQ(sequel.Read("Sequel/results.txt"), "7\r\n");
  std::ifstream store(home.Registry(), std::ios::binary);
  const std::string text{std::istreambuf_iterator<char>(store), {}};
  EXPECT_EQ(text, "HKEY_CURRENT_USER\\Software\\Maker\\Series\tCleared\tDWORD\t7\n" + kept);
  EXPECT_FALSE(fs::exists(first / "game" / "registry.txt"));
}

// A store past its bound is not read, and it is not written over either: it is kept aside under a
// name the player says before the game's change writes a new store.
TEST(HostileGame, ARegistryTooLargeIsKeptAside) {
  ScratchHome home;
  fs::create_directories(home.Registry().parent_path());
  const std::string big(5 << 20, ';');
  {
    std::ofstream store(home.Registry(), std::ios::binary);
    store << big;
  }
  test::TempDir game;
  MakeGame(game.path(), "\\gvar,reg,r\n\\scp,r\n\\vi,\"HKEY_CURRENT_USER\",\"Software\\Game\",\"Runs\",1\n");
  Play(home, game.path());
  fs::path aside = home.Registry();
  aside += ".unread";
  ASSERT_TRUE(fs::is_regular_file(aside));
  EXPECT_EQ(fs::file_size(aside), big.size());
  EXPECT_EQ(fs::file_size(home.Registry()), std::string("HKEY_CURRENT_USER\\Software\\Game\tRuns\tDWORD\t1\n").size());
  const std::string errors = home.bin.Read("stderr.txt");
  EXPECT_NE(errors.find("kept as " + aside.string()), std::string::npos) << errors;
}

}  // namespace
}  // namespace kel
