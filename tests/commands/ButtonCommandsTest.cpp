// The button commands and the hit query driven by scripts: every code with its results,
// clicks that buttons refuse, the click report and its once-a-frame answer, clicks routed
// by priority and blocking between overlapping buttons, and the keyboard focus walking a
// grid of buttons.

#include "commands/ButtonCommands.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "engine/interpreter/KelScript.h"
#include "foundation/SystemData.h"
#include "scene/ButtonLib.h"
#include "scene/Input.h"
#include "scene/KelObjectManager.h"
#include "tests/commands/CommandRig.h"

namespace kel {
namespace {

using Objects = std::vector<std::pair<std::string, std::string>>;
using Files = std::vector<std::pair<std::string, std::string>>;

std::unique_ptr<test::CommandRig> MakeRig() {
  return std::make_unique<test::CommandRig>(Objects{{"btn", "ok"}}, Files{{"a.b", "x"}});
}

TButtonLib& Button(test::CommandRig& r, std::string_view variable) { return *r.Object(variable)->Button(); }

// A 200 x 100 button (the recording animation's size) loaded and shown at (x, y).
std::string Place(int x, int y) {
  char line[96];
  std::snprintf(line, sizeof line, "\\l,\"a.b\"\\e\\p,%d,%d,0,0\\sp,10,10", x, y);
  return line;
}

TEST(ButtonCommands, EveryCodeAndItsQuery) {
  const test::CommandRow rows[] = {
      {"\\?lk", {0}, {}},
      {"\\lk,1\\?lk", {1}, {}},
      {"\\lk,256\\?lk", {0}, {}},  // the low byte
      {"\\lk,257\\?lk", {1}, {}},
      {"\\lk,1\\lk,0\\?lk", {0}, {}},
      {"\\?ck", {0}, {}},
      {"\\ck,1\\?ck", {1}, {}},
      {"\\ck,1\\ck,512\\?ck", {0}, {}},
      {"\\?bc", {0}, {}},
      {"\\l,\"a.b\"\\e\\sp,10,10\\bc\\?bc", {1}, {}},
      {"\\l,\"a.b\"\\e\\sp,10,10\\bc\\gm", {3}, {"*Enable"}},  // no "*OnClick": the look stays
      {"\\l,\"a.b\"\\e\\sp,250,10\\bc\\?bc", {0}, {}},      // the select point misses
      {"\\l,\"a.b\"\\sp,10,10\\bc\\?bc", {0}, {}},          // not enabled
      {"\\l,\"a.b\"\\e\\lk,1\\sp,10,10\\bc\\?bc", {0}, {}}, // locked
      {"\\l,\"a.b\"\\e\\in,0\\sp,10,10\\bc\\?bc", {0}, {}}, // out of the mouse mask
      {"\\l,\"a.b\"\\e\\i\\?lk", {0}, {}},
      // The image, hit and message sets come first in the chain.
      {"\\l,\"a.b\"\\?wh", {200, 100}, {}},
      {"\\l,\"a.b\"\\e\\?hit,5,5", {1}, {}},
      {"\\ts,64,16\\t,\"ab\"\\gt", {1}, {}},
      {"\\ui,7\\us,\"menu\"\\?us", {}, {"menu"}},
  };
  test::CheckRows(MakeRig, "ok", rows);
}

TEST(ButtonCommands, AClickIsAnsweredOnceUntilTheNextFrame) {
  auto r = MakeRig();
  r->Exec("ok", Place(0, 0) + "\\bc\\?bc");
  EXPECT_EQ(r->h.Int("ResultInt[0]"), 1);
  r->Exec("ok", "\\?bc");  // asked again in the same frame
  EXPECT_EQ(r->h.Int("ResultInt[0]"), 1);
  r->h.Run(1);
  r->Exec("ok", "\\?bc");
  EXPECT_EQ(r->h.Int("ResultInt[0]"), 0);
  // Unasked, a click's report runs out over four frames.
  r->Exec("ok", "\\bc");
  EXPECT_EQ(Button(*r, "ok").ClickMarker, 4);
  r->h.Run(3);
  r->Exec("ok", "\\?bc");
  EXPECT_EQ(r->h.Int("ResultInt[0]"), 1);
  r->h.Run(1);
  r->Exec("ok", "\\?bc");
  EXPECT_EQ(r->h.Int("ResultInt[0]"), 0);
  EXPECT_EQ(r->h.FirstError(), "");
}

TEST(ButtonCommands, TheInputReportsTheGameButtonsClickedInTurn) {
  test::CommandRig r(Objects{{"btn", "a"}, {"btn", "b"}, {"sbtn", "s"}, {"inp", "in"}}, Files{{"a.b", "x"}});
  r.Exec("a", Place(0, 0) + "\\ui,1,2,3,4\\us,\"a0\",\"a1\"");
  r.Exec("b", Place(0, 200) + "\\ui,5");
  r.Exec("s", Place(300, 0) + "\\ui,9");
  r.h.Run(1);  // the buttons take their places
  r.Exec("s", "\\bc");
  r.Exec("b", "\\bc");
  r.Exec("in", "\\gbc");
  EXPECT_EQ(r.h.Str("ResultObj[0]"), r.h.Str("b"));  // the system button is not reported
  EXPECT_EQ(r.h.Int("ResultInt[0]"), 5);
  r.Exec("in", "\\gbc");
  EXPECT_EQ(r.h.Int("ResultInt[0]"), 0);
  EXPECT_EQ(r.h.Str("ResultObj[0]"), "");
  r.Exec("b", "\\bc");
  r.Exec("a", "\\bc");
  r.Exec("in", "\\gbc");  // one a call, in the objects' order
  EXPECT_EQ(r.h.Int("ResultInt[3]"), 4);
  EXPECT_EQ(r.h.Str("ResultStr[1]"), "a1");
  r.Exec("in", "\\gbc");
  EXPECT_EQ(r.h.Int("ResultInt[0]"), 5);
  EXPECT_EQ(Button(r, "s").ClickMarker, 4);
  EXPECT_EQ(r.h.FirstError(), "");
}

TEST(ButtonCommands, OverlappingButtonsTakeClicksByPriorityAndBlocking) {
  test::CommandRig r(Objects{{"btn", "front"}, {"btn", "back"}, {"img", "cover"}}, Files{{"a.b", "x"}});
  r.Exec("back", "\\l,\"a.b\"\\e\\p,0,0,10,0");
  r.Exec("front", "\\l,\"a.b\"\\e\\p,100,50,20,0");
  r.h.Run(1);
  TKelObjectManager& objects = r.Script().ObjectManager();
  constexpr uint16_t kButtons = 1 << 3;
  struct Row {
    const char* front;  // lines on the front button first
    int x, y;
    const char* taken;  // the object the click ends at, "" for none
    int frontMarker, backMarker;
  };
  const Row rows[] = {
      {"\\mi,0", 150, 75, "back", 4, 4},  // both take it; the last in priority order answers
      {"\\mi,1", 150, 75, "front", 4, 0},  // the front blocks what lies below
      {"\\mi,1", 50, 25, "back", 0, 4},   // beside the front button
      {"\\mi,1\\lk,1", 150, 75, "", 0, 0},  // locked, it still blocks
      {"\\mi,0\\lk,1", 150, 75, "back", 0, 4},
  };
  for (const Row& row : rows) {
    r.Exec("front", std::string("\\lk,0") + row.front);
    Button(r, "front").ClickMarker = Button(r, "back").ClickMarker = 0;
    TKelObjectDataCustom* taken = objects.ClickAt(0xFFFFFF, row.x, row.y, kButtons, 3);
    EXPECT_EQ(taken ? taken->Name() : std::string(), row.taken[0] ? r.h.Str(row.taken) : std::string()) << row.front;
    EXPECT_EQ(Button(r, "front").ClickMarker, row.frontMarker) << row.front;
    EXPECT_EQ(Button(r, "back").ClickMarker, row.backMarker) << row.front;
  }
  // The hit query: an object that blocks what lies below hides the button from it.
  r.Exec("cover", "\\l,\"a.b\"\\e\\p,0,0,30,0");
  r.h.Run(1);
  r.Exec("back", "\\?hit,20,20");
  EXPECT_EQ(r.h.Int("ResultInt[0]"), 1);
  r.Exec("cover", "\\mi,1");
  r.Exec("back", "\\?hit,20,20");
  EXPECT_EQ(r.h.Int("ResultInt[0]"), 0);
  r.Exec("back", "\\?hit,20,");  // one coordinate empty: the mouse, which is elsewhere
  EXPECT_EQ(r.h.Int("ResultInt[0]"), 0);
  EXPECT_EQ(r.h.FirstError(), "");
}

std::string Cell(int i) {
  char name[8];
  std::snprintf(name, sizeof name, "g%d", i);
  return name;
}

TEST(ButtonCommands, TheKeyboardFocusWalksAGridOfButtons) {
  // Three rows of three 200 x 100 buttons, 250 apart across and 150 down; the tab order
  // runs down the columns. The select point is each button's (10, 10).
  Objects objects;
  for (int i = 0; i < 9; ++i) objects.emplace_back(i == 4 ? "sbtn" : "btn", Cell(i));
  objects.emplace_back("inp", "in");
  test::CommandRig r(objects, Files{{"a.b", "x"}});
  SystemConfig().ScreenWidth = 800;
  SystemConfig().ScreenHeight = 600;
  for (int i = 0; i < 9; ++i) {
    std::string lines = Place(50 + (i % 3) * 250, 50 + (i / 3) * 150);
    lines += "\\tab,";
    lines += std::to_string((i % 3) * 3 + i / 3);
    r.Exec(Cell(i), lines);
  }
  r.h.input.SetMousePos(60, 60);
  r.h.Run(10);
  struct Move {
    const char* how;  // a key action number or a "bs" direction
    int cell;         // the button the pointer ends on
  };
  auto walk = [&](std::initializer_list<Move> moves) {
    for (const Move& m : moves) {
      const std::string how = m.how;
      if (how[0] >= '0' && how[0] <= '9') r.Script().ObjectManager().MoveKeyboardCursor(std::stoi(how));
      else r.Exec("in", "\\bs,\"" + how + "\"");
      r.h.Run(1);
      EXPECT_EQ(r.h.input.MouseX(), 60 + (m.cell % 3) * 250) << m.how;
      EXPECT_EQ(r.h.input.MouseY(), 60 + (m.cell / 3) * 150) << m.how;
    }
  };
  walk({{"27", 1}, {"27", 2}, {"27", 2}, {"29", 5}, {"29", 8}, {"26", 7}, {"28", 4}, {"left", 3}, {"up", 0},
        {"30", 3}, {"30", 6}, {"30", 1}, {"tabprev", 6}, {"31", 3}, {"TABNEXT", 6}});
  // A locked button still takes the focus; a hidden one is passed over: with nothing
  // straight up, the nearest ahead wins, the first of equals.
  r.Exec("g4", "\\lk,1");
  r.Exec("g1", "\\d,1");
  walk({{"up", 3}, {"right", 4}, {"up", 0}, {"right", 2}});
  EXPECT_EQ(r.h.FirstError(), "");
}

}  // namespace
}  // namespace kel
