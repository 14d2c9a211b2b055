/*
 * Returns the field at an index. On the first out-of-range read it instead logs an error named
 * after field 0, marks the line failed and hands back a shared empty text.
 */
#include "commands/CommandFields.h"

#include "engine/interpreter/KelScript.h"
#include "foundation/ErrorLog.h"

namespace kel {

const std::string& CommandFields::Raw(size_t i) {
  static const std::string kEmpty;
  if (i < params_.size()) return params_[i];
  if (!failed_) {
    failed_ = true;
    LogError((params_.empty() ? std::string() : params_[0]) + ":List index out of bounds (" + std::to_string(i) +
             ")");
  }
  return kEmpty;
}

TReturnValue CommandFields::Value(size_t i) { return script_.EvalParam(Raw(i)); }

}  // namespace kel
