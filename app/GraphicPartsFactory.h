#pragma once
// The maker of per-context parts with the real graphic object and display objects that play
// animations through it; the other parts stay null until their layers exist.

#include <memory>

#include "animation/KelTheoraMovie.h"
#include "engine/interpreter/ScriptServices.h"

namespace kel {

namespace platform {
class Clock;
class GameFileSystem;
}  // namespace platform

class GraphicPartsFactory : public NullPartsFactory {
 public:
  GraphicPartsFactory(platform::GameFileSystem* files = nullptr, platform::Clock* clock = nullptr)
      : files_(files), clock_(clock) {}
  std::unique_ptr<TKelGraphic> MakeGraphic(TSound* sound) override;
  // Pictures come through the installed data-file lookup; animation sounds play on the
  // sound system's effect channels.
  std::unique_ptr<TImageLib> MakeImage(TSound* sound) override;
  // Movies come from "movie\" under the game folder or "GameData\", or through the
  // data-file lookup; the clock times their sound.
  std::unique_ptr<TKelTheoraMovie> MakeTheoraMovie(TSound* sound, const void* owner) override;
  MovieFiles Files() const;
  void SetClock(platform::Clock* clock) { clock_ = clock; }

 private:
  platform::GameFileSystem* files_;
  platform::Clock* clock_;
};

}  // namespace kel
