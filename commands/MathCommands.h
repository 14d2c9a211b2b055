#pragma once
// The "math" object: a few functions over the scripts' integers. Angles and trigonometric
// results are in thousandths; every code answers ResultInt[0], rounded to the nearest
// integer with ties to even. A result with no number (the root of a negative) is 0, and
// one beyond the 32-bit range is held at its end.

#include <cstdint>

#include "engine/interpreter/ObjectCommandTable.h"

namespace kel {

constexpr uint8_t kMathObjectType = 27;

bool MathObjectCommand(TKelScript& script, uint32_t code, ScriptParams& params, TKelObjectDataCustom& object);

// Nearest integer, ties to even; NaN gives 0 and values past the 32-bit range its ends.
int32_t NearestInt32(long double x);

}  // namespace kel
