// Buttons made through the real parts factory: one animation with a colour for each state
// drawn in every look the pointer, clicks, checks and locks give it, a caption shown
// through the animation's message surface, and a button wait that takes the click.

#include <gtest/gtest.h>

#include "animation/ABMPData.h"
#include "commands/ObjectCommandSets.h"
#include "foundation/DataFileLookup.h"
#include "foundation/SystemData.h"
#include "graphics/ARGB8888.h"
#include "graphics/KelGraphic.h"
#include "platform/Window.h"
#include "scene/ButtonLib.h"
#include "scene/KelObjectManager.h"
#include "tests/engine/ScriptHarness.h"
#include "tests/support/SceneFiles.h"
#include "tools/AnimationWriter.h"

namespace kel {
namespace {

// A colour per state; the button is 16 x 8 with a hit area over it.
struct Look {
  const char* state;
  uint32_t colour;
};
constexpr Look kLooks[] = {
    {"*Enable", 0x203040},         {"*OffMouse", 0x304050},        {"*OnMouse", 0x4060A0},
    {"*OnMouseDown", 0x102030},    {"*OnClick", 0xE0C040},         {"*OnCheck", 0x208020},
    {"*OnCheckOnMouse", 0x40C040}, {"*OnCheckOnMouseDown", 0x106010}, {"*OnCheckOffMouse", 0x309030},
    {"*OnCheckClick", 0xC0E040},   {"*OnLock", 0x505050},          {"*OnLockOnMouse", 0x707070},
    {"*OnLockOnMouseDown", 0x404040}, {"*OnLockOffMouse", 0x585858}, {"*OffCheck", 0x60A060},
    {"*OffLock", 0x909090},
};

TABMPKey Key(uint8_t kind, uint32_t colour, uint32_t time) {
  TABMPKey k;
  k.Time = time;
  k.Kind = kind;
  k.Blend = 1;
  k.SizeX = 16;
  k.SizeY = 8;
  k.MulColor = colour;
  k.Opacity = 255;
  return k;
}

std::string ButtonAnimation() {
  TABMPData10 data;
  data.Width = 16;
  data.Height = 8;
  data.SetCount(std::size(kLooks));
  for (size_t m = 0; m < std::size(kLooks); ++m) {
    TABMPMotion10& motion = data.Motion(m);
    motion.MotionName = kLooks[m].state;
    motion.SetCount(3);
    motion.Layer(0).Keys = {Key(1, kLooks[m].colour, 0), Key(1, kLooks[m].colour, 100000)};
    motion.Layer(1).Keys = {Key(6, 0, 0), Key(6, 0, 100000)};
    // The caption: image entry 0, the window's message surface, over the face.
    motion.Layer(2).LayerName = "*messurface";
    TABMPKey caption = Key(2, 0xFFFFFF, 0);
    caption.ImageA = 0;
    motion.Layer(2).Keys = {caption, caption};
    motion.Layer(2).Keys[1].Time = 100000;
  }
  AnimationFileDesc desc;
  AnimationImageDesc surface;
  surface.Name = "*messurface";
  surface.Kind = 0;
  desc.Images.push_back(surface);
  return WriteAnimationFile(data, desc);
}

class ButtonSceneTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitSystemConfig();
    SystemConfig().ScreenWidth = 64;
    SystemConfig().ScreenHeight = 48;
    test::ServeSceneFiles(h, lookup_);
    h.inputDevice.SetClientSize(64, 48);
    h.dir.Write("button.b", ButtonAnimation());
  }
  void TearDown() override {
    InstallDataFiles(nullptr);
    InitSystemConfig();
  }
  void Frames(int count) {
    for (int i = 0; i < count; ++i) {
      h.Run(1, 100);
      h.Script().DrawScene(0, true, 0x20000, 0, 0, 0, 0, 0);
    }
  }
  uint32_t Pixel(int x, int y) { return h.Script().Graphic().GetBuffer()->GetPixel(x, y) & 0xFFFFFF; }
  // The state whose colour the face shows at (x, y), or the colour in hex.
  std::string LookAt(int x, int y) {
    const uint32_t p = Pixel(x, y);
    for (const Look& l : kLooks)
      if (l.colour == p) return l.state;
    char hex[16];
    std::snprintf(hex, sizeof hex, "%06x", p);
    return hex;
  }
  void Mouse(platform::EventKind kind, int x, int y) {
    platform::Event e;
    e.kind = kind;
    e.x = x;
    e.y = y;
    e.key = 1;
    h.input.HandleEvent(e);
  }

