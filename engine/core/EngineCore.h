#pragma once
// What the main form drives: the engine's start-up, its ticks and its window events.
// KelEngine implements it.

#include <cstdint>

namespace kel {

namespace platform {
struct Event;
}  // namespace platform

class EngineCore {
 public:
  // What a tick asks of the form.
  enum StepResult : int { kContinue = 0, kCloseRequest = 1, kQuit = 2 };

  virtual ~EngineCore() = default;
  // The start-up sequence, run on the first tick; false ends the program.
  virtual bool StartUp() = 0;
  // One engine step: kCloseRequest runs the form's close path as a user's close would,
  // kQuit closes the form by the engine's own quit.
  virtual int Step() = 0;
  // Paints the whole last frame again.
  virtual void Repaint() = 0;
  // The form is closing (by the engine's quit when byEngine); true lets it close now.
  virtual bool CloseQuery(bool byEngine) = 0;
  virtual void ActiveChange(bool active) = 0;
  virtual void MinimizeChange(bool minimized) = 0;
  // Key, mouse and wheel events of the form.
  virtual void InputEvent(const platform::Event&) {}
  // The form is gone: release everything in order.
  virtual void Shutdown() {}
};

}  // namespace kel
