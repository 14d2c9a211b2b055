// Two slots' files exchanged, with each step of the exchange failing in turn: a failed
// exchange leaves both saves as they were, a finished one has them crossed.

#include "screens/SaveSlotFiles.h"

#include <gtest/gtest.h>

#include <map>

#include "tests/support/TempDir.h"
#include "platform/GameFileSystem.h"

namespace kel {
namespace {

// Files in memory; the n-th write or remove (from 1) fails when asked.
struct MemoryStore {
  std::map<std::string, std::string, std::less<>> files;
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
    s.remove = [this](std::string_view name) {
      if (++steps == failAt) return false;
      return files.erase(std::string(name)) > 0;
    };
    return s;
  }
};

TEST(SaveSlotFiles, ASwapNeverLosesASave) {
  const struct {
    bool a, b;  // which files exist
    int steps;  // the writes and removes of a swap that goes through
  } rows[] = {{true, true, 2}, {true, false, 2}, {false, true, 2}};
  for (const auto& row : rows) {
    std::map<std::string, std::string, std::less<>> before;
    if (row.a) before["A.svd"] = "save a";
    if (row.b) before["B.svd"] = "save b";
    // Every step failing in turn: all as it was.
    for (int failAt = 1; failAt <= row.steps; ++failAt) {
      MemoryStore m{before, failAt};
      EXPECT_FALSE(SwapSaveFiles(m.Store(), "A.svd", "B.svd")) << row.a << row.b << failAt;
      EXPECT_EQ(m.files, before) << row.a << row.b << " step " << failAt << " failed";
    }
    MemoryStore m{before};
    EXPECT_TRUE(SwapSaveFiles(m.Store(), "A.svd", "B.svd"));
    std::map<std::string, std::string, std::less<>> crossed;
    if (row.a) crossed["B.svd"] = "save a";
    if (row.b) crossed["A.svd"] = "save b";
    EXPECT_EQ(m.files, crossed) << row.a << row.b;
    EXPECT_EQ(m.steps, row.steps);
  }
  MemoryStore none;
  EXPECT_TRUE(SwapSaveFiles(none.Store(), "A.svd", "B.svd")) << "nothing to move";
  MemoryStore same{{{"A.svd", "a"}}, 1};
  EXPECT_TRUE(SwapSaveFiles(same.Store(), "A.svd", "a.SVD")) << "one file under two spellings";
  EXPECT_EQ(same.steps, 0);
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
