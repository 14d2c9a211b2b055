// The budget of script data: variables take from it and give back, and going past it or
// the length cap of one string is an error before anything changes.


#include <gtest/gtest.h>

#include "engine/interpreter/KelCalculation.h"
#include "engine/interpreter/Value.h"
#include "foundation/ScriptMemory.h"
#include "foundation/Stream.h"

namespace kel {
namespace {

// A small budget for one test; the old one comes back at its end.
struct Budget {
  explicit Budget(uint64_t bytes) : old(ScriptMemory::Limit()), base(ScriptMemory::Used()) {
    ScriptMemory::SetLimit(base + bytes);
  }
  ~Budget() { ScriptMemory::SetLimit(old); }
  uint64_t InUse() const { return ScriptMemory::Used() - base; }
  uint64_t old, base;
};

TEST(ScriptMemory, VariablesTakeAndGiveBack) {
  Budget budget(1 << 20);
  {
    TValue table;
    ASSERT_TRUE(table.AddVariable("n", "", 1000, 1, 1, 1, 0, kValueInt, 7, 0));
    EXPECT_EQ(budget.InUse(), 4000u);
    ASSERT_TRUE(table.AddVariable("s", "", 10, 1, 1, 1, 0, kValueString, 7, 0));
    ASSERT_TRUE(table.SetString("s", 0, 3, 0, 0, 0, std::string(1000, 'a'), true));
    EXPECT_EQ(budget.InUse(), 4000u + 10 * ScriptMemory::kSlotBytes + 1000);
    ASSERT_TRUE(table.SetString("s", 0, 3, 0, 0, 0, "b", true));
    EXPECT_EQ(budget.InUse(), 4000u + 10 * ScriptMemory::kSlotBytes + 1);
    ASSERT_TRUE(table.Delete("n", 0, true));
    EXPECT_EQ(budget.InUse(), 10 * ScriptMemory::kSlotBytes + 1);
  }
  EXPECT_EQ(budget.InUse(), 0u);
}

TEST(ScriptMemory, PassingTheBudgetThrowsAndChangesNothing) {
  Budget budget(100000);
  TValue table;
  // 2^22 integers: within the element cap, not within this budget.
  EXPECT_THROW(table.AddVariable("big", "", 1024, 4096, 1, 1, 0, kValueInt, 7, 0), ScriptMemoryError);
  ASSERT_TRUE(table.AddVariable("s", "", 1, 1, 1, 1, 0, kValueString, 7, 0));
  ASSERT_TRUE(table.SetString("s", 0, 0, 0, 0, 0, std::string(50000, 'a'), true));
  const uint64_t before = budget.InUse();
  EXPECT_THROW(table.SetString("s", 0, 0, 0, 0, 0, std::string(200000, 'b'), true), ScriptMemoryError);
  EXPECT_EQ(budget.InUse(), before);
  TReturnValue v;
  table.GetValue(table.Find("s", 0), 0, 0, 0, 0, v, true);
  EXPECT_EQ(v.Text.size(), 50000u);
  // In-place appends count as well.
  TValueArrayString* appendable = table.AppendableText(table.Find("s", 0));
  ASSERT_NE(appendable, nullptr);
  appendable->AppendToFirst(std::string(1000, 'c'));
  EXPECT_EQ(budget.InUse(), before + 1000);
  EXPECT_THROW(appendable->AppendToFirst(std::string(60000, 'c')), ScriptMemoryError);
  EXPECT_EQ(budget.InUse(), before + 1000);
}

TEST(ScriptMemory, OneStringHasACap) {
  EXPECT_NO_THROW(ScriptMemory::CheckTextLength(ScriptMemory::kMaxTextLength));
  EXPECT_THROW(ScriptMemory::CheckTextLength(ScriptMemory::kMaxTextLength + 1), ScriptMemoryError);
  EXPECT_THROW(ScriptMemory::CheckTextLength(UINT64_MAX), ScriptMemoryError);
}

TEST(ScriptMemory, ALoadPastTheBudgetFails) {
  MemoryStream stream;
  {
    TValue table;
    ASSERT_TRUE(table.AddVariable("n", "", 10000, 1, 1, 1, 0, kValueInt, 7, 0));
    ASSERT_TRUE(table.SaveToStream(stream));
  }
  Budget budget(1000);
  TValue table;
  stream.Seek(0, SeekOrigin::Begin);
  EXPECT_FALSE(table.LoadFromStream(stream));
  EXPECT_EQ(table.Count(), 0);
  EXPECT_EQ(budget.InUse(), 0u);
}

// A long expression counts its text against the budget while it runs, before its literal
// is copied out; a short one is not counted, and nothing stays held afterwards.
TEST(ScriptMemory, ALongExpressionIsCountedWhileItRuns) {
  const size_t length = ScriptMemory::kLongText * 2;
  const std::string expression = "s=\"" + std::string(length, 'a') + "\"";
  TKelCalculation calc;
  ASSERT_TRUE(calc.DeclareVariable("s", "", 0, 0xFF, TKelCalculation::kScopeGame, kValueString, 0));
  {
    // Room for the variable's text, not for the expression besides.
    Budget budget(length + length / 2);
    EXPECT_THROW(calc.Evaluate(expression, 0), ScriptMemoryError);
    EXPECT_EQ(calc.EvaluateToValue("s", 0).Text, "");
  }
  {
    Budget budget(3 * length);
    EXPECT_EQ(calc.Evaluate(expression, 0).Int, 1);
    EXPECT_EQ(calc.EvaluateToValue("s", 0).Text.size(), length);
    EXPECT_EQ(budget.InUse(), length);
    // A short text holds nothing: only the variable's change is counted.
    EXPECT_EQ(calc.Evaluate("s=\"b\"", 0).Int, 1);
    EXPECT_EQ(budget.InUse(), 1u);
  }
}

}  // namespace
}  // namespace kel
