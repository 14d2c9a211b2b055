// The variable-table stream loader on arbitrary bytes: a load either fails and leaves the
// table as it was, or succeeds and saves back to a stream that loads to the same bytes.

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

#include "engine/interpreter/Value.h"
#include "foundation/ErrorLog.h"
#include "foundation/StreamString.h"

namespace {

using kel::MemoryStream;
using kel::Stream;

// Objects as the script context would keep them: names to saved state.
struct Objects {
  std::map<std::string, std::string> live;

  kel::ObjectVarCallbacksPtr Callbacks() {
    auto cb = std::make_shared<kel::TObjectVarCallbacks>();
    cb->ObjectCreateCallback = [this](const std::string&, const std::string&, const std::string& name) {
      return live.emplace(name, "").second;
    };
    cb->ObjectFreeCallback = [this](const std::string&, const std::string&, const std::string& name) {
      return live.erase(name) == 1;
    };
    cb->ObjectSaveCallback = [this](Stream& s, const std::string&, const std::string&, const std::string& name) {
      auto it = live.find(name);
      if (it == live.end()) return false;
      kel::WriteStreamString(&s, it->second);
      return true;
    };
    cb->ObjectLoadCallback = [this](Stream& s, const std::string&, const std::string&, const std::string& name) {
      std::string state;
      return kel::ReadStreamString(s, state) && live.emplace(name, state).second;
    };
    return cb;
  }
};

std::string Save(kel::TValue& table) {
  MemoryStream s;
  if (!table.SaveToStream(s)) return "(unsaved)";
  return s.TakeBytes();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kel::SetErrorLogFolder("/nonexistent/kel-fuzz");
  kel::ClearErrorLog();
  Objects objects;
  kel::TValue table(objects.Callbacks());
  table.AddVariable("before", "img", 2, 1, 1, 1, 0, kel::kValueObject, 7, 0);
  table.AddVariable("n", "", 1, 1, 1, 1, 0, kel::kValueInt, 7, 0);
  const std::string original = Save(table);

  MemoryStream in(std::string(reinterpret_cast<const char*>(data), size));
  if (!table.LoadFromStream(in)) {
    if (in.Position() != 0 || Save(table) != original) __builtin_trap();
    return 0;
  }
  const std::string saved = Save(table);
  if (saved != "(unsaved)") {
    Objects other;
    kel::TValue copy(other.Callbacks());
    MemoryStream again(saved);
    if (!copy.LoadFromStream(again) || Save(copy) != saved) __builtin_trap();
  }
  kel::ClearErrorLog();
  return 0;
}
