#pragma once
// The value passed between the variable tables and the expression evaluator, and the one
// text-to-integer rule every script text goes through.

#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/TextToInteger.h"

namespace kel {

// Kinds of a TReturnValue.
enum : uint8_t {
  kValueInt = 0,
  kValueString = 1,
  kValueObject = 2,
  kValueOperand = 3,  // unresolved operand text, only inside the evaluator
  kValueNone = 4,     // none, or an error
};

struct TReturnValue {
  uint8_t Kind = kValueInt;
  int32_t Int = 0;
  std::string Text;

  static TReturnValue None() { return {kValueNone, 0, {}}; }
  static TReturnValue Integer(int32_t v) { return {kValueInt, v, {}}; }
  static TReturnValue String(std::string text) { return {kValueString, 0, std::move(text)}; }
  static TReturnValue Object(std::string name) { return {kValueObject, 0, std::move(name)}; }
  static TReturnValue Operand(std::string text) { return {kValueOperand, 0, std::move(text)}; }

  bool operator==(const TReturnValue&) const = default;
};

// Plain decimal with "-" for negatives.
std::string IntToText(int32_t value);

}  // namespace kel
