// A line or an expression run again must see everything that changed since its last run:
// rewritten lines, variables declared, deleted or re-declared, swapped values, and the
// locals of each level of a recursion.

#include <gtest/gtest.h>

#include "engine/interpreter/KelReader.h"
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

TEST(RepeatedLines, RecursionShadowsLocals) {
  test::ScriptHarness h;
  ASSERT_TRUE(h.RunScript("@@top\n\\gvar,int,out\n\\sub,@@f,self,3\n\\wait,99999\n"
                          "@@f\n\\var,int,d\n\\cal,d=ParamInt[0]\n\\if,d>0\n\\sub,@@f,self,d-1\n\\fi\n"
                          "\\cal,out=out*10+d\n\\ret\n"));
  EXPECT_EQ(h.Int("out"), 123);
  EXPECT_EQ(h.FirstError(), "");
}

}  // namespace
}  // namespace kel
