/*
 * Maps type codes to keywords and handlers, masking every code to its low seven bits first, so a
 * flag in the top bit does not change the entry chosen.
 */
#include "engine/interpreter/ObjectCommandTable.h"

namespace kel {

namespace {

// Indexed by type code; entries 0, 26 and 35 read "none".
constexpr std::array<std::string_view, kMaxObjectTypeCode + 1> kKeywords = {
    "none", "sys",  "dat",  "sdat", "snd",  "dsnd",  "img",  "msg",  "btn",  "bar",
    "eff",  "scsr", "csr",  "log",  "cam",  "rep",   "path", "show", "flash", "simg",
    "sbtn", "file", "tcp",  "dlg",  "slog", "flog",  "none", "math", "list", "cfg",
    "misc", "inp",  "skey", "clip", "dlgs", "none", "reg", "mdat", "theora", "ext",
};

}  // namespace

std::string_view ObjectTypeKeyword(uint8_t typeCode) {
  const uint8_t code = typeCode & 0x7F;
  return code <= kMaxObjectTypeCode ? kKeywords[code] : "none";
}

void ObjectCommandTable::Install(uint8_t typeCode, ObjectCommandHandler handler) {
  const uint8_t code = typeCode & 0x7F;
  // Codes 0 and 26 never get a handler; for example 0x83 masks to 3 and installs the handler for
  // "sdat".
  if (code >= 1 && code <= kMaxObjectTypeCode && code != 26) handlers_[code] = handler;
}

ObjectCommandHandler ObjectCommandTable::Find(uint8_t typeCode) const {
  const uint8_t code = typeCode & 0x7F;
  // Masked codes above 39 find no handler.
  return code <= kMaxObjectTypeCode ? handlers_[code] : nullptr;
}

}  // namespace kel
