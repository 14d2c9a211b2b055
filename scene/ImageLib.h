#pragma once
// A display object: one animation given a position, anchor, scale, depth, opacity and
// named states, moved and faded over time, drawn and hit-tested. Images, message windows
// and buttons build on it, and the script context keeps three for its cursors and its
// scene-skip picture.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "foundation/DataFileReader.h"
#include "foundation/MiscMath.h"
#include "foundation/Stream.h"
#include "scene/ImageAnimation.h"

namespace kel {

class TARGB8888;
class TARGB8888CellDraw;
class TSound;

// The data-file lookup a display object loads its pictures through.
struct ImageFiles {
  DataNameResolver resolve;  // the name a data file is found under, "" when absent
  DataFileReader read;
};

class TImageLib {
 public:
  static constexpr int kLayers = 8;
  static constexpr int kEntries = 32;
  static constexpr int kStates = 17;
  // The state names, by slot.
  static const std::array<std::string_view, kStates> kStateNames;
  enum State { kEnable, kDisable, kOnMouse, kOffMouse, kOnMouseDown, kOnClick };
  // The left button's bit in the input's modifier mask, which mouse events carry.
  static constexpr uint32_t kLeftButtonHeld = 8;

  using LayerNames = std::array<std::string, kLayers>;

  // Without an animation nothing loads or shows; the settings still work.
  explicit TImageLib(TSound* sound = nullptr, std::unique_ptr<TImageAnimation> animation = nullptr,
                     ImageFiles files = {});
  virtual ~TImageLib() = default;
  TImageLib(const TImageLib&) = delete;
  TImageLib& operator=(const TImageLib&) = delete;

  // Virtual slots.
  virtual void UpdateMouseState(uint32_t buttons);
  virtual void Reset();
  virtual void Update(TARGB8888CellDraw* target, uint32_t layerMask, int elapsed);
  virtual void Draw(TARGB8888CellDraw* target, uint32_t layerMask, float offsetX, float offsetY, float zoomX, float zoomY,
                    float angle);
  virtual void MouseEvent(uint32_t eventBit, uint32_t buttons, int x, int y);
  virtual void Show();
  virtual void Hide();
  virtual void Enable();
  virtual void Disable();
  virtual void RememberState();
  virtual void RestoreState();
  // The saved state: the state block, then the object's strings and pictures. A class
  // that adds state overrides both, calls the base first and puts its own blocks after
  // it, so a stream holds the base's part, then each descendant's, in class order. Load
  // reads its whole part before it changes anything: false (the object as it was) for a
  // stream that ends early or holds a count past its end.
  virtual bool SaveToStream(Stream& stream);
  virtual bool LoadFromStream(Stream& stream);
  // The state block's size and the format version written.
  static constexpr size_t kStateBlockSize = 4776;
  static constexpr uint8_t kStreamVersion = 2;

  virtual void Draw(TARGB8888CellDraw* target, uint32_t layerMask) { Draw(target, layerMask, 0, 0, 1, 1, 0); }

  // Pictures.
  bool LoadImages(const LayerNames& names, bool force, bool keepEntries);
  virtual bool LoadImages(std::string_view main) { return LoadImages(LayerNames{std::string(main)}, false, false); }
  bool LoadColorRect(int x1, int y1, int x2, int y2, uint32_t argb);
  bool LoadImageEntry(int index, std::string_view name, bool keep);
  bool LoadSoundEntry(int index, std::string_view name, bool keep);
  void SetImageFilter(int index, std::string_view filter);
  std::string GetImageFilter(int index) const;
  void ApplyImageFilters();
  std::string GetImageEntryName(int index) const;
  std::string GetSoundEntryName(int index) const;
  const LayerNames& Names() const { return layerNames_; }
  std::array<std::string, 16> DefaultFilters;

  // Placement.
  void MoveTo(int x, int y, int z, float scaleXPercent, float scaleYPercent, int depth, int time);
  void SetMoveMode(int mode, int strength);
  int MoveMode() const { return moveMode_; }
  int MoveStrength() const { return moveStrength_; }
  void SetAlpha(int alpha, int time);
  int Alpha() const { return alpha_; }
  int TargetAlpha() const { return fadeTarget_; }
  void SetAlign(int horizontal, int vertical);
  int AlignX() const { return anchorX_; }
  int AlignY() const { return anchorY_; }
  int GetX(int anchor) const;
  int GetY(int anchor) const;
  int GetZ() const { return moveTarget_[2]; }
  int TargetScaleX() const { return scaleX_[2]; }
  int TargetScaleY() const { return scaleY_[2]; }
  int TargetDepth() const { return depth_[2]; }
  int GetWidth() const;
  int GetHeight() const;
  // The current (interpolated) values.
  int CurrentX() const { return position_[0]; }
  int CurrentY() const { return position_[1]; }
  int CurrentZ() const { return position_[2]; }
  void SetHitSize(int left, int top, int right, int bottom) { hitRect_ = {left, top, right, bottom}; }
  void SetDisplayRect(int left, int top, int right, int bottom) { displayRect_ = {left, top, right, bottom}; }
  void SetSelectPoint(int x, int y) { selectX_ = x, selectY_ = y; }
  int SelectX() const { return selectX_; }
  int SelectY() const { return selectY_; }
  uint32_t MouseMask = 255;
  uint32_t OutputMask = 255;
  int BlendMode = 0;
  uint8_t DrawFilter = 0;
  uint8_t PixelSnap = 1;
  bool Paused = false;
  // Kept for the scripts: user values (the four system-function slots of a saved state),
  // the byte that makes the object hide what lies below it from input, the tab-order
  // number, and two bytes only stored and answered. The last four are not saved.
  std::array<int32_t, 4> UserInts{};
  std::array<std::string, 4> UserStrs;
  uint8_t BlocksBelow = 0;
  int32_t TabNumber = 0;
  uint8_t AlrByte = 0;
  uint8_t TmpByte = 0;

