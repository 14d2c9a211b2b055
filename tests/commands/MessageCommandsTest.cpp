// The message commands driven by scripts: text as written or evaluated, the tags the
// commands build, pages, the voice and speaker, and the layout rules with their queries.

#include "commands/MessageCommands.h"

#include <gtest/gtest.h>

#include "engine/interpreter/KelScript.h"
#include "foundation/SystemData.h"
#include "graphics/SystemFontCache.h"
#include "platform/Cp932.h"
#include "scene/KelLogData.h"
#include "scene/MessageLib.h"
#include "scene/ScriptObject.h"
#include "tests/commands/CommandRig.h"
#include "tests/graphics/FakeRasterizer.h"

namespace kel {
namespace {

// Glyphs fill their cell and advance by its width, so a cursor counts characters.
class MessageCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    auto r = std::make_unique<test::FakeRasterizer>();
    r->advance16 = 16;
    GlyphCache().SetRasterizer(std::move(r));
  }
  void TearDown() override { GlyphCache().SetRasterizer(nullptr); }

  static std::unique_ptr<test::CommandRig> MakeRig() {
    return std::make_unique<test::CommandRig>(std::vector<std::pair<std::string, std::string>>{{"msg", "win"}},
                                              std::vector<std::pair<std::string, std::string>>{{"v\\a.ogg", "x"}});
  }
  static void Check(std::span<const test::CommandRow> rows) { test::CheckRows(MakeRig, "win", rows); }
};

TEST_F(MessageCommands, TextIsTypedAsWrittenOrEvaluated) {
  // "mc" finishes the typing, so the cursor shows what was typed: 32 pixels a character.
  const test::CommandRow rows[] = {
      {"\\ts,1000,100\\t,A+1\\mc\\?tp", {96, 0}, {}},  // three characters as written
      {"\\ts,1000,100\\o,A+1\\mc\\?tp", {0, 0}, {}, "\x96\xA2\x92\xE8\x8B`\x82\xCC\x95\xCF\x90\x94"},  // no such variable
      {"\\ts,1000,100\\o,win\\mc\\?tp", {0, 0}, {}},  // an object adds nothing
      {"\\ts,1000,100\\o,1+1\\mc\\?tp", {32, 0}, {}},  // "2"
      {"\\ts,1000,100\\o,\"ab\"+\"c\"\\mc\\?tp", {96, 0}, {}},
      {"\\ts,1000,100\\tp,40,12\\mc\\?tp", {40, 12}, {}},
      {"\\ts,1000,100\\t,a\\n,0\\t,b\\mc\\?tp", {32, 32}, {}},
      {"\\ts,1000,100\\t,a\\n,10\\mc\\?tp", {0, 10}, {}},
      {"\\ts,1000,100\\opc,\"ab\"\\mc\\?tp", {484 + 64, 0}, {}},  // (1000 - 2 × 16) div 2, then both
      {"\\ts,1000,100\\orb,\"ab\",\"x\"\\mc\\?tp", {64, 0}, {}},
      {"\\gt", {0}, {}},
      {"\\t,[c,1]\\gt", {0}, {}},
      {"\\t,x\\gt", {1}, {}},
      {"\\?mc", {1}, {}},  // a new window is typing (nothing yet)
      {"\\t,x\\mc\\?mc", {0}, {}},
      {"\\bg", {}, {}},
      {"\\zzz", {}, {}, "\x96\xA2\x92\xE8\x8B`\x82\xCC\x96\xBD\x97\xDF"},  // not the message set's
  };
  Check(rows);
}

TEST_F(MessageCommands, AnExpressionWithoutValueIsReported) {
  auto rig = MakeRig();
  rig->Exec("win", "\\o,1+");
  const std::vector<std::string> errors = rig->h.Errors();
  bool reported = false;
  for (const std::string& e : errors) reported |= e.find("\\o\x81" "F\x95s\x90\xB3\x82\xC8\x92l\x82\xAA") != std::string::npos;
  EXPECT_TRUE(reported) << errors.size();
}

TEST_F(MessageCommands, BuiltTagsReachTheBackLog) {
  auto rig = MakeRig();
  rig->Exec("win", "\\ac,\"Ann\"\\oc,$FF0000\\orc,15\\opr,\"z\"\\t,hi\\n,5\\lg");
  const TKelLogData& log = rig->h.headless.logData;
  ASSERT_EQ(log.Count(), 1);
  const std::string text = log.GetText(0);
  // The style the window types first, then the tags as built; the trailing new line goes.
  EXPECT_NE(text.find("[c,$ff0000][rc,$f][pr,z]hi"), std::string::npos) << text;
  EXPECT_EQ(text.substr(text.size() - 2), "hi");
  EXPECT_EQ(log.GetName(0), "Ann");
  EXPECT_EQ(rig->h.FirstError(), "");
}

