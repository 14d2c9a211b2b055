// The engine's menu over a small game: buttons and a picture from its layout over the
// tinted game picture, the locks of the functions not allowed now, the result of a click
// after ClickMuteTime and of a cancel after EndMuteTime, input ignored right after opening,
// "value:" and "script:" buttons, and the layout read once.

#include "screens/KelMenuScreen.h"

#include <gtest/gtest.h>

#include "commands/ObjectCommandSets.h"
#include "engine/core/SaveSlots.h"
#include "foundation/DataFileLookup.h"
#include "foundation/SystemData.h"
#include "graphics/ARGB8888.h"
#include "engine/interpreter/StateBlock.h"
#include "graphics/KelGraphic.h"
#include "platform/VirtualKeys.h"
#include "platform/Window.h"
#include "scene/ButtonLib.h"
#include "tests/engine/ScriptHarness.h"
#include "tests/support/SceneFiles.h"
#include "tests/support/RectAnimation.h"
#include "tests/support/SolidBmp.h"

namespace kel {
namespace {

using test::Rects;

constexpr uint32_t kMenuBlue = 0x3060C0, kYellow = 0xE0E000, kGreen = 0x20C040;

// Seven 8 x 8 buttons in a row at y = 0, x = 8 * i, and a picture below them.
constexpr const char* kMenuLayout =
    "ButtonCount=7\r\nImageCount=1\r\nBlendColor=$80000000\r\n"
    "BeginMuteTime=100\r\nClickMuteTime=50\r\nEndMuteTime=30\r\n"
    "btn[0].Action=Cancel\r\nbtn[1].Action=save\r\nbtn[2].Action=quickload\r\n"
    "btn[3].Action=Value:Flag\r\nbtn[4].Action=script:\\Cal,Hits=Hits+1\r\nbtn[5].Action=nothing\r\n"
    "btn[6].Action=value:undeclared\r\n"
    "img[0].Filename=Pic.b\r\nimg[0].Position=0,40,0\r\n";

class KelMenuScreenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitSystemConfig();
    SystemConfig().ScreenWidth = 64;
    SystemConfig().ScreenHeight = 48;
    SystemConfig().QuickSaveCount = 2;
    test::ServeSceneFiles(h, lookup_);
    h.inputDevice.SetClientSize(64, 48);
    std::string layout = kMenuLayout;
    for (int i = 0; i < 7; ++i) {
      const std::string key = "btn[" + std::to_string(i) + "].";
      layout += key + "Filename=Btn.b\r\n" + key + "Position=" + std::to_string(8 * i) + ",0,0\r\n";
    }
    h.AddScript("System\\Menu\\Layout.dat", layout);
    h.dir.Write("System/Menu/btn.b", Rects(8, 8,
                                           {{"*Enable", kMenuBlue}, {"*OffMouse", kMenuBlue}, {"*OnMouse", kYellow},
                                            {"*OnLock", 0x808080}, {"*OffLock", kMenuBlue}},
                                           true));
    h.dir.Write("System/Menu/pic.b", Rects(16, 8, {{"*Enable", kGreen}}, false));
    h.dir.Write("white.bmp", test::SolidBmp(64, 48, 0xFFFFFFFF));
    ASSERT_TRUE(h.RunScript("@@top\n\\gvar,int,flag,hits\n\\gvar,img,bg\n\\scp,bg\n\\l,\"white.bmp\"\n\\e,0\n"
                            "\\stop,@@idle,9999999\n@@idle\n\\ret\n",
                            1));
    h.Run(3, 100);  // past the input's mute
    h.Script().State().SetLockFlags(0);
  }
  void TearDown() override {
    InstallDataFiles(nullptr);
    InitSystemConfig();
  }

