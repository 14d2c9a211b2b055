// The registry kept in a file: keys and values found without regard to case, parents made
// with their children, recursive deletes, the game's read-only seed under the user's
// entries, the two roots that hold nothing, the text form read back, a change killed
// midway leaving the old store whole, one store shared by games running at once, and no line
// or file of the user's lost.

#include "platform/posix/FileRegistryStore.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/Cp932.h"
#include "platform/GameFileSystem.h"
#include "tests/support/TempDir.h"

namespace kel::platform {
namespace {

constexpr uint32_t kClasses = 0x80000000, kUser = 0x80000001, kMachine = 0x80000002;

RegistryValue Int(int32_t v) { return {true, v, {}}; }
RegistryValue Text(std::string t) { return {false, 0, std::move(t)}; }

TEST(FileRegistryStore, KeysAndValuesIgnoreCase) {
  test::TempDir dir;
  FileRegistryStore store(dir.path() / "reg" / "registry.txt", "");
  EXPECT_TRUE(store.KeyExists(kUser, ""));  // a root always
  EXPECT_FALSE(store.KeyExists(kUser, "Software\\Kel"));
  ASSERT_TRUE(store.WriteValue(kUser, "Software\\Kel\\Demo", "Score", Int(-12)));
  ASSERT_TRUE(store.WriteValue(kUser, "\\SOFTWARE\\kel\\demo\\", "Name", Text("a\tb%c\r\n")));
  ASSERT_TRUE(store.WriteValue(kUser, "software\\KEL\\Demo", "SCORE", Int(1200)));  // the same value
  EXPECT_TRUE(store.KeyExists(kUser, "software\\kel"));                               // parents are made
  EXPECT_FALSE(store.KeyExists(kMachine, "Software\\Kel"));                           // roots are apart
  EXPECT_EQ(store.ReadValue(kUser, "SOFTWARE\\KEL\\DEMO", "score")->integer, 1200);
  EXPECT_EQ(store.ReadValue(kUser, "Software\\Kel\\Demo", "name")->text, "a\tb%c\r\n");
  EXPECT_FALSE(store.ReadValue(kUser, "Software\\Kel\\Demo", "none"));
  EXPECT_EQ(*store.ValueNames(kUser, "software\\kel\\demo"), (std::vector<std::string>{"Score", "Name"}));
  ASSERT_TRUE(store.CreateKey(kUser, "Software\\Kel\\Other"));
  EXPECT_EQ(*store.KeyNames(kUser, "Software\\Kel"), (std::vector<std::string>{"Demo", "Other"}));
  EXPECT_FALSE(store.KeyNames(kUser, "Software\\None"));
  // A double-byte name whose trail byte is "\" stays one part ("表" is 0x95 0x5C).
  const std::string table = Utf8ToCp932("表");
  ASSERT_TRUE(store.CreateKey(kUser, "Software\\" + table));
  EXPECT_TRUE(store.KeyExists(kUser, "software\\" + table));
  EXPECT_FALSE(store.KeyExists(kUser, "Software\\\x95"));

  // Everything reads back from the file.
  FileRegistryStore again(dir.path() / "reg" / "registry.txt", "");
  EXPECT_EQ(again.SkippedLines(), 0u);
  EXPECT_EQ(again.ReadValue(kUser, "Software\\Kel\\Demo", "Name")->text, "a\tb%c\r\n");
  EXPECT_EQ(again.ReadValue(kUser, "Software\\Kel\\Demo", "Score")->integer, 1200);
  EXPECT_TRUE(again.KeyExists(kUser, "Software\\Kel\\Other"));
  EXPECT_TRUE(again.KeyExists(kUser, "Software\\" + table));
}

TEST(FileRegistryStore, DeletesAreRecursive) {
  test::TempDir dir;
  FileRegistryStore store(dir.path() / "registry.txt", "");
  ASSERT_TRUE(store.WriteValue(kUser, "A\\B\\C", "v", Int(1)));
  ASSERT_TRUE(store.CreateKey(kUser, "A\\B\\D\\E"));
  ASSERT_TRUE(store.CreateKey(kUser, "A\\BB"));
  ASSERT_TRUE(store.WriteValue(kUser, "A", "keep", Int(2)));
  EXPECT_TRUE(store.DeleteKey(kUser, "a\\b"));
  for (const char* gone : {"A\\B", "A\\B\\C", "A\\B\\D", "A\\B\\D\\E"}) EXPECT_FALSE(store.KeyExists(kUser, gone)) << gone;
  EXPECT_TRUE(store.KeyExists(kUser, "A\\BB"));  // a sibling sharing the prefix stays
  EXPECT_EQ(store.ReadValue(kUser, "A", "keep")->integer, 2);
  EXPECT_FALSE(store.DeleteKey(kUser, "A\\B"));  // already gone
  EXPECT_FALSE(store.DeleteKey(kUser, ""));      // a root stays
  EXPECT_TRUE(store.DeleteValue(kUser, "A", "KEEP"));
  EXPECT_FALSE(store.DeleteValue(kUser, "A", "keep"));
  EXPECT_TRUE(store.KeyExists(kUser, "A"));
  FileRegistryStore again(dir.path() / "registry.txt", "");
  EXPECT_FALSE(again.KeyExists(kUser, "A\\B\\C"));
  EXPECT_TRUE(again.KeyExists(kUser, "A\\BB"));
}

TEST(FileRegistryStore, TheSeedAnswersAndStaysReadOnly) {
  test::TempDir dir;
  const std::string seed =
      "; the game's install entries\r\n"
      "HKEY_LOCAL_MACHINE\\SOFTWARE\\Maker\\Game\tInstallDir\tSZ\tC:\\Game\r\n"
      "HKEY_LOCAL_MACHINE\\SOFTWARE\\Maker\\Game\tVersion\tDWORD\t4294967295\r\n"
      "HKEY_LOCAL_MACHINE\\SOFTWARE\\Maker\\Patch\r\n"
      "HKEY_LOCAL_MACHINE\\SOFTWARE\\Bad\tx\tQWORD\t1\r\n"          // an unknown type
      "HKEY_LOCAL_MACHINE\\SOFTWARE\\Bad\tx\tDWORD\t4294967296\r\n"  // past 32 bits
      "HKEY_LOCAL_MACHINE\\SOFTWARE\\Bad\tx\tSZ\t%4\r\n"             // a cut escape
      "HKEY_NOWHERE\\x\r\n"
      "HKEY_DYN_DATA\\x\r\n"
      "HKEY_LOCAL_MACHINE\\SOFTWARE\\Bad\tx\r\n";
  FileRegistryStore store(dir.path() / "registry.txt", seed);
  EXPECT_EQ(store.SkippedLines(), 6u);
  EXPECT_FALSE(store.KeyExists(kMachine, "SOFTWARE\\Bad"));
  EXPECT_EQ(store.ReadValue(kMachine, "software\\maker\\game", "installdir")->text, "C:\\Game");
  EXPECT_EQ(store.ReadValue(kMachine, "SOFTWARE\\Maker\\Game", "Version")->integer, -1);
  EXPECT_EQ(*store.KeyNames(kMachine, "SOFTWARE\\Maker"), (std::vector<std::string>{"Game", "Patch"}));
  EXPECT_FALSE(store.DeleteKey(kMachine, "SOFTWARE\\Maker\\Patch"));
  EXPECT_FALSE(store.DeleteValue(kMachine, "SOFTWARE\\Maker\\Game", "Version"));
  // The user's entries lie over the seed's, and only they are written.
  ASSERT_TRUE(store.WriteValue(kMachine, "SOFTWARE\\Maker\\Game", "Version", Int(3)));
  EXPECT_EQ(store.ReadValue(kMachine, "SOFTWARE\\Maker\\Game", "Version")->integer, 3);
  EXPECT_EQ(*store.ValueNames(kMachine, "SOFTWARE\\Maker\\Game"), (std::vector<std::string>{"Version", "InstallDir"}));
  std::string written;
  ASSERT_TRUE(ReadHostFile(dir.path() / "registry.txt", written));
  EXPECT_EQ(written, "HKEY_LOCAL_MACHINE\\SOFTWARE\\Maker\\Game\tVersion\tDWORD\t3\n");
}

TEST(FileRegistryStore, TheEmptyRootsRefuseEverything) {
  test::TempDir dir;
  FileRegistryStore store(dir.path() / "registry.txt", "");
  for (uint32_t root : {0x80000004u, 0x80000006u, 0x80000007u, 0u}) {
    EXPECT_FALSE(store.KeyExists(root, "")) << root;
    EXPECT_FALSE(store.CreateKey(root, "x")) << root;
    EXPECT_FALSE(store.WriteValue(root, "x", "v", Int(1))) << root;
    EXPECT_FALSE(store.KeyNames(root, "")) << root;
  }
  EXPECT_TRUE(store.CreateKey(kClasses, ".kel"));
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "nothing"));
}

