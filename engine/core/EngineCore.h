#pragma once
// What the main form drives: the engine's start-up, its ticks and its window events.
// The engine core implements it; NullEngine stands in where no game runs.

#include <cstdint>

namespace kel {

class EngineCore {
 public:
  virtual ~EngineCore() = default;
  // The start-up sequence, run on the first tick; false ends the program.
  virtual bool StartUp() = 0;
  // One engine step; 2 asks the form to close.
  virtual int Step() = 0;
  // Paints the whole last frame again.
  virtual void Repaint() = 0;
  // The user asked to close the window; true lets the form close now.
  virtual bool CloseQuery() = 0;
  virtual void ActiveChange(bool active) = 0;
  virtual void MinimizeChange(bool minimized) = 0;
};

}  // namespace kel
