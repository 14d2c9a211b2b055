#pragma once
// A graphic buffer that draws nothing, for headless runs until the graphics layer exists.
// It counts what it is asked to do, so runs can be checked.

#include "graphics/KelGraphic.h"

namespace kel {

class NullGraphic : public TKelGraphic {
 public:
  void SetSceneDrawCallback(SceneDrawCallback callback) override { sceneDraw_ = std::move(callback); }
  TARGB8888* GetBuffer() override { return nullptr; }
  uint32_t BackgroundColor() const override { return 0; }
  void Update(int elapsed) override;
  int Draw(int flag, int limit, double, double, int, int) override;
  void Invalidate() override { ++invalidations; }
  void InvalidateFrame() override { ++invalidations; }
  void CancelTransition() override {}
  void Reset() override {}
  bool SaveToStream(Stream&) override { return true; }
  bool LoadFromStream(Stream&) override { return true; }

  // Runs the installed scene-draw call-back as the real buffer does before composing.
  int DrawScene(int drawFlag, int withInterface, int limit);

  int64_t updatedMs = 0;  // sum of the elapsed times given to Update
  int updates = 0;
  int draws = 0;
  int invalidations = 0;

 private:
  SceneDrawCallback sceneDraw_;
};

}  // namespace kel
