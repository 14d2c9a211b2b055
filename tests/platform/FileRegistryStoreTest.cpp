// The registry kept in a file: keys and values found without regard to case, parents made
// with their children, recursive deletes, the game's read-only seed under the user's
// entries, the two roots that hold nothing, the text form read back, and a change killed
// midway leaving the old store whole.

#include "platform/posix/FileRegistryStore.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>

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

TEST(FileRegistryStore, UserDataFolderFollowsXdg) {
  const char* old = std::getenv("XDG_DATA_HOME");
  const std::string saved = old ? old : "";
  setenv("XDG_DATA_HOME", "/data/home", 1);
  EXPECT_EQ(UserDataFolder("demo"), std::filesystem::path("/data/home/demo"));
  setenv("XDG_DATA_HOME", "relative", 1);  // not absolute: ignored
  EXPECT_NE(UserDataFolder("demo"), std::filesystem::path("relative/demo"));
  if (old) setenv("XDG_DATA_HOME", saved.c_str(), 1);
  else unsetenv("XDG_DATA_HOME");
}

}  // namespace
}  // namespace kel::platform
