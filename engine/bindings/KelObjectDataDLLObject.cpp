/*
 * Wraps one plug-in instance as a custom script object: the constructor creates it through the
 * library, Reset reruns the plug-in's init after the base reset, and SwapPayload trades instance
 * and class name.
 */
#include "engine/bindings/KelObjectDataDLLObject.h"

namespace kel {

TKelObjectDataDLLObject::TKelObjectDataDLLObject(std::string_view name, TScriptObjectDLL& library,
                                                 std::string className)
    : TKelObjectDataCustom(name, kTypeCode, 0),
      className_(std::move(className)),
      instance_(std::make_unique<TScriptObjectClass>(library)) {}

void TKelObjectDataDLLObject::Reset() {
  TKelObjectDataCustom::Reset();
  instance_->Init();
}

void TKelObjectDataDLLObject::GetInfo(std::string& text) { text = "ObjectName(" + Name() + ")"; }

bool TKelObjectDataDLLObject::SwapPayload(TKelObjectDataCustom& other) {
  auto* peer = dynamic_cast<TKelObjectDataDLLObject*>(&other);
  // Another custom type leaves both objects untouched and reports false.
  if (!peer) return false;
  std::swap(instance_, peer->instance_);
  std::swap(className_, peer->className_);
  return true;
}

}  // namespace kel
