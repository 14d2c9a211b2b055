/*
 * Implements the display object's animation interface on top of a TAnimationBMP that it owns,
 * together with an optional sound system. Most setters write straight into the animation's public
 * fields or forward to its methods. The out-of-line methods add range checks and the placement
 * used for hit areas.
 */
#pragma once
// The animation a display object shows: a layered animation played through the frame
// compositor, its sound events on the effect channels.

#include <memory>

#include "animation/AnimationBMP.h"
#include "scene/ImageAnimation.h"

namespace kel {

class TImageAnimationBMP : public TImageAnimation {
 public:
  // The sound system is the animation's for as long as it lives; none: silent.
  explicit TImageAnimationBMP(std::unique_ptr<TAnimationSoundSystem> sound = nullptr);

  void Clear() override;
  bool Load(std::string_view loaderName, Stream& stream) override;
  void LoadColorRect(int x1, int y1, int x2, int y2, uint32_t argb) override;
  bool LoadImageEntry(int index, std::string_view loaderName, Stream* stream) override;
  bool LoadSoundEntry(int index, std::string_view name, Stream* stream) override;
  int ImageEntryCount() const override;
  void SetImageFilter(int index, std::string_view filter) override;

  int FindMotion(std::string_view name) const override { return animation_->FindMotion(name); }
  // Passes false to SetMotion, as a normal selection. RestorePlayState passes true instead.
  void SelectMotion(int index) override { animation_->SetMotion(index, false); }
  int CurrentMotion() const override { return animation_->GetMotionIndex(); }
  std::string MotionName(int index) const override;
  int Width() const override;
  int Height() const override;

  void SetSpeed(float factor) override { animation_->Speed = factor; }
  float Speed() const override { return animation_->Speed; }
  // Interface names map onto the animation's fields: volume goes to VolumeScale, volume type to
  // SoundLoadMode, sound channel to LevelChannel, and effect channel to FirstSoundChannel.
  void SetVolume(int volume) override { animation_->VolumeScale = volume; }
  void SetVolumeType(int type) override { animation_->SoundLoadMode = type; }
  void SetSoundChannel(int channel) override { animation_->LevelChannel = channel; }
  void SetEffectChannel(int channel) override { animation_->FirstSoundChannel = channel; }

  void SetLayerDelay(int layer, float delay) override;
  float LayerDelay(int layer) const override;
  void SetLayerTime(int layer, float time) override;
  float LayerTime(int layer) const override;
  // Layer -1 tells the animation's SetLayerTime to set every layer at once.
  void SetEveryLayerTime(float time) override { animation_->SetLayerTime(-1, time); }
  void SetLayerVisible(int layer, bool visible) override;
  bool LayerVisible(int layer) const override;
  void SetJumpGuard(int entry, bool on) override;
  bool JumpGuard(int entry) const override;
  void SetJumpTarget(int entry, uint8_t value) override;
  uint8_t JumpTarget(int entry) const override;
  int Length() const override;
  std::string Comment() const override { return animation_->Data().Comment; }
  bool ImageSize(int index, int& width, int& height) const override;
  bool SetImageEntryPicture(int index, const TARGB8888& picture) override;
  bool IsMotionEnd() const override { return animation_->IsMotionEnd(); }
  PlayState GetPlayState() const override;
  void RestorePlayState(int motion, const PlayState& state) override;

  void Update(TARGB8888CellDraw* target, int time, bool absolute, float depth, const Matrix4& local) override;
  void PushHitArea(const std::array<float, 8>& corners, float depth) override;
  bool HitTest(int x, int y) const override;
  void Draw(TARGB8888CellDraw* target, const Matrix4& matrix, uint8_t filter, int blend, int alpha,
            float depth) override;

  // The flag follows the pointer, so passing nullptr both removes the surface and clears the flag.
  void SetMessageSurface(TARGB8888* image) override {
    animation_->SetMessageSurface(image);
    animation_->MessageSurfaceFlag = image != nullptr;
  }

  // Direct access to the animation, bypassing the range checks the overrides apply.
  TAnimationBMP& Animation() { return *animation_; }

 private:
  // Must stay declared before animation_: the animation is built with sound_.get() and must be
  // destroyed first.
  std::unique_ptr<TAnimationSoundSystem> sound_;
  std::unique_ptr<TAnimationBMP> animation_;
  // Identity until the first Update, so hit areas pushed before any update keep their object-space
  // corners.
  Matrix4 local_ = IdentityMatrix();  // the placement of the last update
};

}  // namespace kel