// A store already at its bound refuses a change that would take it past.
TEST(FileRegistryStore, AChangePastTheBoundIsRefused) {
  test::TempDir dir;
  FileRegistryStore store(dir.path() / "registry.txt", "");
  const std::string big(FileRegistryStore::kMaxBytes / 2, 'x');
  ASSERT_TRUE(store.WriteValue(kUser, "K", "a", Text(big)));
  EXPECT_FALSE(store.WriteValue(kUser, "K", "b", Text(big)));
  EXPECT_FALSE(store.ReadValue(kUser, "K", "b"));
  EXPECT_TRUE(store.WriteValue(kUser, "K", "a", Text("small")));
}

const char* killStep = nullptr;

TEST(FileRegistryStore, AChangeKilledMidwayLeavesTheOldStore) {
  test::TempDir dir;
  const auto file = dir.path() / "registry.txt";
  {
    FileRegistryStore store(file, "");
    ASSERT_TRUE(store.WriteValue(kUser, "Game", "HighScore", Int(100)));
  }
  for (const char* step : {"flush", "rename"}) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      killStep = step;
      SetAtomicWriteProbe([](const char* at) {
        if (std::strcmp(at, killStep) == 0) raise(SIGKILL);
      });
      FileRegistryStore store(file, "");
      store.WriteValue(kUser, "Game", "HighScore", Int(999));
      store.WriteValue(kUser, "Game", "Big", Text(std::string(1 << 20, 'z')));
      _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << step;
    FileRegistryStore back(file, "");
    EXPECT_EQ(back.SkippedLines(), 0u) << step;
    EXPECT_EQ(back.ReadValue(kUser, "Game", "HighScore")->integer, 100) << step;
  }
}

