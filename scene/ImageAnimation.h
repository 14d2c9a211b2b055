#pragma once
// What a display object needs of the animation it shows: loading pictures into it,
// motions, the per-frame advance with its hit areas, and drawing. The animation playback
// object implements it; a display object without one shows nothing.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/MiscMath.h"
#include "foundation/Stream.h"

namespace kel {

class TARGB8888;
class TARGB8888CellDraw;

class TImageAnimation {
 public:
  virtual ~TImageAnimation() = default;
  virtual void Clear() = 0;
  // Loads the main picture (chosen by the loader name's extension); false on failure.
  virtual bool Load(std::string_view loaderName, Stream& stream) = 0;
  // One filled rectangle from (x1, y1) to (x2, y2).
  virtual void LoadColorRect(int x1, int y1, int x2, int y2, uint32_t argb) = 0;
  // Image and sound entries: a null stream clears the entry. The entry list grows as needed.
  virtual bool LoadImageEntry(int index, std::string_view loaderName, Stream* stream) = 0;
  virtual bool LoadSoundEntry(int index, std::string_view name, Stream* stream) = 0;
  virtual int ImageEntryCount() const = 0;
  virtual void SetImageFilter(int index, std::string_view filter) = 0;

  // Motion index by folded name, or -1.
  virtual int FindMotion(std::string_view name) const = 0;
  virtual void SelectMotion(int index) = 0;
  virtual int CurrentMotion() const = 0;
  virtual std::string MotionName(int index) const = 0;
  virtual int Width() const = 0;
  virtual int Height() const = 0;

  virtual void SetSpeed(float factor) = 0;
  virtual float Speed() const = 0;
  virtual void SetVolume(int volume) = 0;
  virtual void SetVolumeType(int type) = 0;
  virtual void SetSoundChannel(int channel) = 0;
  virtual void SetEffectChannel(int channel) = 0;

  // Per layer (0..255): delay and time in animation units, and the visible flag.
  virtual void SetLayerDelay(int layer, float delay) = 0;
  virtual float LayerDelay(int layer) const = 0;
  virtual void SetLayerTime(int layer, float time) = 0;
  virtual float LayerTime(int layer) const = 0;
  // Every layer's time at once (a gauge shows its value as the time of its animation).
  virtual void SetEveryLayerTime(float time);
  virtual void SetLayerVisible(int layer, bool visible) = 0;
  virtual bool LayerVisible(int layer) const = 0;
  // The jump flags, entries 0..31: guard flags and target values.
  virtual void SetJumpGuard(int entry, bool on) = 0;
  virtual bool JumpGuard(int entry) const = 0;
  virtual void SetJumpTarget(int entry, uint8_t value) = 0;
  virtual uint8_t JumpTarget(int entry) const = 0;
  // The motion data's length and comment text.
  virtual int Length() const = 0;
  virtual std::string Comment() const = 0;
  // The size of image entry `index`; false when it has no picture.
  virtual bool ImageSize(int index, int& width, int& height) const = 0;
  // Image entry `index` (0..31; the list grows as needed) shows a copy of the picture;
  // false when the animation cannot take it.
  virtual bool SetImageEntryPicture(int /*index*/, const TARGB8888& /*picture*/) { return false; }
  // True when every layer of the current motion has reached its last key.
  virtual bool IsMotionEnd() const { return false; }

  // What a saved game keeps of the playback: per-layer times, delays and shown bytes, the
  // jump guards and targets, and the part of a frame not yet applied.
  struct PlayState {
    std::array<float, 256> times{}, delays{};
    std::array<uint8_t, 256> shown{};
    std::array<uint8_t, 32> guards{}, targets{};
    float carry = 0;
  };
  // Through the per-layer accessors above; an animation with a time carry adds it.
  virtual PlayState GetPlayState() const;
  // Selects the motion and writes the values back; an animation that knows its keys then
  // counts the keys in force as seen, so their entry events do not fire again.
  virtual void RestorePlayState(int motion, const PlayState& state);

  // Advances by `time` units (an absolute time when `absolute`), with the object's depth
  // and local matrix; starts a new set of hit areas.
  virtual void Update(TARGB8888CellDraw* target, int time, bool absolute, float depth, const Matrix4& local) = 0;
  // A hit area in object space: corners x0..x3 then y0..y3.
  virtual void PushHitArea(const std::array<float, 8>& corners, float depth) = 0;
  virtual bool HitTest(int x, int y) const = 0;
  virtual void Draw(TARGB8888CellDraw* target, const Matrix4& matrix, uint8_t filter, int blend, int alpha,
                    float depth) = 0;
  // The text image of the message window that owns the animation (borrowed; nullptr
  // takes it back): the animation's "*messurface" images and layers show it.
  virtual void SetMessageSurface(TARGB8888* /*image*/) {}
};

}  // namespace kel
