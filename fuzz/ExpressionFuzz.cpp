// The expression evaluator, reference parsing and parameter splitting on arbitrary text.
// Nothing may crash, hang or throw; every result is a value of a known kind.

#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/interpreter/KelCalculation.h"
#include "engine/interpreter/ParamSplit.h"
#include "foundation/ErrorLog.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kel::SetErrorLogFolder("/nonexistent/kel-fuzz");
  kel::ClearErrorLog();
  const std::string text(reinterpret_cast<const char*>(data), size);

  kel::TKelCalculation calc;
  calc.OldStringWordEnable = size > 0 && (data[0] & 1);
  calc.DeclareVariable("i", "int", 1, 7, 2, kel::kValueInt, 0);
  calc.DeclareVariable("s", "str", 1, 7, 2, kel::kValueString, 0);
  calc.DeclareVariable("o", "obj", 1, 7, 2, kel::kValueObject, 0);
  calc.DeclareVariable("a[3,4]", "int", 1, 7, 2, kel::kValueInt, 0);
  calc.DeclareVariable("l", "int", 1, 7, 3, kel::kValueInt, 1);
  calc.DeclareVariable("ro", "int", 1, 1, 2, kel::kValueInt, 0);

  const kel::TReturnValue v = calc.Evaluate(text, 1);
  if (v.Kind > kel::kValueNone || v.Kind == kel::kValueOperand) __builtin_trap();
  calc.EvaluateToValue(text, 1);
  calc.DeclareVariable(text, "int", 1, 7, 3, kel::kValueInt, 2);
  calc.AssignValue(text, 1, v);
  kel::SplitParams(text, ',', 9, calc.OldStringWordEnable);
  kel::ClearErrorLog();
  return 0;
}
