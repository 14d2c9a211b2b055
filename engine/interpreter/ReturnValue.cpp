/*
 * Formats integers through std::to_string, so -42 becomes "-42".
 */
#include "engine/interpreter/ReturnValue.h"

namespace kel {

std::string IntToText(int32_t value) { return std::to_string(value); }

}  // namespace kel
