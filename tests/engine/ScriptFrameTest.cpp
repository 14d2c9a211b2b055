// The script frame on the virtual clock: waits and their timing, clicks, play modes, key
// actions, frame events, label calls and the wait indicator.

#include <gtest/gtest.h>

#include "engine/interpreter/KelReader.h"
#include "engine/interpreter/ScriptThread.h"
#include "foundation/ErrorLog.h"
#include "foundation/SystemData.h"
#include "graphics/NullGraphic.h"
#include "scene/Input.h"
#include "scene/NullScene.h"
#include "scene/SystemKey.h"
#include "tests/engine/ScriptHarness.h"

namespace kel {
namespace {

// Runs `script` after "@@top" with 10 ms frames and returns how many frames passed
// before "done" became 1 (-1 when it never did within `limit` frames).
int FramesUntilDone(const std::string& script, int limit = 100) {
  test::ScriptHarness h;
  h.AddScript("StartUp.s", "@@top\n\\gvar,int,done\n" + script + "\\cal,done=1\n\\wait,999999\n");
  if (!h.Start()) return -2;
  for (int frame = 1; frame <= limit; ++frame) {
    h.Run(1, 10);
    if (h.Int("done") == 1) return frame;
  }
  return -1;
}

TEST(ScriptFrame, WaitTiming) {
  struct {
    const char* script;
    int frames;
  } cases[] = {
      {"\\wait,100\n", 11},  // started in frame 1, counted down by 10 ms a frame
      {"\\wait,0\n", 1},     // no wait
      {"\\wait,5\n", 2},
      // "\time" waits for the play clock (10 ms after frame 1), not for a countdown.
      {"\\time,50\n", 5},
      {"\\time,0\n", 2},
      {"\\clk,30\n", 4},
      {"\\clk,30,100\n", 4},
      {"\\btn,20\n", 3},
      {"\\skip,40\n\\wait,60\n", 3},
      {"\\zero\n\\wait,20\n", 4},  // the next frame's time is dropped
  };
  for (const auto& c : cases) EXPECT_EQ(FramesUntilDone(c.script), c.frames) << c.script;
}

TEST(ScriptFrame, SoundWaits) {
  test::ScriptHarness h;
  NullStreamChannels& streams = h.sound.StreamChannels();
  streams.At(2)->status = 2;
  h.AddScript("StartUp.s", "@@top\n\\gvar,int,n\n\\wav,2\n\\cal,n=1\n\\sndt,2,500\n\\cal,n=2\n\\wait,9999\n");
  ASSERT_TRUE(h.Start());
  h.Run(3);
  EXPECT_EQ(h.Int("n"), 0);
  streams.At(2)->status = 1;
  h.Run(1);
  EXPECT_EQ(h.Int("n"), 1);
  streams.At(2)->status = 3;
  streams.At(2)->positionMs = 499.4;
  // The wait is for a position, not a countdown: time alone never ends it.
  h.Run(60);
  EXPECT_EQ(h.Int("n"), 1);
  streams.At(2)->positionMs = 499.6;  // rounded to 500
  h.Run(1);
  EXPECT_EQ(h.Int("n"), 2);
}

TEST(ScriptFrame, ClicksEndClickWaitsAndJumpFromTimeWaits) {
  test::ScriptHarness h;
  h.AddScript("StartUp.s",
              "@@top\n\\gvar,int,n\n\\clk,100\n\\cal,n=1\n\\time,99999,0,@@later\n\\cal,n=2\n@@later\n"
              "\\cal,n=n+10\n\\clk\n\\cal,n=n+100\n\\wait,9999\n");
  ASSERT_TRUE(h.Start());
  h.Run(3, 10);  // the click wait has 80 ms left
  h.Script().Click(0, 0, 1, false);
  EXPECT_EQ(h.Int("ResultClkInt"), 80);
  h.Run(1, 10);
  EXPECT_EQ(h.Int("n"), 1);
  h.Script().Click(0, 0, 1, false);  // the clock wait jumps to its label
  EXPECT_EQ(h.Int("ResultClkInt"), 40);
  h.Run(1, 10);
  EXPECT_EQ(h.Int("n"), 11);
  h.Script().Click(0, 0, 1, false);
  EXPECT_EQ(h.Int("ResultClkInt"), -1);  // no limit
  h.Run(1, 10);
  EXPECT_EQ(h.Int("n"), 111);
}

TEST(ScriptFrame, PausedTimeCountsOnceTowardsWaitsAndScene) {
  test::ScriptHarness h;
  h.AddScript("StartUp.s", "@@top\n\\wait,100\n");
  ASSERT_TRUE(h.Start());
  h.Run(1, 0);
  auto& graphic = dynamic_cast<NullGraphic&>(h.Script().Graphic());
  const int64_t before = graphic.updatedMs;
  h.Script().RunFrame(30, true, false);
  EXPECT_EQ(graphic.updatedMs - before, 30);
  h.Script().RunFrame(20, true, true);
  EXPECT_EQ(graphic.updatedMs - before, 50);
  EXPECT_EQ(h.Script().CurrentRoutine().WaitTime, 50);
  EXPECT_EQ(h.Script().State().PlayClock(), 50u);
}

TEST(ScriptFrame, LinesPerFrame) {
  test::ScriptHarness h;
  h.AddScript("StartUp.s", "@@top\n\\gvar,int,n\n\\cal,n++\n\\cal,n++\n\\cal,n++\n\\cal,n++\n\\wait,999\n");
  ASSERT_TRUE(h.Start());
  h.Script().State().SetLinesPerFrame(0);  // still one line a frame
  h.Run(4);
  EXPECT_EQ(h.Int("n"), 2);  // the label line and the declaration took two of the frames
  h.Script().State().SetLinesPerFrame(2);
  h.Run(1);
  EXPECT_EQ(h.Int("n"), 4);
}

TEST(ScriptFrame, AutoAndSkipClickForTheScript) {
  test::ScriptHarness h;
  SystemConfig().AutoPlayClickTime = 30;
  h.AddScript("StartUp.s", "@@top\n\\gvar,int,n\n\\clk\n\\cal,n=1\n\\clk\n\\cal,n=2\n\\wait,9999\n");
  ASSERT_TRUE(h.Start());
  h.Script().State().SetLockFlags(0);
  h.Script().State().SetPlayMode(kPlayAuto);
  h.Run(2, 10);  // the click time is still running down
  EXPECT_EQ(h.Int("n"), 0);
  h.Run(3, 10);
  EXPECT_EQ(h.Int("n"), 1);
  h.Script().State().SetPlayMode(kPlaySkip);
  h.Run(2, 10);
  EXPECT_EQ(h.Int("n"), 2);
  // The skip lock cancels skipping.
  h.Script().State().SetLockFlags(kLockSkip);
  h.Run(1, 10);
  EXPECT_EQ(h.Script().State().PlayMode(), kPlayNormal);
  SystemConfig().AutoPlayClickTime = 0;
}

TEST(ScriptFrame, KeyActionsPostRequestsUnlessLocked) {
  test::ScriptHarness h;
  h.AddScript("StartUp.s", "@@top\n\\wait,99999\n@@mine\n\\gvar,int,called\n\\cal,called=ParamCount\n\\ret\n");
  ASSERT_TRUE(h.Start());
  TKelSystemKey& keys = h.Script().SystemKeys();
  keys.Add(TInput::kDown | 0x1B, "Menu", "@@m", "", "");
  h.Run(10);  // past the input's start-up mute
  h.Key(0x1B, true);
  h.Script().State().SetLockFlags(kLockMenu);
  h.Run(1);
  EXPECT_EQ(h.Script().SystemRequest, 0);
  h.Script().State().SetLockFlags(0);
  h.Run(1);
  EXPECT_EQ(h.Script().SystemRequest, 4);
  EXPECT_EQ(h.Script().SystemRequestArg, "@@m");

  // An unknown action in the first pressed binding hides a later known one.
  keys.Clear();
  keys.Add(TInput::kDown | 0x1B, "nothing", "", "", "");
  keys.Add(TInput::kDown | 0x20, "Menu", "@@m", "", "");
  h.Key(0x20, true);
  h.Run(1);
  EXPECT_EQ(h.Script().SystemRequest, 0);

  // A binding aimed at the script calls its label and posts nothing.
  keys.Clear();
  keys.Add(TInput::kDown | 0x20, "custom", "@@mine", "self", "");
  h.Key(0x1B, false);
  h.Script().State().SetCustomLockMask(0);
  h.Run(1);
  EXPECT_EQ(h.Script().SystemRequest, 0);
  EXPECT_EQ(h.Int("called"), 1);
  EXPECT_EQ(h.Script().Thread().GetCount(), 1);
}

TEST(ScriptFrame, FrameEventsPreferTheEventLabel) {
  test::ScriptHarness h;
  h.AddScript("StartUp.s",
              "@@top\n\\wait,99999\n@@!OnFrameEvent\n\\cal,bang++\n\\ret\n"
              "@@OnFrameEvent\n\\cal,plain++\n\\ret\n@@endless\n\\cal,loops++\n\\jmp,@@endless\n");
  ASSERT_TRUE(h.Start());
  // Declared before the first frame, whose frame event runs before any line.
  h.Script().ExecCommand("\\gvar,int,bang,plain,loops");
  h.Run(3);
  EXPECT_EQ(h.Int("plain"), 0);
  EXPECT_GE(h.Int("bang"), 2);
  // A label call that never returns is cut off and unwound; the game goes on waiting.
  h.Script().FrameEventLabel = "@@endless";
  h.Run(1);
  EXPECT_EQ(h.Int("loops"), 21846);  // 65537 lines of three-line rounds
  EXPECT_EQ(h.Script().Thread().GetCount(), 1);
  EXPECT_EQ(h.Script().CurrentRoutine().WaitKind, kWaitTimed);
}

TEST(ScriptFrame, LabelCallsThatWaitOrJumpAway) {
  test::ScriptHarness h;
  h.AddScript("StartUp.s",
              "@@top\n\\gvar,int,n,after\n\\wait,99999\n\\cal,after=1\n@@waits\n\\cal,n=1\n\\wait,500\n\\cal,n=2\n\\ret\n"
              "@@goes\n\\go,@@elsewhere\n@@elsewhere\n\\cal,n=3\n\\wait,99999\n");
  ASSERT_TRUE(h.Start());
  h.Run(1);
  const int32_t line = h.Script().Reader().GetLineInLabel();
  h.Script().CallLabel("@@waits", "", "x");
  EXPECT_EQ(h.Int("n"), 1);
  // Given up at the wait: back in the caller, at the caller's place.
  EXPECT_EQ(h.Script().Thread().GetCount(), 1);
  EXPECT_EQ(h.Script().Reader().GetCurrentLabel(), "@@top");
  EXPECT_EQ(h.Script().Reader().GetLineInLabel(), line);
  EXPECT_EQ(h.Script().CurrentRoutine().WaitKind, kWaitTimed);
  // A "\go" inside the label takes the game with it; nothing is left to unwind (the
  // bottom routine keeps its wait).
  h.Script().CallLabel("@@nothere", "@@goes", "");
  EXPECT_EQ(h.Script().Thread().GetCount(), 1);
  EXPECT_EQ(h.Script().Reader().GetCurrentLabel(), "@@elsewhere");
  EXPECT_EQ(h.Script().CurrentRoutine().WaitKind, kWaitTimed);
  // Arguments with quotes and backslashes arrive whole.
  h.AddScript("StartUp.s", "@@top\n\\gvar,str,got\n\\wait,99999\n@@take\n\\cal,got=ParamStr[0]\n\\ret\n");
  test::ScriptHarness g;
  g.AddScript("StartUp.s", "@@top\n\\gvar,str,got\n\\wait,99999\n@@take\n\\cal,got=ParamStr[0]\n\\ret\n");
  ASSERT_TRUE(g.Start());
  g.Run(1);
  g.Script().CallLabel("@@take", "", "a\"b\\cal,x=1,c");
  EXPECT_EQ(g.Str("got"), "a\"b\\cal,x=1,c");
  EXPECT_EQ(g.FirstError(), "");
}

TEST(ScriptFrame, WaitIndicatorStates) {
  struct {
    const char* script;
    uint8_t mode;
    const char* state;
  } cases[] = {
      {"\\wait,999\n", kPlayNormal, "*OnWait"},
      {"\\clk\n", kPlayNormal, "*OnClick"},
      {"\\clk,500\n", kPlayNormal, "*Default"},
      {"\\btn\n", kPlaySkip, "*OnButton"},
      {"\\wav,0\n", kPlayNormal, "*Default"},  // the sound already stopped: no wait left
      {"\\wait,999\n", kPlayAuto, "*Default"},
  };
  for (const auto& c : cases) {
    test::ScriptHarness h;
    h.AddScript("StartUp.s", std::string("@@top\n") + c.script + "\\wait,999\n");
    ASSERT_TRUE(h.Start());
    auto& cursor = dynamic_cast<NullImageLib&>(h.Script().CursorImage());
    cursor.motions = {"*OnWait", "*OnClick", "*OnButton", "*OnAuto"};
    h.Script().State().SetLockFlags(0);
    h.Script().State().SetPlayMode(c.mode);
    h.Run(1);
    h.Run(1);
    EXPECT_EQ(cursor.state, c.state) << c.script;
  }
}

TEST(ScriptFrame, StopAndPlay) {
  test::ScriptHarness h;
  h.AddScript("StartUp.s",
              "@@top\n\\gvar,int,n,ev\n\\stop,@@ev,100\n\\cal,n=1\n\\wait,99999\n@@ev\n\\cal,ev++\n\\ret\n");
  ASSERT_TRUE(h.Start());
  h.Run(3, 10);
  EXPECT_EQ(h.Int("n"), 0);
  EXPECT_GE(h.Int("ev"), 2);  // the event label runs each frame of the pause
  EXPECT_EQ(h.Int("ResultStopInt"), 80);
  h.Run(10, 10);
  EXPECT_EQ(h.Int("n"), 1);
}

}  // namespace
}  // namespace kel
