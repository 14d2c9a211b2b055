// The "inp" and "skey" objects driven by scripts over the event-fed input.

#include "commands/InputCommands.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include "commands/ObjectCommandSets.h"
#include "foundation/SystemData.h"
#include "platform/Window.h"
#include "platform/sdl/SdlInputDevice.h"
#include "platform/sdl/SdlWindow.h"
#include "scene/Input.h"
#include "scene/SystemKey.h"
#include "tests/commands/CommandRig.h"
#include "tests/engine/ScriptHarness.h"

namespace kel {
namespace {

struct InputRig {
  InputRig() {
    InstallObjectCommands(h.Script().ObjectCommands());
    h.AddScript("StartUp.s", "@@top\n\\gvar,inp,in\n\\gvar,skey,keys\n\\wait,999999\n");
    EXPECT_TRUE(h.Start());
    h.Run(12);  // past the input's start-up mute
  }
  // Runs command lines on the input object (and the key bindings after "\scp,keys").
  void Exec(std::string_view lines) {
    h.Script().ExecCommandText(std::string("\\scp,in\\") + std::string(lines));
    EXPECT_EQ(h.FirstError(), "");
  }
  test::ScriptHarness h;
};

TEST(InputCommands, KeyQueries) {
  InputRig r;
  r.h.Key('A', true);
  r.h.Key(13, true);
  r.h.Run(1);
  struct Row {
    const char* line;
    std::vector<int> results;
  };
  const Row rows[] = {
      {"\\k,66,65", {1}},
      {"\\k,66,,65", {}},  // stops at the first empty field
      {"\\k,66", {}},
      {"\\k2,13,66,65,262209", {13, 65, 262209}},
      {"\\kl,0", {13, 65}},
      {"\\kl,0,262144", {13, 65, 262157, 262209}},
      {"\\kl,262144", {262157, 262209}},  // the padding's empty fields are no kind 0
      {"\\kl,262144,,0", {262157, 262209}},  // stops at the first empty field
      {"\\kl2,60,70", {65}},
      {"\\kl2,70,60", {}},
      {"\\kl2,262144,2147483647", {262157, 262209}},
      // Every code up to the top: only the key numbers of each block are tried.
      {"\\kl2,0,-1", {13, 65, 131085, 131137, 262157, 262209}},
      {"\\kl2,4095,4096", {}},
  };
  for (const Row& row : rows) {
    r.Exec(row.line);
    // Results are cleared to zeros; reads past the end wrap around.
    const size_t n = row.results.size();
    for (size_t i = 0; i < n; ++i)
      EXPECT_EQ(r.h.Int("ResultInt[" + std::to_string(i) + "]"), row.results[i]) << row.line << " " << i;
    const int32_t after = r.h.Int("ResultInt[" + std::to_string(n) + "]");
    EXPECT_TRUE(after == 0 || (n > 0 && after == row.results[0])) << row.line;
  }
}

TEST(InputCommands, PointerWheelCursorAndWeights) {
  InputRig r;
  r.h.headless.inputDevice.SetClientSize(640, 480);
  r.Exec("\\smp,100,200");
  r.h.Run(1);
  r.Exec("\\mp");
  EXPECT_EQ(r.h.Int("ResultInt[0]"), 100);
  EXPECT_EQ(r.h.Int("ResultInt[1]"), 200);
  r.Exec("\\sk,240");
  r.h.Run(1);
  r.Exec("\\mw");
  EXPECT_EQ(r.h.Int("ResultInt[0]"), 1);
  r.Exec("\\ms,0\\mh,1234\\bsv,3,7\\?bsv");
  EXPECT_EQ(r.h.Script().State().CursorVisible(), 0);
  EXPECT_EQ(SystemConfig().MouseHideTime, 1234);
  EXPECT_EQ(r.h.Int("ResultInt[0]"), 3);
  EXPECT_EQ(r.h.Int("ResultInt[1]"), 7);
  r.h.Run(1);
  EXPECT_FALSE(r.h.input.CursorShown());
  r.Exec("\\ms,1\\mh,0");
  r.h.Run(1);
  EXPECT_TRUE(r.h.input.CursorShown());
}

TEST(InputCommands, ClickCounterAndFocusMoves) {
  test::CommandRig r({{"img", "a"}, {"img", "b"}, {"inp", "in"}}, {{"a.b", "x"}});
  SystemConfig().ScreenWidth = 800;
  SystemConfig().ScreenHeight = 600;
  TKelScript& script = r.Script();
  struct Click {
    int counter;
    const char* line;
    int result, after;
  };
  const Click clicks[] = {{3, "\\sc", 1, 1}, {1, "\\?sc", 1, 1}, {0, "\\sc", 0, 0}, {-2, "\\?sc", 0, -2}};
  for (const Click& c : clicks) {
    script.ClickCountdown = c.counter;
    r.Exec("in", c.line);
    EXPECT_EQ(r.h.Int("ResultInt[0]"), c.result) << c.counter;
    EXPECT_EQ(script.ClickCountdown, c.after) << c.counter;
  }

  r.Exec("a", "\\l,\"a.b\"\\e,1\\p,100,100,0,0\\sp,10,10\\tab,2");
  r.Exec("b", "\\l,\"a.b\"\\e,1\\p,300,300,0,0\\sp,10,10\\tab,1");
  r.h.input.SetMousePos(110, 110);
  r.h.Run(10);
  struct Move {
    const char* direction;
    int x, y;
  };
  const Move moves[] = {
      {"\"right\"", 310, 310}, {"\"UP\"", 110, 110}, {"\"Down\"", 310, 310}, {"\"left\"", 110, 110},
      {"\"tab\"", 110, 110},   {"\"tabnext\"", 310, 310}, {"\"TabPrev\"", 110, 110}, {"\"tab100next\"", 310, 310},
      {"\"tab100prev\"", 110, 110}, {"\"sideways\"", 110, 110},
  };
  for (const Move& m : moves) {
    r.Exec("in", std::string("\\bs,") + m.direction);
    r.h.Run(1);
    EXPECT_EQ(r.h.input.MouseX(), m.x) << m.direction;
    EXPECT_EQ(r.h.input.MouseY(), m.y) << m.direction;
  }
  EXPECT_EQ(r.h.FirstError(), "");
}

TEST(InputCommands, SentKeysFireBindings) {
  InputRig r;
  r.h.Script().ExecCommandText("\\scp,keys\\a,27,\"menu\",\"@@m\",5,\"x\"\\a,27,\"save\"\\a,262176,\"custom\",\"\",0");
  TKelSystemKey& keys = r.h.Script().SystemKeys();
  ASSERT_EQ(keys.Count(), 2);
  EXPECT_EQ(keys.At(0).action, "menu");
  EXPECT_EQ(keys.At(0).parameter, "@@m");
  EXPECT_EQ(keys.At(0).number, "5");
  EXPECT_EQ(keys.At(0).extra, "x");
  r.h.Script().ExecCommandText("\\scp,keys\\lk,1\\?lk");
  EXPECT_EQ(r.h.Int("ResultInt[0]"), 1);
  r.h.Script().ExecCommandText("\\scp,keys\\lk,2\\?lk\\d,262176");
  EXPECT_EQ(r.h.Int("ResultInt[0]"), 0);
  EXPECT_EQ(keys.Count(), 1);

  // Escape sent by the script reaches the binding at the next frame.
  r.h.Script().State().SetLockFlags(0);
  r.Exec("\\sk,131099");  // pressed or repeating: down, then up
  r.h.Run(1);
  EXPECT_TRUE(r.h.input.GetKeyState(27));
  EXPECT_EQ(r.h.Script().SystemRequest, 4);
  EXPECT_EQ(r.h.Script().SystemRequestArg, "@@m");
  r.h.Run(1);
  EXPECT_EQ(r.h.Script().SystemRequest, 0);
  r.h.Script().ExecCommandText("\\scp,keys\\lk,1\\i\\?lk");
  EXPECT_EQ(keys.Count(), 0);
  EXPECT_EQ(r.h.Int("ResultInt[0]"), 0);
}

// A key press and a click, each let go before the frame that reads them, come through the
// SDL window and its input device to the script's key test: down at one frame, up at the next.
TEST(InputCommands, TapsThroughTheSdlWindowAreSeenOnce) {
  test::ScriptHarness h;
  platform::SdlWindow window;
  if (!window.Open(320, 240)) GTEST_SKIP() << "no SDL video";
  ASSERT_TRUE(window.SetPictureSize(320, 240));
  platform::SdlInputDevice device(window);
  TInput input(device, h.clock);
  h.services.input = &input;
  InstallObjectCommands(h.Script().ObjectCommands());
  h.AddScript("StartUp.s", "@@top\n\\gvar,inp,in\n\\wait,999999\n");
  ASSERT_TRUE(h.Start());
  auto frame = [&] {
    platform::Event event;
    while (window.PollEvent(event)) input.HandleEvent(event);
    h.clock.Advance(16);
    input.Poll();
    h.Script().RunFrame(16, true, true);
  };
  for (int i = 0; i < 12; ++i) frame();  // past the input's start-up mute

  SDL_Event e{};
  for (Uint32 type : {SDL_KEYDOWN, SDL_KEYUP}) {
    e = {};
    e.type = type;
    e.key.keysym.scancode = SDL_SCANCODE_A;
    SDL_PushEvent(&e);
  }
  for (Uint32 type : {SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP}) {
    e = {};
    e.type = type;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.x = 30;
    e.button.y = 40;
    SDL_PushEvent(&e);
  }
  // Pressed (0), released (0x10000) and down (0x40000) of A and the left button.
  const char* query = "\\scp,in\\k2,65,1,65601,65537,262209,262145";
  frame();
  h.Script().ExecCommandText(query);
  EXPECT_EQ(h.Int("ResultInt[0]"), 65);
  EXPECT_EQ(h.Int("ResultInt[1]"), 1);
  EXPECT_EQ(h.Int("ResultInt[2]"), 262209);
  EXPECT_EQ(h.Int("ResultInt[3]"), 262145);
  frame();
  h.Script().ExecCommandText(query);
  EXPECT_EQ(h.Int("ResultInt[0]"), 65601);
  EXPECT_EQ(h.Int("ResultInt[1]"), 65537);
  frame();
  h.Script().ExecCommandText(query);
  EXPECT_EQ(h.Int("ResultInt[0]"), 0);
  EXPECT_EQ(h.FirstError(), "");
}

}  // namespace
}  // namespace kel
