/*
 * Tests loading the message table, the actor voice lists and the font lists from named data files.
 * A DataFiles map supplies each file's bytes by name, and its Reader hands each loader a lookup
 * that fills the bytes or returns false. The message table is one global, so its test clears it
 * before and after. Actor and font lists live in a TSystemData built by InitialSystemData and are
 * filled by LoadVoiceDataFile and LoadFontDataFile; FindActor then searches the actor lists.
 */
#include "foundation/MessageTable.h"

#include <gtest/gtest.h>

#include <map>

#include "foundation/ActorAndFontLists.h"
#include "platform/headless/FixedFontEnumerator.h"

namespace kel {
namespace {

class DataFiles {
 public:
  // std::less<> lets find take the string_view name without building a std::string.
  std::map<std::string, std::string, std::less<>> files;
  DataFileReader Reader() {
    // The reader captures this, so it must not outlive its DataFiles object.
    return [this](std::string_view name, std::string& bytes) {
      auto it = files.find(name);
      if (it == files.end()) return false;
      bytes = it->second;
      return true;
    };
  }
};

TEST(MessageTableTest, LoadsTheDatFileElseTheTextFile) {
  MessageTable().Clear();
  DataFiles data;
  // With neither file present the load reports false.
  EXPECT_FALSE(LoadMessageTableFile(data.Reader()));
  data.files["System\\etc\\Message.txt"] = "OK=txt\r\n";
  ASSERT_TRUE(LoadMessageTableFile(data.Reader()));
  EXPECT_EQ(MessageText("OK"), "txt");
  // From here both files exist and the .dat file wins. The lowercase lookups below show that keys
  // match regardless of case.
  data.files["System\\etc\\Message.dat"] =
      "OK=\x82n\x82j\r\n"                              // ＯＫ
      "APPCLOSE_Text=%%%app\x82\xF0\x8FI\x97\xB9\x82\xB5\x82\xDC\x82\xB7\x82\xA9?%%%n=yes\n"  // を終了しますか
      "EXIT_no=a=b";
  ASSERT_TRUE(LoadMessageTableFile(data.Reader()));
  EXPECT_EQ(MessageText("ok"), "\x82n\x82j");
  EXPECT_EQ(MessageText("appclose_text"), "%%%app\x82\xF0\x8FI\x97\xB9\x82\xB5\x82\xDC\x82\xB7\x82\xA9?%%%n=yes");
  // A line splits at its first '=', so any later '=' signs stay in the value.
  EXPECT_EQ(MessageText("EXIT_no"), "a=b");
  EXPECT_EQ(MessageText("DirectDrawERROR"), "");
  // A missing key reads as an empty string, and Has tells it apart from a key whose value is
  // empty.
  EXPECT_FALSE(MessageTable().Has("DirectDrawERROR"));

  // With neither file the table keeps what it holds.
  EXPECT_FALSE(LoadMessageTableFile(DataFiles().Reader()));
  EXPECT_EQ(MessageText("OK"), "\x82n\x82j");
  MessageTable().Clear();
}

TEST(ActorListsTest, VoiceDataReplacesEveryActorList) {
  TSystemData r = InitialSystemData();
  DataFiles data;
  EXPECT_FALSE(LoadVoiceDataFile(r, data.Reader()));
  EXPECT_EQ(r.ActorNames[0], std::vector<std::string>{"*"});
  // Names split at commas, spaces and tabs around them are dropped, and '//' starts a comment.
  data.files["system\\voice\\voicedata.dat"] =
      "act[1]=hero, hero_b ,\tHERO_C // the lead\r\n"
      "act[2]=*\r\n"
      "act[31]=\x83\x5C\x83\x74\x83\x67\n";  // ソフト: trail bytes 0x5C and 0x74 are not separators
  ASSERT_TRUE(LoadVoiceDataFile(r, data.Reader()));
  EXPECT_TRUE(r.ActorNames[0].empty());  // the "*" of actor 0 is gone without its own key
  EXPECT_EQ(r.ActorNames[1], (std::vector<std::string>{"hero", "hero_b", "HERO_C"}));
  EXPECT_EQ(r.ActorNames[31], std::vector<std::string>{"\x83\x5C\x83\x74\x83\x67"});

  struct Case {
    const char* voice;
    int actor;
  } cases[] = {{"HERO_B", 1}, {"Hero", 1}, {"\x83\x5C\x83\x74\x83\x67", 2}, {"anyone", 2}};
  // Lookups ignore case. Actor 2's '*' catches any voice, even one listed under actor 31, because
  // the lower actor is matched first.
  for (const Case& c : cases) EXPECT_EQ(FindActor(r, c.voice), c.actor) << c.voice;
  r.ActorNames[2].clear();
  EXPECT_EQ(FindActor(r, "anyone"), -1);
  EXPECT_EQ(FindActor(r, "\x83\x5C\x83\x74\x83\x67"), 31);
}

TEST(FontListsTest, SystemEntriesExpandToTheFilteredFamilies) {
  using platform::FontFamily;
  const std::string gothic = "\x82l\x82r \x83S\x83V\x83" "b\x83N";   // ＭＳ ゴシック
  const std::string pgothic = "\x82l\x82r \x82o\x83S\x83V\x83" "b\x83N";  // ＭＳ Ｐゴシック
  platform::FixedFontEnumerator fonts({
      {gothic, platform::kShiftJisCharSet, platform::kFixedPitch},
      {"@" + gothic, platform::kShiftJisCharSet, platform::kFixedPitch},
      {pgothic, platform::kShiftJisCharSet, platform::kVariablePitch},
      {"Terminal", platform::kShiftJisCharSet, platform::kFixedPitch},
      {"SYSTEM", platform::kShiftJisCharSet, platform::kVariablePitch},
      {"Fixedsys", platform::kShiftJisCharSet, platform::kFixedPitch},
      {"Small Fonts", platform::kShiftJisCharSet, platform::kVariablePitch},
      {"Arial", 0, platform::kVariablePitch},
  });
  TSystemData r = InitialSystemData();
  // Entries already in list 0 stay ahead of those loaded from the file.
  AddFontListEntry(r, 0, "kept", "1");
  AddFontListEntry(r, 8, "ignored", "1");
  DataFiles data;
  data.files["system\\font\\fontdata.dat"] =
      "font[0].list[0]=System\r\n"
      "font[0].list[1]=fonts\\Round\r\n"
      "font[1].list[5]=c:SYSTEM_FIX\r\n"
      "font[2].list[31]=system_pro\r\n"
      "font[3].list[0]=\x95\\\x8E\xA6\\mine\r\n"  // 表示\mine: the trail byte of 表 is no separator
      "font[7].list[32]=never\r\n";
  ASSERT_TRUE(LoadFontDataFile(r, data.Reader(), fonts));
  // System expands to the Shift-JIS families. It leaves out '@' names, the Terminal, SYSTEM,
  // Fixedsys and Small Fonts families, and fonts of other character sets. Expanded entries get
  // kind "0" and named ones "1", and a path keeps only its last part.
  EXPECT_EQ(r.FontList[0], (std::vector<std::string>{"kept", gothic, pgothic, "Round"}));
  EXPECT_EQ(r.FontListKind[0], (std::vector<std::string>{"1", "0", "0", "1"}));
  // SYSTEM_FIX keeps only the fixed-pitch family and system_pro only the variable-pitch one; the
  // c: prefix does not stop the match.
  EXPECT_EQ(r.FontList[1], std::vector<std::string>{gothic});
  EXPECT_EQ(r.FontList[2], std::vector<std::string>{pgothic});
  EXPECT_EQ(r.FontList[3], std::vector<std::string>{"mine"});
  EXPECT_EQ(r.FontListKind[3], std::vector<std::string>{"1"});
  // List index 32 is dropped, while index 31 was accepted for font 2.
  EXPECT_TRUE(r.FontList[7].empty());
}

TEST(FontListsTest, FullNamesAreCutTo64BytesWithoutSplittingACharacter) {
  const std::string longAscii(70, 'a');
  const std::string longKanji = std::string(63, 'b') + "\x95\\\x8E\xA6";  // 63 bytes, then 表示
  platform::FixedFontEnumerator fonts({
      {longAscii, platform::kShiftJisCharSet, platform::kFixedPitch},
      {longKanji, platform::kShiftJisCharSet, platform::kFixedPitch},
  });
  TSystemData r = InitialSystemData();
  DataFiles data;
  data.files["system\\font\\fontdata.dat"] = "font[0].list[0]=system\r\n";
  ASSERT_TRUE(LoadFontDataFile(r, data.Reader(), fonts));
  // The 70 ASCII bytes are cut to 64. The second name stops at 63 bytes, because a 64th byte would
  // split the double-byte character.
  EXPECT_EQ(r.FontList[0], (std::vector<std::string>{std::string(64, 'a'), std::string(63, 'b')}));
}

}  // namespace
}  // namespace kel
