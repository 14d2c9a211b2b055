#pragma once
// The command handlers of the script-object types, by type code. The interpreter applies
// a command that no other handler took to each scoped object through the handler of the
// object's type; the command sets install their handlers here. A type without a handler
// takes no command.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kel {

class TKelScript;
class TKelObjectDataCustom;

// Entry 0 is the command name, entries 1.. the arguments, trimmed.
using ScriptParams = std::vector<std::string>;

// (script, packed code, split line, object) -> handled.
using ObjectCommandHandler = bool (*)(TKelScript& script, uint32_t code, ScriptParams& params,
                                      TKelObjectDataCustom& object);

// Highest type code.
constexpr uint8_t kMaxObjectTypeCode = 39;
// The plug-in object type, whose keyword is its class name.
constexpr uint8_t kPluginObjectType = 35;

// The keyword of a type code as messages show it; "none" for a code without a type and
// for plug-in objects, whose keyword is their class name (TKelObjectDataCustom::ClassKeyword)
// (the low seven bits decide).
std::string_view ObjectTypeKeyword(uint8_t typeCode);

class ObjectCommandTable {
 public:
  ObjectCommandTable() { handlers_.fill(nullptr); }
  void Install(uint8_t typeCode, ObjectCommandHandler handler);
  // nullptr when the type has no handler.
  ObjectCommandHandler Find(uint8_t typeCode) const;

 private:
  std::array<ObjectCommandHandler, kMaxObjectTypeCode + 1> handlers_;
};

}  // namespace kel
