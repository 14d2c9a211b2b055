// The "list" object: every code through scripts, a table of string-list operations with
// their answers and errors, sorting without regard to case, loading from the data files
// and saving into the game folder.

#include "commands/StringListCommands.h"
#include "foundation/ScriptMemory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/Cp932.h"
#include "scene/ScriptObjectClasses.h"
#include "tests/commands/CommandRig.h"

namespace kel {
namespace {

using Objects = std::vector<std::pair<std::string, std::string>>;

std::unique_ptr<test::CommandRig> MakeListRig() {
  return std::make_unique<test::CommandRig>(Objects{{"list", "l"}, {"list", "other"}, {"math", "m"}},
                                            Objects{{"data\\words.txt", "pear\r\nApple\nfig=3\rkiwi\r\n"}});
}

std::vector<std::string>& Lines(test::CommandRig& rig, std::string_view variable) {
  return dynamic_cast<TKelObjectDataStringList*>(rig.Object(variable))->Lines;
}

std::string RangeError(std::string_view command) {
  std::string text = "\\";
  text.append(command).append(":").append(platform::Utf8ToCp932("範囲外の行にアクセスしました："));
  return text;
}

TEST(StringListCommands, OperationsAnswerAsAStringList) {
  const std::string abc = "\\a,\"a\"\\a,\"B\"\\a,\"c\"";
  const std::string s1 = RangeError("s"), q1 = RangeError("?s"), n1 = RangeError("?n");
  const std::string aa = RangeError("aa"), dd = RangeError("dd"), sw = RangeError("sw"), c = RangeError("c");
  // The rows point into texts kept here, alive until the rows are checked.
  std::deque<std::string> kept;
  auto k = [&kept](std::string text) { return kept.emplace_back(std::move(text)).c_str(); };
  const test::CommandRow rows[] = {
      {k(abc + "\\?c"), {3}, {}},
      {k(abc + "\\i\\?c"), {0}, {}},
      {k(abc + "\\aa,1,\"x\"\\txt,\",\""), {}, {"a,x,B,c"}},
      {k(abc + "\\aa,3,\"x\"\\txt,\",\""), {}, {"a,B,c,x"}},  // at the end
      {k(abc + "\\aa,4,\"x\""), {}, {}, aa.c_str()},
      {k(abc + "\\aa,-1,\"x\""), {}, {}, aa.c_str()},
      {k(abc + "\\s,2,\"z\"\\?s,2"), {0}, {"z"}},
      {k(abc + "\\s,3,\"z\""), {}, {}, s1.c_str()},
      {"\\a,\"42\"\\?s,0", {42}, {"42"}},
      {"\\a,\"$1F\"\\?s,0", {31}, {"$1F"}},
      {k(abc + "\\?s,-1"), {}, {}, q1.c_str()},
      {"\\a,\"k=v=w\"\\?n,0", {}, {"k"}},
      {"\\a,\"plain\"\\?n,0", {}, {""}},
      {"\\?n,0", {}, {}, n1.c_str()},
      {"\\v,\"Key\",12\\?v,\"KEY\"", {12}, {"12"}},
      {"\\v,\"k\",\"x\"\\v,\"K\",\"y\"\\txt,\";\"", {}, {"K=y"}},  // replaced in place
      {"\\a,\"k=1\"\\a,\"k=2\"\\v,\"k\",\"\"\\txt,\";\"", {}, {"k=2"}},  // an empty value deletes one line
      {"\\?v,\"none\"", {0}, {""}},
      {k(abc + "\\d\\txt,\",\""), {}, {"a,B"}},
      {"\\d\\?c", {0}, {}},  // nothing to delete
      {k(abc + "\\dd,0\\txt,\",\""), {}, {"B,c"}},
      {k(abc + "\\dd,3"), {}, {}, dd.c_str()},
      {k(abc + "\\c,5\\?c"), {5}, {}},
      {k(abc + "\\c,1\\txt,\",\""), {}, {"a"}},
      {k(abc + "\\c,3\\txt,\",\""), {}, {"a,B,c"}},
      {k(abc + "\\c,0\\?c"), {0}, {}},
      {k(abc + "\\c,-1\\?c"), {}, {}, c.c_str()},
      {k(abc + "\\idx,\"b\""), {1}, {}},
      {k(abc + "\\idx,\"d\""), {-1}, {}},
      {"\\a,\"x\"\\a,\"Name=1\"\\idxn,\"name\"", {1}, {}},
      {"\\a,\"name\"\\idxn,\"name\"", {-1}, {}},
      {k(abc + "\\sw,0,2\\txt,\",\""), {}, {"c,B,a"}},
      {k(abc + "\\sw,0,3"), {}, {}, sw.c_str()},
      {k(abc + "\\sw,-1,0"), {}, {}, sw.c_str()},
      {"\\txt,\",\"", {}, {""}},
      {"\\a,\"one\"\\txt,\",\"", {}, {"one"}},
      {"\\ad,\"a, b,,c\",\",\",1,0,0\\txt,\"|\"", {}, {"a|b||c"}},
      {"\\ad,\"a,b\",\",\",0,4,0\\?c", {4}, {}},
      {"\\ad,\"a,b//c,d\",\",\",0,0,1\\txt,\"|\"", {}, {"a|b"}},
      {"\\ad,\"\",\",\",0,4,0\\?c", {0}, {}},
  };
  test::CheckRows(MakeListRig, "l", rows);
}

TEST(StringListCommands, SortIgnoresCaseAndKeepsEqualLinesInOrder) {
  test::CommandRig rig(Objects{{"list", "l"}});
  rig.Exec("l", "\\a,\"pear\"\\a,\"Apple\"\\a,\"banana\"\\a,\"APPLE\"\\a,\"apple\"\\a,\"_x\"\\a,\"Zed\"\\sort");
  EXPECT_EQ(rig.h.FirstError(), "");
  EXPECT_EQ(Lines(rig, "l"), (std::vector<std::string>{"_x", "Apple", "APPLE", "apple", "banana", "pear", "Zed"}));
  // Double-byte text sorts after the single-byte letters, full-width capitals as their
  // small letters.
  auto& lines = Lines(rig, "l");
  lines = {platform::Utf8ToCp932("ｂ"), platform::Utf8ToCp932("Ａ"), "z", platform::Utf8ToCp932("ａ")};
  rig.Exec("l", "\\sort");
  EXPECT_EQ(lines, (std::vector<std::string>{"z", platform::Utf8ToCp932("Ａ"), platform::Utf8ToCp932("ａ"),
                                             platform::Utf8ToCp932("ｂ")}));
}

TEST(StringListCommands, LoadsDataFilesAndSavesIntoTheGameFolder) {
  auto rig = MakeListRig();
  rig->Exec("l", "\\a,\"old\"\\l,\"data\\words.txt\"");
  EXPECT_EQ(rig->h.FirstError(), "");
  EXPECT_EQ(Lines(*rig, "l"), (std::vector<std::string>{"pear", "Apple", "fig=3", "kiwi"}));
  rig->Exec("l", "\\?v,\"FIG\"\\sort\\stf,\"out\\sorted.txt\"");
  EXPECT_EQ(rig->h.Int("ResultInt[0]"), 3);
  std::string saved;
  ASSERT_TRUE(rig->h.files.ReadFile("out\\sorted.txt", saved));
  EXPECT_EQ(saved, "Apple\r\nfig=3\r\nkiwi\r\npear\r\n");
  // A name outside the game folder is not written, and that is no error of the script's.
  rig->Exec("l", "\\stf,\"..\\escaped.txt\"");
  EXPECT_FALSE(std::filesystem::exists(rig->h.files.Root().parent_path() / "escaped.txt"));
  EXPECT_EQ(rig->h.FirstError(), "");

  rig->Exec("l", "\\l,\"missing.txt\"");
  // The search path reports the missing file first, then the command its failure.
  const std::vector<std::string> errors = rig->h.Errors();
  const std::string failed = "\\l:" + platform::Utf8ToCp932("ファイルの読み込みに失敗：") + "missing.txt";
  EXPECT_TRUE(std::any_of(errors.begin(), errors.end(), [&](const std::string& e) { return e.ends_with(":" + failed); }))
      << rig->h.FirstError();
  EXPECT_EQ(Lines(*rig, "l").size(), 4u);  // kept
}

TEST(StringListCommands, AssignCopiesOnlyFromAList) {
  auto rig = MakeListRig();
  rig->Exec("other", "\\a,\"x\"\\a,\"y\"");
  rig->Exec("l", "\\asn,other");
  EXPECT_EQ(Lines(*rig, "l"), (std::vector<std::string>{"x", "y"}));
  rig->Exec("other", "\\i");
  EXPECT_EQ(Lines(*rig, "l").size(), 2u);  // a copy

  const std::string otherKind = "\\asn:" + platform::Utf8ToCp932("異なるオブジェクトはAssignできません：") + "m";
  const std::string missing = "\\asn:" + platform::Utf8ToCp932("オブジェクトが存在しません：") + "\"nobody\"";
  const test::CommandRow rows[] = {
      {"\\asn,m", {}, {}, otherKind.c_str()},
      {"\\asn,\"nobody\"", {}, {}, missing.c_str()},
  };
  test::CheckRows(MakeListRig, "l", rows);
}

// A count the script-data budget has no room for is refused before anything is allocated.
TEST(StringListCommands, AHugeCountIsOverTheBudget) {
  test::CommandRig rig(Objects{{"list", "l"}});
  EXPECT_THROW(rig.Exec("l", "\\c,2147483647"), ScriptMemoryError);
  EXPECT_THROW(rig.Exec("l", "\\ad,\"a\",\",\",0,2147483647,0"), ScriptMemoryError);
  EXPECT_TRUE(Lines(rig, "l").empty());
}

}  // namespace
}  // namespace kel
