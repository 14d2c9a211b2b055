// A line or an expression run again must see everything that changed since its last run:
// rewritten lines, variables declared, deleted or re-declared, swapped values, and the
// locals of each level of a recursion.

#include <gtest/gtest.h>

#include "engine/interpreter/KelReader.h"
#include "engine/interpreter/KelScript.h"
#include "engine/interpreter/ScriptThread.h"
#include "foundation/ErrorLog.h"
#include "foundation/ScriptMemory.h"
#include "foundation/Stream.h"
#include "tests/engine/ScriptHarness.h"

namespace kel {
namespace {

TEST(RepeatedLines, ReplaceRuleAddedBetweenTwoRunsOfTheSameLine) {
  test::ScriptHarness h;
  h.AddScript("StartUp.s", "@@top\n\\gvar,int,n\n@@loop\n\\cal,n=n*10+1\n\\wait,10\n\\jmp,@@loop\n");
  ASSERT_TRUE(h.Start());
  h.Run(1);
  EXPECT_EQ(h.Int("n"), 1);
  h.Script().Reader().SetReplaceEnabled(true);
  ASSERT_TRUE(h.Script().Reader().AddReplaceRule("+1", "+2", 0));
  h.Run(1);
  EXPECT_EQ(h.Int("n"), 12);
  ASSERT_TRUE(h.Script().Reader().DeleteReplaceRule("+1"));
  h.Run(1);
  EXPECT_EQ(h.Int("n"), 121);
  EXPECT_EQ(h.FirstError(), "");
}

TEST(RepeatedLines, CallTargetRewrittenBetweenTwoRunsOfTheSameCall) {
  test::ScriptHarness h;
  // The call line runs, then a rule sends it elsewhere, then the rule goes again; each
  // return comes back into the loop.
  h.AddScript("StartUp.s", "@@top\n\\gvar,int,n\n@@loop\n\\sub,@@a\n\\wait,10\n\\jmp,@@loop\n"
                           "@@a\n\\cal,n=n*10+1\n\\ret\n@@b\n\\cal,n=n*10+2\n\\ret\n");
  ASSERT_TRUE(h.Start());
  h.Run(1);
  EXPECT_EQ(h.Int("n"), 1);
  h.Script().Reader().SetReplaceEnabled(true);
  ASSERT_TRUE(h.Script().Reader().AddReplaceRule(",@@a", ",@@b", 0));
  h.Run(1);
  EXPECT_EQ(h.Int("n"), 12);
  ASSERT_TRUE(h.Script().Reader().DeleteReplaceRule(",@@a"));
  h.Run(1);
  EXPECT_EQ(h.Int("n"), 121);
  EXPECT_EQ(h.Script().Thread().GetCount(), 1);
  EXPECT_EQ(h.FirstError(), "");
}

TEST(RepeatedLines, VariablesChangedBetweenRuns) {
  test::ScriptHarness h;
  // Swapped values, then a variable deleted and declared again as a string.
  ASSERT_TRUE(h.RunScript("@@top\n\\gvar,int,a,b,n\n\\gvar,str,out\n\\cal,a=1\n\\cal,b=100\n"
                          "@@f\n\\cal,n=n*1000+a\n\\swap,a,b\n\\if,n<1000\n\\jmp,@@f\n\\fi\n"
                          "\\gvar,int,v\n\\cal,v=5\n"
                          "@@g\n\\cal,out=out+v\n\\if,out==\"5\"\n\\del,v\n\\gvar,str,v\n\\cal,v=\"x\"\n\\jmp,@@g\n\\fi\n"));
  EXPECT_EQ(h.Int("n"), 1100);
  EXPECT_EQ(h.Str("out"), "5x");
  EXPECT_EQ(h.FirstError(), "");
}

TEST(RepeatedLines, ResultsGoToTheResultVariablesDeclaredAnew) {
  test::ScriptHarness h;
  h.AddScript("StartUp.s", "@@top\n\\len,\"abc\"\n\\wait,10\n\\len,\"abcd\"\n\\cpy,\"xyz\",1,1\n\\wait,99999\n");
  ASSERT_TRUE(h.Start());
  h.Run(1);
  EXPECT_EQ(h.Int("ResultInt[0]"), 3);
  // The tables are emptied and the predeclared variables made again, in other places.
  h.Script().RegisterSystemVariables();
  EXPECT_EQ(h.Int("ResultInt[0]"), 0);
  h.Run(1);
  EXPECT_EQ(h.Int("ResultInt[0]"), 0);  // cleared by the later string result
  EXPECT_EQ(h.Str("ResultStr[0]"), "x");
  EXPECT_EQ(h.FirstError(), "");
}

TEST(RepeatedLines, RecursionShadowsLocals) {
  test::ScriptHarness h;
  ASSERT_TRUE(h.RunScript("@@top\n\\gvar,int,out\n\\sub,@@f,self,3\n\\wait,99999\n"
                          "@@f\n\\var,int,d\n\\cal,d=ParamInt[0]\n\\if,d>0\n\\sub,@@f,self,d-1\n\\fi\n"
                          "\\cal,out=out*10+d\n\\ret\n"));
  EXPECT_EQ(h.Int("out"), 123);
  EXPECT_EQ(h.FirstError(), "");
}

TEST(RepeatedLines, LabelLineRewrittenBetweenTwoRunsNamesTheNewLabel) {
  test::ScriptHarness h;
  // The call records the label its caller stands in, and "\ret" with a label finds the
  // call by it: once a rule turns the label line "@@a" into "@@b", the caller stands in
  // "@@b", and back in "@@a" once the rule goes.
  h.AddScript("StartUp.s", "@@top\n\\gvar,int,n\n\\gvar,str,target\n\\cal,target=\"@@\"+\"a\"\n@@loop\n@@a\n"
                           "\\sub,@@f\n\\wait,10\n\\jmp,@@loop\n@@f\n\\cal,n=n+1\n\\ret,target\n@@b\n\\ret\n");
  ASSERT_TRUE(h.Start());
  h.Run(1);
  EXPECT_EQ(h.Int("n"), 1);
  h.Script().Reader().SetReplaceEnabled(true);
  ASSERT_TRUE(h.Script().Reader().AddReplaceRule("@@a", "@@b", 0));
  h.Script().ExecCommand("\\cal,target=\"@@b\"");
  h.Run(1);
  EXPECT_EQ(h.Int("n"), 2);
  EXPECT_EQ(h.FirstError(), "");
  ASSERT_TRUE(h.Script().Reader().DeleteReplaceRule("@@a"));
  h.Script().ExecCommand("\\cal,target=\"@@a\"");
  h.Run(1);
  EXPECT_EQ(h.Int("n"), 3);
  EXPECT_EQ(h.Script().Thread().GetCount(), 1);
  EXPECT_EQ(h.FirstError(), "");
}

TEST(RepeatedLines, EachCallStartsWithFreshParameters) {
  test::ScriptHarness h;
  // The second call gives fewer arguments than the first: the rest read as declared, not
  // as the first call left them. A call made inside a call has parameters of its own, and
  // the outer ones are as they were after it returns.
  ASSERT_TRUE(h.RunScript("@@top\n\\gvar,str,out\n\\sub,@@f,self,7,\"x\",9\n\\sub,@@f,self,5\n"
                          "\\sub,@@g,self,3,\"y\"\n\\wait,99999\n"
                          "@@f\n\\cal,out=out+ParamCount+\":\"+ParamInt[0]+ParamStr[1]+ParamInt[2]+\";\"\n\\ret\n"
                          "@@g\n\\sub,@@f,self,1\n\\cal,out=out+ParamCount+ParamInt[0]+ParamStr[1]\n\\ret\n"));
  EXPECT_EQ(h.Str("out"), "3:7x9;1:50;1:10;23y");
  EXPECT_EQ(h.Script().Thread().GetCount(), 1);
  EXPECT_EQ(h.FirstError(), "");
}

TEST(RepeatedLines, ReturnsGiveTheBudgetBack) {
  test::ScriptHarness h;
  // Long texts passed to calls and locals declared in them: once the calls have returned,
  // the script data holds what it held before, however often they ran.
  h.AddScript("StartUp.s", "@@top\n\\gvar,int,i\n\\gvar,str,s\n\\cal,s=\"0123456789abcdef\"\n"
                           "\\for,i=0,i<6,i++\n\\cal,s=s+s\n\\next\n\\wait,10\n"
                           "@@loop\n\\sub,@@f,self,s,s\n\\wait,10\n\\jmp,@@loop\n"
                           "@@f\n\\var,str,t[3]\n\\cal,t[1]=ParamStr[0]+ParamStr[1]\n\\ret\n");
  ASSERT_TRUE(h.Start());
  h.Run(1);
  const uint64_t before = ScriptMemory::Used();
  h.Run(1);
  EXPECT_EQ(ScriptMemory::Used(), before);
  h.Run(5);
  EXPECT_EQ(ScriptMemory::Used(), before);
  EXPECT_EQ(h.Str("s").size(), 1024u);
  EXPECT_EQ(h.FirstError(), "");
}

TEST(RepeatedLines, ASaveMadeInsideACallReturnsAfterItsLoad) {
  test::ScriptHarness h;
  // Saved while the call waits; later calls reuse the parameters' storage; the load brings
  // the call, its arguments and its locals back, and its return goes where it came from.
  h.AddScript("StartUp.s", "@@top\n\\gvar,int,n,r\n@@loop\n\\cal,n=n+1\n\\sub,@@f,self,n*10\n\\jmp,@@loop\n"
                           "@@f\n\\var,int,mine\n\\cal,mine=ParamInt[0]+1\n\\wait,10\n\\cal,r=mine\n\\ret\n");
  ASSERT_TRUE(h.Start());
  h.Run(1);
  ASSERT_EQ(h.Int("ParamInt[0]"), 10);
  MemoryStream saved;
  ASSERT_TRUE(h.Script().SaveGame("", false, &saved));
  h.Run(3);
  EXPECT_GT(h.Int("n"), 1);
  saved.Seek(0, SeekOrigin::Begin);
  ASSERT_TRUE(h.Script().LoadGame("", &saved));
  EXPECT_EQ(h.Int("n"), 1);
  EXPECT_EQ(h.Int("r"), 0);
  EXPECT_EQ(h.Int("ParamInt[0]"), 10);
  EXPECT_EQ(h.Int("mine"), 11);
  for (int i = 0; i < 10 && h.Int("r") == 0; ++i) h.Run(1);
  EXPECT_EQ(h.Int("r"), 11);
  EXPECT_EQ(h.Int("n"), 2);
  EXPECT_EQ(h.Int("ParamInt[0]"), 20);
  EXPECT_EQ(h.Script().Thread().GetCount(), 2);
  EXPECT_EQ(h.FirstError(), "");
}

TEST(RepeatedLines, AnErrorInsideACallLeavesTheNextCallSound) {
  test::ScriptHarness h;
  // The first call stops at an undefined variable; the script goes on elsewhere ("\go"
  // leaves the call), and the next call's parameters are its own.
  h.AddScript("StartUp.s", "@@top\n\\gvar,int,r\n\\sub,@@f,self,4,5\n\\wait,99999\n"
                           "@@f\n\\cal,r=ParamInt[0]+nothing\n\\ret\n"
                           "@@again\n\\gvar,int,r\n\\sub,@@g,self,6\n\\wait,99999\n"
                           "@@g\n\\cal,r=ParamInt[0]*ParamCount+ParamInt[1]\n\\ret\n");
  ASSERT_TRUE(h.Start());
  h.Run(1);
  EXPECT_NE(h.FirstError(), "");
  SetErrorFlag(false);
  h.Script().ExecCommand("\\go,@@again");
  EXPECT_EQ(h.Script().Thread().GetCount(), 1);
  h.Run(1);
  EXPECT_EQ(h.Int("r"), 6);
  EXPECT_EQ(h.Script().Thread().GetCount(), 1);
}

}  // namespace
}  // namespace kel