TEST_F(MessageCommands, LayoutRulesAndTheirQueries) {
  const std::string noIndent = platform::Utf8ToCp932("「（");
  const test::CommandRow rows[] = {
      {"\\tlt,1\\?tlt", {1}, {}},
      {"\\?tlt", {0}, {}},
      {"\\ap,1\\?ap", {1}, {}},
      {"\\ap,2\\?ap", {0}, {}},
      {"\\as,1\\?as", {1}, {}},
      {"\\ns,12\\?ns", {12}, {}},
      {"\\?nsw", {}, {noIndent}},
      {"\\nsw,\"ab\"\\?nsw", {}, {"ab"}},
      {"\\kwd,1\\?kwd", {1}, {}},
      {"\\kwd,3\\?kwd", {0}, {}},
      {"\\kwb,\"xy\"\\?kwb", {}, {"xy"}},
      {"\\kwe,\"<\"\\?kwe", {}, {"<"}},
      {"\\?kwe", {}, {std::string(TMessageLib::kDefaultLineEndSet)}},
      {"\\kwl,258\\?kwl", {2}, {}},
      {"\\?kwl", {1}, {}},
  };
  Check(rows);
  // The indent-exempt set keeps at most 127 bytes, never half a character.
  auto rig = MakeRig();
  rig->Exec("win", "\\nsw,\"" + std::string(126, 'a') + "\x82\xA0\"");
  EXPECT_EQ(rig->Object("win")->Message()->NoIndentSet, std::string(126, 'a'));
}

TEST_F(MessageCommands, WindowRectangleTwoOrFourSides) {
  auto rig = MakeRig();
  TMessageLib& m = *rig->Object("win")->Message();
  rig->Exec("win", "\\ts,200,60");
  EXPECT_EQ(m.TextImage().GetWidth(), 200);
  EXPECT_EQ(m.TextImage().GetHeight(), 60);
  rig->Exec("win", "\\ts,10,20,110,70");
  EXPECT_EQ(m.TextImage().GetWidth(), 100);
  EXPECT_EQ(m.TextImage().GetHeight(), 50);
  rig->Exec("win", "\\ts,0,0,99999,10");
  EXPECT_NE(rig->h.FirstError(), "");  // past the picture bound
  EXPECT_EQ(m.TextImage().GetWidth(), 100);
}

TEST_F(MessageCommands, PagesWaitForAClick) {
  auto rig = MakeRig();
  rig->Exec("win", "\\e,1\\ts,128,32\\t,abcd");
  rig->h.Run(20, 50);
  rig->Exec("win", "\\?mc");
  EXPECT_EQ(rig->h.Int("ResultInt[0]"), 2);
  rig->Exec("win", "\\mc\\?mc");
  EXPECT_EQ(rig->h.Int("ResultInt[0]"), 1);
}

TEST_F(MessageCommands, VoiceAndSpeaker) {
  SystemConfig().ActorNames[0] = {"*"};
  auto rig = MakeRig();
  TMessageLib& m = *rig->Object("win")->Message();
  rig->Exec("win", "\\ac,\"Ann\"\\wv,100\\sk,20\\sv,3\\agc,7\\wf,\"v\\a.ogg\",0");
  EXPECT_EQ(m.CharacterName(), "Ann");
  EXPECT_EQ(m.VoiceFile(), "v\\a.ogg");
  rig->Exec("win", "\\t,x\\lg");
  const TKelLogData& log = rig->h.headless.logData;
  ASSERT_EQ(log.Count(), 1);
  EXPECT_EQ(log.GetVoice(0), "v\\a.ogg");
  EXPECT_EQ(log.GetVoiceVolume(0), 100);
  EXPECT_EQ(log.GetStartPosition(0), 20);
  EXPECT_EQ(log.GetSilenceThreshold(0), 3);
  EXPECT_EQ(log.GetVoiceEffect(0), 7);
  // A file that is not found clears the voice (the search path reports it).
  rig->Exec("win", "\\wf,\"none.ogg\"");
  EXPECT_EQ(m.VoiceFile(), "");
}

}  // namespace
}  // namespace kel
