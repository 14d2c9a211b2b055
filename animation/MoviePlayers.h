#pragma once
// The two movie players a script context owns, as the script frame and the game state see
// them: the full-window movie drawn over the scene, and the vector-movie player that sends
// commands back to the script.

#include <functional>
#include <string>

#include "foundation/Stream.h"

namespace kel {

class TARGB8888;

class TKelDirectShowPlayer {
 public:
  virtual ~TKelDirectShowPlayer() = default;
  // 2 running, 1 paused, else 0.
  virtual int GetState() const = 0;
  virtual void Draw(TARGB8888* target, uint32_t layerMask) = 0;
  virtual void Clear() = 0;
  virtual bool SaveToStream(Stream& stream) = 0;
  virtual bool LoadFromStream(Stream& stream) = 0;
};

class TKelFlashLib {
 public:
  // (command text, argument text), sent by the movie.
  using CommandCallback = std::function<void(const std::string& command, const std::string& args)>;

  virtual ~TKelFlashLib() = default;
  virtual void SetCommandCallback(CommandCallback callback) = 0;
  virtual void Reset() = 0;
  virtual bool SaveToStream(Stream& stream) = 0;
  virtual bool LoadFromStream(Stream& stream) = 0;
};

}  // namespace kel
