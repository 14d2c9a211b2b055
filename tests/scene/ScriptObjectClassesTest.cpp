// The script-object classes made by keyword.

#include "scene/ScriptObjectClasses.h"

#include <gtest/gtest.h>

#include <set>

#include "foundation/Stream.h"

namespace kel {
namespace {

TEST(ScriptObjectClasses, EveryKeywordHasItsCodeAndCategory) {
  std::set<int> codes;
  for (const ScriptObjectClass& c : ScriptObjectClasses()) {
    auto o = MakeScriptObject(c.keyword, "x", {});
    ASSERT_NE(o, nullptr) << c.keyword;
    EXPECT_EQ(o->TypeCode(), c.typeCode);
    EXPECT_EQ(o->DrawCategory(), c.drawCategory);
    // Display objects sort by their depth; the others behind every one of them.
    EXPECT_EQ(o->GetPriority(), o->Display() ? 0 : -10000) << c.keyword;
    codes.insert(c.typeCode);
  }
  // 1..39 but 26 and the plug-in code 35.
  EXPECT_EQ(codes.size(), 37u);
  EXPECT_FALSE(codes.count(26));
  EXPECT_EQ(MakeScriptObject("nope", "x", {}), nullptr);
}

TEST(ScriptObjectClasses, ImageInfoAndCursorTarget) {
  auto o = MakeScriptObject("img", "pic", {});
  TImageLib& image = *o->Display();
  image.MoveTo(10, 20, 3, 100, 100, 0, 0);
  image.Show();
  std::string info;
  o->GetInfo(info);
  EXPECT_EQ(info, "show(1) file() pos(10,20,3) alp(255) motion(0:)");
  EXPECT_EQ(o->GetPriority(), 3);
  TKelObjectDataCustom::CursorTarget t;
  EXPECT_FALSE(o->GetCursorTarget(255, t));  // no select point
  image.SetSelectPoint(5, 6);
  image.TabNumber = 7;
  ASSERT_TRUE(o->GetCursorTarget(255, t));
  EXPECT_EQ(t.x, 15);
  EXPECT_EQ(t.y, 26);
  EXPECT_EQ(t.tab, 7);
  image.MouseMask = 2;
  EXPECT_FALSE(o->GetCursorTarget(1, t));
  image.BlocksBelow = 1;
  EXPECT_TRUE(o->BlocksBelow());
}

TEST(ScriptObjectClasses, SoundChannelComesFromTheName) {
  const std::pair<const char*, int> rows[] = {{"bgm", 0}, {"bgm,3", 3}, {"se,12,x", 12}, {"se,x", 0}, {"se,", 0}};
  for (const auto& [name, channel] : rows) EXPECT_EQ(SoundChannelFromName(name), channel) << name;
}

TEST(ScriptObjectClasses, ListRoundTripsAndRefusesHostileCounts) {
  TKelObjectDataStringList list("l");
  std::string info;
  list.GetInfo(info);
  EXPECT_EQ(info, "Lines(0)");
  MemoryStream empty;
  ASSERT_TRUE(list.SaveToStream(empty));
  EXPECT_EQ(empty.Size(), 4);
  list.Lines = {"one", "", "\x82\xa0"};
  MemoryStream s;
  ASSERT_TRUE(list.SaveToStream(s));
  TKelObjectDataStringList back("m");
  s.Seek(0, SeekOrigin::Begin);
  ASSERT_TRUE(back.LoadFromStream(s));
  EXPECT_EQ(back.Lines, list.Lines);
  back.GetInfo(info);
  EXPECT_EQ(info, "Lines(3)");

  MemoryStream hostile;
  hostile.WriteU32(0xFFFFFFFF);
  hostile.WriteU16(1);
  hostile.Seek(0, SeekOrigin::Begin);
  EXPECT_FALSE(back.LoadFromStream(hostile));
  EXPECT_TRUE(back.Lines.empty());
}

}  // namespace
}  // namespace kel
