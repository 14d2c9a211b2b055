#include "platform/GameFileSystem.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <vector>

#include "platform/Cp932.h"
#include "tests/support/TempDir.h"

namespace kel::platform {
namespace {

TEST(Cp932, RoundTripAndBadBytes) {
  std::string cp932 = "\x83\x5C\x83\x74\x83\x67" "abc";  // ソフトabc
  std::string utf8 = Cp932ToUtf8(cp932);
  EXPECT_EQ(utf8, "\xE3\x82\xBD\xE3\x83\x95\xE3\x83\x88" "abc");
  EXPECT_EQ(Utf8ToCp932(utf8), cp932);
  EXPECT_EQ(Cp932ToUtf8("a\x85\x40" "b"), "a\xEF\xBF\xBD" "b");  // unassigned code
  EXPECT_EQ(Utf8ToCp932("x\xF0\x9F\x98\x80y"), "x?y");             // no CP932 form
}

TEST(GameFileSystemTest, ResolvesWithoutCaseAndStaysInRoot) {
  test::TempDir dir;
  dir.Write("GameData/System/Config.txt", "k=v");
  dir.Write("\xE3\x82\xBD/a.txt", "so");  // folder "ソ" (0x83 0x5C in CP932)
  GameFileSystem fs(dir.path());
  struct Case {
    const char* name;
    bool found;
  } cases[] = {
      {"GameData\\System\\Config.txt", true},
      {"gamedata/system/CONFIG.TXT", true},
      {"\\GameData\\\\System\\config.txt", true},
      {"GameData\\x\\..\\System\\config.txt", true},
      {"GameData\\System\\missing.txt", false},
      {"..\\outside.txt", false},
      {"GameData\\..\\..\\x", false},
      {"\x83\x5C\\a.txt", true},
  };
  for (const auto& c : cases) EXPECT_EQ(fs.IsFile(c.name), c.found) << c.name;
  std::string bytes;
  ASSERT_TRUE(fs.ReadFile("GAMEDATA\\SYSTEM\\CONFIG.TXT", bytes));
  EXPECT_EQ(bytes, "k=v");
  auto names = fs.List("");
  EXPECT_NE(std::find(names.begin(), names.end(), std::string("\x83\x5C")), names.end());
}

// With the engine's folding installed, loose names match as archive names do: here a fold
// that also lowers the full-width "Ａ" (0x82 0x60) to "ａ" (0x82 0x81).
TEST(GameFileSystemTest, NamesFoldByTheInstalledRule) {
  test::TempDir dir;
  dir.Write("\xEF\xBC\xA1.txt", "wide");  // Ａ.txt
  GameFileSystem fs(dir.path());
  EXPECT_TRUE(fs.IsFile("\x82\x60.TXT"));
  EXPECT_FALSE(fs.IsFile("\x82\x81.txt"));  // ASCII folding alone keeps the full-width capital
  fs.SetNameFold([](std::string_view name) {
    std::string out;
    for (size_t i = 0; i < name.size(); ++i) {
      const auto c = static_cast<unsigned char>(name[i]);
      if (c == 0x82 && i + 1 < name.size() && static_cast<unsigned char>(name[i + 1]) >= 0x60 &&
          static_cast<unsigned char>(name[i + 1]) <= 0x79) {
        out += name[i];
        out += static_cast<char>(name[++i] + 0x21);
      } else {
        out += static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
      }
    }
    return out;
  });
  EXPECT_TRUE(fs.IsFile("\x82\x81.txt"));
  EXPECT_TRUE(fs.IsFile("\x82\x60.TXT"));
}

TEST(GameFileSystemTest, WritesAtomicallyIntoExistingFolders) {
  test::TempDir dir;
  dir.Write("SaveData/old.svd", "old");
  GameFileSystem fs(dir.path());
  ASSERT_TRUE(fs.WriteFile("savedata\\old.svd", "new"));
  EXPECT_EQ(dir.Read("SaveData/old.svd"), "new");
  ASSERT_TRUE(fs.WriteFile("SaveData\\Sub\\n.dat", "x"));
  EXPECT_EQ(dir.Read("SaveData/Sub/n.dat"), "x");
  EXPECT_FALSE(fs.WriteFile("..\\escape", "x"));
  // A failed write leaves the old file as it was.
  EXPECT_FALSE(WriteHostFileAtomic(dir / "nofolder" / "f", "x"));
  EXPECT_EQ(dir.Read("SaveData/old.svd"), "new");
  for (auto& e : std::filesystem::directory_iterator(dir / "SaveData")) {
    EXPECT_EQ(e.path().string().find(".tmp"), std::string::npos);  // no temporaries left
  }
}

}  // namespace
}  // namespace kel::platform