  test::ScriptHarness h;
  DataFileLookup lookup_{h.files};
};

TEST_F(ButtonSceneTest, EveryLookOfTheButtonOnScreen) {
  // The game's click is a left click let go; the button waits in "stop" and takes it.
  ASSERT_TRUE(h.RunScript("@@top\n\\gvar,btn,ok\n\\gvar,skey,keys\n\\scp,keys\n\\a,65537,\"click\"\n\\scp,ok\n"
                          "\\l,\"button.b\"\n\\p,20,10,0,0\n\\e\n\\stop,@@idle,9999999\n@@idle\n\\ret\n",
                          0));
  Mouse(platform::EventKind::MouseMove, 60, 40);
  Frames(3);
  ASSERT_EQ(h.FirstError(), "");
  TButtonLib& button = *h.Script().ObjectManager().FindObject(h.Str("ok"))->Button();
  struct Step {
    const char* action;  // "move", "down", "up", "script"
    int x, y;
    const char* line;
    const char* look;  // at (21, 11), the button's face
  };
  const Step steps[] = {
      {"move", 60, 40, "", "*Enable"},
      {"move", 25, 12, "", "*OnMouse"},
      {"down", 25, 12, "", "*OnMouseDown"},
      {"up", 25, 12, "", "*OnClick"},
      {"move", 60, 40, "", "*OffMouse"},
      {"script", 0, 0, "\\ck,1", "*OnCheck"},
      {"move", 25, 12, "", "*OnCheckOnMouse"},
      {"down", 25, 12, "", "*OnCheckOnMouseDown"},
      {"up", 25, 12, "", "*OnCheckClick"},
      {"move", 26, 12, "", "*OnCheckOnMouse"},
      {"move", 60, 40, "", "*OnCheckOffMouse"},
      {"script", 0, 0, "\\lk,1", "*OnLock"},
      {"move", 25, 12, "", "*OnLockOnMouse"},
      {"down", 25, 12, "", "*OnLockOnMouseDown"},
      {"up", 25, 12, "", "*OnLockOnMouse"},  // no click
      {"move", 60, 40, "", "*OnLockOffMouse"},
      {"script", 0, 0, "\\ck,0", "*OnLockOffMouse"},
      {"script", 0, 0, "\\lk,0", "*OffLock"},
      {"script", 0, 0, "\\ck,1\\ck,0", "*OffCheck"},
  };
  int clicks = 0;
  for (const Step& s : steps) {
    const std::string_view a = s.action;
    if (a == "move") Mouse(platform::EventKind::MouseMove, s.x, s.y);
    else if (a == "down") Mouse(platform::EventKind::MouseDown, s.x, s.y);
    else if (a == "up") Mouse(platform::EventKind::MouseUp, s.x, s.y);
    else h.Script().ExecCommandText(std::string("\\scp,ok") + s.line);
    Frames(1);
    if (button.ClickMarker > 0) ++clicks, button.ClickMarker = 0;
    EXPECT_EQ(LookAt(21, 11), s.look) << s.action << " " << s.line;
    EXPECT_EQ(Pixel(19, 11), 0u) << s.action << " " << s.line;  // nothing left of the button
  }
  EXPECT_EQ(clicks, 2);
  EXPECT_EQ(h.FirstError(), "");
}

TEST_F(ButtonSceneTest, TheCaptionShowsThroughTheMessageSurface) {
  ASSERT_TRUE(h.RunScript("@@top\n\\gvar,btn,ok\n\\scp,ok\n\\l,\"button.b\"\n\\p,20,10,0,0\n\\ts,0,0,16,8\n\\e\n"
                          "\\stop,@@idle,9999999\n@@idle\n\\ret\n",
                          0));
  Frames(2);
  ASSERT_EQ(h.FirstError(), "");
  // Without text the surface is clear: the face shows everywhere.
  for (int x = 20; x < 36; ++x) EXPECT_EQ(LookAt(x, 13), "*Enable") << x;
  // A caption typed at once: its pixels cover the face somewhere on the button.
  h.Script().ExecCommandText("\\scp,ok\\t,[s,8,8][p,0,0]II");
  Frames(1);
  int covered = 0;
  for (int y = 10; y < 18; ++y)
    for (int x = 20; x < 36; ++x) covered += LookAt(x, y) != "*Enable";
  EXPECT_GT(covered, 0);
  EXPECT_LT(covered, 16 * 8);
  EXPECT_EQ(h.FirstError(), "");
}

}  // namespace
}  // namespace kel
