#include "engine/core/Form1.h"

#include <gtest/gtest.h>

#include "engine/core/SingleInstance.h"
#include "platform/VirtualKeys.h"
#include "platform/headless/NullWindow.h"
#include "platform/headless/VirtualClock.h"

namespace kel {
namespace {

// An engine that counts what the form asks of it.
class CountingEngine : public EngineCore {
 public:
  bool StartUp() override { ++starts; return startOk; }
  int Step() override { ++steps; return steps >= closeAfter ? 2 : 0; }
  void Repaint() override { ++repaints; }
  bool CloseQuery(bool) override { ++closeQueries; return allowClose; }
  void ActiveChange(bool a) override { active = a; }
  void MinimizeChange(bool m) override { ++minimizeChanges; minimized = m; }

  int starts = 0, steps = 0, repaints = 0, closeQueries = 0, minimizeChanges = 0;
  int closeAfter = 1000000;
  bool startOk = true, allowClose = true, active = true, minimized = false;
};

struct Fixture {
  Fixture() {
    window.Open(320, 240);
    auto e = std::make_unique<CountingEngine>();
    engine = e.get();
    form = std::make_unique<TForm1>(window, clock, std::move(e));
  }
  platform::NullWindow window;
  platform::VirtualClock clock;
  CountingEngine* engine;
  std::unique_ptr<TForm1> form;
};

TEST(Form1Test, FirstTickStartsThenSteps) {
  Fixture f;
  f.form->EngineTick();
  f.form->EngineTick();
  EXPECT_EQ(f.engine->starts, 1);
  EXPECT_EQ(f.engine->steps, 2);
  EXPECT_TRUE(f.form->Started());
}

TEST(Form1Test, FailedStartUpClosesWithError) {
  Fixture f;
  f.engine->startOk = false;
  EXPECT_EQ(f.form->Run(), 1);
  EXPECT_EQ(f.engine->steps, 0);
  EXPECT_FALSE(f.window.IsShowing());
}

TEST(Form1Test, ReenteredTickSleepsAndReturns) {
  Fixture f;
  f.form->EngineTick();
  f.form->SetBusy(true);
  uint32_t before = f.clock.NowMs();
  f.form->EngineTick();
  EXPECT_EQ(f.engine->steps, 1);
  EXPECT_EQ(f.clock.NowMs() - before, 4u);
}

TEST(Form1Test, StepTwoClosesTheForm) {
  Fixture f;
  f.engine->closeAfter = 3;
  EXPECT_EQ(f.form->Run(), 0);
  EXPECT_EQ(f.engine->steps, 3);
}

TEST(Form1Test, CloseRequestAsksTheEngine) {
  Fixture f;
  f.engine->allowClose = false;
  f.window.Push({platform::EventKind::CloseRequest});
  f.form->EngineTick();
  platform::Event e;
  while (f.window.PollEvent(e)) f.form->Dispatch(e);
  EXPECT_TRUE(f.window.IsShowing());
  f.engine->allowClose = true;
  f.window.Push({platform::EventKind::CloseRequest});
  EXPECT_EQ(f.form->Run(), 0);
  EXPECT_EQ(f.engine->closeQueries, 2);
}

TEST(Form1Test, WindowEventsReachTheEngine) {
  Fixture f;
  f.form->Dispatch({platform::EventKind::Deactivated});
  EXPECT_FALSE(f.engine->active);
  f.form->Dispatch({platform::EventKind::Minimized});
  f.form->Dispatch({platform::EventKind::Minimized});  // no change: stored only
  f.form->Dispatch({platform::EventKind::Restored});
  EXPECT_EQ(f.engine->minimizeChanges, 2);
  EXPECT_FALSE(f.engine->minimized);
  f.form->Dispatch({platform::EventKind::Expose});
  EXPECT_EQ(f.engine->repaints, 1);
}

TEST(Form1Test, SystemMenuKeysAreSwallowed) {
  for (uint16_t k : {vk::F10, vk::Menu, vk::LWin, vk::RWin, vk::Apps}) EXPECT_EQ(TForm1::FilterFormKey(k), 0) << k;
  for (uint16_t k : {vk::F1, vk::Return, uint16_t('A'), vk::Control}) EXPECT_EQ(TForm1::FilterFormKey(k), k);
}

TEST(SingleInstanceTest, NameIsFoldedFileName) {
  EXPECT_EQ(SingleInstanceName("/opt/Game/KelPlayer"), "Application_kelplayer");
  EXPECT_EQ(SingleInstanceName("C:\\Game\\Game.EXE"), "Application_game.exe");
  EXPECT_EQ(SingleInstanceName("kelplayer"), "Application_kelplayer");
}

}  // namespace
}  // namespace kel
