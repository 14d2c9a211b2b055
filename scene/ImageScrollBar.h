#pragma once
// The scroll bar: a value 0..max shown by a thumb sliding along a track, with an optional
// fill picture whose animation shows the same fraction (a gauge). It is not a display
// object itself: it owns three lockable parts, lays them out every frame, and hands them
// drawing, input and settings.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "foundation/Stream.h"
#include "scene/LockImage.h"

namespace kel {

class TARGB8888CellDraw;

class TImageScrollBar {
 public:
  using PartMaker = std::function<std::unique_ptr<TLockImage>()>;
  static constexpr int kNoDragPoint = 0xFFFFFF;
  static constexpr size_t kUserTextLength = 64;

  // The parts come from `makePart`, made with the sound system (a part without an
  // animation shows nothing).
  explicit TImageScrollBar(const PartMaker& makePart);
  TImageScrollBar(const TImageScrollBar&) = delete;
  TImageScrollBar& operator=(const TImageScrollBar&) = delete;

  void Reset();
  // False when a part given a name could not load its picture; the bar is laid out with
  // what did load.
  bool LoadImages(std::string_view thumb, std::string_view track, bool vertical, std::string_view fill);
  // Raises OnChange when the value changes; `animate` slides the thumb over the slide time.
  void SetPosition(int value, bool animate);
  void SetPositionSilent(int value);
  // Ignored below 1; a value above the new maximum is lowered to it without an event.
  void SetMax(int max);
  void MoveTo(int x, int y, int z, int time);
  void SetAlpha(int alpha, int time);
  void SetMoveMode(int mode) { moveMode_ = mode; }
  void SetMouseMask(uint32_t mask);
  void SetOutputMask(uint32_t mask);
  void Enable();
  void Disable();
  bool GetEnabled() const { return thumb_->GetEnabled(); }
  void SetEffectChannel(int channel);
  void SetSoundChannel(int channel);
  void SetLocked(bool locked);
  bool HitTest(uint32_t eventBit, int x, int y) const;
  void RememberState();
  void RestoreState();
  // A 706-byte block, a 385-byte block with the gauge's name, then the saved states of
  // thumb, track and gauge (an older form without the second block has no gauge). Load
  // reads everything into fresh parts first: false, and the bar as it was, for a stream
  // that ends early or holds a broken part.
  bool SaveToStream(Stream& stream);
  bool LoadFromStream(Stream& stream);
  static constexpr size_t kBlockSize = 706, kFillBlockSize = 385;

  void Update(TARGB8888CellDraw* target, uint32_t layerMask, int elapsed);
  void Draw(TARGB8888CellDraw* target, uint32_t layerMask, float offsetX, float offsetY, float zoomX, float zoomY,
            float angle);
  void MouseEvent(uint32_t eventBit, uint32_t buttons, int x, int y);

  std::function<void(TImageScrollBar&)> OnChange;

  int Value() const { return value_; }
  int Max() const { return max_; }
  int X() const { return x_; }
  int Y() const { return y_; }
  int Z() const { return z_; }
  int Alpha() const { return alpha_; }
  int TargetAlpha() const { return fadeTarget_; }
  int MoveMode() const { return moveMode_; }
  bool Vertical() const { return vertical_; }
  bool Locked() const { return locked_; }
  uint32_t MouseMask() const { return mouseMask_; }
  uint32_t OutputMask() const { return outputMask_; }
  int TrackStart() const { return trackStart_; }
  int TrackEnd() const { return trackEnd_; }
  const std::string& ThumbName() const { return thumbName_; }
  const std::string& TrackName() const { return trackName_; }
  const std::string& FillName() const { return fillName_; }
  TLockImage& Thumb() { return *thumb_; }
  TLockImage& Track() { return *track_; }
  TLockImage& Fill() { return *fill_; }
  const TLockImage& Thumb() const { return *thumb_; }

  // Set by a drag that changed the value and counted down by each update.
  int32_t DragMarker = 0;
  // The slide time in ms (0: the thumb jumps).
  int32_t SlideTime = 0;
  // Kept for the scripts.
  uint8_t BlocksBelow = 0;
  std::array<int32_t, 4> UserInts{};
  std::array<std::string, 4> UserStrs;

 private:
  void Measure();
  void Layout();
  void PassAlpha();
  void DragTo(uint32_t eventBit, int x, int y);
  void BindThumb();
  static int Interpolate(int s, int e, int p, int mode, bool shake);

  PartMaker makePart_;
  std::unique_ptr<TLockImage> thumb_, track_, fill_;
  int trackStart_ = 0, trackEnd_ = 1;
  int thumbWidth_ = 0, thumbHeight_ = 0, trackWidth_ = 0, trackHeight_ = 0;
  int lastDragX_ = kNoDragPoint, lastDragY_ = kNoDragPoint;
  int x_ = 0, y_ = 0, z_ = 0, alpha_ = 255;
  bool vertical_ = false;
  std::string thumbName_, trackName_, fillName_;
  int value_ = 0, max_ = 100;
  uint32_t mouseMask_ = 255, outputMask_ = 255;
  std::array<int, 3> moveStart_{}, moveTarget_{};
  int moveLeft_ = 0, moveDuration_ = 0;
  int fadeStart_ = 255, fadeTarget_ = 255, fadeLeft_ = 0, fadeDuration_ = 0;
  int moveMode_ = 1;
  bool locked_ = false;
  int slideLeft_ = 0, slideStart_ = 0;
};

}  // namespace kel