  // One frame of the menu, the input polled first.
  int Frame(int ms) {
    h.clock.Advance(ms);
    h.input.Poll();
    return menu.Update(ms);
  }
  void Mouse(platform::EventKind kind, int x, int y, uint16_t key = 1) {
    platform::Event e;
    e.kind = kind;
    e.x = x;
    e.y = y;
    e.key = key;
    h.input.HandleEvent(e);
  }
  // A click on button i: over it, pressed, let go; the frames' results.
  int Click(int i, int ms = 10) {
    const int x = 8 * i + 4;
    Mouse(platform::EventKind::MouseMove, x, 4);
    int r = Frame(ms);
    Mouse(platform::EventKind::MouseDown, x, 4);
    r |= Frame(ms);
    Mouse(platform::EventKind::MouseUp, x, 4);
    return r | Frame(ms);
  }
  // Frames until the result comes; -1 when none within the count.
  int Await(int frames, int ms = 10) {
    for (int i = 0; i < frames; ++i)
      if (const int r = Frame(ms)) return r;
    return -1;
  }
  // The frames a redrawn screen takes to dissolve into the picture.
  void Draw() {
    for (int i = 0; i < 20; ++i) menu.Draw();
  }
  uint32_t Pixel(int x, int y) { return h.Script().Graphic().GetBuffer()->GetPixel(x, y) & 0xFFFFFF; }

  test::ScriptHarness h;
  DataFileLookup lookup_{h.files};
  KelMenuScreen menu{h.Script()};
};

TEST_F(KelMenuScreenTest, LocksWhenItOpens) {
  ASSERT_TRUE(menu.LayoutExists());
  h.Script().State().SetLockFlags(kLockSave);
  h.Script().ExecCommandText("\\cal,flag=5");
  menu.Open();
  ASSERT_EQ(menu.ButtonCount(), 7);
  ASSERT_EQ(menu.ImageCount(), 1);
  EXPECT_EQ(menu.Action(4), "script:\\cal,hits=hits+1") << "the whole action lower-cased";
  const bool locked[] = {false, true, true, false, false, false, true};
  for (int i = 0; i < 7; ++i) EXPECT_EQ(menu.Button(i).IsLocked(), locked[i]) << menu.Action(i);
  EXPECT_TRUE(menu.Button(3).IsChecked()) << "the variable is not 0";

  // Quick saves are numbered: any of them unlocks the quick load. The layout is not read
  // again for the second opening.
  h.dir.Write("SaveData/" + QuickSaveFileName(1), "any");
  h.files.Refresh();
  h.Script().State().SetLockFlags(0);
  h.Script().ExecCommandText("\\cal,flag=0");
  menu.Open();
  EXPECT_FALSE(menu.Button(1).IsLocked());
  EXPECT_FALSE(menu.Button(2).IsLocked());
  EXPECT_FALSE(menu.Button(3).IsChecked());
  EXPECT_EQ(menu.LayoutReads(), 1);
  h.Script().State().SetLockFlags(kLockLoad);
  menu.Open();
  EXPECT_TRUE(menu.Button(2).IsLocked()) << "loading is not allowed";
}

TEST_F(KelMenuScreenTest, TheScriptsChooseTheLayout) {
  // One button fewer than the game's own layout.
  h.AddScript("System\\Menu\\Short.dat", "ButtonCount=1\r\nbtn[0].Action=cancel\r\nbtn[0].Filename=Btn.b\r\n");
  struct Case {
    const char* chosen;
    int buttons;
    int reads;  // layouts read so far
  };
  const Case cases[] = {
      {"Short.dat", 1, 1},
      {"short.DAT", 1, 1},    // the same file: not read again
      {"Missing.dat", 7, 2},  // no such file: the game's own
      {"", 7, 2},
      {"Short.dat", 1, 3},
  };
  for (const Case& c : cases) {
    h.Script().State().SetShortString(StateBlock::kMenuLayoutName, 128, c.chosen);
    EXPECT_TRUE(menu.LayoutExists()) << c.chosen;
    menu.Open();
    EXPECT_EQ(menu.ButtonCount(), c.buttons) << c.chosen;
    EXPECT_EQ(menu.LayoutReads(), c.reads) << c.chosen;
  }
}

