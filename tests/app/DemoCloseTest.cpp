// Closing the demo's window asks the exit question; Cancel plays on, Yes ends the run.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <string>

#include "tests/support/TempDir.h"

namespace kel {
namespace {

TEST(DemoClose, TheWindowsCloseAsksTheExitQuestion) {
  const struct {
    const char* answer;
    const char* halt;
  } cases[] = {{"cancel", R"("halt": "ticks")"}, {"yes", R"("halt": "closed")"}, {"close", R"("halt": "ticks")"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer);
    test::TempDir game, out;
    std::filesystem::copy(DEMO_GAME_DIR, game.path(), std::filesystem::copy_options::recursive);
    const std::string command = std::string(KELRUN_PATH) + " " + game.path().string() +
                                " --ticks 40 --seed 1 --input close@20 --answers " + c.answer + " --dump-state " +
                                (out / "state.json").string() + " >/dev/null 2>&1";
    const int raw = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(raw));
    EXPECT_EQ(WEXITSTATUS(raw), 0);
    const std::string state = out.Read("state.json");
    EXPECT_NE(state.find(std::string(R"({"kind":"exit","caption":"kel デモ","text":"ゲームを終了しますか？",)"
                                     R"("buttons":["終了する","タイトルへ","キャンセル"],"answer":")") +
                         c.answer + "\"}"),
              std::string::npos)
        << state.substr(0, 2000);
    EXPECT_NE(state.find(c.halt), std::string::npos);
  }
}

}  // namespace
}  // namespace kel
