#pragma once
// The maker of per-context parts with the real graphic object; the other parts stay null
// until their layers exist.

#include <memory>

#include "engine/interpreter/ScriptServices.h"

namespace kel {

class GraphicPartsFactory : public NullPartsFactory {
 public:
  std::unique_ptr<TKelGraphic> MakeGraphic(TSound* sound) override;
};

}  // namespace kel
