#pragma once
// The parameter fields of one command line as a handler reads them: raw texts (to test a
// field for emptiness before it is evaluated), evaluated values, integers and texts.
// The interpreter pads every line to nine fields; a handler that reads past the end of a
// shorter list gets the field list's index error as a script error of the line, logged
// once, and an empty field, so nothing beyond the list is ever touched.

#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/interpreter/ObjectCommandTable.h"
#include "engine/interpreter/ReturnValue.h"

namespace kel {

class CommandFields {
 public:
  CommandFields(TKelScript& script, const ScriptParams& params) : script_(script), params_(params) {}

  const std::string& Raw(size_t i);
  bool Empty(size_t i) { return Raw(i).empty(); }
  TReturnValue Value(size_t i);
  int32_t Int(size_t i) { return Value(i).Int; }
  std::string Text(size_t i) { return Value(i).Text; }
  // True once a field past the end was read: the line has failed.
  bool Failed() const { return failed_; }

 private:
  TKelScript& script_;
  const ScriptParams& params_;
  bool failed_ = false;
};

}  // namespace kel
