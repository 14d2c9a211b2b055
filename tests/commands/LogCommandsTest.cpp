// The "log", "flog" and "slog" objects driven by script lines: entries of the back log added
// as written or evaluated and read back, the label logs' values, locks and the file-use
// watch list.

#include "commands/LogCommands.h"

#include <gtest/gtest.h>

#include "engine/interpreter/KelScript.h"
#include "engine/interpreter/LabelLog.h"
#include "scene/KelLogData.h"
#include "tests/commands/CommandRig.h"

namespace kel {
namespace {

using test::CommandRig;
using test::CommandRow;

std::unique_ptr<CommandRig> MakeLogRig() {
  auto rig = std::make_unique<CommandRig>(
      std::vector<std::pair<std::string, std::string>>{{"log", "bl"}, {"flog", "fl"}, {"slog", "sl"}});
  rig->h.Script().ExecCommandText("\\gvar,str,who,said\\cal,who=\"Alice\"\\cal,said=\"Hi[n]\"");
  return rig;
}

TEST(LogCommands, BackLogEntries) {
  const CommandRow rows[] = {
      {"\\?c", {0}, {}},
      // "t" keeps name, text and voice as written; volume and effect are evaluated.
      {"\\t,who,said,v01,100+55,3\\?o,0", {155, 3}, {"who", "said", "v01"}},
      {"\\o,who,said,\"v01.ogg\",200,4\\?o,0", {200, 4}, {"Alice", "Hi", "v01.ogg"}},
      {"\\o,who,\"one\",\"\",1,0\\o,who,\"two\",\"\",2,0\\?c", {2}, {}},
      {"\\o,who,\"one\",\"\",1,0\\o,who,\"two\",\"\",2,0\\?o,1", {1, 0}, {"Alice", "one", ""}},
      {"\\o,who,\"one\",\"\",1,0\\?o,1", {0, 0}, {"", "", ""}},  // past the entries held
      {"\\o,who,\"\",\"v\",1,0\\?c", {0}, {}},                   // an empty text is not kept
      {"\\o,who,\"one\",\"\",1,0\\i\\?c", {0}, {}},
  };
  test::CheckRows(MakeLogRig, "bl", rows);
}

TEST(LogCommands, LabelLogValuesAndLocks) {
  auto r = MakeLogRig();
  r->Exec("fl", "\\s,\"Voice\\A.ogg\",7\\g,\"voice\\a.ogg\"");
  EXPECT_EQ(r->h.Int("ResultInt[0]"), 7) << "asked by the folded name";
  r->Exec("fl", "\\s,\"Voice\\A.ogg\",3\\?g,\"Voice\\A.ogg\"");
  EXPECT_EQ(r->h.Int("ResultInt[0]"), 3) << "the store is forced";
  r->Exec("fl", "\\?g,\"other\"");
  EXPECT_EQ(r->h.Int("ResultInt[0]"), -1);
  EXPECT_EQ(r->h.fileUseLog.GetValue("voice\\a.ogg"), 3);
  EXPECT_EQ(r->h.readTextLog.GetValue("voice\\a.ogg"), -1) << "each object has its own log";
  r->Exec("sl", "\\s,\"StartUp.s@@top\",12\\?g,\"startup.s@@top\"");
  EXPECT_EQ(r->h.Int("ResultInt[0]"), 12);
  r->Exec("fl", "\\cc\\?g,\"Voice\\A.ogg\"");
  EXPECT_EQ(r->h.Int("ResultInt[0]"), -1);
  EXPECT_EQ(r->h.readTextLog.GetValue("startup.s@@top"), 12);

  // The two locks are apart: "flog" stops file-use counting, "slog" read marks.
  TKelScript& script = r->Script();
  r->Exec("fl", "\\lk,1\\?lk");
  EXPECT_EQ(r->h.Int("ResultInt[0]"), 1);
  EXPECT_TRUE(script.FileCountingOff);
  r->Exec("sl", "\\?lk");
  EXPECT_EQ(r->h.Int("ResultInt[0]"), 0);
  EXPECT_FALSE(script.ReadMarkingOff);
  r->Exec("sl", "\\lk,1\\lk,2\\?lk");
  EXPECT_EQ(r->h.Int("ResultInt[0]"), 0) << "only 1 sets the lock";
  r->Exec("sl", "\\lk,1\\i\\?lk");
  EXPECT_EQ(r->h.Int("ResultInt[0]"), 0);
  EXPECT_TRUE(script.FileCountingOff) << "\"slog\" \"i\" leaves the file-use lock";
  EXPECT_EQ(r->h.FirstError(), "");
}

TEST(LogCommands, FileUseWatchList) {
  auto r = MakeLogRig();
  TKelScript& script = r->Script();
  r->Exec("fl", "\\a,\"BGM\\\"\\a,\"Voice\"");
  EXPECT_EQ(script.WatchTexts[0], "bgm\\") << "stored folded";
  EXPECT_EQ(script.WatchTexts[1], "voice");
  // The watch list decides which files are counted.
  script.CountFileUse("BGM\\Title.ogg");
  script.CountFileUse("se\\click.wav");
  EXPECT_EQ(r->h.fileUseLog.GetValue("BGM\\Title.ogg"), 1);
  EXPECT_EQ(r->h.fileUseLog.GetValue("se\\click.wav"), -1);
  r->Exec("fl", "\\d,\"VOICE\"");
  EXPECT_EQ(script.WatchTexts[1], "") << "removed by the folded name";
  r->Exec("fl", "\\a,\"se\"");
  EXPECT_EQ(script.WatchTexts[1], "se") << "the first free entry";

  // A long name is cut to 63 bytes; a full list takes nothing more.
  r->Exec("fl", "\\a,\"" + std::string(80, 'x') + "\"");
  EXPECT_EQ(script.WatchTexts[2], std::string(63, 'x'));
  for (int i = 3; i < 64; ++i) r->Exec("fl", "\\a,\"w" + std::to_string(i) + "\"");
  r->Exec("fl", "\\a,\"late\"");
  for (const std::string& watch : script.WatchTexts) EXPECT_NE(watch, "late");
  EXPECT_EQ(script.WatchTexts[63], "w63");
  r->Exec("fl", "\\lk,1\\i");
  EXPECT_FALSE(script.FileCountingOff);
  for (const std::string& watch : script.WatchTexts) EXPECT_EQ(watch, "");
  EXPECT_EQ(r->h.FirstError(), "");
}

}  // namespace
}  // namespace kel