  // States.
  virtual void SetState(std::string_view name, bool force);
  void SetMotion(int index, bool force);
  virtual int FindMotion(std::string_view name) const;
  int StateMotion(int slot) const { return stateMotions_[static_cast<size_t>(slot)]; }
  int GetMotionIndex() const;
  std::string GetMotionName() const;
  bool GetEnabled() const { return active_; }
  bool Visible() const { return visible_; }
  const std::string& RememberedState() const { return rememberedState_; }

  // Timing and sound.
  void SetSpeed(int percent);
  int Speed() const { return speed_; }
  void SetVolume(int volume);
  int Volume() const { return volume_; }
  void SetVolumeType(int type);
  int VolumeType() const { return volumeType_; }
  void SetSoundChannel(int channel);
  int SoundChannel() const { return soundChannel_; }
  void SetEffectChannel(int channel);
  int EffectChannel() const { return effectChannel_; }
  void SetSoundSync(bool on, int offset, int loop);
  bool SoundSync() const { return soundSync_; }
  int SoundSyncOffset() const { return syncOffset_; }
  int SoundSyncLoop() const { return syncLoop_; }

  bool HitTest(uint32_t eventBit, int x, int y) const;
  // When set, answers the hit test in place of the animation (after the mouse mask).
  std::function<bool(uint32_t eventBit, int x, int y)> OnHitTest;
  // When set, called by the per-frame update of a visible object whose shown motion has
  // changed since it was last reported.
  std::function<void(TImageLib& sender)> OnMotionChange;
  // When set, gives the mouse point that the hover rules test, in place of the stored one.
  std::function<void(int& x, int& y)> OnGetMousePoint;
  const Matrix4& LocalMatrix() const { return local_; }
  TImageAnimation* Animation() const { return animation_.get(); }

  // The value of the curve of `mode` from s to e at progress p (1024ths), strength k.
  // `shake` adds the shake of mode 6 (x and y only).
  static float Interpolate(float s, float e, int p, int mode, int k, bool shake);

 protected:
  bool NamesOnly() const;
  // The point the last mouse event or click gave.
  int MousePointX() const { return mouseX_; }
  int MousePointY() const { return mouseY_; }
  void SetMousePoint(int x, int y) { mouseX_ = x, mouseY_ = y; }
  TSound* Sound() const { return sound_; }
  const ImageFiles& Files() const { return files_; }

 private:
  // A private copy of an engine-made ("$$$") picture, under the name it was loaded by; a
  // copy that came from a saved game holds JPEG bytes whatever its name says.
  struct PictureCopy {
    std::string name;
    std::string bytes;
    bool jpeg = false;
  };
  static bool HasCopy(const PictureCopy& copy, std::string_view name);
  // The copy as JPEG of quality 90 (as it is when it came from a save); empty when its
  // picture cannot be decoded.
  static std::string CopyAsJpeg(const PictureCopy& copy);

  void ClearPictures(bool keepEntries);
  void RecomputeMove();
  void BuildLocalMatrix();
  // The picture's bytes; none (and the cache entry locked) when it is decoded already.
  bool FetchPicture(std::string_view name, const PictureCopy& copy, bool keep, std::string& bytes, bool& jpeg);
  std::string LoaderName(std::string_view name, bool jpeg);

  TSound* sound_;
  std::unique_ptr<TImageAnimation> animation_;
  ImageFiles files_;

  LayerNames layerNames_;
  std::array<PictureCopy, kLayers> layerCopies_;
  std::array<std::string, kEntries> imageNames_, soundNames_, filters_;
  std::array<PictureCopy, kEntries> entryCopies_;
  std::array<int, kStates> stateMotions_{};
  std::string rememberedState_;
  bool rememberedActive_ = false;

  bool visible_ = false, active_ = false;
  int volume_ = 256, volumeType_ = 2, speed_ = 100;
  int currentMotion_ = 0, lastReportedMotion_ = -1;
  int soundChannel_ = 0, effectChannel_ = 0;
  bool soundSync_ = false;
  int syncOffset_ = 0, syncLoop_ = 0;

  std::array<float, 6> current_{};
  std::array<int, 3> position_{};
  std::array<int, 3> moveStart_{}, moveTarget_{};
  std::array<int, 3> scaleX_{}, scaleY_{}, depth_{};  // current, start, target
  int moveLeft_ = 0, moveDuration_ = 0;
  int moveMode_ = 1, moveStrength_ = 100;
  int alpha_ = 255, fadeStart_ = 255, fadeTarget_ = 255, fadeLeft_ = 0, fadeDuration_ = 0;
  int anchorX_ = 0, anchorY_ = 0;
  int selectX_ = 0, selectY_ = 0;
  std::array<int, 4> hitRect_{}, displayRect_{};
  int mouseX_ = -10000, mouseY_ = -10000;
  Matrix4 local_{};
  std::shared_ptr<TARGB8888> cacheLock_;
};

}  // namespace kel
