#pragma once
// Movie players that never hold a movie, for headless runs until the movie layer exists.

#include "animation/MoviePlayers.h"

namespace kel {

class NullDirectShowPlayer : public TKelDirectShowPlayer {
 public:
  int GetState() const override { return 0; }
  void Draw(TARGB8888*, uint32_t) override {}
  void Clear() override {}
  bool SaveToStream(Stream&) override { return true; }
  bool LoadFromStream(Stream&) override { return true; }
};

class NullFlashPlayer : public TKelFlashLib {
 public:
  void SetCommandCallback(CommandCallback callback) override { callback_ = std::move(callback); }
  void Reset() override {}
  bool SaveToStream(Stream&) override { return true; }
  bool LoadFromStream(Stream&) override { return true; }

  // Sends a command as a movie would.
  void SendCommand(const std::string& command, const std::string& args);

 private:
  CommandCallback callback_;
};

}  // namespace kel
