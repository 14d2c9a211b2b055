// Every content tool answers --help on standard output with what its input may hold.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <string>

#include "tests/support/TempDir.h"

namespace kel {
namespace {

TEST(ToolHelp, GoesToStandardOutput) {
  test::TempDir dir;
  const struct {
    const char* path;
    const char* mentions;  // something its input may hold
  } tools[] = {
      {KELPACK_PATH, "data15.pack"},    {KELANIM_PATH, "key kinds"}, {KELIMAGE_PATH, "demo"},
      {KELOGG_PATH, "*looptime"},   {KELMODEL_PATH, "gem"},      {KELMOVIE_PATH, "theora"},
  };
  for (const auto& tool : tools) {
    const std::string command = std::string("'") + tool.path + "' --help > '" + (dir / "out").string() + "' 2> '" +
                                (dir / "err").string() + "'";
    const int status = std::system(command.c_str());
    EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 0) << tool.path;
    EXPECT_EQ(dir.Read("out").rfind("usage: ", 0), 0u) << tool.path;
    EXPECT_NE(dir.Read("out").find(tool.mentions), std::string::npos) << tool.path;
    EXPECT_EQ(dir.Read("err"), "") << tool.path;
  }
}

}  // namespace
}  // namespace kel
