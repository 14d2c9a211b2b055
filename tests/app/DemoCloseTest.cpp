// Closing the demo's window asks the exit question; "キャンセル" (and the question's own close
// box) plays on, "タイトルへ" starts the game over on its title, "終了する" ends the run. The
// title's "おわる" asks too.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <string>

#include "tests/app/DemoGame.h"
#include "tests/support/TempDir.h"

namespace kel {
namespace {

// One run of the demo with the given input and answers; its state document.
std::string RunDemo(const std::string& input, const std::string& answers, int ticks) {
  test::TempDir game, out;
  test::CopyDemoGame(game.path());
  const std::string command = std::string(KELRUN_PATH) + " " + game.path().string() + " --ticks " +
                              std::to_string(ticks) + " --seed 1 --input \"" + input + "\" --answers " + answers +
                              " --dump-state " + (out / "state.json").string() + " >/dev/null 2>&1";
  const int raw = std::system(command.c_str());
  EXPECT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0);
  return out.Read("state.json");
}

std::string ExitQuestion(const std::string& answer) {
  return std::string(R"({"kind":"exit","caption":"夕焼けの丘","text":"ゲームを終了しますか？",)"
                     R"("buttons":["終了する","タイトルへ","キャンセル"],"answer":")") +
         answer + "\"}";
}

TEST(DemoClose, TheWindowsCloseAsksTheExitQuestion) {
  const struct {
    const char* answer;
    const char* halt;
  } cases[] = {{"cancel", R"("halt": "ticks")"}, {"yes", R"("halt": "closed")"}, {"close", R"("halt": "ticks")"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer);
    const std::string state = RunDemo("close@20", c.answer, 40);
    EXPECT_NE(state.find(ExitQuestion(c.answer)), std::string::npos) << state.substr(0, 2000);
    EXPECT_NE(state.find(c.halt), std::string::npos);
  }
}

// Closed in the story's opening movie and answered "タイトルへ": the game is on its title again.
TEST(DemoClose, ToTheTitleFromTheStory) {
  const std::string state = RunDemo("move:320,260@8 click:320,260@10 close@60", "no", 90);
  EXPECT_NE(state.find(ExitQuestion("no")), std::string::npos) << state.substr(0, 2000);
  EXPECT_NE(state.find(R"("halt": "ticks")"), std::string::npos);
  EXPECT_NE(state.find(R"("label":"@@title")"), std::string::npos);
  EXPECT_NE(state.find(R"("name":"story_on","type":"","kind":"int","key":0,"flags":255,"dims":[1,1,1,1],"values":[0])"),
            std::string::npos);
}

// The title's "おわる" asks the quit question of the message table: "はい" ends the run, "いいえ"
// leaves the title waiting.
TEST(DemoClose, TheTitlesQuitButtonAsks) {
  for (const char* answer : {"yes", "no"}) {
    SCOPED_TRACE(answer);
    const std::string state = RunDemo("move:320,410@18 click:320,410@20", answer, 40);
    EXPECT_NE(state.find(std::string(R"({"kind":"box","caption":"夕焼けの丘","text":"ゲームを終了しますか？",)"
                                     R"("buttons":["はい","いいえ"],"answer":")") +
                         answer + "\"}"),
              std::string::npos)
        << state.substr(0, 2000);
    EXPECT_NE(state.find(answer == std::string("yes") ? R"("halt": "closed")" : R"("halt": "ticks")"), std::string::npos);
  }
}

}  // namespace
}  // namespace kel
