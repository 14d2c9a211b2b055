#pragma once
#include <vector>

#include "engine/core/EngineCore.h"
#include "platform/Clock.h"
#include "platform/Window.h"

namespace kel {

// An engine that runs no game: it keeps the window painted black, paces itself at the
// engine's shortest frame interval and closes when asked.
class NullEngine : public EngineCore {
 public:
  NullEngine(platform::Window& window, platform::Clock& clock) : window_(window), clock_(clock) {}

  bool StartUp() override;
  int Step() override;
  void Repaint() override;
  bool CloseQuery() override { return true; }
  void ActiveChange(bool) override {}
  void MinimizeChange(bool) override {}

 private:
  platform::Window& window_;
  platform::Clock& clock_;
  std::vector<uint32_t> frame_;
};

}  // namespace kel
