// The script-object classes made by keyword.

#include "scene/ScriptObjectClasses.h"

#include <gtest/gtest.h>

#include <set>

#include "foundation/Stream.h"
#include "foundation/StreamString.h"
#include "sound/Sound.h"

namespace kel {
namespace {

// Checks the script-object factory: each keyword in the class table must build an object whose
// type code, draw category and sorting priority match the table, and an unknown keyword gives
// null. The other tests read the info strings of the Theora, scroll bar, image and sound objects.
// The sound objects are read through a fake backend whose channels answer with their own numbers,
// so each info field shows which channel and getter it came from. String lists are saved and
// loaded, a rejected load leaves the old lines, and lists and files swap payloads only with their
// own kind.
TEST(ScriptObjectClasses, EveryKeywordHasItsCodeAndCategory) {
  std::set<int> codes;
  for (const ScriptObjectClass& c : ScriptObjectClasses()) {
    // Every object here is made with empty parts, so even the sound classes are built without a
    // sound backend.
    auto o = MakeScriptObject(c.keyword, "x", {});
    ASSERT_NE(o, nullptr) << c.keyword;
    EXPECT_EQ(o->TypeCode(), c.typeCode);
    EXPECT_EQ(o->DrawCategory(), c.drawCategory);
    // Display objects, scroll bars and Theora movies sort by their depth; the others behind every one of them.
    EXPECT_EQ(o->GetPriority(), o->Display() || c.typeCode == 9 || c.typeCode == 38 ? 0 : -10000) << c.keyword;
    // The set holds distinct codes only, so two keywords sharing a code would not raise the count
    // checked below.
    codes.insert(c.typeCode);
  }
  // 1..39 but 26 and the plug-in code 35.
  EXPECT_EQ(codes.size(), 37u);
  // Code 26 must be absent; the count of 37 shows no other code in 1..39 but 35 is missing.
  EXPECT_FALSE(codes.count(26));
  EXPECT_EQ(MakeScriptObject("nope", "x", {}), nullptr);
}

TEST(ScriptObjectClasses, TheoraInfo) {
  auto o = MakeScriptObject("theora", "mov", {});
  // A reference cast throws std::bad_cast if the keyword built another class, which fails the test
  // rather than crashing it.
  auto& theora = dynamic_cast<TKelObjectDataTheora&>(*o);
  theora.Movie().SetPos(1, 2, 30);
  theora.Movie().Show();
  std::string info;
  o->GetInfo(info);
  EXPECT_EQ(info, "show(1) play(0) file() x,y,z(1,2,30) w,h(256,256) pos(0ms) ");
  // The movie's priority is the z of 30 given to SetPos.
  EXPECT_EQ(o->GetPriority(), 30);
}

TEST(ScriptObjectClasses, ScrollBarInfoAndPassThrough) {
  auto o = MakeScriptObject("bar", "vol", {});
  auto* bar = dynamic_cast<TKelObjectDataScrollBar*>(o.get());
  ASSERT_NE(bar, nullptr);
  TImageScrollBar& b = bar->ScrollBar();
  // The third value is the depth: it appears as the last number in pos(1,2,3) and as the priority
  // of 3.
  b.MoveTo(1, 2, 3, 0);
  b.SetPosition(40, false);
  std::string info;
  o->GetInfo(info);
  EXPECT_EQ(info, "show(0) file(,,)pos(1,2,3)alp(255)val(40/100)");
  EXPECT_EQ(o->GetPriority(), 3);
  EXPECT_FALSE(o->BlocksBelow());
  b.BlocksBelow = 1;
  EXPECT_TRUE(o->BlocksBelow());
  TKelObjectDataCustom::CursorTarget t;
  EXPECT_FALSE(o->GetCursorTarget(255, t));  // bars take no keyboard focus
  // Reset returns the bar's value to 0 and clears the blocking flag set just above.
  o->Reset();
  EXPECT_EQ(b.Value(), 0);
  EXPECT_FALSE(o->BlocksBelow());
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
  // Without a select point no target is given, even with the widest query of 255.
  EXPECT_FALSE(o->GetCursorTarget(255, t));  // no select point
  image.SetSelectPoint(5, 6);
  image.TabNumber = 7;
  // The target is the position plus the select point: 10 + 5 = 15 and 20 + 6 = 26, with the tab
  // number passed through.
  ASSERT_TRUE(o->GetCursorTarget(255, t));
  EXPECT_EQ(t.x, 15);
  EXPECT_EQ(t.y, 26);
  EXPECT_EQ(t.tab, 7);
  image.MouseMask = 2;
  // With a mouse mask of 2, a query of 1 finds no target, while the query of 255 above found one.
  EXPECT_FALSE(o->GetCursorTarget(1, t));
  image.BlocksBelow = 1;
  EXPECT_TRUE(o->BlocksBelow());
}

TEST(ScriptObjectClasses, SoundChannelComesFromTheName) {
  // The channel is the number after the first comma; a missing, empty or non-numeric number gives
  // channel 0.
  const std::pair<const char*, int> rows[] = {{"bgm", 0}, {"bgm,3", 3}, {"se,12,x", 12}, {"se,x", 0}, {"se,", 0}};
  for (const auto& [name, channel] : rows) EXPECT_EQ(SoundChannelFromName(name), channel) << name;
}

// Channels that answer their number in every getter, on channels 0..3.
class NumberedStreams : public TSSound {
 public:
  // In range, channel c reports status c | 0x80, volume group c + 10 and volume c * 20; outside
  // 0..3 it reports 0, an empty name and volume 256, the defaults seen in the bgm,9 row.
  int GetCount() const override { return 4; }
  int GetStatus(int c) const override { return Valid(c) ? c | 0x80 : 0; }
  int GetBufferedStatus(int c) const override { return GetStatus(c); }
  double GetPosition(int) const override { return 0; }
  int GetVolumeGroup(int c) const override { return Valid(c) ? c + 10 : 0; }
  void SwapChannels(int, int) override {}
  std::string GetFileName(int c) const override { return Valid(c) ? "bgm" + std::to_string(c) + ".ogg" : ""; }
  int32_t GetVolume(int c) const override { return Valid(c) ? c * 20 : 256; }
  static bool Valid(int c) { return c >= 0 && c < 4; }
};

class NumberedEffects : public TDSound {
 public:
  int GetCount() const override { return 4; }
  void SwapChannels(int, int) override {}
  int GetStatus(int c) const override { return NumberedStreams::Valid(c) ? 3 - c : 0; }
  int32_t GetVolume(int c) const override { return NumberedStreams::Valid(c) ? c * 30 : 256; }
  int32_t GetGroup(int c) const override { return NumberedStreams::Valid(c) ? c + 2 : 0; }
  std::string GetFileName(int c) const override {
    return NumberedStreams::Valid(c) ? "se" + std::to_string(c) + ".wav" : "";
  }
};

// Hands out the two numbered channel sets; its control and persistence calls do nothing and always
// succeed.
class NumberedSound : public TSound {
 public:
  TSSound& Streams() override { return streams; }
  TDSound& Effects() override { return effects; }
  void SetActive(bool) override {}
  void Clear() override {}
  void ReplayRequests() override {}
  bool SaveToStream(Stream&) override { return true; }
  bool LoadFromStream(Stream&) override { return true; }
  NumberedStreams streams;
  NumberedEffects effects;
};

TEST(ScriptObjectClasses, SoundInfoDescribesTheNamedChannel) {
  NumberedSound sound;
  ScriptObjectParts parts;
  // Only through these parts can the snd and dsnd objects reach the fake channels.
  parts.sound = &sound;
  struct Row {
    const char *keyword, *name, *info;
  };
  const Row rows[] = {
      {"snd", "bgm,1", "file(bgm1.ogg) state(0) vol(20) type(11) "},
      {"snd", "bgm,2", "file(bgm2.ogg) state(1) vol(40) type(12) "},
      {"snd", "bgm,3", "file(bgm3.ogg) state(2) vol(60) type(13) "},
      {"snd", "bgm", "file(bgm0.ogg) state(0) vol(0) type(10) "},  // no "," is channel 0
      {"snd", "bgm,9", "file() state(0) vol(256) type(0) "},       // outside: the defaults
      {"dsnd", "se,0", "file(se0.wav) state(2) vol(0) type(2) "},
      {"dsnd", "se,1", "file(se1.wav) state(1) vol(30) type(3) "},
      {"dsnd", "se,x", "file(se0.wav) state(2) vol(0) type(2) "},
  };
  for (const Row& row : rows) {
    auto o = MakeScriptObject(row.keyword, row.name, parts);
    ASSERT_NE(o, nullptr);
    std::string info;
    o->GetInfo(info);
    EXPECT_EQ(info, row.info) << row.name;
  }
}

TEST(ScriptObjectClasses, ListRoundTripsAndRefusesHostileCounts) {
  TKelObjectDataStringList list("l");
  std::string info;
  list.GetInfo(info);
  EXPECT_EQ(info, "Lines(0)");
  MemoryStream empty;
  ASSERT_TRUE(list.SaveToStream(empty));
  // An empty list saves to four bytes, the line count alone.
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
  // A count of 0xFFFFFFFF is followed by only two bytes, so the load must fail instead of trusting
  // the count.
  hostile.WriteU32(0xFFFFFFFF);
  hostile.WriteU16(1);
  hostile.Seek(0, SeekOrigin::Begin);
  EXPECT_FALSE(back.LoadFromStream(hostile));
  // The failed load leaves the three lines loaded before.
  EXPECT_EQ(back.Lines, list.Lines);  // kept

  MemoryStream truncated;
  // The count promises two strings, but the second declares five bytes and none follow.
  truncated.WriteU32(2);
  WriteStreamString(&truncated, "new");
  truncated.WriteU16(5);
  truncated.Seek(0, SeekOrigin::Begin);
  EXPECT_FALSE(back.LoadFromStream(truncated));
  EXPECT_EQ(back.Lines, list.Lines);
}

TEST(ScriptObjectClasses, ListsAndFilesExchangeTheirContents) {
  TKelObjectDataStringList a("a"), b("b");
  a.Lines = {"one"};
  b.Lines = {"two", "three"};
  ASSERT_TRUE(a.SwapPayload(b));
  EXPECT_EQ(a.Lines, (std::vector<std::string>{"two", "three"}));
  EXPECT_EQ(b.Lines, (std::vector<std::string>{"one"}));

  // The reader stub answers any name with "name=1" and a second line, so each file's content
  // carries its own name as a key.
  auto read = [](std::string_view name, std::string& bytes) {
    bytes = std::string(name) + "=1\r\nx";
    return true;
  };
  TKelObjectDataFile f("f", read, {}), g("g", read, {});
  ASSERT_TRUE(f.File.LoadFromFile("first"));
  ASSERT_TRUE(f.SwapPayload(g));
  // After the swap, g holds the file named first with its value, and f holds nothing.
  EXPECT_EQ(g.File.FileName(), "first");
  EXPECT_EQ(g.File.GetValue("first"), "1");
  EXPECT_EQ(f.File.Count(), 0);

  auto image = MakeScriptObject("img", "i", {});
  // A list refuses an image, and a file refuses a list.
  EXPECT_FALSE(a.SwapPayload(*image));
  EXPECT_FALSE(f.SwapPayload(a));
}

}  // namespace
}  // namespace kel
