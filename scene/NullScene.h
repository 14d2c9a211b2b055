#pragma once
// Scene services without a screen, for headless runs until the scene layer exists. Each
// keeps the state a runner or a test sets or needs to look at, and nothing more.

#include <string>
#include <vector>

#include "scene/ImageLib.h"

namespace kel {

// A display object without pictures: it remembers the file it was given and the state
// it was set to; its motions are the names listed in `motions`.
class NullImageLib : public TImageLib {
 public:
  using TImageLib::Draw;
  using TImageLib::LoadImages;
  bool LoadImages(std::string_view fileName) override;
  int FindMotion(std::string_view name) const override;
  void SetState(std::string_view name, bool) override { state.assign(name); }
  void Reset() override { state.clear(); }
  void Update(TARGB8888CellDraw*, uint32_t, int elapsed) override { updatedMs += elapsed; }
  void Draw(TARGB8888CellDraw*, uint32_t) override { ++draws; }
  void RestoreState() override { ++restores; }
  bool SaveToStream(Stream&) override { return true; }
  bool LoadFromStream(Stream&) override { return true; }

  std::string fileName;
  std::string state;
  std::vector<std::string> motions;
  int64_t updatedMs = 0;
  int draws = 0;
  int restores = 0;
};

}  // namespace kel