namespace kel::platform {
namespace {

TEST(GameFileSystemTest, ListingsFollowTheEnginesOwnWrites) {
  test::TempDir dir;
  dir.Write("SaveData/a.svd", "a");
  GameFileSystem fs(dir.path());
  EXPECT_TRUE(fs.IsFile("savedata\\A.SVD"));
  EXPECT_FALSE(fs.IsFile("SaveData\\b.svd"));  // the folder is listed now
  ASSERT_TRUE(fs.WriteFile("SAVEDATA\\b.svd", "b"));
  EXPECT_TRUE(fs.IsFile("savedata\\B.svd"));
  EXPECT_TRUE(fs.Remove("savedata\\a.svd"));
  EXPECT_FALSE(fs.IsFile("SaveData\\a.svd"));
  dir.Write("SaveData/c.svd", "c");  // behind the engine's back
  EXPECT_FALSE(fs.IsFile("SaveData\\c.svd"));
  fs.Refresh();
  EXPECT_TRUE(fs.IsFile("SaveData\\C.svd"));
}

// A game folder may hold links (archives keep them): its files are read through them, but no
// change goes through one, whatever the case of the name; each refusal is reported.
TEST(GameFileSystemTest, ChangesNeverGoThroughALink) {
  test::TempDir game, outside;
  outside.Write("victim.txt", "theirs");
  outside.Write("words.txt", "read through the link");
  game.Write("SaveData/own.svd", "own");
  std::filesystem::create_directory_symlink(outside.path(), game / "link");
  std::filesystem::create_directory_symlink(outside.path(), game / "SaveData" / "linkdir");
  std::filesystem::create_symlink(outside / "victim.txt", game / "SaveData" / "victim.svd");
  const auto before = test::FolderTree(outside.path());
  GameFileSystem fs(game.path());
  std::vector<std::string> refused;
  fs.SetRefusalHandler([&](std::string_view name) { refused.emplace_back(name); });
  const char* names[] = {"link\\x.txt",         "LINK\\new\\x.txt",      "SaveData\\linkdir\\s.svd",
                         "savedata\\LinkDir\\victim.txt", "SaveData\\victim.svd", "..\\x.txt"};
  for (const char* name : names) EXPECT_FALSE(fs.WriteFile(name, "mine")) << name;
  EXPECT_FALSE(fs.CreateFolder("link\\made"));
  EXPECT_FALSE(fs.Remove("SaveData\\linkdir\\victim.txt"));
  EXPECT_EQ(test::FolderTree(outside.path()), before);
  EXPECT_EQ(refused.size(), std::size(names) + 2);
  EXPECT_EQ(refused.front(), "link\\x.txt");
  // Reads of the game's own files may go through its links; its other files change as ever.
  std::string bytes;
  EXPECT_TRUE(fs.ReadFile("Link\\Words.txt", bytes));
  EXPECT_EQ(bytes, "read through the link");
  EXPECT_TRUE(fs.WriteFile("savedata\\OWN.svd", "new"));
  EXPECT_EQ(game.Read("SaveData/own.svd"), "new");
  EXPECT_TRUE(fs.WriteFile("SaveData\\Sub\\n.svd", "n"));
  EXPECT_EQ(game.Read("SaveData/Sub/n.svd"), "n");
  EXPECT_TRUE(fs.Remove("SaveData\\victim.svd"));  // the link itself goes
  EXPECT_EQ(outside.Read("victim.txt"), "theirs");
  EXPECT_EQ(refused.size(), std::size(names) + 2);
}

// A file over the bound of its kind is refused and reported, not read.
TEST(GameFileSystemTest, WholeFileReadsHaveABound) {
  test::TempDir dir;
  dir.Write("a.dat", std::string(100, 'x'));
  GameFileSystem fs(dir.path());
  std::string reported;
  fs.SetOversizeHandler([&](std::string_view name, uint64_t size, uint64_t bound) {
    reported = std::string(name) + ":" + std::to_string(size) + "/" + std::to_string(bound);
  });
  std::string bytes;
  EXPECT_TRUE(fs.ReadFile("a.dat", bytes, 100));
  EXPECT_EQ(bytes.size(), 100u);
  EXPECT_EQ(reported, "");
  EXPECT_FALSE(fs.ReadFile("a.dat", bytes, 99));
  EXPECT_EQ(reported, "a.dat:100/99");
  bool tooLarge = false;
  EXPECT_FALSE(ReadHostFile(dir.path() / "a.dat", bytes, 10, &tooLarge));
  EXPECT_TRUE(tooLarge);
  EXPECT_FALSE(ReadHostFile(dir.path() / "none", bytes, 10, &tooLarge));
  EXPECT_FALSE(tooLarge);
}

}  // namespace
}  // namespace kel::platform

