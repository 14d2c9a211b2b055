// The general commands, as a table of one-line scripts and the results they leave.

#include <gtest/gtest.h>

#include "engine/interpreter/ScriptMessages.h"
#include "tests/engine/ScriptHarness.h"

namespace kel {
namespace {

namespace msg = script_messages;

// An empty error means the case expects no error at all.
struct Case {
  std::string script;    // lines after "@@top"
  std::string check;     // an expression read afterwards
  std::string expected;  // its text
  std::string error = {};  // the first error expected
};

// Each case gets a fresh harness, so no result or variable carries over from one case to the next.
void RunCases(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    test::ScriptHarness h;
    // Before each case's lines come the label and declarations of a, b, n and m as integers and s
    // and t as strings, which the cases use.
    ASSERT_TRUE(h.RunScript("@@top\n\\gvar,int,a,b,n,m\n\\gvar,str,s,t\n" + c.script)) << c.script;
    EXPECT_EQ(h.Str(c.check), c.expected) << c.script;
    EXPECT_EQ(h.FirstError(), c.error) << c.script;
  }
}

TEST(GeneralCommands, Strings) {
  // With \fmt, each format is followed by its argument, and the pieces are joined. An argument of
  // the wrong kind leaves an empty result and reports kFormatInvalid with the format text.
  RunCases({
      {"\\len,\"a\x82\xA0" "b\"", "ResultInt[0]", "3"},
      {"\\hlen,\"a\x82\xA0" "b\"", "ResultInt[0]", "4"},
      {"\\pos,\"B\",\"abc\"", "ResultInt[0]", "2"},
      {"\\pos,\"z\",\"abc\"", "ResultInt[0]", "0"},
      {"\\hpos,\"b\",\"\x82\xA0" "B\"", "ResultInt[0]", "3"},
      {"\\cpy,\"a\x82\xA0" "cdef\",2,3", "ResultStr[0]", "\x82\xA0" "cd"},
      {"\\copy,\"abc\",2,9", "ResultStr[0]", "bc"},
      {"\\hcpy,\"abcdef\",0,2", "ResultStr[0]", "ab"},
      {"\\hcpy,\"abcdef\",3,-1", "ResultStr[0]", ""},
      {"\\trim,\"  x y \"", "ResultStr[0]", "x y"},
      {"\\upc,\"ab\x82\x81" "c\"", "ResultStr[0]", "AB\x82\x81" "C"},
      {"\\lowc,\"AbC\"", "ResultStr[0]", "abc"},
      {"\\zenc,\"A1\"", "ResultStr[0]", "\x82`\x82P"},
      {"\\hanc,\"\x82`\x82P\"", "ResultStr[0]", "A1"},
      {"\\rep,\"aXa\",\"x\",\"yy\"", "ResultStr[0]", "ayya"},
      {"\\rep,\"abc\",\"\",\"z\"", "ResultStr[0]", "abc"},
      {"\\fmt,\"[%.3d]\",7,\"%s\",\"x\"", "ResultStr[0]", "[007]x"},
      {"\\fmt,\"%5s|\",\"ab\",\"%-3d|\",1", "ResultStr[0]", "   ab|1  |"},
      {"\\fmt", "ResultStr[0]", ""},
      {"\\fmt,\"%d\",\"x\"", "ResultStr[0]", "", std::string(msg::kFormatInvalid) + "%d"},
      {"\\fmt,\"%n%x\",5", "ResultStr[0]", "", std::string(msg::kFormatInvalid) + "%n%x"},
      {"\\div,\"a,b,,c\",\",\"", "ResultInt[0]", "4"},
      {"\\div,\"a,b,,c\",\",\"", "ResultStr[3]", "c"},
      {"\\div,\"a b,c\",\",\",1", "ResultStr[0]", "ab"},
      {"\\div,\"abc\",\"\"", "ResultStr[0]", "abc"},
      // A new result clears every earlier one.
      {"\\div,\"a,b\",\",\"\n\\len,\"x\"", "ResultStr[1]", ""},
  });
}

TEST(GeneralCommands, Variables) {
  // \vexs leaves the scope its name resolves to: 3 for a local made by \var, 2 for a game variable
  // such as ResultInt, 1 for \svar and 0 for none. These are the scope numbers that
  // TKelCalculation::DeclareVariable takes.
  RunCases({
      {"\\var,int,x\n\\var,int,x\n\\vexs,x", "ResultInt[0]", "3"},
      {"\\vexs,ResultInt", "ResultInt[0]", "2"},
      {"\\svar,str,sv\n\\vexs,sv", "ResultInt[0]", "1"},
      {"\\gvar,int,g[3]\n\\cal,g[2]=7\n\\init,g\n\\cal,n=g[2]", "n", "0"},
      {"\\gvar,int,g\n\\del,g\n\\vexs,g", "ResultInt[0]", "0"},
      {"\\cal,a=1,b=a+1", "b", "2"},
      {"\\cal,a=nothing", "a", "0", std::string("\x96\xA2\x92\xE8\x8B`\x82\xCC\x95\xCF\x90\x94\x81\x46nothing")},
      {"\\cal,a=1,b=2\n\\swap,a,b", "a*10+b", "21"},
      {"\\cal,a=1,s=\"x\"\n\\swap,a,s", "a", "1", std::string(msg::kSwapKindsDiffer) + "a"},
      {"\\fobj,\"sys\"", "ResultObj[0]", "0_sys,0"},
      {"\\var,img,pic\n\\fobj,\"pic\"", "ResultObj[0]", "0_pic,0"},
      {"\\exop,\"\\cal,a=1\\\\cal,b=2\"", "a+b", "3"},
      {"\\lexs,@@top", "ResultInt[0]", "1"},
      {"\\lexs,@@nowhere", "ResultInt[0]", "0"},
      {"\\fexs,\"startup.s\"", "ResultStr[0]", "startup.s"},
      {"\\fexs,\"missing.png\"", "ResultInt[0]", "0"},
      {"\\vset,a,5", "a", "5"},
  });
}

TEST(GeneralCommands, TypeWordsOfPlainTypesNeverDeclareObjects) {
  test::ScriptHarness h;
  ASSERT_TRUE(h.RunScript("@@top\n\\gvar,int,x\n\\gvar,int,x\n\\gvar,mytype,y\n"));
  // The second "\gvar,int,x" fails quietly and leaves x an integer; an unknown object type
  // is tried as an object class.
  EXPECT_EQ(h.Script().Calculation().GetVarTable2().Variable(h.Script().Calculation().GetVarTable2().Find("x", 0)).Kind(),
            kValueInt);
  // At least one of the two later declarations reports an error.
  EXPECT_NE(h.FirstError(), "");
}

TEST(GeneralCommands, ThreadRequestsAndFrameTiming) {
  test::ScriptHarness h;
  ASSERT_TRUE(h.RunScript("@@top\n\\thrd,0,@@sys\n"));
  // \thrd only records the request, 23, and its label on the script for the engine to act on.
  EXPECT_EQ(h.Script().SystemRequest, 23);
  EXPECT_EQ(h.Script().SystemRequestArg, "@@sys");

  test::ScriptHarness d;
  // \draw,2 holds the script across frames, so the \cal after it runs only on the third frame.
  d.AddScript("StartUp.s", "@@top\n\\gvar,int,n\n\\draw,2\n\\cal,n=1\n");
  ASSERT_TRUE(d.Start());
  d.Run(1);
  EXPECT_EQ(d.Int("n"), 0);
  d.Run(1);  // the countdown runs down in the frame's time accounting
  EXPECT_EQ(d.Int("n"), 0);
  d.Run(1);
  EXPECT_EQ(d.Int("n"), 1);
}

}  // namespace
}  // namespace kel
