/*
 * Tests of TForm1, the form that drives an engine through EngineCore, and of SingleInstanceName.
 * CountingEngine records every call the form makes. Fixture wires a NullWindow and a VirtualClock
 * to a form that owns that engine, then gives the engine a pointer back to the form so it can read
 * the form's busy flag during a close query. Each test ticks the form, dispatches window events or
 * runs it to the end, then checks the counters and the window's state.
 */
#include "engine/core/Form1.h"

#include <gtest/gtest.h>

#include <string>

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
  // Once steps reaches closeAfter, Step returns 2, which makes the form close. Before that it
  // returns stepResult, so a test can ask for kCloseRequest on every tick.
  int Step() override { ++steps; return steps >= closeAfter ? 2 : stepResult; }
  void Repaint() override { ++repaints; }
  bool CloseQuery(bool byEngine) override {
    ++closeQueries;
    closeByEngine = byEngine;
    // The form pointer is null until Fixture sets it, so a close query before that records false.
    busyDuringClose = form && form->Busy();
    return allowClose;
  }
  void InputEvent(const platform::Event& e) override { keys.push_back(e.key); }
  void ActiveChange(bool a) override { active = a; }
  void MinimizeChange(bool m) override { ++minimizeChanges; minimized = m; }

  int starts = 0, steps = 0, repaints = 0, closeQueries = 0, minimizeChanges = 0;
  const TForm1* form = nullptr;
  bool closeByEngine = false, busyDuringClose = false;
  std::vector<uint16_t> keys;
  int stepResult = 0;
  // The default is large enough that Step never returns 2 unless a test lowers it.
  int closeAfter = 1000000;
  bool startOk = true, allowClose = true, active = true, minimized = false;
};

