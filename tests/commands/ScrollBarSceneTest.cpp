// A scroll bar made through the real parts factory: animations for thumb, track and gauge
// drawn at a few values, dragged with the pointer through the track's own hit area, and
// locked.

#include <gtest/gtest.h>

#include "animation/ABMPData.h"
#include "commands/ObjectCommandSets.h"
#include "foundation/DataFileLookup.h"
#include "foundation/SystemData.h"
#include "graphics/ARGB8888.h"
#include "graphics/KelGraphic.h"
#include "platform/Window.h"
#include "scene/ImageScrollBar.h"
#include "scene/KelObjectManager.h"
#include "scene/ScriptObjectClasses.h"
#include "tests/engine/ScriptHarness.h"
#include "tests/support/SceneFiles.h"
#include "tests/support/RectAnimation.h"
#include "tools/AnimationWriter.h"

namespace kel {
namespace {

using test::Rects;

constexpr uint32_t kRgbBlue = 0x3060C0, kRgbRed = 0xE02010, kRgbGreen = 0x20C040, kYellow = 0xE0E000, kGrey = 0x808080;

class ScrollBarSceneTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitSystemConfig();
    SystemConfig().ScreenWidth = 64;
    SystemConfig().ScreenHeight = 48;
    test::ServeSceneFiles(h, lookup_);
    h.inputDevice.SetClientSize(64, 48);
    // A 40 x 4 track, an 8 x 8 thumb that lights up under the pointer and greys when
    // locked, and a gauge as long as the track.
    h.dir.Write("track.b", Rects(40, 4, {{"*Enable", kRgbBlue}}, true));
    h.dir.Write("thumb.b", Rects(8, 8,
                                 {{"*Enable", kRgbRed}, {"*OffMouse", kRgbRed}, {"*OnMouse", kYellow},
                                  {"*OnLock", kGrey}, {"*OffLock", kRgbRed}},
                                 false));
    h.dir.Write("fill.b", Rects(40, 4, {{"*Enable", kRgbGreen}}, false, true));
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
  void Mouse(platform::EventKind kind, int x, int y) {
    platform::Event e;
    e.kind = kind;
    e.x = x;
    e.y = y;
    e.key = 1;
    h.input.HandleEvent(e);
  }
  TImageScrollBar& Bar() {
    return dynamic_cast<TKelObjectDataScrollBar&>(*h.Script().ObjectManager().FindObject(h.Str("vol"))).ScrollBar();
  }
  // One row of the picture along the bar's middle: 'b' track, 'g' gauge, 'r' thumb,
  // 'y' lit thumb, 'k' locked thumb, '.' nothing.
  std::string Row(int y) {
    std::string row;
    for (int x = 8; x < 52; ++x) {
      const uint32_t p = Pixel(x, y);
      row += p == kRgbBlue ? 'b' : p == kRgbGreen ? 'g' : p == kRgbRed ? 'r' : p == kYellow ? 'y' : p == kGrey ? 'k' : p == 0 ? '.' : '?';
    }
    return row;
  }

  test::ScriptHarness h;
  DataFileLookup lookup_{h.files};
};

TEST_F(ScrollBarSceneTest, TheBarAtAFewValuesAndDraggedByThePointer) {
  ASSERT_TRUE(h.RunScript("@@top\n\\gvar,bar,vol\n\\scp,vol\n\\l2,\"thumb.b\",\"track.b\",\"fill.b\",0\n"
                          "\\mv,32\n\\p,10,20,0,0\n\\e\n\\stop,@@idle,9999999\n@@idle\n\\ret\n",
                          0));
  Mouse(platform::EventKind::MouseMove, 60, 40);
  Frames(3);
  ASSERT_EQ(h.FirstError(), "");
  // The thumb's range is 4..36 of the track: value v puts its left edge at 10 + v.
  struct Shot {
    int value;
    const char* row;  // x 8..51 at y 21
  };
  const Shot shots[] = {
      {0, "..rrrrrrrrbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb.."},
      {16, "..ggggggggggggggggrrrrrrrrbbbbbbbbbbbbbbbb.."},
      {32, "..ggggggggggggggggggggggggggggggggrrrrrrrr.."},
  };
  for (const Shot& s : shots) {
    h.Script().ExecCommandText("\\scp,vol\\v," + std::to_string(s.value) + ",1");
    Frames(1);
    EXPECT_EQ(Row(21), s.row) << s.value;
    EXPECT_EQ(Row(18), std::string(2 + s.value, '.') + "rrrrrrrr" + std::string(34 - s.value, '.')) << s.value;
    EXPECT_EQ(Row(26), std::string(44, '.'));
  }
  // Pressing over the track drags the thumb there; it lights under the pointer.
  Mouse(platform::EventKind::MouseMove, 30, 21);
  Mouse(platform::EventKind::MouseDown, 30, 21);
  Frames(2);
  EXPECT_EQ(Bar().Value(), 16);
  EXPECT_EQ(Row(21), "..ggggggggggggggggyyyyyyyybbbbbbbbbbbbbbbb..");
  Mouse(platform::EventKind::MouseMove, 18, 22);
  Frames(1);
  EXPECT_EQ(Bar().Value(), 4);
  Mouse(platform::EventKind::MouseUp, 18, 22);
  Mouse(platform::EventKind::MouseMove, 60, 40);
  Frames(2);
  EXPECT_EQ(Row(21), "..ggggrrrrrrrrbbbbbbbbbbbbbbbbbbbbbbbbbbbb..");
  // Locked, it greys and no press moves it.
  h.Script().ExecCommandText("\\scp,vol\\lk,1");
  Mouse(platform::EventKind::MouseMove, 40, 21);
  Mouse(platform::EventKind::MouseDown, 40, 21);
  Frames(2);
  EXPECT_EQ(Bar().Value(), 4);
  EXPECT_EQ(Row(21), "..ggggkkkkkkkkbbbbbbbbbbbbbbbbbbbbbbbbbbbb..");
  EXPECT_EQ(h.FirstError(), "");
}

}  // namespace
}  // namespace kel
