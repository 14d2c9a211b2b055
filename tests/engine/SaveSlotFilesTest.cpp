// Two slots' files exchanged: with each step of the exchange failing in turn, and with the
// process killed after each step. A failed exchange leaves both saves as they were, a
// finished one has them crossed, and one cut short is finished by the next look (start-up,
// the next save): no save is ever lost or left as a stray file.

#include "engine/interpreter/SaveSlotFiles.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <map>

#include "foundation/ErrorLog.h"
#include "foundation/SystemData.h"
#include "platform/GameFileSystem.h"
#include "screens/KelSaveFile.h"
#include "tests/engine/EngineRig.h"
#include "tests/support/TempDir.h"

namespace kel {
namespace {

using SaveFolder = std::map<std::string, std::string, std::less<>>;

// SaveFolder in memory; the n-th write, rename or remove (from 1) fails when asked.
struct MemoryStore {
  SaveFolder files;
  int failAt = 0, steps = 0;
  SaveFileStore Store() {
    SaveFileStore s;
    s.exists = [this](std::string_view name) { return files.count(std::string(name)) > 0; };
    s.read = [this](std::string_view name, std::string& bytes) {
      auto it = files.find(name);
      if (it == files.end()) return false;
      bytes = it->second;
      return true;
    };
    s.write = [this](std::string_view name, std::string_view bytes) {
      if (++steps == failAt) return false;
      files[std::string(name)] = bytes;
      return true;
    };
    s.rename = [this](std::string_view from, std::string_view to) {
      if (++steps == failAt || !files.count(std::string(from)) || files.count(std::string(to))) return false;
      files[std::string(to)] = files[std::string(from)];
      files.erase(std::string(from));
      return true;
    };
    s.remove = [this](std::string_view name) {
      if (++steps == failAt) return false;
      return files.erase(std::string(name)) > 0;
    };
    return s;
  }
};

SaveFolder Crossed(const SaveFolder& before) {
  SaveFolder crossed;
  if (before.count("S\\A.svd")) crossed["S\\B.svd"] = before.at("S\\A.svd");
  if (before.count("S\\B.svd")) crossed["S\\A.svd"] = before.at("S\\B.svd");
  return crossed;
}

TEST(SaveSlotFiles, ASwapNeverLosesASave) {
  const struct {
    bool a, b;  // which files exist
    int steps;  // the writes, renames and removes of a swap that goes through
  } rows[] = {{true, true, 5}, {true, false, 1}, {false, true, 1}};
  for (const auto& row : rows) {
    SaveFolder before;
    if (row.a) before["S\\A.svd"] = "save a";
    if (row.b) before["S\\B.svd"] = "save b";
    // Every step failing in turn: as it was, or crossed when only the last tidying failed;
    // a note left behind goes at the next look.
    for (int failAt = 1; failAt <= row.steps; ++failAt) {
      MemoryStore m{before, failAt};
      const bool swapped = SwapSaveFiles(m.Store(), "S\\A.svd", "S\\B.svd");
      EXPECT_EQ(swapped, failAt == 5) << row.a << row.b << failAt;
      EXPECT_TRUE(FinishSaveSwap(m.Store(), "S"));
      EXPECT_EQ(m.files, swapped ? Crossed(before) : before) << row.a << row.b << " step " << failAt << " failed";
    }
    MemoryStore m{before};
    EXPECT_TRUE(SwapSaveFiles(m.Store(), "S\\A.svd", "S\\B.svd"));
    EXPECT_EQ(m.files, Crossed(before)) << row.a << row.b;
    EXPECT_EQ(m.steps, row.steps);
  }
  MemoryStore none;
  EXPECT_TRUE(SwapSaveFiles(none.Store(), "S\\A.svd", "S\\B.svd")) << "nothing to move";
  MemoryStore same{{{"S\\A.svd", "a"}}, 1};
  EXPECT_TRUE(SwapSaveFiles(same.Store(), "S\\A.svd", "s\\a.SVD")) << "one file under two spellings";
  EXPECT_EQ(same.steps, 0);
}

// A note that names no files is dropped (it holds no save); one whose exchange cannot be
// finished (both names taken again) leaves every file where it is and says so.
TEST(SaveSlotFiles, NotesThatCannotBeFollowed) {
  test::TempDir logs;
  SetErrorLogFolder(logs.path());
  ClearErrorLog();
  MemoryStore garbage{{{"S\\SaveSwap.txt", "no names"}, {"S\\A.svd.swap", "a"}}};
  EXPECT_TRUE(FinishSaveSwap(garbage.Store(), "S"));
  EXPECT_EQ(garbage.files, (SaveFolder{{"S\\A.svd.swap", "a"}}));
  const SaveFolder stuck{{"S\\SaveSwap.txt", "S\\A.svd\r\nS\\B.svd\r\n"}, {"S\\A.svd.swap", "a"}, {"S\\A.svd", "new"},
                    {"S\\B.svd", "b"}};
  MemoryStore m{stuck};
  EXPECT_FALSE(FinishSaveSwap(m.Store(), "S"));
  EXPECT_EQ(m.files, stuck);
  EXPECT_FALSE(SwapSaveFiles(m.Store(), "S\\A.svd", "S\\B.svd")) << "a new exchange waits for the old one";
  EXPECT_EQ(m.files, stuck);
  ASSERT_EQ(ErrorLogLines().size(), 3u);
  EXPECT_EQ(ErrorLogLines()[1].rfind("[WARNING]S\\SaveSwap.txt:the exchange of S\\A.svd and S\\B.svd could not be", 0), 0u);
  ClearErrorLog();
  SetErrorLogFolder(".");
}

// The files of the save folder and their bytes.
SaveFolder Folder(const test::TempDir& dir) {
  SaveFolder files;
  for (const auto& entry : std::filesystem::directory_iterator(dir / "SaveData")) {
    const std::string name = entry.path().filename().string();
    files[name] = dir.Read("SaveData/" + name);
  }
  return files;
}

// The exchange in a child process that is killed after its n-th change to the folder.
void SwapKilledAfter(const std::filesystem::path& root, int changes) {
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    platform::GameFileSystem files(root);
    SaveFileStore store = SaveFileStore::On(files), real = store;
    int done = 0;
    auto step = [&](bool ok) {
      if (++done == changes) raise(SIGKILL);
      return ok;
    };
    store.write = [&](std::string_view n, std::string_view b) { return step(real.write(n, b)); };
    store.rename = [&](std::string_view f, std::string_view t) { return step(real.rename(f, t)); };
    store.remove = [&](std::string_view n) { return step(real.remove(n)); };
    _exit(SwapSaveFiles(store, "SaveData\\SaveData0.svd", "SaveData\\SaveData5.svd") ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  if (changes <= 5) {
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << changes;
  } else {
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
}

TEST(SaveSlotFiles, KilledAfterEachStepTheNextLookFinishesTheExchange) {
  const SaveFolder before{{"SaveData0.svd", "save a"}, {"SaveData5.svd", "save b"}};
  const SaveFolder crossed{{"SaveData0.svd", "save b"}, {"SaveData5.svd", "save a"}};
  // Kills after the note, after each of the three renames, after the note's removal, and none.
  for (int changes = 1; changes <= 6; ++changes) {
    test::TempDir dir;
    for (const auto& [name, bytes] : before) dir.Write("SaveData/" + name, bytes);
    SwapKilledAfter(dir.path(), changes);
    platform::GameFileSystem files(dir.path());
    EXPECT_TRUE(FinishSaveSwap(SaveFileStore::On(files), "SaveData"));
    // Only the note's own write comes before any save moves.
    EXPECT_EQ(Folder(dir), changes == 1 ? before : crossed) << "killed after change " << changes;
  }
}

// A save cut short is finished by the next save to the folder and by start-up, before
// either looks at a slot.
TEST(SaveSlotFiles, TheNextSaveAndStartUpFinishTheExchange) {
  {
    test::TempDir dir;
    dir.Write("SaveData/SaveData0.svd", "save a");
    dir.Write("SaveData/SaveData5.svd", "save b");
    SwapKilledAfter(dir.path(), 2);  // the first save parked
    platform::GameFileSystem files(dir.path());
    KelSaveFile save(1);
    save.SetData("state");
    ASSERT_TRUE(save.SaveToFile(files, "SaveData\\SaveData0.svd", true, false));
    EXPECT_EQ(dir.Read("SaveData/SaveData5.svd"), "save a");
    EXPECT_FALSE(std::filesystem::exists(dir / "SaveData" / "SaveData0.svd.swap"));
    EXPECT_FALSE(std::filesystem::exists(dir / "SaveData" / "SaveSwap.txt"));
  }
  test::EngineRig rig(std::vector<tools::ArchiveEntry>{{"StartUp.s", "@@reset\r\n@@top\r\n\\wait,99999\r\n"}});
  rig.dir.Write("SaveData/SaveData0.svd", "save a");
  rig.dir.Write("SaveData/SaveData5.svd", "save b");
  SwapKilledAfter(rig.dir.path(), 3);  // the second save moved to the first one's name
  ASSERT_TRUE(rig.Start());
  EXPECT_EQ(Folder(rig.dir), (SaveFolder{{"SaveData0.svd", "save b"}, {"SaveData5.svd", "save a"}}));
}

TEST(SaveSlotFiles, OnTheGameFolder) {
  test::TempDir dir;
  platform::GameFileSystem files(dir.path());
  dir.Write("SaveData/SaveData0.svd", "zero");
  const SaveFileStore store = SaveFileStore::On(files);
  ASSERT_TRUE(SwapSaveFiles(store, "SaveData\\SaveData0.svd", "SaveData\\SaveData5.svd"));
  std::string bytes;
  EXPECT_FALSE(files.IsFile("SaveData\\SaveData0.svd"));
  ASSERT_TRUE(files.ReadFile("SaveData\\SaveData5.svd", bytes));
  EXPECT_EQ(bytes, "zero");
}

}  // namespace
}  // namespace kel
