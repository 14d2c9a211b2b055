/*
 * Tests of TKelCalculation, the expression evaluator and its variable tables. The fixture declares
 * game-scope variables, a two-dimensional array and two variables locked for reading or writing,
 * and it collects messages through ErrorLogFixture. Each test evaluates texts at a scope key and
 * compares the kind, the integer and the text part of the result, along with the exact list of
 * messages that TakeMessages drains. Several tables run twice, because a second evaluation of the
 * same text must give the same result and the same side effects. Other tests cover assignments,
 * postfix increments, local shadowing, nesting limits, the error-report switch and a system table
 * shared between two calculations.
 */
#include "engine/interpreter/KelCalculation.h"

#include <gtest/gtest.h>

#include <climits>

#include "tests/engine/ScriptErrors.h"

namespace kel {
namespace {

using test::kMsgCalcError;
using test::kMsgReadLocked;
using test::kMsgReadRange;
using test::kMsgTooDeep;
using test::kMsgUnclosed;
using test::kMsgUndefined;
using test::kMsgWriteLocked;
using test::kMsgWrong;
using Messages = std::vector<std::string>;

class KelCalculationTest : public test::ErrorLogFixture {
 protected:
  void SetUp() override {
    ErrorLogFixture::SetUp();
    // By default, Declare uses flags 7, scope 2 (the game table) and key 0.
    Declare("i", kValueInt);
    Declare("j", kValueInt);
    Declare("ab", kValueInt);
    Declare("x", kValueInt);
    Declare("z", kValueInt);
    Declare("s", kValueString);
    Declare("t", kValueString);
    Declare("n", kValueString);
    Declare("o", kValueObject);
    // The index list "3,5" gives Dim0 5 and Dim1 3, for 15 elements.
    Declare("arr[3,5]", kValueInt);
    // The tests show that flags 1 leave ro readable but report writes, and flags 2 make wo report
    // on reading.
    Declare("ro", kValueInt, 1);
    Declare("wo", kValueInt, 2);
    Set("i", TReturnValue::Integer(5));
    Set("j", TReturnValue::Integer(-3));
    Set("ab", TReturnValue::Integer(10));
    Set("x", TReturnValue::Integer(5));
    Set("s", TReturnValue::String("Abc"));
    Set("t", TReturnValue::String("abc"));
    Set("n", TReturnValue::String("12"));
    Set("o", TReturnValue::Object("img1"));
    Set("arr[1,2]", TReturnValue::Integer(70));
    Set("arr[0,2]", TReturnValue::Integer(20));
    TValue& game = calc_.GetVarTable2();
    // ro is set to 9 through the game table itself, because an assignment through the calculation
    // reports a write lock.
    game.SetInteger("ro", 0, 0, 0, 0, 0, 9, true);
    // Set-up must leave the log empty, so that each test's TakeMessages sees only its own
    // messages.
    ASSERT_TRUE(TakeMessages().empty());
  }

  void Declare(const char* ref, uint8_t kind, uint16_t flags = 7, int scope = 2, int key = 0) {
    // Object variables get the type name "obj", and every other kind gets an empty type name.
    ASSERT_TRUE(calc_.DeclareVariable(ref, kind == kValueObject ? "obj" : "", 1, flags, scope, kind, key)) << ref;
  }
  void Set(const char* ref, const TReturnValue& v) { ASSERT_TRUE(calc_.AssignValue(ref, 0, v)) << ref; }
  TReturnValue Get(const char* ref, int key = 0) { return calc_.EvaluateToValue(ref, key); }

