/*
 * Maps root key names to handles and runs the registry codes against the platform store from the
 * script's services. For every code, parameter 1 names the root and parameter 2 the key; further
 * parameters depend on the code. Results are cleared before the store is used, so when no store is
 * available every code answers 0.
 */
#include "commands/RegistryCommands.h"

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "commands/CommandFields.h"
#include "engine/interpreter/CommandCode.h"
#include "engine/interpreter/KelScript.h"
#include "engine/interpreter/ScriptServices.h"
#include "platform/RegistryStore.h"
#include "scene/KelObjectManager.h"
#include "scene/ScriptObjectClasses.h"

namespace kel {

uint32_t RegistryRootOf(std::string_view name) {
  constexpr std::array<std::string_view, 7> kNames = {
      "HKEY_CLASSES_ROOT", "HKEY_CURRENT_USER",     "HKEY_LOCAL_MACHINE", "HKEY_USERS",
      "HKEY_PERFORMANCE_DATA", "HKEY_CURRENT_CONFIG", "HKEY_DYN_DATA"};
  for (size_t i = 0; i < kNames.size(); ++i)
    if (kNames[i] == name) return 0x80000000u + static_cast<uint32_t>(i);
  return 0x80000002u;
}

bool RegistryObjectCommand(TKelScript& script, uint32_t code, ScriptParams& params, TKelObjectDataCustom&) {
  // Codes outside the set return false before any parameter is read, so they stay undefined for
  // this object.
  switch (code) {
    case Cmd("?k"): case Cmd("?v"): case Cmd("?kl"): case Cmd("?vl"):
    case Cmd("k"): case Cmd("vi"): case Cmd("vs"): case Cmd("dk"): case Cmd("dv"): break;
    default: return false;
  }
  CommandFields f(script, params);
  const uint32_t root = RegistryRootOf(f.Text(1));
  const std::string key = f.Text(2);
  if (f.Failed()) return true;
  script.ClearResults();
  platform::RegistryStore* store = script.Services() ? script.Services()->registry : nullptr;
  auto answer = [&script](bool ok) { script.SetVarInt("ResultInt", 0, ok ? 1 : 0); };
  if (!store) {
    answer(false);
    return true;
  }
  switch (code) {
    case Cmd("?k"): answer(store->KeyExists(root, key)); break;
    case Cmd("?v"): {
      const std::string name = f.Text(3);
      if (f.Failed()) break;
      const std::optional<platform::RegistryValue> value = store->ReadValue(root, key, name);
      // A missing value answers 0; an integer value goes to ResultInt[0] and a text value to
      // ResultStr[0], which leaves ResultInt[0] unset.
      if (!value) answer(false);
      else if (value->isInteger) script.SetVarInt("ResultInt", 0, value->integer);
      else script.SetVarStr("ResultStr", 0, value->text);
      break;
    }
    case Cmd("?kl"):
    case Cmd("?vl"): {
      const std::string listName = f.Text(3);
      if (f.Failed()) break;
      // The list is found by name among the owner's objects; a name that matches no string list
      // leaves list null and answers 0.
      auto* list = dynamic_cast<TKelObjectDataStringList*>(script.Owner().ObjectManager().FindObject(listName));
      const std::optional<std::vector<std::string>> names =
          code == Cmd("?kl") ? store->KeyNames(root, key) : store->ValueNames(root, key);
      // The list's lines are replaced only when both the list and the names exist; otherwise the
      // list keeps its contents.
      if (list && names) list->Lines = *names;
      answer(list && names);
      break;
    }
    case Cmd("k"): answer(store->CreateKey(root, key)); break;
    case Cmd("vi"):
    case Cmd("vs"): {
      const std::string name = f.Text(3);
      platform::RegistryValue value;
      // Both codes share one path: "vi" reads parameter 4 as an integer and "vs" reads it as text.
      value.isInteger = code == Cmd("vi");
      if (value.isInteger) value.integer = f.Int(4);
      else value.text = f.Text(4);
      if (f.Failed()) break;
      answer(store->WriteValue(root, key, name, value));
      break;
    }
    case Cmd("dk"): answer(store->DeleteKey(root, key)); break;
    case Cmd("dv"): {
      const std::string name = f.Text(3);
      if (!f.Failed()) answer(store->DeleteValue(root, key, name));
      break;
    }
    default: break;
  }
  return true;
}

}  // namespace kel
