#pragma once
// The main form: owns the window's event loop and drives the engine one tick per pass,
// with a busy guard against ticks re-entered from modal dialogs.

#include <cstdint>
#include <memory>

#include "engine/core/EngineCore.h"
#include "engine/core/PrintScreenLock.h"
#include "engine/core/TaskTray.h"
#include "platform/Clipboard.h"
#include "platform/TrayIcon.h"
#include "platform/Clock.h"
#include "platform/Window.h"

namespace kel {

class TForm1 {
 public:
  TForm1(platform::Window& window, platform::Clock& clock, std::unique_ptr<EngineCore> engine);
  // The form's destruction releases the engine in its order.
  ~TForm1() { engine_->Shutdown(); }
  // The desktop's clipboard: the form keeps its screenshot lock on it (switched off).
  void SetClipboard(platform::Clipboard* clipboard);
  // The notification-area icon the tray uses once the engine has started; null for none.
  void SetTrayIcon(platform::TrayIcon* icon) { trayIcon_ = icon; }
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
  // The tray menu's "表示": brings the window back.
  void Show1Click();
  void UpdateTrayMode();
  TTaskTray* TaskTray() { return TaskTray_.get(); }
  TPrintScreenLock* ScreenShotLock() { return ScreenShotLock_.get(); }

  bool Busy() const { return Busy_ != 0; }
  bool Started() const { return Started_ != 0; }
  EngineCore& Engine() { return *engine_; }
  // For modal dialogs that pump events inside a tick.
  void SetBusy(bool busy) { Busy_ = busy ? 1 : 0; }

 private:
  platform::Window& window_;
  platform::Clock& clock_;
  std::unique_ptr<EngineCore> engine_;
  platform::TrayIcon* trayIcon_ = nullptr;
  std::unique_ptr<TTaskTray> TaskTray_;
  std::unique_ptr<TPrintScreenLock> ScreenShotLock_;
  uint8_t Minimized = 0;
  uint8_t Busy_ = 0;
  uint32_t Started_ = 0;
  uint8_t Closing = 0;
  int exitCode_ = 0;
};

}  // namespace kel
