// What outlives a run (system variables, read marks, file-use counts in the system-data
// file), script positions for error reports, and the permissions built on read marks.

#include <gtest/gtest.h>

#include "engine/interpreter/KelReader.h"
#include "foundation/SystemData.h"
#include "tests/engine/ScriptHarness.h"

namespace kel {
namespace {

TEST(ReadMarks, SurviveTheNextRun) {
  test::ScriptHarness h;
  h.AddScript("StartUp.s", "@@top\n\\gvar,int,a\n\\cal,a=1\n\\cal,a=2\n\\wait,9999\n\\cal,a=3\n");
  ASSERT_TRUE(h.Start());
  EXPECT_FALSE(h.Script().IsTextRead());
  h.Run(1);
  ASSERT_TRUE(h.Restart());
  EXPECT_TRUE(h.Script().IsTextRead());  // line 0 of @@top: read up to line 4 last time
  h.Script().Reader().GotoLabel("@@top", 3, 0);
  EXPECT_TRUE(h.Script().IsTextRead());
  h.Script().Reader().GotoLabel("@@top", 4, 0);
  EXPECT_FALSE(h.Script().IsTextRead());  // the stored line must lie beyond
  h.Script().Reader().GotoLabel("@@top", 5, 0);
  EXPECT_FALSE(h.Script().IsTextRead());
  // Coming back to an earlier line keeps the farthest mark.
  h.Script().Reader().GotoLabel("@@top", 2, 0);
  EXPECT_EQ(h.readTextLog.GetValue("startup.s@@top"), 5);
}

TEST(ReadMarks, WorkInIncludedFiles) {
  test::ScriptHarness h;
  h.AddScript("StartUp.s", "@@top\n\\jmp,@@inc\n@@@inc.s\n");
  h.AddScript("inc.s", "@@inc\n\\cal,1\n\\cal,2\n\\wait,999\n");
  ASSERT_TRUE(h.Start());
  h.Run(1);
  EXPECT_EQ(h.readTextLog.GetValue("inc.s@@inc"), 3);
  h.Script().Reader().GotoLabel("@@inc", 1, 0);
  EXPECT_TRUE(h.Script().IsTextRead());
  EXPECT_TRUE(h.Script().CanReadSkip() == h.Script().CanSkip());
}

TEST(ReadMarks, EventLabelsFollowTheirCaller) {
  test::ScriptHarness h;
  h.AddScript("StartUp.s", "@@top\n\\cal,1\n\\sub,@@!ev\n\\wait,99\n@@!ev\n\\wait,99\n");
  ASSERT_TRUE(h.Start());
  h.Run(1);
  h.readTextLog.SetValue("startup.s@@top", 5, true);
  EXPECT_TRUE(h.Script().IsTextRead());  // called from line 2 of @@top
  h.readTextLog.SetValue("startup.s@@top", 2, true);
  EXPECT_FALSE(h.Script().IsTextRead());
}

TEST(ReadMarks, AreMadeAgainAfterTheLogChanges) {
  test::ScriptHarness h;
  h.AddScript("StartUp.s", "@@top\n\\cal,1\n\\wait,10\n\\jmp,@@top\n");
  ASSERT_TRUE(h.Start());
  h.Run(2);
  EXPECT_EQ(h.readTextLog.GetValue("startup.s@@top"), 3);
  // Lines read before are marked again once the log was cleared.
  h.readTextLog.Clear();
  h.Run(1);
  EXPECT_EQ(h.readTextLog.GetValue("startup.s@@top"), 3);
  // A forced lower value is raised again by the next run.
  h.readTextLog.SetValue("startup.s@@top", 1, true);
  h.Run(1);
  EXPECT_EQ(h.readTextLog.GetValue("startup.s@@top"), 3);
  // Lines run while marking is off are marked when they run again with it on.
  h.readTextLog.Clear();
  h.Script().ReadMarkingOff = true;
  h.Run(1);
  EXPECT_EQ(h.readTextLog.GetValue("startup.s@@top"), -1);
  h.Script().ReadMarkingOff = false;
  h.Run(1);
  EXPECT_EQ(h.readTextLog.GetValue("startup.s@@top"), 3);
  EXPECT_EQ(h.FirstError(), "");
}

TEST(ReadMarks, FollowTheLabelNotItsPlaceInAScript) {
  test::ScriptHarness h;
  // "@@a" is the first label of its file as "@@top" is of its own.
  h.AddScript("StartUp.s", "@@top\n\\cal,1\n\\cal,2\n\\cal,3\n\\wait,10\n\\jmp,@@a,\"b.s\"\n");
  h.AddScript("b.s", "@@a\n\\cal,1\n\\wait,10\n\\jmp,@@top,\"StartUp.s\"\n");
  ASSERT_TRUE(h.Start());
  h.Run(1);
  EXPECT_EQ(h.readTextLog.GetValue("startup.s@@top"), 4);
  h.Run(1);
  EXPECT_EQ(h.readTextLog.GetValue("startup.s@@top"), 5);
  EXPECT_EQ(h.readTextLog.GetValue("b.s@@a"), 2);
  EXPECT_EQ(h.FirstError(), "");
}

TEST(SystemData, KeepsSystemVariablesAndLogsAcrossRuns) {
  test::ScriptHarness h;
  h.AddScript("StartUp.s", "@@top\n\\svar,int,sv\n\\svar,str,ss[2]\n\\cal,sv=42,ss[1]=\"x\"\n\\wait,999\n");
  ASSERT_TRUE(h.Start());
  h.Run(1);
  h.Script().WatchTexts[0] = "\\bgm\\";
  h.Script().CountFileUse("BGM\\Title.ogg");
  h.Script().CountFileUse("system\\bgm\\x.ogg");  // never counted
  ASSERT_TRUE(h.Restart());
  EXPECT_EQ(h.Int("sv"), 42);
  EXPECT_EQ(h.Str("ss[1]"), "x");
  EXPECT_EQ(h.fileUseLog.GetValue("BGM\\Title.ogg"), 1);
  EXPECT_EQ(h.fileUseLog.GetValue("system\\bgm\\x.ogg"), -1);

  // A file made under another code key is not read: the run starts empty.
  const uint32_t key = SystemConfig().CodeKey;
  h.Stop();
  SystemConfig().CodeKey = key ^ 0x123456;
  ASSERT_TRUE(h.StartAgain());
  SystemConfig().CodeKey = key;
  EXPECT_EQ(h.Script().Calculation().FindVariableScope("sv", 0), 0);
  EXPECT_EQ(h.readTextLog.GetValue("startup.s@@top"), 0);  // only the start line of this run

  // A damaged file is ignored the same way.
  h.Stop();
  h.files.WriteFile("SaveData\\SystemData.dat", "garbage");
  ASSERT_TRUE(h.StartAgain());
  EXPECT_EQ(h.Script().Calculation().FindVariableScope("sv", 0), 0);
}

TEST(FileUse, CountsWatchedNamesAndSaturates) {
  test::ScriptHarness h;
  ASSERT_TRUE(h.RunScript("@@top\n"));
  TKelScript& s = h.Script();
  s.CountFileUse("bgm\\a.ogg");
  EXPECT_EQ(h.fileUseLog.GetValue("bgm\\a.ogg"), -1);  // nothing watched
  s.WatchTexts[3] = "bgm";
  s.CountFileUse("BGM\\a.ogg");
  s.CountFileUse("BGM\\a.ogg");
  EXPECT_EQ(h.fileUseLog.GetValue("BGM\\a.ogg"), 2);
  s.CountFileUse("$$$bgm");
  EXPECT_EQ(h.fileUseLog.GetValue("$$$bgm"), -1);
  h.fileUseLog.SetValue("bgm\\b.ogg", 0xFFFFFF, true);
  s.CountFileUse("bgm\\b.ogg");
  EXPECT_EQ(h.fileUseLog.GetValue("bgm\\b.ogg"), 0xFFFFFF);
  s.FileCountingOff = true;
  s.CountFileUse("bgm\\c.ogg");
  EXPECT_EQ(h.fileUseLog.GetValue("bgm\\c.ogg"), -1);
}

TEST(ScriptPosition, CallerModeFindsTheMainFile) {
  test::ScriptHarness h;
  h.AddScript("StartUp.s", "@@top\n\\sub,@@inc\n@@@lib\\inc.s\n");
  h.AddScript("lib\\inc.s", "// included\n@@inc\n\\wait,999\n");
  ASSERT_TRUE(h.Start());
  h.Run(1);
  EXPECT_EQ(h.Script().GetScriptPosition(false, true), (std::vector<std::string>{"lib\\inc.s", "3", "@@inc"}));
  EXPECT_EQ(h.Script().GetScriptPosition(true, true), (std::vector<std::string>{"StartUp.s", "2", "@@top"}));
  // The long form points at a loose copy of the script when one is kept.
  EXPECT_EQ(h.Script().GetScriptPosition(false, false), (std::vector<std::string>{"", "", "@@inc"}));
  h.files.WriteFile("GameData\\Data3\\lib\\inc.s", "x");
  EXPECT_EQ(h.Script().GetScriptPosition(false, false),
            (std::vector<std::string>{"GameData\\Data3\\lib\\inc.s", "3", "@@inc"}));
}

TEST(Permissions, FollowLocksAndWaits) {
  test::ScriptHarness h;
  h.AddScript("StartUp.s", "@@top\n\\sub,@@scene\n@@scene\n\\sub,@@inner\n@@inner\n\\btn\n");
  ASSERT_TRUE(h.Start());
  h.Run(1);
  TKelScript& s = h.Script();
  s.State().SetLockFlags(0);
  EXPECT_FALSE(s.CanSkip());  // waiting for a button
  EXPECT_TRUE(s.CanAuto());
  EXPECT_TRUE(s.CanView());
  EXPECT_FALSE(s.CanSceneSkip());
  s.State().SetSceneSkipEnabled(true);
  EXPECT_TRUE(s.CanSceneSkip());
  EXPECT_FALSE(s.CanSceneReturn());  // no return label yet
  s.State().SetSceneReturnLabel("@@scene");
  EXPECT_TRUE(s.CanSceneReturn());
  s.State().SetLockFlags(kLockJump | kLockView | kLockAuto);
  EXPECT_FALSE(s.CanSceneReturn());
  EXPECT_FALSE(s.CanSceneSkip());
  EXPECT_FALSE(s.CanView());
  EXPECT_FALSE(s.CanAuto());
  s.State().SetLockFlags(0);
  ASSERT_TRUE(s.SceneReturn());
  EXPECT_EQ(s.Thread().GetCount(), 2);
  EXPECT_EQ(s.Reader().GetCurrentLabel(), "@@scene");
  EXPECT_EQ(s.CurrentRoutine().WaitKind, 0);
  EXPECT_FALSE(s.CanSceneReturn());  // inside the remembered label itself
}

}  // namespace
}  // namespace kel

