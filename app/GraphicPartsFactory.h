#pragma once
// The maker of per-context parts with the real graphic object and display objects that play
// animations through it; the other parts stay null until their layers exist.

#include <filesystem>
#include <memory>
#include <optional>
#include <string_view>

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
  std::unique_ptr<TImageAnimation> MakeAnimation(TSound* sound) override;
  // Movies come from "movie\" under the game folder or "GameData\", or through the
  // data-file lookup; the clock times their sound.
  std::unique_ptr<TKelTheoraMovie> MakeTheoraMovie(TSound* sound, const void* owner) override;
  MovieFiles Files() const;
  std::unique_ptr<TKelDirectShowPlayer> MakeDirectShowPlayer(TSound* sound) override;
  std::unique_ptr<TKelFlashLib> MakeFlashPlayer() override;
  // The last existing of "movie\" + name and "GameData\movie\" + name.
  std::optional<std::filesystem::path> FindMovie(std::string_view name) const;
  void SetClock(platform::Clock* clock) { clock_ = clock; }

 private:
  platform::GameFileSystem* files_;
  platform::Clock* clock_;
};

}  // namespace kel