struct Fixture {
  Fixture() {
    window.Open(320, 240);
    auto e = std::make_unique<CountingEngine>();
    // The pointer is kept before ownership moves into the form. It stays valid as long as the form
    // lives.
    engine = e.get();
    form = std::make_unique<TForm1>(window, clock, std::move(e));
    // This is set only after construction, because the engine is made before the form exists.
    engine->form = form.get();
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
  // Two ticks give one StartUp and two Steps, so the first tick both starts the engine and steps
  // it.
  EXPECT_EQ(f.engine->starts, 1);
  EXPECT_EQ(f.engine->steps, 2);
  EXPECT_TRUE(f.form->Started());
}

TEST(Form1Test, FailedStartUpClosesWithError) {
  Fixture f;
  f.engine->startOk = false;
  // When StartUp fails, Run returns 1 without any Step and hides the window.
  EXPECT_EQ(f.form->Run(), 1);
  EXPECT_EQ(f.engine->steps, 0);
  EXPECT_FALSE(f.window.IsShowing());
}

TEST(Form1Test, ReenteredTickSleepsAndReturns) {
  Fixture f;
  f.form->EngineTick();
  // With the busy flag set, a tick that arrives does not step. It advances the virtual clock by 4
  // ms and returns.
  f.form->SetBusy(true);
  uint32_t before = f.clock.NowMs();
  f.form->EngineTick();
  EXPECT_EQ(f.engine->steps, 1);
  EXPECT_EQ(f.clock.NowMs() - before, 4u);
}

TEST(Form1Test, StepTwoClosesTheForm) {
  Fixture f;
  f.engine->closeAfter = 3;
  // With closeAfter 3, the third Step returns 2 and Run ends with 0.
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
  // There are two queries: the refused one and the one that Run lets close.
  EXPECT_EQ(f.engine->closeQueries, 2);
}

TEST(Form1Test, WindowEventsReachTheEngine) {
  Fixture f;
  f.form->Dispatch({platform::EventKind::Deactivated});
  EXPECT_FALSE(f.engine->active);
  f.form->Dispatch({platform::EventKind::Minimized});
  f.form->Dispatch({platform::EventKind::Minimized});  // no change: stored only
  f.form->Dispatch({platform::EventKind::Restored});
  // Only Minimized and then Restored reach MinimizeChange, which makes 2.
  EXPECT_EQ(f.engine->minimizeChanges, 2);
  EXPECT_FALSE(f.engine->minimized);
  f.form->Dispatch({platform::EventKind::Expose});
  EXPECT_EQ(f.engine->repaints, 1);
}

// The engine reads every key, the system-menu keys included; mouse events pass as they are.
TEST(Form1Test, InputEventsReachTheEngine) {
  Fixture f;
  // Dispatch passes F10 through even though FilterFormKey swallows it below. MouseDown carries 1
  // in the key field.
  f.form->Dispatch({platform::EventKind::KeyDown, vk::F10});
  f.form->Dispatch({platform::EventKind::KeyDown, 'A'});
  f.form->Dispatch({platform::EventKind::KeyUp, vk::LMenu});
  f.form->Dispatch({platform::EventKind::MouseDown, 1});
  EXPECT_EQ(f.engine->keys, (std::vector<uint16_t>{vk::F10, 'A', vk::LMenu, 1}));
}

// A close the engine asks for in a tick runs the close path with no tick let in, and the
// tick's busy flag is the form's again afterwards.
TEST(Form1Test, CloseFromATickKeepsTheBusyFlag) {
  Fixture f;
  f.engine->allowClose = false;
  f.engine->stepResult = EngineCore::kCloseRequest;
  f.form->EngineTick();
  EXPECT_EQ(f.engine->closeQueries, 1);
  EXPECT_FALSE(f.engine->closeByEngine);
  // The form is marked busy while the close query runs inside the tick, and it is not busy once
  // the tick returns.
  EXPECT_TRUE(f.engine->busyDuringClose);
  EXPECT_FALSE(f.form->Busy());
  EXPECT_TRUE(f.window.IsShowing());
  // The engine's own quit closes as the engine's.
  f.engine->allowClose = true;
  // closeAfter 0 makes the next Step return 2 at once, which is the engine's own quit, so the form
  // queries with byEngine true.
  f.engine->closeAfter = 0;
  f.form->EngineTick();
  EXPECT_TRUE(f.engine->closeByEngine);
  EXPECT_FALSE(f.window.IsShowing());
}

TEST(Form1Test, SystemMenuKeysAreSwallowed) {
  // FilterFormKey returns 0 for each system-menu key and returns every other key unchanged.
  for (uint16_t k : {vk::F10, vk::Menu, vk::LMenu, vk::RMenu, vk::LWin, vk::RWin, vk::Apps}) EXPECT_EQ(TForm1::FilterFormKey(k), 0) << k;
  for (uint16_t k : {vk::F1, vk::Return, uint16_t('A'), vk::Control}) EXPECT_EQ(TForm1::FilterFormKey(k), k);
}

TEST(SingleInstanceTest, NameIsFoldedFileNameAndTheGameFolder) {
  // The executable's file name is lowercased and taken after either kind of path separator.
  const std::string game = SingleInstanceName("/opt/Game/KelPlayer", "/home/a/Game");
  EXPECT_TRUE(game.starts_with("Application_kelplayer_")) << game;
  EXPECT_TRUE(SingleInstanceName("C:\\Game\\Game.EXE", "/home/a/Game").starts_with("Application_game.exe_"));
  // A bare file name gives the same name as the full path.
  EXPECT_EQ(SingleInstanceName("kelplayer", "/home/a/Game"), game);
  // Another folder is another game, whatever its case; any folder gives a short plain name.
  EXPECT_NE(SingleInstanceName("kelplayer", "/home/a/game"), game);
  EXPECT_NE(SingleInstanceName("kelplayer", "/home/a/Game2"), game);
  // A folder path 4000 characters long that ends in two high bytes still gives a name of the
  // ordinary length with no slash.
  const std::string deep = SingleInstanceName("kelplayer", "/" + std::string(4000, 'x') + "/\x81\x5C");
  EXPECT_EQ(deep.size(), game.size());
  EXPECT_EQ(deep.find('/'), std::string::npos);
}

}  // namespace
}  // namespace kel