namespace kel {
namespace {

TEST(SystemThread, SharesTheSystemVariablesOnly) {
  test::ScriptHarness h;
  h.AddScript("SysStartUp.s", "@@sys\n\\cal,sv=sv+1\n\\gvar,int,mine\n");
  ASSERT_TRUE(h.RunScript("@@top\n\\svar,int,sv\n\\gvar,int,g\n\\cal,sv=10\n\\wait,99\n"));
  TKelScript system("SystemThread");
  ASSERT_TRUE(system.Setup(h.services, &h.Script()));
  ASSERT_TRUE(system.StartAt("SysStartUp.s", "@@sys"));
  for (int i = 0; i < 3; ++i) system.RunFrame(16, true, true);
  EXPECT_EQ(h.Int("sv"), 11);
  EXPECT_EQ(h.Script().Calculation().FindVariableScope("mine", 0), 0);
  EXPECT_EQ(system.Calculation().FindVariableScope("g", 0), 0);
  EXPECT_FALSE(system.WriteSystemData("SystemData.dat"));
}

}  // namespace
}  // namespace kel

namespace kel {
namespace {

TEST(Setup, RefusesWithoutASaveFolder) {
  test::ScriptHarness h;
  h.files.WriteFile("SaveData", "a file where the folder should be");
  std::string shown;
  h.services.showMessage = [&](const char* key) { shown = key; };
  EXPECT_FALSE(h.Start());
  EXPECT_EQ(shown, "SaveDirectoryERROR");
  EXPECT_FALSE(h.Script().IsSetUp());
}

}  // namespace
}  // namespace kel