// Games share one store: what one writes the other reads at once, and games writing at the same
// moment lose no key of each other's (each change is made under the lock on the file as it is).
TEST(FileRegistryStore, GamesShareTheStoreAndLoseNoKey) {
  test::TempDir dir;
  const auto file = dir.path() / "kel" / "registry.txt";
  FileRegistryStore first(file, ""), sequel(file, "");
  ASSERT_TRUE(first.WriteValue(kUser, "Software\\Maker\\Series", "Cleared", Int(1)));
  EXPECT_EQ(sequel.ReadValue(kUser, "software\\maker\\series", "cleared")->integer, 1);
  ASSERT_TRUE(sequel.WriteValue(kUser, "Software\\Maker\\Series", "Sequel", Int(2)));
  ASSERT_TRUE(first.WriteValue(kUser, "Software\\Maker\\Series", "Cleared", Int(3)));
  EXPECT_EQ(sequel.ReadValue(kUser, "Software\\Maker\\Series", "Cleared")->integer, 3);
  EXPECT_EQ(first.ReadValue(kUser, "Software\\Maker\\Series", "Sequel")->integer, 2);

  constexpr int kGames = 4, kKeys = 25;
  pid_t games[kGames];
  for (int g = 0; g < kGames; ++g) {
    games[g] = fork();
    ASSERT_GE(games[g], 0);
    if (games[g] == 0) {
      FileRegistryStore store(file, "");
      bool ok = true;
      for (int k = 0; k < kKeys; ++k)
        ok = store.WriteValue(kUser, "Software\\Game" + std::to_string(g), "Key" + std::to_string(k), Int(k)) && ok;
      _exit(ok ? 0 : 1);
    }
  }
  for (pid_t game : games) {
    int status = 0;
    ASSERT_EQ(waitpid(game, &status, 0), game);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  FileRegistryStore after(file, "");
  for (int g = 0; g < kGames; ++g)
    EXPECT_EQ(after.ValueNames(kUser, "Software\\Game" + std::to_string(g))->size(), size_t{kKeys}) << g;
  EXPECT_EQ(after.ReadValue(kUser, "Software\\Maker\\Series", "Sequel")->integer, 2);
}

// A store that cannot be read whole is never written over: it is renamed aside, and named in a
// warning, before the first change writes a new one; the next such store goes beside it.
TEST(FileRegistryStore, AStoreNotReadWholeIsKeptAside) {
  test::TempDir dir;
  const auto file = dir.path() / "registry.txt";
  std::string big = "HKEY_CURRENT_USER\\Old\tv\tDWORD\t1\n";
  big.resize(FileRegistryStore::kMaxBytes + 1, ';');
  for (const char* aside : {"registry.txt.unread", "registry.txt.unread2"}) {
    dir.Write("registry.txt", big);
    std::vector<std::string> warnings;
    FileRegistryStore store(file, "", [&](std::string_view text) { warnings.emplace_back(text); });
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("cannot be read whole"), std::string::npos) << warnings[0];
    EXPECT_FALSE(store.KeyExists(kUser, "Old"));
    EXPECT_EQ(dir.Read("registry.txt"), big);  // reading alone changes nothing
    ASSERT_TRUE(store.WriteValue(kUser, "New", "v", Int(2)));
    ASSERT_EQ(warnings.size(), 2u);
    EXPECT_NE(warnings[1].find((dir / aside).string()), std::string::npos) << warnings[1];
    EXPECT_EQ(dir.Read(aside), big);
    EXPECT_EQ(dir.Read("registry.txt"), "HKEY_CURRENT_USER\\New\tv\tDWORD\t2\n");
  }
}

