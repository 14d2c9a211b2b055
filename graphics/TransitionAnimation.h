#pragma once
// The animated screen transition (a ".b" animation played over the captured picture), as the
// graphic object drives it. The display object that plays animations implements it; until one
// is installed the null player ends every such transition at once.

#include <string_view>

#include "foundation/Stream.h"

namespace kel {

class TARGB8888;
class TARGB8888CellDraw;

class TransitionAnimation {
 public:
  virtual ~TransitionAnimation() = default;
  virtual void Reset() = 0;
  // Loads the animation, places it at (0, 0) at scale 100 at the layer order, gives its first
  // layer the picture, shows it, and takes the channels, mode and alpha.
  virtual void Start(std::string_view name, TARGB8888* picture, int layerOrder, int effectChannel,
                     int streamChannel, int mode, int alpha) = 0;
  // The first layer's picture again (after a load).
  virtual void SetPicture(TARGB8888* picture) = 0;
  // Advances the animation so that it spans duration; true once it has ended.
  virtual bool Update(TARGB8888CellDraw& cellDraw, int elapsed, int duration) = 0;
  virtual void Draw(TARGB8888CellDraw& cellDraw, int layerOrder) = 0;
  virtual bool SaveToStream(Stream& stream) = 0;
  virtual bool LoadFromStream(Stream& stream) = 0;
};

class NullTransitionAnimation : public TransitionAnimation {
 public:
  void Reset() override {}
  void Start(std::string_view, TARGB8888*, int, int, int, int, int) override {}
  void SetPicture(TARGB8888*) override {}
  bool Update(TARGB8888CellDraw&, int, int) override { return true; }
  void Draw(TARGB8888CellDraw&, int) override {}
  bool SaveToStream(Stream&) override { return true; }
  bool LoadFromStream(Stream&) override { return true; }
};

}  // namespace kel
