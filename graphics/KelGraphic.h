#pragma once
// The per-script graphic buffer as the script frame sees it: the frame image the scene is
// drawn into, the screen transition that runs over it, and its presentation state.

#include <cstdint>
#include <functional>

#include "foundation/Stream.h"

namespace kel {

class TARGB8888;  // the image object of the graphics layer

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
};

}  // namespace kel
