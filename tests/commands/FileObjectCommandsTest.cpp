// The "path", "rep", "ext" and "file" objects through scripts: the search-path list and
// its lock flag, the reader's replacement rules and marker texts, the extension hooks and
// their one-frame wait, and text files read by key and by line.

#include "commands/FileObjectCommands.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "engine/interpreter/KelReader.h"
#include "foundation/KelPath.h"
#include "platform/Cp932.h"
#include "scene/ScriptObjectClasses.h"
#include "tests/commands/CommandRig.h"

namespace kel {
namespace {

using Objects = std::vector<std::pair<std::string, std::string>>;

std::unique_ptr<test::CommandRig> MakeFileRig() {
  return std::make_unique<test::CommandRig>(
      Objects{{"path", "p"}, {"rep", "r"}, {"ext", "e"}, {"file", "f"}},
      Objects{{"text\\conf.txt", "Name=Kel\r\nlevel=12\r\n\r\nplain line\nhex=$10\rempty=\r\n"},
              {"sub\\only.txt", "found=1\r\n"}});
}

// The search list belongs to the script, so the checks below read it directly after each command.
TEST(FileObjectCommands, PathEditsTheSearchList) {
  auto rig = MakeFileRig();
  TKelPath& paths = rig->Script().SearchPath();
  // After \i empties the list, the expected result shows three things: "sub" gains a trailing
  // backslash, "SUB\" is taken as the same entry and not added again, and "other\" is kept. So
  // entries are matched without regard to case or to the trailing separator.
  rig->Exec("p", "\\i\\a,\"sub\"\\a,\"SUB\\\"\\a,\"other\\\"");
  EXPECT_EQ(paths.Items(), (std::vector<std::string>{"sub\\", "other\\"}));
  // The lower-case "other\" entry is removed by "Other" with no separator, so deletion matches the
  // same way adding does.
  rig->Exec("p", "\\d,\"Other\"");
  EXPECT_EQ(paths.Items(), (std::vector<std::string>{"sub\\"}));
  // A file found only under a search path.
  rig->Exec("f", "\\l,\"only.txt\"\\g,\"found\"");
  EXPECT_EQ(rig->h.FirstError(), "");
  EXPECT_EQ(rig->h.Int("ResultInt[0]"), 1);

  // CheckRows gives each row its own fresh rig. Only the value 1 sets the lock, any other value
  // clears it, and \i clears it along with the list.
  const test::CommandRow rows[] = {
      {"\\?lk", {0}, {}},
      {"\\lk,1\\?lk", {1}, {}},
      {"\\lk,1\\lk,2\\?lk", {0}, {}},  // only 1 locks
      {"\\lk,1\\i\\?lk", {0}, {}},     // emptying clears the flag
  };
  test::CheckRows(MakeFileRig, "p", rows);
}

TEST(FileObjectCommands, ReplaceRulesAndMarkersReachTheReader) {
  auto rig = MakeFileRig();
  TKelReader& reader = rig->Script().Reader();
  // Of the three adds, "FOO" replaces the rule for "foo" regardless of case, so two rules remain.
  // The rule for "x" carries mode 2.
  rig->Exec("r", "\\i\\a,\"foo\",\"bar\"\\a,\"x\",\"y\",2\\a,\"FOO\",\"baz\"");
  ASSERT_EQ(reader.ReplaceRules().size(), 2u);  // the same pattern is overwritten
  std::vector<std::string> patterns;
  // Each rule is joined as pattern=replacement so the search below does not depend on the order of
  // the rules.
  for (const TReplaceData& rule : reader.ReplaceRules()) patterns.push_back(rule.Pattern + "=" + rule.Replacement);
  EXPECT_NE(std::find(patterns.begin(), patterns.end(), "FOO=baz"), patterns.end());
  // Deleting "foo" removes the rule now stored under "FOO", which leaves only the mode-2 rule.
  rig->Exec("r", "\\d,\"foo\"");
  ASSERT_EQ(reader.ReplaceRules().size(), 1u);
  EXPECT_EQ(reader.ReplaceRules()[0].Mode, 2u);
  // The text-line marker is cut to 127 characters, so a 200-character argument keeps its first
  // 127. The empty-line marker is short enough to be stored whole.
  rig->Exec("r", "\\et,\"" + std::string(200, 't') + "\"\\nt,\"[empty]\"");
  EXPECT_EQ(reader.GetTextLinePrefix(), std::string(127, 't'));
  EXPECT_EQ(reader.GetEmptyLinePrefix(), "[empty]");
  EXPECT_EQ(rig->h.FirstError(), "");

  // For the reader, \lk starts at 1. After \lk,0 the query sets no integer at all, so the row
  // expects no results.
  const test::CommandRow rows[] = {
      {"\\?lk", {1}, {}},
      {"\\lk,0\\?lk", {}, {}},  // off: ResultInt left cleared
      {"\\lk,0\\lk,1\\?lk", {1}, {}},
  };
  test::CheckRows(MakeFileRig, "r", rows);
}

TEST(FileObjectCommands, ReplaceRulesHaveABound) {
  auto rig = MakeFileRig();
  // Adds exactly kMaxReplaceRules distinct patterns "p0", "p1" and so on, which fills the reader
  // without an error.
  for (size_t i = 0; i < TKelReader::kMaxReplaceRules; ++i) rig->Exec("r", "\\a,\"p" + std::to_string(i) + "\",\"q\"");
  EXPECT_EQ(rig->h.FirstError(), "");
  rig->Exec("r", "\\a,\"p0\",\"again\"");  // an existing pattern is still overwritten
  EXPECT_EQ(rig->h.FirstError(), "");
  // A new pattern beyond the bound is refused. The refusal logs the CP932 message with the pattern
  // appended, and the rule count stays at the bound.
  rig->Exec("r", "\\a,\"more\",\"q\"");
  EXPECT_EQ(rig->h.FirstError(), platform::Utf8ToCp932("これ以上追加できません。:") + "more");
  EXPECT_EQ(rig->Script().Reader().ReplaceRules().size(), TKelReader::kMaxReplaceRules);
}

TEST(FileObjectCommands, ExtensionHandsItsTextToTheHooksAndWaitsAFrame) {
  auto rig = MakeFileRig();
  TKelScript& script = rig->Script();
  // Without hooks only the text is kept.
  rig->Exec("e", "\\s,\"first\"\\i");
  EXPECT_EQ(script.ExtensionText, "first");
  EXPECT_EQ(rig->h.FirstError(), "");
  std::vector<std::string> calls;
  // The hooks run set first, then init. The set hook already sees the joined value "ab" of the
  // expression. The extension then makes the script wait one frame, which shows as a countdown of
  // 1.
  script.ExtensionSetHook = [&calls](TKelScript& s) { calls.push_back("s:" + s.ExtensionText); };
  script.ExtensionInitHook = [&calls](TKelScript&) { calls.push_back("i"); };
  rig->Exec("e", "\\s,\"a\"+\"b\"\\i");
  EXPECT_EQ(calls, (std::vector<std::string>{"s:ab", "i"}));
  EXPECT_EQ(script.FrameCountdown(), 1);
}

TEST(FileObjectCommands, TextFileAnswersKeysAndLines) {
  // The logged error carries its own prefix before this text, so the check further down only
  // matches the end, after a colon.
  const std::string failed = "\\l:" + platform::Utf8ToCp932("ファイルの読み込みに失敗：") + "missing.txt";
  const char* load = "\\l,\"text\\conf.txt\"";
  const std::string l = load;
  // Each line loads conf.txt first, so every row starts from the same file. The strings live in
  // this array because the rows below keep only pointers into them. The file has six lines: a
  // blank line counts, and LF, CRLF and a lone CR each end a line.
  const std::string lines[] = {l + "\\c", l + "\\g,\"NAME\"", l + "\\g,\"level\"", l + "\\g,\"none\"",
                               l + "\\g,\"hex\"", l + "\\gl,3", l + "\\gl,-1", l + "\\gl,6", l + "\\?l",
                               l + "\\i\\c", l + "\\i\\?l", l + "\\gl,1"};
  // The key lookup ignores case: "NAME" finds "Name". A value's integer answer is its number, so
  // "$10" gives 16 and "Kel" gives 0. \gl counts from zero, so \gl,1 gives "level=12", and -1 or 6
  // fall outside the six lines and give empty text.
  const test::CommandRow rows[] = {
      {lines[0].c_str(), {6}, {}},
      {lines[1].c_str(), {0}, {"Kel"}},
      {lines[2].c_str(), {12}, {"12"}},
      {lines[3].c_str(), {0}, {""}},
      {lines[4].c_str(), {16}, {"$10"}},
      {lines[5].c_str(), {0}, {"plain line"}},
      {lines[6].c_str(), {0}, {""}},
      {lines[7].c_str(), {0}, {""}},
      {lines[8].c_str(), {}, {"text\\conf.txt"}},
      {lines[9].c_str(), {0}, {}},
      {lines[10].c_str(), {}, {""}},
      {lines[11].c_str(), {0}, {"level=12"}},
      {"\\?l", {}, {""}},
  };
  test::CheckRows(MakeFileRig, "f", rows);

  auto rig = MakeFileRig();
  // The second load fails and logs its error, but it does not discard the file loaded before it.
  rig->Exec("f", l + "\\l,\"missing.txt\"\\c");
  const std::vector<std::string> errors = rig->h.Errors();
  EXPECT_TRUE(std::any_of(errors.begin(), errors.end(), [&](const std::string& e) { return e.ends_with(":" + failed); }))
      << rig->h.FirstError();
  EXPECT_EQ(rig->h.Int("ResultInt[0]"), 6);  // the loaded file is kept
}

}  // namespace
}  // namespace kel
