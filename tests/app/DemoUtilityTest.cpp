// The demo's odds and ends, behind its title: a run counts itself and keeps its best total in the registry,
// reads its motto through a "file" object and sorts a list of fruit.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <string>

#include "tests/app/DemoGame.h"
#include "tests/app/DemoTitle.h"
#include "tests/support/TempDir.h"

namespace kel {
namespace {

// The values of a variable in the state document, as written there.
std::string Values(const std::string& state, const std::string& name) {
  const size_t at = state.find("\"name\":\"" + name + "\"");
  if (at == std::string::npos) return {};
  const size_t values = state.find("\"values\":[", at);
  const size_t end = state.find(']', values);
  return values == std::string::npos || end == std::string::npos ? std::string() : state.substr(values + 10, end - values - 10);
}

TEST(DemoUtility, RegistryTextFileAndList) {
  test::TempDir game, out;
  test::CopyDemoGame(game.path());
  const std::string command = std::string(KELRUN_PATH) + " " + game.path().string() + " --ticks " + std::to_string(test::kExtrasTicks + 10) +
                              " --seed 1 --input \"" + test::ExtrasInput() + "\" --dump-state " +
                              (out / "state.json").string() + " >/dev/null 2>&1";
  const int raw = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(raw));
  EXPECT_EQ(WEXITSTATUS(raw), 0);
  const std::string state = out.Read("state.json");
  EXPECT_EQ(Values(state, "demo_runs"), "1");
  EXPECT_EQ(Values(state, "demo_best"), "55");
  EXPECT_EQ(Values(state, "demo_motto"), "\"一歩ずつ、前へ。\"");
  EXPECT_EQ(Values(state, "demo_fruit"), "\"Apple,banana,fig,pear\"");
}

}  // namespace
}  // namespace kel
