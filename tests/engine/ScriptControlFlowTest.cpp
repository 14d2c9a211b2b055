// Control flow, jumps, subroutines and label lines, as tables of small scripts. Each
// script appends marks to the string "out"; the table gives the marks expected.

#include <gtest/gtest.h>

#include "engine/interpreter/ScriptMessages.h"
#include "tests/engine/ScriptHarness.h"

namespace kel {
namespace {

namespace msg = script_messages;

struct FlowCase {
  const char* name;
  const char* script;    // runs after "@@top" and the declaration of "out"
  const char* expected;  // the marks in "out"
  const char* error;     // the first error-log line expected, or nullptr for none
};

// Ends the main part of a script before its subroutine labels.
const std::string kStop = "\\wait,99999\n";

std::string Mark(const char* m) { return std::string("\\cal,out=out+\"") + m + "\"\n"; }

void RunFlowCases(const std::vector<FlowCase>& cases) {
  for (const FlowCase& c : cases) {
    test::ScriptHarness h;
    const std::string text = std::string("@@top\n\\gvar,str,out\n\\gvar,int,i,j,k\n") + c.script;
    ASSERT_TRUE(h.RunScript(text, 3)) << c.name;
    EXPECT_EQ(h.Str("out"), c.expected) << c.name;
    if (c.error)
      EXPECT_EQ(h.FirstError(), c.error) << c.name;
    else
      EXPECT_EQ(h.FirstError(), "") << c.name;
  }
}

TEST(ControlFlow, IfForms) {
  const std::string a = Mark("a"), b = Mark("b"), c = Mark("c");
  std::vector<FlowCase> cases = {
      {"true runs the first branch", nullptr, "a", nullptr},
      {"false runs the else branch", nullptr, "b", nullptr},
      {"two runs neither branch", nullptr, "", nullptr},
      {"then after else reopens the chosen branch", nullptr, "ac", nullptr},
      {"nested in a skipped branch", nullptr, "c", nullptr},
      {"a string condition is an error", nullptr, "", nullptr},
  };
  std::vector<std::string> scripts = {
      "\\if,1==1\n" + a + "\\else\n" + b + "\\fi\n",
      "\\if,1==2\n" + a + "\\else\n" + b + "\\fi\n",
      "\\if,2\n" + a + "\\else\n" + b + "\\fi\n",
      "\\if,1\n" + a + "\\else\n" + b + "\\then\n" + c + "\\fi\n",
      "\\if,0\n\\if,1\n" + a + "\\else\n" + b + "\\fi\n\\for\n" + a + "\\next\n\\case,1\n\\ans,1\n" + a +
          "\\end\n\\else\n" + c + "\\fi\n",
      "\\if,\"x\"\n" + a + "\\fi\n",
  };
  const std::string badIf = std::string(msg::kIfBadExpression) + "\"x\"";
  for (size_t i = 0; i < cases.size(); ++i) cases[i].script = scripts[i].c_str();
  cases[5].error = badIf.c_str();  // an error halts the script at once
  RunFlowCases(cases);
}

TEST(ControlFlow, Loops) {
  const std::string body = Mark("x");
  std::vector<std::string> scripts = {
      // three-argument form
      "\\for,i=0,i<3,i++\n" + body + "\\next\n",
      // false at entry: the body is skipped and the step never runs
      "\\for,i=5,i<3,i++\n" + body + "\\next\n\\if,i==5\n" + Mark("s") + "\\fi\n",
      // no argument: endless until \brk
      "\\for\n\\cal,i++\n\\if,i==4\n\\brk\n\\fi\n" + body + "\\next\n",
      // \cnt skips the rest of the body
      "\\for,i=0,i<4,i++\n\\if,i==1\n\\cnt\n\\fi\n" + body + "\\next\n",
      // \brk in the inner loop leaves only the inner one
      "\\for,i=0,i<2,i++\n\\for,j=0,j<5,j++\n\\if,j==1\n\\brk\n\\fi\n" + Mark("y") + "\\next\n" + body + "\\next\n",
      // \brk outside a loop is an error; the enclosing loop's \next still works
      "\\brk\n",
      // a fourth argument leaves the condition empty: no init, no run, a warning only
      "\\for,i=5,i<3,i++,9\n" + body + "\\next\n\\if,i==0\n" + Mark("n") + "\\fi\n" + Mark("z"),
  };
  std::vector<FlowCase> cases = {
      {"three arguments", nullptr, "xxx", nullptr},
      {"false at entry", nullptr, "s", nullptr},
      {"endless until brk", nullptr, "xxx", nullptr},
      {"cnt", nullptr, "xxx", nullptr},
      {"nested brk", nullptr, "yxyx", nullptr},
      {"brk outside for", nullptr, "", msg::kBrkOutsideFor},
      {"fourth argument", nullptr, "nz", nullptr},
  };
  for (size_t i = 0; i < cases.size(); ++i) cases[i].script = scripts[i].c_str();
  RunFlowCases(cases);
  test::ScriptHarness h;
  ASSERT_TRUE(h.RunScript("@@top\n\\for,1,1,1,9\n\\next\n"));
  EXPECT_EQ(h.Errors(), std::vector<std::string>{"[WARNING]:" + std::string(msg::kForTooManyArguments) + "9"});
  EXPECT_EQ(h.Script().CurrentRoutine().WaitKind, 0);
}

TEST(ControlFlow, CaseBranches) {
  std::vector<std::string> scripts = {
      "\\case,2\n\\ans,1\n" + Mark("1") + "\\ans,2,3\n" + Mark("2") + "\\ans,2\n" + Mark("3") + "\\else\n" +
          Mark("e") + "\\end\n",
      "\\case,5\n\\ans,1\n" + Mark("1") + "\\else\n" + Mark("e") + "\\end\n",
      "\\case,\"Abc\"\n\\ans,\"abc\"\n" + Mark("s") + "\\end\n",
      "\\ans,1\n",
      "\\fi\n",
  };
  std::vector<FlowCase> cases = {
      {"several ans branches run, else after a match does not", nullptr, "23", nullptr},
      {"else after no match", nullptr, "e", nullptr},
      {"string selectors compare folded", nullptr, "s", nullptr},
      {"ans without case", nullptr, "", msg::kAnsWithoutCase},
      {"fi without a block", nullptr, "", msg::kEndWithoutBlock},
  };
  for (size_t i = 0; i < cases.size(); ++i) cases[i].script = scripts[i].c_str();
  RunFlowCases(cases);
}

TEST(Jumps, SubroutinesAndReturns) {
  std::vector<std::string> scripts = {
      // \sub parameters: ParamCount counts up to the last non-empty argument
      "\\sub,@@f,self,1,,3\n" + Mark("r") + kStop + "@@f\n\\if,ParamCount==3&&ParamInt[0]==1&&ParamInt[1]==0&&"
                                            "ParamInt[2]==3\n" + Mark("p") + "\\fi\n\\ret\n",
      // \subr restores the caller's results; \sub leaves the callee's
      "\\cal,ResultInt[0]=5\n\\subr,@@f\n\\if,ResultInt[0]==5\n" + Mark("kept") + "\\fi\n\\sub,@@f\n"
          "\\if,ResultInt[0]==9\n" + Mark("changed") + "\\fi\n" + kStop + "@@f\n\\cal,ResultInt[0]=9\n\\ret\n",
      // \ret,label returns to the most recent call made from that label
      "\\sub,@@a\n" + Mark("back") + kStop + "@@a\n\\sub,@@b\n" + Mark("A") + "\\ret\n@@b\n\\sub,@@c\n" +
          Mark("B") + "\\ret\n@@c\n\\ret,@@a\n",
      // \ret in the first routine
      "\\ret\n" + Mark("on"),
      // jumping over a block drops it; a label inside an open block is reported
      "\\if,1\n\\jmp,@@x\n\\fi\n@@x\n" + Mark("x") + "\\fi\n",
      "\\if,1\n@@y\n" + Mark("y") + "\\fi\n",
      // a missing label
      "\\jmp,@@nowhere\n",
      // string arguments, and an unevaluable one kept as text
      "\\sub,@@f,self,\"ab\",zz\n" + kStop + "@@f\n\\cal,out=ParamStr[0]+ParamStr[1]\n\\ret\n",
      // locals vanish on return
      "\\sub,@@f\n\\vexs,loc\n\\if,ResultInt[0]==0\n" + Mark("gone") + "\\fi\n" + kStop + "@@f\n\\var,int,loc\n\\ret\n",
  };
  const std::string ret = std::string(msg::kRetNoSub);
  const std::string jmp = std::string(msg::kJmpNotFound) + "@@nowhere:";
  std::vector<FlowCase> cases = {
      {"sub parameters", nullptr, "pr", nullptr},
      {"subr and sub results", nullptr, "keptchanged", nullptr},
      {"ret with label", nullptr, "Aback", nullptr},
      {"ret in the first routine", nullptr, "", ret.c_str()},
      {"jmp drops blocks", nullptr, "x", msg::kEndWithoutBlock},
      {"label inside a block", nullptr, "", msg::kLabelInBlock},
      {"missing label", nullptr, "", jmp.c_str()},
      {"text arguments", nullptr, "abzz", nullptr},
      {"locals vanish", nullptr, "gone", nullptr},
  };
  for (size_t i = 0; i < cases.size(); ++i) cases[i].script = scripts[i].c_str();
  RunFlowCases(cases);
}

TEST(Jumps, AcrossFilesAndLabelsWithTrailingText) {
  test::ScriptHarness h;
  h.AddScript("StartUp.s",
              "@@top\n\\gvar,str,out\n\\sub,@@lib,\"sub\\Lib.s\"\n\\cal,out=out+SelfFileName\n"
              "\\jmp,@@tail trailing\n\\cal,out=out+\"!\"\n@@tail trailing\n\\cal,out=out+\"t\"\n");
  h.AddScript("sub\\Lib.s", "@@lib\n\\cal,out=out+SelfFilePath+\"|\"\n\\ret\n");
  ASSERT_TRUE(h.Start());
  h.Run(2);
  // The label line with trailing text is recorded under its whole text, so "\jmp,@@tail
  // trailing" finds it while a bare "@@tail" would not.
  EXPECT_EQ(h.Str("out"), "sub\\|startup.st");
  EXPECT_EQ(h.FirstError(), "");
}

TEST(Jumps, GoDropsEverySubroutineLevel) {
  test::ScriptHarness h;
  ASSERT_TRUE(h.RunScript("@@top\n\\sub,@@a\n@@a\n\\sub,@@b\n@@b\n\\go,@@c\n@@c\n\\wait,100\n"));
  EXPECT_EQ(h.Script().Thread().GetCount(), 1);
  EXPECT_EQ(h.Script().CurrentRoutine().GetCount(), 1);
}

TEST(Executor, TrimsFoldsAndIgnores) {
  test::ScriptHarness h;
  ASSERT_TRUE(h.RunScript("@@top\n\\gvar,int,n\n   \\CAL ,n=n+1\nplain text is ignored\n\\Cal,n=n+1\n"));
  EXPECT_EQ(h.Int("n"), 2);
  EXPECT_EQ(h.FirstError(), "");
}

TEST(Executor, ScopedObjectCommands) {
  struct {
    const char* script;
    std::vector<std::string> errors;
  } cases[] = {
      {"\\mv,10,20\n", {msg::kNoScope}},
      {"\\scp,sys\n\\foo,1\n", {std::string(msg::kUndefinedCommand) + "0_sys,0(sys).\\foo,1"}},
      {"\\scp,\"a\",\"b\",,\"c\"\n\\foo\n",
       {std::string(msg::kUndefinedObject) + "a", std::string(msg::kUndefinedObject) + "b"}},
      {"\\scp,1\n", {std::string(msg::kScopeNotObject) + "1"}},
  };
  for (const auto& c : cases) {
    test::ScriptHarness h;
    ASSERT_TRUE(h.RunScript(std::string("@@top\n") + c.script));
    std::vector<std::string> errors;
    for (const std::string& line : h.Errors())
      if (line.starts_with("[ERROR]:")) errors.push_back(line.substr(8));
    EXPECT_EQ(errors, c.errors) << c.script;
  }
}

TEST(Executor, ErrorReportShowsThreadAndPositions) {
  test::ScriptHarness h;
  h.AddScript("StartUp.s", "// first line\n@@top\n\\gvar,int,x\n\\jmp,@@nowhere\n");
  ASSERT_TRUE(h.Start());
  h.Run(1);
  const std::vector<std::string> lines = h.Errors();
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[1], "");
  EXPECT_EQ(lines[2], std::string(msg::kThreadNameHeading) + "GameThread");
  // The label line is line 2 of the file; the failing command two lines below it.
  // The caller form names the main file as loaded, the current form the label's own
  // (folded) file.
  EXPECT_EQ(lines[3], std::string(msg::kCallerHeading) + "StartUp.s (4" + msg::kLineSuffix + ") : @@top");
  EXPECT_EQ(lines[4], std::string(msg::kCurrentHeading) + "startup.s (4" + msg::kLineSuffix + ") : @@top");
}

}  // namespace
}  // namespace kel