// Every line the reader cannot take (and every remark) is written back as it was.
TEST(FileRegistryStore, LinesNotUnderstoodAreWrittenBack) {
  test::TempDir dir;
  std::string deep = "HKEY_CURRENT_USER";
  for (size_t i = 0; i <= FileRegistryStore::kMaxDepth; ++i) deep += "\\k";
  const std::string unread[] = {
      "; a remark of the user's\r",
      "HKEY_CURRENT_USER\\A\tv\tQWORD\t1",
      "HKEY_CURRENT_USER\\A\tw\tDWORD\t4294967296",
      "HKEY_CURRENT_USER\\A\tx\tSZ\t%",
      "%",
      "HKEY_DYN_DATA\\A",
      "HKEY_CURRENT_USER\\A\tonly three\tSZ",
      deep,
  };
  std::string text = "HKEY_CURRENT_USER\\A\tkept\tDWORD\t7\n";
  for (const std::string& line : unread) text += line + "\n";
  dir.Write("registry.txt", text);
  FileRegistryStore store(dir.path() / "registry.txt", "");
  EXPECT_EQ(store.SkippedLines(), std::size(unread) - 1);  // the remark is no fault
  EXPECT_FALSE(store.WriteValue(kUser, deep.substr(18), "v", Int(1)));  // too deep for a change too
  ASSERT_TRUE(store.WriteValue(kUser, "A", "new", Int(8)));
  std::string expected = "HKEY_CURRENT_USER\\A\tkept\tDWORD\t7\nHKEY_CURRENT_USER\\A\tnew\tDWORD\t8\n";
  for (const std::string& line : unread) expected += line + "\n";
  EXPECT_EQ(dir.Read("registry.txt"), expected);
  EXPECT_FALSE(std::filesystem::exists(dir / "registry.txt.unread"));
}

TEST(FileRegistryStore, UserDataFolderFollowsXdg) {
  const char* old = std::getenv("XDG_DATA_HOME");
  const std::string saved = old ? old : "";
  setenv("XDG_DATA_HOME", "/data/home", 1);
  EXPECT_EQ(UserDataFolder(), std::filesystem::path("/data/home/kel"));
  setenv("XDG_DATA_HOME", "relative", 1);  // not absolute: ignored
  EXPECT_NE(UserDataFolder(), std::filesystem::path("relative/kel"));
  if (old) setenv("XDG_DATA_HOME", saved.c_str(), 1);
  else unsetenv("XDG_DATA_HOME");
}

}  // namespace
}  // namespace kel::platform
