#pragma once
// One layered animation being played: its motion data, image and sound lists, the clock of
// the current motion layer by layer with its key events (jumps, waits, sounds, motion
// changes), the hit areas its layers declare, and the layer pass that logs its layers into
// the frame compositor.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "animation/ABMPData.h"
#include "animation/ABMPImage.h"
#include "animation/ABMPLayerState.h"
#include "animation/ABMPSound.h"
#include "animation/AnimationMedia.h"
#include "animation/CollusionStack.h"
#include "animation/KeyStack.h"
#include "foundation/MiscMath.h"
#include "foundation/Stream.h"

namespace kel {

class TARGB8888;
class TARGB8888CellDraw;

// How many animations may embed one another, counting the outermost: a file that embeds
// itself, directly or through others, fails to load instead of recursing without end.
constexpr int32_t kMaxAnimationNesting = 8;
constexpr size_t kAnimationLayers = 256;
constexpr size_t kJumpSlots = 32;
// The most steps of 50 units one update runs: 204.8 s of animation, far beyond a frame.
constexpr int32_t kMaxSteps = 4096;

Matrix4 IdentityMatrix();

// What a draw (or a hit pass, with a hit-area stack) is asked to do.
struct TAnimationDrawArgs {
  TARGB8888CellDraw* Target = nullptr;
  Matrix4 Matrix = IdentityMatrix();
  float ZScale = 1.0f;
  float PriorityBase = 0;
  int32_t Opacity = 255;
  int32_t ExplicitTime = -1;  // -1: the layers' own times
  uint32_t MulColor = 0xFFFFFF;
  uint32_t AddColor = 0;
  uint8_t BlendOverride = 0;
  uint8_t FilterOverride = 0;
  TCollusionStack* HitStack = nullptr;  // set: the hit pass
  void* Owner = nullptr;
  int32_t OwnerTag = 0;
  // Pictures a nested animation's "*link0".."*link3" entries show; nil at top level.
  std::array<TABMPImageData10*, 4> Links{};
};

class TAnimationBMP : public TABMPBaseClass {
 public:
  // nesting: how many animations embed this one.
  explicit TAnimationBMP(TAnimationSoundSystem* sound = nullptr, bool shared = false, int32_t nesting = 0);
  ~TAnimationBMP() override;

  void Clear();
  // Ignored for an index that is not a motion.
  void SetMotion(int32_t index, bool keepFlags);
  // A ".b" file, or a picture or movie (".bmp", ".jpg", ".png", ".m", ".argb", ".ogv") shown
  // looped as a one-picture animation. False (cleared) on failure.
  bool LoadFromStream(Stream* stream, std::string_view name);
  // Advances the clock by elapsed units (or sets it, absolute), then collects the hit areas.
  void Update(TARGB8888CellDraw* target, int32_t elapsed, const Matrix4& matrix, float priorityBase, bool absolute,
              int32_t ownerTag);
  void Draw(const TAnimationDrawArgs& args);
  bool HitTest(float x, float y) { return hitAreas_.HitTest(x, y); }

  int32_t FindMotion(std::string_view name) const;
  // The variable is left unchanged for an invalid index.
  void GetMotionName(int32_t index, std::string& name) const;
  int32_t GetMotionIndex() const { return currentMotion_; }
  bool IsMotionEnd() const;
  // Layers 0..255; any other index: every layer.
  void SetLayerTime(int32_t layer, float time);
  void SetLayerDelay(int32_t layer, int32_t delay);
  // After restoring times: the keys in force count as seen, so their entry events do not fire.
  void RefreshLayers();
  // Image entry index loaded from the stream in place of its content, its name kept; false
  // outside the list or without a stream.
  bool LoadImageData(int32_t index, Stream* stream, std::string_view name);
  // Motion 0 becomes one still colour rectangle (0xAARRGGBB).
  void SetColorRect(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t colour);
  void SetMessageSurface(TARGB8888* image) { messageSurface_ = image; }

  TABMPData10& Data() const { return *data_; }
  TABMPImage10& Images() { return images_; }
  TABMPSound10& Sounds() { return sounds_; }
  TCollusionStack& HitAreas() { return hitAreas_; }
  TAnimationSoundSystem* SoundSystem() const { return sound_; }
  // The load failed because animations embed one another too deeply.
  bool NestingRefused() const { return nestingRefused_; }

  int32_t VolumeScale = 256;
  int32_t LevelChannel = 0;
  int32_t FirstSoundChannel = 0;
  int32_t SoundLoadMode = 2;
  float Speed = 1.0f;
  float LevelGain = 1.0f;
  uint32_t RandomId = 0;
  int32_t FormatVersion = 11;
  std::array<bool, 2> DisplayFlags{};
  bool MessageSurfaceFlag = false;
  std::array<float, kAnimationLayers> LayerTime{};
  std::array<float, kAnimationLayers> LayerDelay{};
  std::array<uint8_t, kAnimationLayers> LayerShown{};
  std::array<uint8_t, kJumpSlots> JumpGuards{};
  std::array<uint8_t, kJumpSlots> JumpTargets{};
  float TimeCarry = 0;

  // Injected in tests: the random waits (TableRandom by default) and the time of day as a
  // fraction of a day (local clock by default).
  std::function<int32_t(int32_t)> Random;
  std::function<double()> DayFraction;

 private:
  class Media;
  size_t TimedLayerCount() const;
  void Step(float d);
  void PlaySound(int32_t entry, int32_t channel, int32_t volume, bool looped);
  bool LoadOnePicture(Stream& stream, std::string_view name);
  void ReleaseData();
  TABMPImageData10* LinkedEntry(TABMPImageData10* entry, const TAnimationDrawArgs& args) const;
  TARGB8888* PictureOf(int32_t index, const TABMPLayer10& layer, const TAnimationDrawArgs& args) const;
  void DrawLayer(const TAnimationDrawArgs& args, size_t layerIndex, int32_t keyIndex, TABMPLayerState& s);
  void DrawNested(const TAnimationDrawArgs& args, const TABMPLayer10& layer, const TABMPLayerState& s,
                  const Matrix4& placement, float priority);

  TAnimationSoundSystem* sound_ = nullptr;
  int32_t nesting_ = 0;
  bool nestingRefused_ = false;
  TARGB8888* messageSurface_ = nullptr;
  std::shared_ptr<TABMPData10> data_;
  TABMPImage10 images_;
  TABMPSound10 sounds_;
  TCollusionStack hitAreas_{32};
  TKeyStack keyStack_;
  int32_t currentMotion_ = 0;
  int32_t lastMotion_ = 0;
  std::array<int32_t, kAnimationLayers> lastKey_{};
};

}  // namespace kel
