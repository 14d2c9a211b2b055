#pragma once
// The script object of a plug-in class: it keeps the plug-in library and owns one
// instance made through it.

#include <memory>
#include <string>
#include <string_view>

#include "engine/bindings/ScriptObjectDLL.h"
#include "scene/ScriptObject.h"

namespace kel {

class TKelObjectDataDLLObject : public TKelObjectDataCustom {
 public:
  static constexpr uint8_t kTypeCode = 35;

  TKelObjectDataDLLObject(std::string_view name, TScriptObjectDLL& library, std::string className);

  void Reset() override;
  void GetInfo(std::string& text) override;
  // A plug-in object keeps nothing in saved games.
  bool SaveToStream(Stream&) override { return true; }
  bool LoadFromStream(Stream&) override { return true; }
  std::string ClassKeyword() const override { return className_; }
  bool SwapPayload(TKelObjectDataCustom& other) override;

  TScriptObjectClass& Instance() { return *instance_; }

 private:
  std::string className_;
  std::unique_ptr<TScriptObjectClass> instance_;
};

}  // namespace kel
