// The layout files of the engine's screens: the chosen name or the screen's fallback, the
// numbers with their defaults and "$" colours, and the per-object values lower-cased and
// cut at commas with double-byte characters kept whole.

#include "screens/ScreenLayout.h"

#include <gtest/gtest.h>

#include "tests/engine/ScriptHarness.h"

namespace kel {
namespace {

TEST(ScreenLayout, TheChosenNameElseTheFallback) {
  test::ScriptHarness h;
  h.AddScript("StartUp.s", "@@top\r\n");
  ASSERT_TRUE(h.Start());
  TKelScript& game = h.Script();
  EXPECT_EQ(ScreenLayout::Resolve(game, "System\\Menu\\", "Mine.dat", "Layout.dat"), "") << "neither exists";
  h.AddScript("System\\Menu\\Layout.dat", "ButtonCount=1");
  EXPECT_EQ(ScreenLayout::Resolve(game, "System\\Menu\\", "Mine.dat", "Layout.dat"), "System\\Menu\\Layout.dat");
  EXPECT_EQ(ScreenLayout::Resolve(game, "System\\Menu\\", "", "Layout.dat"), "System\\Menu\\Layout.dat");
  h.AddScript("System\\Menu\\Mine.dat", "ButtonCount=2");
  EXPECT_EQ(ScreenLayout::Resolve(game, "System\\Menu\\", "Mine.dat", "Layout.dat"), "System\\Menu\\Mine.dat");

  ScreenLayout layout;
  EXPECT_FALSE(layout.Load(game, "System\\Menu\\Other.dat"));
  EXPECT_EQ(layout.Name(), "");
  ASSERT_TRUE(layout.Load(game, "System\\Menu\\Mine.dat"));
  EXPECT_TRUE(layout.IsLoaded("system\\menu\\MINE.dat")) << "names compare without regard to case";
  EXPECT_FALSE(layout.IsLoaded("System\\Menu\\Layout.dat"));
  EXPECT_EQ(layout.Int("ButtonCount"), 2);
}

TEST(ScreenLayout, ValuesAndFields) {
  test::ScriptHarness h;
  h.AddScript("L.dat",
              "BlendColor=$80FF0000\r\nBeginMuteTime=250\r\nEndMuteTime=soon\r\nButtonCount=5000\r\n"
              "btn[0].Action=Script:\\Cal,A=1\r\nbtn[0].Filename=Menu\\Load.PNG,Load2.png\r\n"
              "btn[1].Filename=\x83\x5C,X\r\nmsg.HitSize=10,,20, 30\r\n");
  h.AddScript("StartUp.s", "@@top\r\n");
  ASSERT_TRUE(h.Start());
  ScreenLayout layout;
  ASSERT_TRUE(layout.Load(h.Script(), "L.dat"));
  EXPECT_EQ(layout.Color("BlendColor"), 0x80FF0000u);
  EXPECT_EQ(layout.Int("BeginMuteTime"), 250);
  EXPECT_EQ(layout.Int("EndMuteTime"), 0) << "not a number";
  EXPECT_EQ(layout.Int("ClickMuteTime"), 0) << "absent";
  EXPECT_EQ(layout.Count("ButtonCount", 1024), 1024) << "held to the limit";
  EXPECT_EQ(ScreenLayout::IndexedKey("btn", 0, "Action"), "btn[0].Action");

  const std::vector<std::string> files = layout.Fields("btn[0].Filename");
  ASSERT_EQ(files.size(), 8u) << "at least eight fields";
  EXPECT_EQ(files[0], "menu\\load.png");
  EXPECT_EQ(files[1], "load2.png");
  EXPECT_EQ(files[2], "");
  // 0x5C, the second byte of a double-byte character, is no backslash and no comma's
  // neighbour; the character stays whole and is not lower-cased.
  EXPECT_EQ(layout.Fields("btn[1].Filename")[0], "\x83\x5C");
  EXPECT_EQ(layout.Fields("btn[1].Filename")[1], "x");
  EXPECT_EQ(FieldInt(layout.Fields("btn[0].Filename"), 7), 0);

  // Lists of numbers drop empty pieces; the defaults fill what is missing.
  EXPECT_EQ(layout.Numbers("msg.HitSize", {0, 0, 600, 800, 0}), (std::vector<int32_t>{10, 20, 30, 800, 0}));
  EXPECT_EQ(layout.Numbers("msg.TextSize", {0, 0, 600, 800}), (std::vector<int32_t>{0, 0, 600, 800}));
}

}  // namespace
}  // namespace kel
