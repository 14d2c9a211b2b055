#pragma once
// The parameter fields of one command line as a handler reads them. A field past the end of
// the line is a script error of the line (logged once) and reads as an empty field, so that
// nothing is touched beyond it.

#include <cstdint>
#include <string>

#include "engine/interpreter/ObjectCommandTable.h"
#include "engine/interpreter/ReturnValue.h"

namespace kel {

class CommandFields {
 public:
  CommandFields(TKelScript& script, ScriptParams& params) : script_(script), params_(params) {}
  // The field as written.
  const std::string& Raw(size_t i);
  bool Empty(size_t i) { return Raw(i).empty(); }
  // The field evaluated in the scope of the current routine.
  TReturnValue Value(size_t i);
  int32_t Int(size_t i) { return Value(i).Int; }
  std::string Text(size_t i) { return Value(i).Text; }
  // True once a field past the end was read.
  bool Failed() const { return reported_; }
  size_t Count() const { return params_.size(); }

 private:
  TKelScript& script_;
  ScriptParams& params_;
  bool reported_ = false;
};

}  // namespace kel