TEST_F(KelMenuScreenTest, AClickAnswersAfterItsMuteTime) {
  menu.Open();
  EXPECT_EQ(Click(1), 0) << "ignored in the first 100 ms";
  EXPECT_EQ(Frame(100), 0);
  EXPECT_EQ(Click(1, 10), 0) << "taken; the answer comes 50 ms later";
  EXPECT_EQ(Frame(20), 0);
  EXPECT_EQ(Frame(30), 3) << "save";
  EXPECT_EQ(Frame(10), 3) << "until the engine leaves the menu";

  menu.Open();
  Frame(100);
  EXPECT_EQ(Click(0), 0);
  EXPECT_EQ(Await(10), 1) << "the cancel button answers after ClickMuteTime";
  EXPECT_TRUE(menu.Button(3).GetEnabled()) << "and leaves the buttons as they are";

  // A locked button does nothing.
  h.Script().State().SetLockFlags(kLockSave);
  menu.Open();
  Frame(100);
  EXPECT_EQ(Click(1), 0);
  EXPECT_EQ(Await(10), -1);
}

TEST_F(KelMenuScreenTest, ValueScriptAndUnknownButtons) {
  menu.Open();
  Frame(100);
  Click(3);
  EXPECT_EQ(h.Int("flag"), 1);
  EXPECT_TRUE(menu.Button(3).IsChecked());
  Frame(50);
  Click(3);
  EXPECT_EQ(h.Int("flag"), 0) << "a second click flips it back";
  EXPECT_FALSE(menu.Button(3).IsChecked()) << "and the mark follows";
  Frame(50);
  Click(4);
  Click(4);  // within the click's mute: ignored
  EXPECT_EQ(h.Int("hits"), 1);
  Frame(50);
  // An unknown action answers nothing but mutes input for ClickMuteTime.
  Click(5);
  h.input.HandleEvent({platform::EventKind::KeyDown, vk::Escape});
  EXPECT_EQ(Frame(10), 0);
  h.input.HandleEvent({platform::EventKind::KeyUp, vk::Escape});
  EXPECT_EQ(Await(20), -1) << "the Esc came while input was ignored";
  EXPECT_TRUE(h.Errors().empty()) << h.FirstError();
}

TEST_F(KelMenuScreenTest, CancelKeys) {
  const struct {
    platform::EventKind kind;
    uint16_t key;
  } rows[] = {{platform::EventKind::KeyDown, vk::Escape},
              {platform::EventKind::KeyDown, vk::Back},
              {platform::EventKind::KeyDown, vk::Return},
              {platform::EventKind::MouseDown, 2}};
  for (const auto& row : rows) {
    menu.Open();
    Frame(100);
    platform::Event down;
    down.kind = row.kind;
    down.key = row.key;
    down.x = 60;
    down.y = 30;
    h.input.HandleEvent(down);
    EXPECT_EQ(Frame(10), 0);
    platform::Event up = down;
    up.kind = row.kind == platform::EventKind::KeyDown ? platform::EventKind::KeyUp : platform::EventKind::MouseUp;
    h.input.HandleEvent(up);
    EXPECT_EQ(Frame(10), 0) << row.key;
    EXPECT_FALSE(menu.Button(0).GetEnabled()) << "a cancel disables the buttons";
    EXPECT_EQ(Await(5), 1) << row.key;
  }
}

TEST_F(KelMenuScreenTest, DrawnOverTheTintedGame) {
  menu.Open();
  Frame(100);
  Mouse(platform::EventKind::MouseMove, 60, 30);
  Frame(10);
  Draw();
  EXPECT_EQ(Pixel(4, 4), kMenuBlue);
  EXPECT_EQ(Pixel(4, 44), kGreen);
  ASSERT_NE(menu.Frame().Background(), nullptr);
  EXPECT_EQ(menu.Frame().Background()->GetPixel(40, 30), 0xFF7F7F7Fu) << "the white game under half black";
  EXPECT_EQ(Pixel(40, 30), 0x7F7F7Fu) << "the white game under half black";
  Mouse(platform::EventKind::MouseMove, 12, 4);
  Frame(10);
  Draw();
  EXPECT_EQ(Pixel(12, 4), kYellow) << "the button under the pointer";
}

}  // namespace
}  // namespace kel
