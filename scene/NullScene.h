#pragma once
// Scene services without a screen, for headless runs until the scene layer exists. Each
// keeps the state a runner or a test sets or needs to look at, and nothing more.

#include <set>
#include <string>
#include <vector>

#include "scene/Camera.h"
#include "scene/ImageLib.h"
#include "scene/Input.h"
#include "scene/SystemKey.h"

namespace kel {

// Input whose mouse position and held key queries are set from outside.
class NullInput : public TInput {
 public:
  int MouseX() const override { return mouseX; }
  int MouseY() const override { return mouseY; }
  bool GetKeyState(uint32_t query) const override { return held.count(query) != 0; }
  void SetCursorVisible(uint8_t visible) override { cursorVisible = visible; }
  void SetCursorHideTime(int ms) override;
  void Reset() override;

  int mouseX = 0, mouseY = 0;
  std::set<uint32_t> held;
  uint8_t cursorVisible = 1;
  int cursorHideTime = 0;
  int resets = 0;
};

// A display object without pictures: it remembers the file it was given and the state
// it was set to; its motions are the names listed in `motions`.
class NullImageLib : public TImageLib {
 public:
  bool LoadImages(std::string_view fileName) override;
  int FindMotion(std::string_view name) const override;
  void SetState(std::string_view name, bool) override { state.assign(name); }
  void Reset() override { state.clear(); }
  void Update(TARGB8888*, uint32_t, int elapsed) override { updatedMs += elapsed; }
  void Draw(TARGB8888*, uint32_t) override { ++draws; }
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

class NullCamera : public TCamera {
 public:
  int32_t X() const override { return x; }
  int32_t Y() const override { return y; }
  int32_t ZoomX() const override { return zoomX; }
  int32_t ZoomY() const override { return zoomY; }
  int32_t Angle() const override { return angle; }
  void Update(int elapsed) override { updatedMs += elapsed; }
  void Reset() override;
  bool SaveToStream(Stream&) override { return true; }
  bool LoadFromStream(Stream&) override { return true; }

  int32_t x = 0, y = 0, zoomX = 1000, zoomY = 1000, angle = 0;
  int64_t updatedMs = 0;
};

// Key bindings polled in list order against the input; filled directly by tests.
class NullSystemKey : public TKelSystemKey {
 public:
  explicit NullSystemKey(const TInput& input) : input_(input) {}
  const TSystemKeyData* Poll() override;
  void Clear() override;
  bool SaveToStream(Stream&) override { return true; }
  bool LoadFromStream(Stream&) override { return true; }

  std::vector<TSystemKeyData> bindings;
  bool locked = false;

 private:
  const TInput& input_;
};

}  // namespace kel
