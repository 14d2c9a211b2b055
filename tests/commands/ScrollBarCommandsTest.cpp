// The "bar" object driven by scripts, one line per row, and the drags the "inp" object
// reports.

#include "commands/ScrollBarCommands.h"

#include <gtest/gtest.h>

#include "commands/ImageMessages.h"
#include "engine/interpreter/KelScript.h"
#include "foundation/SystemData.h"
#include "scene/Input.h"
#include "scene/KelObjectManager.h"
#include "scene/ScriptObjectClasses.h"
#include "tests/commands/CommandRig.h"

namespace kel {
namespace {

using Files = std::vector<std::pair<std::string, std::string>>;

// A track of 120 pixels and a thumb of 20: the thumb's left edge stands at the value, of 100.
const std::map<std::string, std::pair<int, int>> kSizes = {{"th.png", {20, 10}}, {"tr.png", {120, 10}}};

std::unique_ptr<test::CommandRig> MakeScrollBarRig() {
  return std::make_unique<test::CommandRig>(std::vector<std::pair<std::string, std::string>>{{"bar", "vol"}},
                                            Files{{"th.png", "x"}, {"tr.png", "x"}, {"fi.png", "x"}});
}

TImageScrollBar& Bar(test::CommandRig& r, std::string_view variable) {
  return dynamic_cast<TKelObjectDataScrollBar&>(*r.Object(variable)).ScrollBar();
}

test::FakeAnimation& Part(TLockImage& part) { return dynamic_cast<test::FakeAnimation&>(*part.Animation()); }

TEST(ScrollBarCommands, EveryCodeAndItsQuery) {
  const std::string longText(70, 'a');
  const std::string userTexts = "\\us,\"" + longText + "\",,\"c\"\\?us";
  const test::CommandRow rows[] = {
      {"\\?l", {}, {"", "", ""}},
      {"\\l,\"th.png\",\"tr.png\",0\\?l", {}, {"th.png", "tr.png", ""}},
      {"\\l2,\"th.png\",\"tr.png\",\"fi.png\",1\\?l2", {}, {"th.png", "tr.png", "fi.png"}},
      {"\\p,1,2,3,0\\?p", {1, 2, 3}, {}},
      {"\\p,1,2,3,500\\?p", {0, 0, 0}, {}},  // under way
      {"\\a,100,0\\?a", {100}, {}},
      {"\\a,100,500\\?a", {100}, {}},  // the target
      {"\\mm,4\\?mm", {4}, {}},
      {"\\?e", {0}, {}},
      {"\\e\\?e", {1}, {}},
      {"\\e\\d\\?e", {0}, {}},
      {"\\e\\v,30,1\\?v", {30}, {}},
      {"\\v,30,1\\?v", {0}, {}},  // a disabled bar answers nothing
      {"\\e\\v,130,1\\?v", {100}, {}},
      {"\\e\\mv,50\\?mv", {50}, {}},
      {"\\mv,50\\?mv", {0}, {}},
      {"\\e\\mv,0\\?mv", {100}, {}},
      {"\\e\\v,80,1\\mv,50\\?v", {50}, {}},
      {"\\vt,300\\?vt", {300}, {}},
      {"\\lk,1\\?lk", {1}, {}},
      {"\\lk,2\\?lk", {0}, {}},
      {"\\mi,1\\?mi", {1}, {}},
      {"\\mi,1\\mi,0\\?mi", {0}, {}},
      {"\\in,3\\?in", {3}, {}},
      {"\\in,3\\in,\\?in", {255}, {}},
      {"\\out,0\\?out", {0}, {}},
      {"\\out,0\\out,\\?out", {255}, {}},
      {"\\?sc", {14}, {}},  // the parts' defaults: stream count - 2, effect count - 4
      {"\\?dc", {12}, {}},
      {"\\sc,3\\?sc", {3}, {}},
      {"\\dc,15\\?dc", {15}, {}},
      {"\\vtn,5\\?vtn", {5}, {}},
      {"\\ui,1,,3,4\\ui,,2\\?ui", {1, 2, 3, 4}, {}},
      {userTexts.c_str(), {}, {longText.substr(0, 64), "", "c", ""}},
      {"\\e\\p,5,6,7,0\\v,9,1\\ui,4\\i\\?p", {0, 0, 0}, {}},
      {"\\e\\v,9,1\\ui,4\\i\\?ui", {0}, {}},
      {"\\e\\i\\?e", {0}, {}},
      {"\\sc,16\\?sc", {14}, {}, "\\sc:"},  // the channel count itself is out of range
      {"\\sc,-1", {}, {}, "\\sc:"},
      {"\\dc,16", {}, {}, "\\dc:"},
      {"\\l,\"th.png\",\"nothere.png\",0", {}, {}, "FileIO"},  // the search path reports it
  };
  test::CheckRows(MakeScrollBarRig, "vol", rows);
}

TEST(ScrollBarCommands, UnknownCodesAreNotTaken) {
  auto r = MakeScrollBarRig();
  r->Exec("vol", "\\ss,1,2,3,4");
  EXPECT_NE(r->h.FirstError().find("\\ss"), std::string::npos) << r->h.FirstError();
}

TEST(ScrollBarCommands, APictureThatDoesNotLoadIsAnError) {
  auto r = MakeScrollBarRig();
  Part(Bar(*r, "vol").Track()).refuse = true;
  r->Exec("vol", "\\l2,\"th.png\",\"tr.png\",\"fi.png\",0");
  EXPECT_EQ(r->h.FirstError(), std::string(image_messages::kLoadFailed) + "th.png:tr.png:fi.png");
  EXPECT_EQ(Bar(*r, "vol").TrackName(), "tr.png");
}

TEST(ScrollBarCommands, SlideOrJumpAndTheFillsVolumeType) {
  auto r = MakeScrollBarRig();
  TImageScrollBar& bar = Bar(*r, "vol");
  for (TLockImage* part : {&bar.Thumb(), &bar.Track()}) Part(*part).sizes = kSizes;
  struct Row {
    const char* lines;
    int thumbX;
  };
  const Row rows[] = {
      {"\\v,50", 0},  // slides from 0 over the slide time
      {"\\v,60,", 0},  // an empty field slides too
      {"\\v,70,0", 0},
      {"\\v,80,1", 80},  // a jump
  };
  for (const Row& row : rows) {
    r->Exec("vol", "\\l,\"th.png\",\"tr.png\",0\\vt,300\\e");
    r->Exec("vol", row.lines);
    EXPECT_EQ(bar.Thumb().GetX(0), row.thumbX) << row.lines;
  }
  r->Exec("vol", "\\vtn,7");
  EXPECT_EQ(bar.Track().VolumeType(), 7);
  EXPECT_EQ(bar.Fill().VolumeType(), 2);
  EXPECT_EQ(r->h.FirstError(), "");
}

TEST(ScrollBarCommands, TheInputReportsTheBarADragMoved) {
  test::CommandRig r({{"bar", "a"}, {"bar", "b"}, {"img", "c"}, {"inp", "in"}}, Files{{"th.png", "x"}, {"tr.png", "x"}});
  for (const char* name : {"a", "b"}) {
    TImageScrollBar& bar = Bar(r, name);
    for (TLockImage* part : {&bar.Thumb(), &bar.Track()}) Part(*part).sizes = kSizes;
  }
  r.Exec("a", "\\l,\"th.png\",\"tr.png\",0\\p,0,0,0,0\\e\\ui,1,2,3,4\\us,\"a\",\"b\"");
  r.Exec("b", "\\l,\"th.png\",\"tr.png\",0\\p,0,100,0,0\\e\\ui,5");
  r.h.Run(12);  // past the input's start-up mute; the parts take their places
  r.Exec("in", "\\gsc");
  EXPECT_EQ(r.h.Int("ResultInt[0]"), 0);
  // A drag over both bars' tracks, the left button held as the input sees it.
  r.h.Key(1, true);
  r.h.Run(1);
  TKelObjectManager& objects = r.Script().ObjectManager();
  objects.MouseEvent(255, 0, 40, 5, TKelObjectManager::kSceneCategories);
  objects.MouseEvent(255, 0, 70, 105, TKelObjectManager::kSceneCategories);
  EXPECT_EQ(Bar(r, "a").Value(), 30);
  EXPECT_EQ(Bar(r, "b").Value(), 60);
  r.Exec("in", "\\gsc");
  EXPECT_EQ(r.h.Str("ResultObj[0]"), r.h.Str("a"));
  EXPECT_EQ(r.h.Int("ResultInt[0]"), 1);
  EXPECT_EQ(r.h.Int("ResultInt[3]"), 4);
  EXPECT_EQ(r.h.Str("ResultStr[1]"), "b");
  r.Exec("in", "\\gsc");  // one bar a call: the next
  EXPECT_EQ(r.h.Int("ResultInt[0]"), 5);
  r.Exec("in", "\\gsc");
  EXPECT_EQ(r.h.Int("ResultInt[0]"), 0);
  // A report runs out after four frames.
  objects.MouseEvent(255, 0, 50, 5, TKelObjectManager::kSceneCategories);
  r.h.Run(4);
  r.Exec("in", "\\gsc");
  EXPECT_EQ(r.h.Int("ResultInt[0]"), 0);
  EXPECT_EQ(r.h.FirstError(), "");
}

}  // namespace
}  // namespace kel
