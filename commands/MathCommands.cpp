/*
 * Carries out the math object's codes and defines the rounding helper they share. Each code reads
 * integer fields through CommandFields. It computes in long double, or in float for the table sine
 * and cosine, and passes the result through NearestInt32 before writing ResultInt[0]. "sqr",
 * "min", "max" and "rnd" stay in integer arithmetic.
 */
#include "commands/MathCommands.h"

#include <cmath>
#include <limits>

#include "commands/CommandFields.h"
#include "engine/interpreter/CommandCode.h"
#include "engine/interpreter/KelScript.h"
#include "foundation/MTRandom.h"
#include "foundation/MiscMath.h"

namespace kel {

namespace {

// "rnd" without a bound.
constexpr uint32_t kDefaultRandomBound = 0xFFFFFF;

// The smallest or largest of the parameters given; empty fields are not parameters (every
// line is padded with them).
int32_t Extreme(CommandFields& f, size_t count, bool largest) {
  // With no non-empty field from index 1 on, the answer is 0. Example: fields 5, empty, -3 give
  // min -3 and max 5.
  bool any = false;
  int32_t best = 0;
  for (size_t i = 1; i < count; ++i) {
    if (f.Empty(i)) continue;
    const int32_t v = f.Int(i);
    if (!any || (largest ? v > best : v < best)) best = v;
    any = true;
  }
  return best;
}

}  // namespace

int32_t NearestInt32(long double x) {
  if (std::isnan(x)) return 0;
  // The range is checked before any cast, so the int64 conversion and the narrowing below only see
  // values that fit.
  if (x >= 2147483647.0L) return std::numeric_limits<int32_t>::max();
  if (x <= -2147483648.0L) return std::numeric_limits<int32_t>::min();
  // Ties to even whatever rounding mode the floating-point unit is in.
  const long double floor = std::floor(x);
  const long double rest = x - floor;
  auto n = static_cast<int64_t>(floor);
  // Example: 2.5 has floor 2 and rest 0.5, and 2 is even, so 2. 3.5 gives 4. -2.5 has floor -3,
  // which is odd, so -2.
  if (rest > 0.5L || (rest == 0.5L && (n & 1) != 0)) ++n;
  return static_cast<int32_t>(n);
}

bool MathObjectCommand(TKelScript& script, uint32_t code, ScriptParams& params, TKelObjectDataCustom&) {
  CommandFields f(script, params);
  auto answer = [&script](int32_t value) {
    script.ClearResults();
    script.SetVarInt("ResultInt", 0, value);
  };
  // A field of 1571 becomes 1.571 radians.
  auto thousandths = [&f](size_t i) { return static_cast<long double>(f.Int(i)) / 1000; };
  switch (code) {
    case Cmd("sin"): {
      const float radians = static_cast<float>(thousandths(1));
      answer(NearestInt32(1000.0L * TableSinF(radians)));
      return true;
    }
    case Cmd("cos"): {
      const float radians = static_cast<float>(thousandths(1));
      answer(NearestInt32(1000.0L * TableCosF(radians)));
      return true;
    }
    case Cmd("tan"): answer(NearestInt32(1000.0L * std::tan(thousandths(1)))); return true;
    case Cmd("atan"): {
      const int32_t y = f.Int(1), x = f.Int(2);
      answer(NearestInt32(1000.0L * TableArcTan2F(y, x)));
      return true;
    }
    case Cmd("sqrt"): answer(NearestInt32(std::sqrt(static_cast<long double>(f.Int(1))))); return true;
    case Cmd("sqr"): {
      const auto v = static_cast<uint32_t>(f.Int(1));
      // Squared as unsigned, so overflow wraps modulo 2^32 instead of being undefined; 65536
      // squares to 0.
      answer(static_cast<int32_t>(v * v));
      return true;
    }
    // Taken in long double, so abs of -2147483648 clamps to 2147483647 instead of overflowing.
    case Cmd("abs"): answer(NearestInt32(std::fabs(static_cast<long double>(f.Int(1))))); return true;
    case Cmd("pow"): {
      const auto base = static_cast<long double>(f.Int(1)), exponent = static_cast<long double>(f.Int(2));
      // pow(2, 31) is 2147483648, which clamps to 2147483647.
      answer(NearestInt32(std::pow(base, exponent)));
      return true;
    }
    case Cmd("min"): answer(Extreme(f, params.size(), false)); return true;
    case Cmd("max"): answer(Extreme(f, params.size(), true)); return true;
    case Cmd("rnd"): {
      // A given bound is taken as its unsigned 32-bit pattern.
      const uint32_t bound = f.Empty(1) ? kDefaultRandomBound : static_cast<uint32_t>(f.Int(1));
      answer(static_cast<int32_t>(script.Random().Random(bound)));
      return true;
    }
    default: return false;
  }
}

}  // namespace kel
