#pragma once
// The animated screen transition played by a display object: a ".b" animation over the
// captured picture, which the animation's first image entry shows. Its speed is set so that
// the animation's length spans the transition's duration.

#include <memory>

#include "graphics/TransitionAnimation.h"

namespace kel {

class TImageLib;

class TImageTransition : public TransitionAnimation {
 public:
  explicit TImageTransition(std::unique_ptr<TImageLib> image);
  ~TImageTransition() override;

  void Reset() override;
  void Start(std::string_view name, TARGB8888* picture, int layerOrder, int effectChannel, int streamChannel,
             int mode, int alpha) override;
  void SetPicture(TARGB8888* picture) override;
  bool Update(TARGB8888CellDraw& cellDraw, int elapsed, int duration) override;
  void Draw(TARGB8888CellDraw& cellDraw, int layerOrder) override;
  bool SaveToStream(Stream& stream) override;
  bool LoadFromStream(Stream& stream) override;

  TImageLib& Image() { return *image_; }

 private:
  std::unique_ptr<TImageLib> image_;
};

}  // namespace kel
