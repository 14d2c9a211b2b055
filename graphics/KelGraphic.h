#pragma once
// The per-script graphic buffer as the script frame sees it: the frame image the scene is
// drawn into, the screen transition that runs over it, and its presentation state.

#include <cstdint>
#include <functional>
#include <string_view>

#include "foundation/Stream.h"

namespace kel {

class TARGB8888;  // the image object of the graphics layer
class TARGB8888CellDraw;
class TDDDD7;

class TKelGraphic {
 public:
  // Draws the scene into the frame image: (draw flag, with interface, limit) -> result.
  using SceneDrawCallback = std::function<int(int drawFlag, int withInterface, int limit)>;

  virtual ~TKelGraphic() = default;

  virtual void SetSceneDrawCallback(SceneDrawCallback callback) = 0;
  // The frame image; none until the graphics layer is set up.
  virtual TARGB8888* GetBuffer() = 0;
  virtual uint32_t BackgroundColor() const = 0;

  // Advances the running transition.
  virtual void Update(int elapsed) = 0;
  // Composes the drawn scene with the transition layer.
  virtual int Draw(int flag, int limit, double scaleX, double scaleY, int offsetX, int offsetY) = 0;
  // The next present copies the whole frame.
  virtual void Invalidate() = 0;
  // Marks every band of the cell drawer dirty.
  virtual void InvalidateFrame() = 0;
  virtual void CancelTransition() = 0;
  virtual void Reset() = 0;
  virtual bool SaveToStream(Stream& stream) = 0;
  virtual bool LoadFromStream(Stream& stream) = 0;
  // The composed frame made opaque, as a BMP; false while there is no frame.
  virtual bool SaveScreenToStream(Stream& /*stream*/) { return false; }
  // True once the redraw flag was set and not yet consumed by a present.
  virtual bool NeedsFullRedraw() const { return false; }

  // The compositor the scene logs into; none until the graphics layer is set up.
  virtual TARGB8888CellDraw* CellDraw() { return nullptr; }
  // Presents the composed frame at (x, y) of a width x height area: the changed bands, or the
  // whole frame when forced or after Invalidate (which this clears). False when nothing could
  // be shown.
  virtual bool DrawToDDraw(TDDDD7& /*ddraw*/, int /*x*/, int /*y*/, bool /*forced*/, bool /*interlaced*/,
                           int /*width*/, int /*height*/) {
    return false;
  }

  // Screen transitions the scripts start. Orders are primary draw orders of the layer.
  virtual void Capture(int /*limit*/) {}
  virtual void FadeToScene(int /*duration*/, int /*layerOrder*/, std::string_view /*ruleName*/, int /*sharpness*/) {}
  virtual void FadeToCapture(int /*duration*/, int /*layerOrder*/, std::string_view /*ruleName*/,
                             int /*sharpness*/) {}
  virtual void FadeColor(int /*duration*/, int /*layerOrder*/, uint32_t /*color*/, int /*selector*/) {}
  virtual void SetBackColor(uint32_t /*color*/) {}
  // Every frame starts a new blend-in while on, so moving pictures leave trails.
  virtual void SetFullRedraw(bool /*on*/) {}
  virtual void SetDSoundChannel(int /*channel*/) {}
  virtual void SetSSoundChannel(int /*channel*/) {}
  // The volume (0..255) and volume group (0..255) an animated transition plays its sounds at.
  virtual void SetVolume(int /*volume*/) {}
  virtual void SetVolumeGroup(int /*group*/) {}

  // What the scripts set, as the effect object reads it back.
  struct EffectSettings {
    uint32_t backColor = 0;  // alpha 255 once set
    bool captureHeld = false;
    int32_t layerOrder = 0;
    bool fullRedraw = false;
    int effectChannel = 0, streamChannel = 0;
    int volume = 0, volumeGroup = 0;
  };
  virtual EffectSettings Effect() const { return {}; }
};

}  // namespace kel