namespace kel::platform {
namespace {

// A move takes a free name whole: never over a file, never through a link or out of the game
// folder, and every failure is told.
TEST(GameFileSystemTest, RenamesOnlyToAFreeName) {
  test::TempDir dir, outside;
  dir.Write("SaveData/a.svd", "a");
  dir.Write("SaveData/b.svd", "b");
  std::filesystem::create_directory_symlink(outside.path(), dir / "SaveData" / "linkdir");
  GameFileSystem fs(dir.path());
  std::vector<std::string> told, refused;
  fs.SetWriteFailureHandler([&](std::string_view name, std::string_view reason) {
    told.push_back(std::string(name) + "|" + std::string(reason));
  });
  fs.SetRefusalHandler([&](std::string_view name) { refused.emplace_back(name); });
  EXPECT_FALSE(fs.Rename("SaveData\\a.svd", "savedata\\B.SVD"));
  EXPECT_FALSE(fs.Rename("SaveData\\none.svd", "SaveData\\c.svd"));
  EXPECT_FALSE(fs.Rename("SaveData\\a.svd", "..\\c.svd"));
  EXPECT_FALSE(fs.Rename("SaveData\\a.svd", "SaveData\\LinkDir\\c.svd"));
  EXPECT_EQ(told, (std::vector<std::string>{"SaveData\\a.svd|not moved to savedata\\B.SVD: the name is taken",
                                            "SaveData\\none.svd|not moved to SaveData\\c.svd: the file to move is missing"}));
  EXPECT_EQ(refused, (std::vector<std::string>{"SaveData\\a.svd", "SaveData\\a.svd"}));
  EXPECT_EQ(dir.Read("SaveData/b.svd"), "b");
  EXPECT_TRUE(std::filesystem::is_empty(outside.path()));
  ASSERT_TRUE(fs.Rename("savedata\\A.svd", "SaveData\\c.svd"));
  EXPECT_FALSE(fs.IsFile("SaveData\\a.svd"));
  EXPECT_EQ(dir.Read("SaveData/c.svd"), "a");
  EXPECT_EQ(told.size(), 2u);
}

// A write past the file size limit fails as one on a full disk does: the old file stays,
// the failure is told with the file's name and the reason, and the process lives on.
TEST(GameFileSystemTest, AWritePastTheSizeLimitFailsAndIsTold) {
  test::TempDir dir;
  dir.Write("SaveData/a.svd", "old");
  int pipe[2];
  ASSERT_EQ(::pipe(pipe), 0);
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    LetOversizeWritesFail();
    const rlimit limit{4096, 4096};
    setrlimit(RLIMIT_FSIZE, &limit);
    GameFileSystem fs(dir.path());
    std::string told;
    fs.SetWriteFailureHandler([&](std::string_view name, std::string_view reason) {
      told = std::string(name) + "|" + std::string(reason);
    });
    const bool written = fs.WriteFile("SaveData\\a.svd", std::string(10000, 'x'));
    if (written) told = "written";
    (void)!::write(pipe[1], told.data(), told.size());
    _exit(0);
  }
  ::close(pipe[1]);
  std::string told;
  char buffer[256];
  for (ssize_t n; (n = ::read(pipe[0], buffer, sizeof buffer)) > 0;) told.append(buffer, static_cast<size_t>(n));
  ::close(pipe[0]);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
  EXPECT_EQ(told, "SaveData\\a.svd|not written: cannot write the file: File too large");
  EXPECT_EQ(dir.Read("SaveData/a.svd"), "old");
  for (auto& e : std::filesystem::directory_iterator(dir / "SaveData")) EXPECT_EQ(e.path().filename(), "a.svd");
}

}  // namespace
}  // namespace kel::platform
