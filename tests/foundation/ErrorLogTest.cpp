#include "foundation/ErrorLog.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "tests/support/TempDir.h"

namespace kel {
namespace {

class ErrorLogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetErrorLogFolder(dir_.path());
    ClearErrorLog();
    SetErrorFlag(false);
  }
  void TearDown() override { SetErrorLogFolder("."); ClearErrorLog(); }
  test::TempDir dir_;
};

TEST_F(ErrorLogTest, FormatsFlagsAndTruncatesOnFirstLine) {
  dir_.Write("ERRORLOG.txt", "old run\r\n");
  LogError("first");
  EXPECT_TRUE(ErrorFlag());
  LogError("ctx", "second");
  EXPECT_EQ(dir_.Read("ERRORLOG.txt"), "[ERROR]:first\r\n[ERROR]ctx:second\r\n");
  EXPECT_EQ(ErrorLogLines().size(), 2u);
  // A clear (an engine reset) empties the lines in memory; the file keeps every line of the run.
  ClearErrorLog();
  LogError("third");
  EXPECT_EQ(ErrorLogLines(), std::vector<std::string>{"[ERROR]:third"});
  EXPECT_EQ(dir_.Read("ERRORLOG.txt"), "[ERROR]:first\r\n[ERROR]ctx:second\r\n[ERROR]:third\r\n");
  // A new run (the log pointed at its game folder) starts the file anew.
  SetErrorLogFolder(dir_.path());
  LogError("fourth");
  EXPECT_EQ(dir_.Read("ERRORLOG.txt"), "[ERROR]:fourth\r\n");
}

// A warning is logged like an error but leaves the flag alone, so the game is not halted.
TEST_F(ErrorLogTest, WarningsAreLoggedWithoutRaisingTheFlag) {
  LogWarning("no sound device");
  LogWarning("save", "damaged");
  EXPECT_FALSE(ErrorFlag());
  EXPECT_EQ(dir_.Read("ERRORLOG.txt"), "[WARNING]:no sound device\r\n[WARNING]save:damaged\r\n");
  EXPECT_EQ(ErrorLogLines().size(), 2u);
}

TEST_F(ErrorLogTest, UnwritableFolderIsSwallowed) {
  if (geteuid() == 0) {
    // root writes anywhere: point the log at a folder that does not exist instead.
    SetErrorLogFolder(dir_ / "missing" / "deeper");
  } else {
    std::filesystem::permissions(dir_.path(), std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  }
  EXPECT_NO_THROW(LogError("lost"));
  EXPECT_TRUE(ErrorFlag());
  ASSERT_EQ(ErrorLogLines().size(), 1u);
  EXPECT_EQ(ErrorLogLines()[0], "[ERROR]:lost");
}

// Memory keeps the first lines and counts the rest; the file still gets every line.
TEST_F(ErrorLogTest, MemoryKeepsTheFirstLinesAndCountsTheRest) {
  for (size_t i = 0; i < kKeptErrorLogLines + 3; ++i) LogError(std::to_string(i));
  ASSERT_EQ(ErrorLogLines().size(), kKeptErrorLogLines);
  EXPECT_EQ(ErrorLogLines().back(), "[ERROR]:" + std::to_string(kKeptErrorLogLines - 1));
  EXPECT_EQ(DroppedErrorLogLines(), 3u);
  const std::string file = dir_.Read("ERRORLOG.txt");
  EXPECT_EQ(file.substr(0, 11), "[ERROR]:0\r\n");
  EXPECT_NE(file.find("[ERROR]:" + std::to_string(kKeptErrorLogLines + 2) + "\r\n"), std::string::npos);
  ClearErrorLog();
  EXPECT_EQ(DroppedErrorLogLines(), 0u);
  LogError("again");
  EXPECT_EQ(ErrorLogLines().size(), 1u);
}

}  // namespace
}  // namespace kel