  TKelCalculation calc_;
};

// Kind 0 is an integer, 1 a string, 2 an object, and the error rows use 4, the kind compared
// against kValueNone below.
struct ExprCase {
  const char* text;
  uint8_t kind;
  int32_t value;
  const char* textPart;  // nullptr: not checked
  Messages messages;
};

TEST_F(KelCalculationTest, ExpressionTable) {
  // Worked rows: (1|2)&4 = 3&4 = 0, so | and & share a level. (6&3)==2 is 1, so & binds tighter
  // than ==. (1+2)<<3 is 24, and 1<<(2+3) is 32. In 2&&1, only 1 counts as true, so the result is
  // 0. 1<<33 gives 2, since the count wraps at 32. -1>>28 gives 15, since the shift fills with
  // zeros. -7/2 is -3, truncated. Sums of literals keep the left operand's text, as in "$10x".
  const ExprCase cases[] = {
      // precedence: seven levels, each grouping from the left
      {"1+2*3", 0, 7, nullptr, {}},
      {"(1+2)*3", 0, 9, nullptr, {}},
      {"8-3-2", 0, 3, nullptr, {}},
      {"1<2==1", 0, 1, nullptr, {}},
      {"1|2&4", 0, 0, nullptr, {}},
      {"2*3+4*5", 0, 26, nullptr, {}},
      {"1+2<<3", 0, 24, nullptr, {}},
      {"1<<2+3", 0, 32, nullptr, {}},
      {"6&3==2", 0, 1, nullptr, {}},
      {"1==1&&2==2", 0, 1, nullptr, {}},
      {"0||1&&1", 0, 1, nullptr, {}},
      {"((2+3)*(4-1))%7", 0, 1, nullptr, {}},
      // only 1 is true
      {"2&&1", 0, 0, nullptr, {}},
      {"2||0", 0, 0, nullptr, {}},
      {"1||5", 0, 1, nullptr, {}},
      // 32-bit arithmetic
      {"7/0", 0, 0, nullptr, {}},
      {"7%0", 0, 0, nullptr, {}},
      {"-7/2", 0, -3, nullptr, {}},
      {"-7%2", 0, -1, nullptr, {}},
      {"7%-2", 0, 1, nullptr, {}},
      {"1<<33", 0, 2, nullptr, {}},
      {"-1>>28", 0, 15, nullptr, {}},
      {"-2147483648/-1", 0, INT32_MIN, nullptr, {}},
      {"-2147483648%-1", 0, 0, nullptr, {}},
      {"2147483647+1", 0, INT32_MIN, nullptr, {}},
      {"-2147483648-1", 0, INT32_MAX, nullptr, {}},
      {"65536*65536", 0, 0, nullptr, {}},
      {"-2147483648*-1", 0, INT32_MIN, nullptr, {}},
      {"1<<31", 0, INT32_MIN, nullptr, {}},
      // literals keep the text they were written with
      {"$10", 0, 16, "$10", {}},
      {"0x1F", 0, 31, nullptr, {}},
      {"-5", 0, -5, "-5", {}},
      {"+7", 0, 7, nullptr, {}},
      {"$FFFFFFFF", 0, -1, nullptr, {}},
      {"4294967295", 0, -1, nullptr, {}},
      {"$10+\"x\"", 0, 16, "$10x", {}},
      {"\"abc\"", 1, 0, "abc", {}},
      {"\"12\"", 1, 12, "12", {}},
      {"", 0, 0, "", {}},
      {"   ", 0, 0, "", {}},
      {"  i  ", 0, 5, "5", {}},
      // the left operand's kind decides "+" and the comparisons
      {"\"x\"+1", 1, 1, "x1", {}},
      {"1+\"x\"", 0, 1, "1x", {}},
      {"\"x\"+(1+2)", 1, 3, "x1", {}},
      {"\"a\"&\"b\"", 1, 0, "ab", {}},
      {"s+1", 1, 1, "Abc1", {}},
      {"o+\"x\"", 2, 0, "img1x", {}},
      {"n*2", 0, 24, nullptr, {}},
      {"\"AbC\"==\"abc\"", 0, 1, nullptr, {}},
      {"1==\"01\"", 0, 1, nullptr, {}},
      {"\"01\"==1", 0, 0, nullptr, {}},
      {"\"b\">\"A\"", 0, 1, nullptr, {}},
      {"\"b\"<\"A\"", 0, 0, nullptr, {}},
      {"\"a\"<=\"A\"", 0, 1, nullptr, {}},
      {"s==t", 0, 1, nullptr, {}},
      {"S!=T", 0, 0, nullptr, {}},
      {"i==\"5\"", 0, 1, nullptr, {}},
      {"i>=5", 0, 1, nullptr, {}},
      {"j<0", 0, 1, nullptr, {}},
      {"1!=2", 0, 1, nullptr, {}},
      {"!1", 0, 1, nullptr, {}},  // a lone "!" is dropped
      // operands: blanks vanish outside quotes, prefixes, indices
      {"a b+1", 0, 11, nullptr, {}},
      {"\"a b\"+\"c\"", 1, 0, "a bc", {}},
      {"arr[1,2]", 0, 70, nullptr, {}},
      {"arr[0,i-3]", 0, 20, nullptr, {}},
      {"arr[0,14]", 0, 0, nullptr, {}},
      {"arr[5,0]", 0, 0, "", {kMsgReadRange + "arr"}},
      {"-i", 0, -5, "-5", {}},
      {"^i", 0, -6, "-6", {}},
      {"+i", 0, 5, nullptr, {}},
      {"i*-1", 0, -5, nullptr, {}},
      {"o", 2, 0, "img1", {}},
      {"ro", 0, 9, nullptr, {}},
      // errors and their messages
      {"^5", 4, 0, nullptr, {kMsgUndefined + "^5", kMsgCalcError}},
      {"nope", 4, 0, nullptr, {kMsgUndefined + "nope", kMsgUndefined + "nope"}},
      {"nope+1", 4, 0, nullptr, {kMsgUndefined + "nope", kMsgWrong}},
      {"nope1+nope2", 4, 0, nullptr, {kMsgUndefined + "nope2", kMsgUndefined + "nope1", kMsgWrong}},
      {"()", 4, 0, nullptr, {kMsgWrong}},
      {"(1+2", 4, 0, nullptr, {kMsgUnclosed, kMsgWrong}},
      {"1+2)", 4, 0, nullptr, {kMsgUnclosed, kMsgUndefined + "2)", kMsgWrong}},
      {"\"s\"&&1", 4, 0, nullptr, {kMsgWrong}},
      {"1=2", 4, 0, nullptr, {kMsgWrong}},
      {"4294967296", 4, 0, nullptr, {kMsgUndefined + "4294967296", kMsgUndefined + "4294967296"}},
      {"wo", 4, 0, nullptr, {kMsgReadLocked + "wo", kMsgUndefined + "wo"}},
      {"1--2", 0, 1, nullptr, {kMsgUndefined + "1"}},  // "--" after a literal, and the 2 dropped
      {"++i", 4, 0, nullptr, {kMsgUndefined + "+", kMsgWrong}},
  };
  // The second pass runs every text again through what the first pass kept of it.
  for (int pass = 0; pass < 2; ++pass) {
  for (const ExprCase& c : cases) {
    SCOPED_TRACE(pass);
    // Every row is evaluated at key 0, the game level.
    TReturnValue v = calc_.Evaluate(c.text, 0);
    EXPECT_EQ(v.Kind, c.kind) << c.text;
    // A none result carries no integer worth comparing.
    if (c.kind != kValueNone) {
      EXPECT_EQ(v.Int, c.value) << c.text;
    }
    if (c.textPart) {
      EXPECT_EQ(v.Text, c.textPart) << c.text;
    }
    // The order of messages matters. Draining them here also keeps one row's messages out of the
    // next.
    EXPECT_EQ(TakeMessages(), c.messages) << c.text;
  }
  }
}

TEST_F(KelCalculationTest, PostfixIncrementChangesTheVariableWhileCutting) {
  EXPECT_EQ(calc_.Evaluate("x--1", 0).Int, 4);  // x-- then a dropped 1
  EXPECT_EQ(Get("x").Int, 4);
  EXPECT_EQ(calc_.Evaluate("i++ + i", 0).Int, 12);  // both mentions see 6
  EXPECT_EQ(Get("i").Int, 6);
  // arr[1,2] was 70, and the result is the value after the increment.
  EXPECT_EQ(calc_.Evaluate("arr[1,2]++", 0).Int, 71);
  // i enters at 6, and both increments happen while the text is cut. Both reads then see 8, giving
  // 8*2+8.
  EXPECT_EQ(calc_.Evaluate("(i++)*2+(i++)", 0).Int, 8 * 2 + 8);
  TReturnValue s = calc_.Evaluate("s++", 0);  // a string keeps its text
  EXPECT_EQ(s.Kind, kValueString);
  EXPECT_EQ(Get("s").Text, "Abc");
  calc_.Evaluate("ro++", 0);
  EXPECT_EQ(TakeMessages(), Messages{kMsgWriteLocked + "ro"});
  // The refused increment leaves ro at 9, and reading it back reports nothing.
  EXPECT_EQ(Get("ro").Int, 9);
  EXPECT_TRUE(TakeMessages().empty());
}

TEST_F(KelCalculationTest, RepeatedTextsSeeEveryChangeOfTheTables) {
  // Side effects of cutting happen at every evaluation, not only the first.
  EXPECT_EQ(calc_.Evaluate("i++ + i", 0).Int, 12);
  // i was 6, the increment makes it 7, and 7+7 is 14.
  EXPECT_EQ(calc_.Evaluate("i++ + i", 0).Int, 14);
  EXPECT_EQ(calc_.Evaluate("arr[0,i-5]++", 0).Int, 21);  // arr[0,2], i is 7
  EXPECT_EQ(calc_.Evaluate("arr[0,i-5]++", 0).Int, 22);
  // An assignment inside the expression is seen by the operands read after it.
  EXPECT_EQ(calc_.Evaluate("x+(x=9)", 0).Int, 10);
  EXPECT_EQ(calc_.Evaluate("x+(x=9)", 0).Int, 10);

  // Every evaluation, an index's included, starts with the assignment flag cleared.
  for (int pass = 0; pass < 2; ++pass) {
    calc_.Evaluate("(x=1)+arr[0,2]", 0);
    // A nested assignment leaves the flag 0. Only an assignment at the top of the text sets it to
    // 1.
    EXPECT_EQ(calc_.AssignedFlag, 0);
    calc_.Evaluate("arr[0,2]+(x=1)", 0);  // the element is read when "+" runs
    EXPECT_EQ(calc_.AssignedFlag, 0);
    calc_.Evaluate("x=arr[0,2]", 0);
    EXPECT_EQ(calc_.AssignedFlag, 1);
  }

  // Declared, deleted, declared again with another kind.
  EXPECT_EQ(calc_.Evaluate("late+1", 0).Kind, kValueNone);
  EXPECT_EQ(TakeMessages(), (Messages{kMsgUndefined + "late", kMsgWrong}));
  Declare("late", kValueInt);
  Set("late", TReturnValue::Integer(4));
  EXPECT_EQ(calc_.Evaluate("late+1", 0).Int, 5);
  // The assignment's value is 1, while late itself becomes 4*3 = 12.
  EXPECT_EQ(calc_.Evaluate("late=late*3", 0).Int, 1);
  EXPECT_EQ(Get("late").Int, 12);
  ASSERT_TRUE(calc_.DeleteVariable("late", 0));
  EXPECT_EQ(calc_.Evaluate("late+1", 0).Kind, kValueNone);
  EXPECT_EQ(calc_.Evaluate("late=2", 0).Kind, kValueNone);
  EXPECT_EQ(TakeMessages(), (Messages{kMsgUndefined + "late", kMsgWrong, kMsgUndefined + "late", kMsgWrong}));
  Declare("late", kValueString);
  Set("late", TReturnValue::String("ab"));
  // Declared again as a string, late makes "+" join the texts.
  EXPECT_EQ(calc_.Evaluate("late+1", 0).Text, "ab1");

  // Locals shadow by level: the same text reads another variable at another level. A
  // local declared first hides the game variable declared after it.
  Declare("v", kValueInt, 7, 3, 1);
  ASSERT_TRUE(calc_.AssignInteger("v", 1, 30));
  Declare("v", kValueInt);
  Set("v", TReturnValue::Integer(2));
  EXPECT_EQ(calc_.Evaluate("v+0", 1).Int, 30);
  EXPECT_EQ(calc_.Evaluate("v+0", 2).Int, 2);
  EXPECT_EQ(calc_.Evaluate("v=v+1", 1).Int, 1);
  EXPECT_EQ(calc_.Evaluate("v+0", 1).Int, 31);
  // Key 0 and key 2 see the game variable. Only key 1 sees the local.
  EXPECT_EQ(calc_.Evaluate("v+0", 0).Int, 2);
  EXPECT_TRUE(TakeMessages().empty());
}

TEST_F(KelCalculationTest, Assignments) {
  TReturnValue r = calc_.Evaluate("i=7", 0);
  // An assignment evaluates to the integer 1 and sets AssignedFlag. The next plain evaluation
  // clears it.
  EXPECT_EQ(r, TReturnValue::Integer(1));
  EXPECT_EQ(calc_.AssignedFlag, 1);
  EXPECT_EQ(Get("i").Int, 7);
  calc_.Evaluate("i+1", 0);
  EXPECT_EQ(calc_.AssignedFlag, 0);

  calc_.Evaluate("arr[1,2]=i*2", 0);
  EXPECT_EQ(Get("arr[1,2]").Int, 14);
  // The result is 1 plus the assignment's 1, while i becomes 2.
  EXPECT_EQ(calc_.Evaluate("1+(i=2)", 0).Int, 2);
  EXPECT_EQ(Get("i").Int, 2);

  // A variable takes the part of the value that matches its own kind.
  calc_.Evaluate("i=\"12\"", 0);
  // The string "12" gives its integer part, and "abc" gives 0.
  EXPECT_EQ(Get("i").Int, 12);
  calc_.Evaluate("i=\"abc\"", 0);
  EXPECT_EQ(Get("i").Int, 0);
  calc_.Evaluate("s=5", 0);
  EXPECT_EQ(Get("s").Text, "5");
  calc_.Evaluate("s=1+2", 0);  // the sum's text is still its left operand's
  EXPECT_EQ(Get("s").Text, "1");
  ASSERT_TRUE(TakeMessages().empty());

  // a=b=1 assigns b to a, then the second "=" has no variable on its left.
  Set("i", TReturnValue::Integer(0));
  Set("j", TReturnValue::Integer(3));
  EXPECT_EQ(calc_.Evaluate("i=j=1", 0).Kind, kValueNone);
  EXPECT_EQ(TakeMessages(), Messages{kMsgWrong});
  // i took j's 3 before the second "=" failed, and j itself is untouched.
  EXPECT_EQ(Get("i").Int, 3);
  EXPECT_EQ(Get("j").Int, 3);

  EXPECT_EQ(calc_.Evaluate("nope=1", 0).Kind, kValueNone);
  EXPECT_EQ(TakeMessages(), (Messages{kMsgUndefined + "nope", kMsgWrong}));
  EXPECT_EQ(calc_.Evaluate("ro=1", 0).Kind, kValueNone);
  EXPECT_EQ(TakeMessages(), (Messages{kMsgWriteLocked + "ro", kMsgWrong}));
  // A literal on the left of "=" reports only kMsgWrong.
  EXPECT_EQ(calc_.Evaluate("\"s\"=1", 0).Kind, kValueNone);
  EXPECT_EQ(TakeMessages(), Messages{kMsgWrong});
}

// Integer-only texts run on bare numbers; the value (its text included), the assignment
// flag, the messages and the variables must come out as from the general steps, and any
// name the run cannot take must leave it all to them.
TEST_F(KelCalculationTest, IntegerOnlyTextsLeaveWhatTheGeneralStepsLeave) {
  struct Case {
    const char* text;
    TReturnValue value;
    uint8_t assigned;
    Messages messages;
  };
  // Each case's TReturnValue is compared whole, text included.
  const TReturnValue none = TReturnValue::None();
  auto integer = [](int32_t v, const char* text) { return TReturnValue{kValueInt, v, text}; };
  const Case cases[] = {
      {"i+1", integer(6, "5"), 0, {}},
      {"$10*i-1", integer(79, "$10"), 0, {}},
      {"j*2<i", integer(1, "-3"), 0, {}},
      {"arr[1,2]/(i+2)", integer(10, "70"), 0, {}},
      {"(x=3)+x", integer(4, ""), 1, {}},
      {"x=x*2+arr[0,2]", integer(1, ""), 1, {}},
      {"(x=1)+arr[0,2]", integer(21, ""), 0, {}},  // the element is read after the assignment
      {"x=(ab=ab+1)", integer(1, ""), 1, {}},
      {"(x)", integer(1, "1"), 0, {}},
      // names the run cannot take
      {"wo+1", none, 0, {kMsgReadLocked + "wo", kMsgWrong}},
      {"ro=i", none, 0, {kMsgWriteLocked + "ro", kMsgWrong}},
      {"ro+i", integer(14, "9"), 0, {}},
      {"arr[5,0]+1", integer(1, ""), 0, {kMsgReadRange + "arr"}},
      {"i+n", integer(17, "512"), 0, {}},
      {"s=i+1", integer(1, ""), 1, {}},
      {"nope+i", none, 0, {kMsgUndefined + "nope", kMsgWrong}},
  };
  for (int pass = 0; pass < 2; ++pass) {
    Set("x", TReturnValue::Integer(5));
    Set("ab", TReturnValue::Integer(10));
    for (const Case& c : cases) {
      SCOPED_TRACE(pass);
      // The flag is preset to 7, so each case has to leave 0 or 1 itself.
      calc_.AssignedFlag = 7;
      // Worked rows: (x=3)+x gives 3+1 = 4. In i+n, n holds the string "12", so the result is 5+12
      // = 17 with the text "5" followed by "12". ro+i gives 9+5. The arr[5,0] row reports the
      // range, reads 0, and adds 1.
      EXPECT_EQ(calc_.Evaluate(c.text, 0), c.value) << c.text;
      EXPECT_EQ(calc_.AssignedFlag, c.assigned) << c.text;
      EXPECT_EQ(TakeMessages(), c.messages) << c.text;
    }
    EXPECT_EQ(Get("x").Int, 1);
    EXPECT_EQ(Get("ab").Int, 11);
    EXPECT_EQ(Get("s").Text, "5");  // the sum's text is its left operand's
    EXPECT_EQ(Get("ro").Int, 9);
  }
}

TEST_F(KelCalculationTest, LongOperandsAreTakenWhole) {
  // A 3000-character literal comes back whole in both the lone and the joined case.
  const std::string body(3000, 'x');
  TReturnValue v = calc_.Evaluate("\"" + body + "\"", 0);
  EXPECT_EQ(v.Kind, kValueString);
  EXPECT_EQ(v.Text, body);
  v = calc_.Evaluate("  \"" + body + "\"+\"y\"", 0);
  EXPECT_EQ(v.Text, body + "y");
  EXPECT_TRUE(TakeMessages().empty());
}

TEST_F(KelCalculationTest, NestingIsBounded) {
  auto nested = [](int depth, const std::string& open, const std::string& inner, const std::string& close) {
    std::string text;
    for (int k = 0; k < depth; ++k) text += open;
    text += inner;
    for (int k = 0; k < depth; ++k) text += close;
    return text;
  };
  // Thirty levels of parentheses, or of indices on the plain integer z, evaluate with no message.
  EXPECT_EQ(calc_.Evaluate(nested(30, "(", "1+1", ")"), 0).Int, 2);
  EXPECT_EQ(calc_.Evaluate(nested(30, "z[", "0", "]"), 0).Int, 0);
  EXPECT_TRUE(TakeMessages().empty());

  // At 5000 levels, the result is none and the only message is kMsgTooDeep.
  EXPECT_EQ(calc_.Evaluate(nested(5000, "(", "1", ")"), 0).Kind, kValueNone);
  EXPECT_EQ(TakeMessages(), Messages{kMsgTooDeep});
  EXPECT_EQ(calc_.Evaluate(nested(5000, "z[", "0", "]") + "+1", 0).Kind, kValueNone);
  EXPECT_EQ(TakeMessages(), Messages{kMsgTooDeep});
  // Two hundred nested indices in an assignment target already report kMsgTooDeep, while the call
  // itself returns true.
  EXPECT_EQ(calc_.AssignValue(nested(200, "z[", "0", "]"), 0, TReturnValue::Integer(1)), true);
  EXPECT_EQ(TakeMessages(), Messages{kMsgTooDeep});

  // The next evaluation reports as usual.
  EXPECT_EQ(calc_.Evaluate("nope", 0).Kind, kValueNone);
  // The two messages are those that "nope" gives in the expression table.
  EXPECT_EQ(TakeMessages().size(), 2u);
}

TEST_F(KelCalculationTest, ErrorReportSwitch) {
  // With reporting off, the failures still return none or false but log nothing.
  calc_.SetErrorReport(false);
  EXPECT_EQ(calc_.Evaluate("nope+wo", 0).Kind, kValueNone);
  EXPECT_FALSE(calc_.AssignValue("nope", 0, TReturnValue::Integer(1)));
  EXPECT_TRUE(TakeMessages().empty());
  calc_.SetErrorReport(true);
  calc_.Evaluate("wo", 0);
  // With reporting on again, "wo" gives its read-lock and undefined messages.
  EXPECT_EQ(TakeMessages().size(), 2u);
}

TEST_F(KelCalculationTest, ScopesHideOuterVariables) {
  ASSERT_TRUE(calc_.DeclareVariable("v", "", 0, 7, 2, kValueInt, 0));
  Set("v", TReturnValue::Integer(2));
  // A system variable of a visible name can only come from elsewhere (a loaded table).
  EXPECT_FALSE(calc_.DeclareVariable("v", "", 0, 7, 1, kValueInt, 0));
  TValue& system = calc_.GetSystemVarTable();
  ASSERT_TRUE(system.AddVariable("V", "", 1, 1, 1, 1, 0, kValueInt, 7, 0));
  // AddVariable with "V" and SetInteger with "v" reach the same variable, so names here match
  // regardless of case.
  ASSERT_TRUE(system.SetInteger("v", 0, 0, 0, 0, 0, 1, false));
  EXPECT_FALSE(calc_.DeclareVariable("v", "", 0, 7, 3, kValueInt, 2));  // visible already
  ASSERT_TRUE(calc_.DeclareVariable("w", "", 0, 7, 3, kValueInt, 2));
  ASSERT_TRUE(calc_.AssignInteger("w", 2, 3));
  // A local is found only at the key it was declared with.
  EXPECT_EQ(calc_.FindVariableScope("w", 2), 3);
  EXPECT_EQ(calc_.FindVariableScope("w", 1), 0);  // locals match their level exactly
  EXPECT_EQ(calc_.FindVariableScope("w", 3), 0);
  // An index suffix is ignored when finding the scope, so v[7] resolves to the game v.
  EXPECT_EQ(calc_.FindVariableScope("v[7]", 0), 2);
  EXPECT_EQ(Get("v").Int, 2);
  EXPECT_TRUE(calc_.DeleteVariable("v", 0));
  // Deleting the game v uncovers the system v, which holds 1.
  EXPECT_EQ(Get("v").Int, 1);

  // A local declared first hides the game variable declared after it.
  ASSERT_TRUE(calc_.DeclareVariable("q", "", 0, 7, 3, kValueInt, 1));
  ASSERT_TRUE(calc_.AssignInteger("q", 1, 30));
  ASSERT_TRUE(calc_.DeclareVariable("q", "", 0, 7, 2, kValueInt, 0));
  ASSERT_TRUE(calc_.AssignInteger("q", 0, 20));
  EXPECT_EQ(Get("q", 1).Int, 30);
  EXPECT_EQ(Get("q", 0).Int, 20);

  // Re-declaring keeps the value; bad scopes and names are refused.
  EXPECT_FALSE(calc_.DeclareVariable("i", "", 0, 7, 2, kValueInt, 0));
  EXPECT_EQ(Get("i").Int, 5);
  // Scope 4, an empty name and kind 3 are each refused without a message.
  EXPECT_FALSE(calc_.DeclareVariable("k", "", 0, 7, 4, kValueInt, 0));
  EXPECT_FALSE(calc_.DeclareVariable("", "", 0, 7, 2, kValueInt, 0));
  EXPECT_FALSE(calc_.DeclareVariable("k", "", 0, 7, 2, 3, 0));
  EXPECT_TRUE(TakeMessages().empty());

  // The message carries the whole reference, index included.
  EXPECT_FALSE(calc_.AssignValue("nope[1]", 0, TReturnValue::Integer(1)));
  EXPECT_EQ(TakeMessages(), Messages{kMsgUndefined + "nope[1]"});
}

TEST_F(KelCalculationTest, DimensionsAndDeletion) {
  const TValue& game = calc_.GetVarTable2();
  const TValueArrayCustom& arr = *game.Variable(game.Find("arr", 0)).Array;
  EXPECT_EQ(arr.Dim0, 5u);
  EXPECT_EQ(arr.Dim1, 3u);
  EXPECT_EQ(arr.Count, 15);
  // A zero and a negative dimension still give one element, and "g[2,i-3,2,2]" evaluates i-3 to 2,
  // giving 2*2*2*2 = 16.
  ASSERT_TRUE(calc_.DeclareVariable("f[0,-2]", "", 0, 7, 2, kValueInt, 0));
  EXPECT_EQ(game.Variable(game.Find("f", 0)).Array->Count, 1);
  ASSERT_TRUE(calc_.DeclareVariable("g[2,i-3,2,2]", "", 0, 7, 2, kValueInt, 0));
  EXPECT_EQ(game.Variable(game.Find("g", 0)).Array->Count, 16);

  // A size of 100000 times 100000 is refused with kMsgArrayTooLarge, and nothing is declared.
  EXPECT_FALSE(calc_.DeclareVariable("big[100000,100000]", "", 0, 7, 2, kValueInt, 0));
  EXPECT_FALSE(calc_.DeclareVariable("big4[65536,65536,65536,65536]", "", 0, 7, 2, kValueString, 0));
  EXPECT_EQ(TakeMessages(), (Messages{test::kMsgArrayTooLarge + "big", test::kMsgArrayTooLarge + "big4"}));
  EXPECT_EQ(calc_.FindVariableScope("big", 0), 0);

  // ro's flags 1 do not allow deletion. ClearVariable zeroes every element of arr instead of
  // removing it.
  EXPECT_FALSE(calc_.DeleteVariable("ro", 0));  // not deletable
  EXPECT_FALSE(calc_.DeleteVariable("nope", 0));
  EXPECT_TRUE(calc_.ClearVariable("arr", 0));
  EXPECT_EQ(Get("arr[1,2]").Int, 0);
  EXPECT_FALSE(calc_.ClearVariable("nope", 0));
  EXPECT_TRUE(TakeMessages().empty());
}

TEST_F(KelCalculationTest, SharedSystemTable) {
  TKelCalculation child;
  // The child uses the parent's system table, so a system variable it declares is read through the
  // parent.
  child.SetOverrideTables(&calc_.GetSystemVarTable(), nullptr, nullptr);
  ASSERT_TRUE(child.DeclareVariable("sv", "", 0, 7, 1, kValueInt, 0));
  ASSERT_TRUE(child.AssignInteger("sv", 0, 42));
  EXPECT_EQ(Get("sv").Int, 42);
  // The child's game table is its own, so the parent's i is not found there.
  EXPECT_EQ(child.FindVariableScope("i", 0), 0);  // game variables stay apart
  child.SetErrorReport(false);
  // The child's SetErrorReport(false) is stored in the shared system table, so the parent's table
  // shows 0 too.
  EXPECT_EQ(calc_.GetSystemVarTable().ErrorReport, 0);
}

}  // namespace
}  // namespace kel
