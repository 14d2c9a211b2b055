#pragma once
// What an animation needs of neighbours built elsewhere: the movie kinds of its image entries
// (".m" and ".ogv" movies, ".mdl" models), the effect channels its sound events play on, and
// the message-window opacity factor that scales its message layers.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "foundation/MiscMath.h"
#include "foundation/Stream.h"

namespace kel {

class TARGB8888;
class TARGB8888CellDraw;
class TABMPImage10;

// A movie shown by an image entry: a picture that changes with the play position.
class TAnimationMovie {
 public:
  virtual ~TAnimationMovie() = default;
  // length bytes at the stream's position (the caller moves the stream on afterwards).
  virtual bool LoadFromStream(Stream& stream, int64_t length, std::string_view name) = 0;
  // The current frame; nullptr when there is none.
  virtual TARGB8888* GetImage() = 0;
  virtual int32_t GetLength() const = 0;
};

// How a layer draws its model: its placement, its colours and opacity as combined with the
// draw's, the compositor's blend and filter codes (1 and 0 leave the model's own) and its
// priority.
struct TAnimationModelDraw {
  Matrix4 Matrix = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  uint32_t MulColor = 0xFFFFFF;
  uint32_t AddColor = 0;
  int32_t Opacity = 255;
  int32_t BlendCode = 1;
  int32_t FilterCode = 0;
  float Priority = 0;
};

// A 3-D model shown by an image entry; the animation's image list gives its textures.
class TAnimationModel {
 public:
  virtual ~TAnimationModel() = default;
  virtual bool LoadFromStream(Stream& stream, int64_t length, std::string_view name) = 0;
  virtual void Draw(TARGB8888CellDraw& target, TABMPImage10& textures, const TAnimationModelDraw& draw) = 0;
};

// Makers of the movie kinds; an unset maker leaves such entries empty.
struct TAnimationMediaMakers {
  std::function<std::unique_ptr<TAnimationMovie>()> Movie;   // ".m"
  std::function<std::unique_ptr<TAnimationMovie>()> Theora;  // ".ogv"
  std::function<std::unique_ptr<TAnimationModel>()> Model;   // ".mdl"
};
const TAnimationMediaMakers& AnimationMediaMakers();
void SetAnimationMediaMakers(TAnimationMediaMakers makers);

// The sound system as an animation uses it: effect channels loaded from a sound entry's
// file, and the output level of a stream channel.
class TAnimationSoundSystem {
 public:
  virtual ~TAnimationSoundSystem() = default;
  virtual int32_t EffectChannelCount() const = 0;
  // The sound file (".wav" or ".ogg" bytes) into the channel under that name.
  virtual bool LoadFromMemory(int32_t channel, const std::string& fileBytes, int32_t loadMode,
                              std::string_view name) = 0;
  virtual void SetVolume(int32_t channel, int32_t volume) = 0;
  virtual void Play(int32_t channel, bool looped) = 0;
  virtual void Stop(int32_t channel) = 0;
  // Output level of both sides of a stream channel, 0..1.
  virtual float GetLevel(int32_t streamChannel) = 0;
};

// Process-wide opacity 0..255 of the layers named "*message" and "*mesalpha" (255 at start).
int32_t MessageWindowOpacity();
void SetMessageWindowOpacity(int32_t value);

}  // namespace kel
