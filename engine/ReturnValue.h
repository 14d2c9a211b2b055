#pragma once
// The value passed between the variable tables and the expression evaluator, and the one
// text-to-integer rule every script text goes through.

#include <cstdint>
#include <string>
#include <string_view>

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

// Text to integer: optional leading blanks, an optional "-" or "+", then decimal digits, or
// hexadecimal digits after "$", "x", "X", "0x" or "0X"; nothing may follow. Decimal values
// must fit the signed range; hexadecimal ones fill the unsigned range and are taken as the
// bit pattern (negated after "-").
bool TryTextToInt(std::string_view text, int32_t& out);
bool TryTextToInt64(std::string_view text, int64_t& out);
inline int32_t TextToInt(std::string_view text, int32_t defaultValue = 0) {
  int32_t v;
  return TryTextToInt(text, v) ? v : defaultValue;
}

// Plain decimal with "-" for negatives.
std::string IntToText(int32_t value);

}  // namespace kel
