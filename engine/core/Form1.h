#pragma once
// The main form: owns the window's event loop and drives the engine one tick per pass,
// with a busy guard against ticks re-entered from modal dialogs.

#include <cstdint>
#include <memory>

#include "engine/core/EngineCore.h"
#include "platform/Clock.h"
#include "platform/Window.h"

namespace kel {

class TForm1 {
 public:
  TForm1(platform::Window& window, platform::Clock& clock, std::unique_ptr<EngineCore> engine);
  // The form's destruction releases the engine in its order.
  ~TForm1() { engine_->Shutdown(); }
  TForm1(const TForm1&) = delete;
  TForm1& operator=(const TForm1&) = delete;

  // The message loop: events, then one tick, until the window closes. Returns the exit code.
  int Run();

  void EngineTick();
  // Handles one window event.
  void Dispatch(const platform::Event& event);
  // The window's key code: 0 for the keys that would open a system menu (F10, Alt on
  // either side, Windows, Apps).
  static uint16_t FilterFormKey(uint16_t key);

  void FormClose();
  void FormPaint() { engine_->Repaint(); }
  void SystemActiveChange(bool active) { engine_->ActiveChange(active); }
  void TrayMinimizeChange(bool minimized);

  bool Busy() const { return Busy_ != 0; }
  bool Started() const { return Started_ != 0; }
  EngineCore& Engine() { return *engine_; }
  // For modal dialogs that pump events inside a tick.
  void SetBusy(bool busy) { Busy_ = busy ? 1 : 0; }

 private:
  platform::Window& window_;
  platform::Clock& clock_;
  std::unique_ptr<EngineCore> engine_;
  uint8_t Minimized = 0;
  uint8_t Busy_ = 0;
  uint32_t Started_ = 0;
  uint8_t Closing = 0;
  int exitCode_ = 0;
};

}  // namespace kel
