#pragma once
// The maker of per-context parts with the real graphic object and display objects that play
// animations through it; the other parts stay null until their layers exist.

#include <memory>

#include "engine/interpreter/ScriptServices.h"

namespace kel {

class GraphicPartsFactory : public NullPartsFactory {
 public:
  std::unique_ptr<TKelGraphic> MakeGraphic(TSound* sound) override;
  // Pictures come through the installed data-file lookup; animation sounds play on the
  // sound system's effect channels.
  std::unique_ptr<TImageLib> MakeImage(TSound* sound) override;
  std::unique_ptr<TImageAnimation> MakeAnimation(TSound* sound) override;
};

}  // namespace kel
