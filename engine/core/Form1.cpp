#include "engine/core/Form1.h"

#include "foundation/SystemData.h"
#include "platform/VirtualKeys.h"

namespace kel {

TForm1::TForm1(platform::Window& window, platform::Clock& clock, std::unique_ptr<EngineCore> engine)
    : window_(window), clock_(clock), engine_(std::move(engine)) {}

int TForm1::Run() {
  platform::Event event;
  while (window_.IsShowing()) {
    while (window_.IsShowing() && window_.PollEvent(event)) Dispatch(event);
    if (TaskTray_) TaskTray_->Poll();
    EngineTick();
  }
  return exitCode_;
}

void TForm1::Dispatch(const platform::Event& event) {
  using platform::EventKind;
  switch (event.kind) {
    case EventKind::CloseRequest: FormClose(); break;
    case EventKind::Terminate: window_.Close(); break;
    case EventKind::Activated: SystemActiveChange(true); break;
    case EventKind::Deactivated: SystemActiveChange(false); break;
    case EventKind::Minimized:
    case EventKind::Restored: {
      // The tray tells the form of the change, after its own bookkeeping of the window.
      const bool minimized = event.kind == EventKind::Minimized;
      if (TaskTray_) {
        TaskTray_->CheckMinimized(minimized);
      } else {
        TrayMinimizeChange(minimized);
      }
      break;
    }
    case EventKind::Expose: FormPaint(); break;
    case EventKind::KeyDown:
    case EventKind::KeyUp: {
      // The filter keeps keys from the window's own menus only: the engine reads every key,
      // Alt and F10 included, as a poll of the keyboard would.
      engine_->InputEvent(event);
      break;
    }
    case EventKind::MouseMove:
    case EventKind::MouseDown:
    case EventKind::MouseUp:
    case EventKind::Wheel: engine_->InputEvent(event); break;
    case EventKind::TextInput: break;  // the game reads keys, not text
  }
}

void TForm1::EngineTick() {
  if (!window_.IsShowing()) return;
  if (Busy_) {
    clock_.SleepMs(4);
    return;
  }
  Busy_ = 1;
  UpdateTrayMode();
  if (!Started_) {
    if (!engine_->StartUp()) {
      // A failed start-up ends the program at once, without the close path.
      exitCode_ = 1;
      Busy_ = 0;
      window_.Close();
      return;
    }
    Started_ = 1;
    if (trayIcon_) {
      TaskTray_ = std::make_unique<TTaskTray>(window_, trayIcon_, SystemConfig().GameTitle);
      TaskTray_->SetPopupMenu({"\x95\x5C\x8E\xA6"}, [this](int) { Show1Click(); });  // "表示"
      TaskTray_->SetMinimizeChange([this](bool minimized) { TrayMinimizeChange(minimized); });
      // The icon's first look at the window.
      TaskTray_->CheckMinimized(window_.IsMinimized());
    }
  }
  const int request = engine_->Step();
  Busy_ = 0;
  if (request == EngineCore::kQuit) {
    Closing = 1;
    FormClose();
  } else if (request == EngineCore::kCloseRequest) {
    FormClose();
  }
}

uint16_t TForm1::FilterFormKey(uint16_t key) {
  switch (key) {
    case vk::F10:
    case vk::Menu:
    case vk::LMenu:
    case vk::RMenu:
    case vk::LWin:
    case vk::RWin:
    case vk::Apps:
      return 0;
    default:
      return key;
  }
}

void TForm1::FormClose() {
  // The dialogs of the close path are modal: no tick may run under them.
  const uint8_t busy = Busy_;
  Busy_ = 1;
  const bool close = engine_->CloseQuery(Closing != 0);
  Busy_ = busy;
  if (close) {
    window_.Close();
  } else {
    Closing = 0;
  }
}

void TForm1::SetClipboard(platform::Clipboard* clipboard) {
  ScreenShotLock_.reset();
  if (!clipboard) return;
  ScreenShotLock_ = std::make_unique<TPrintScreenLock>(*clipboard, 250);
  ScreenShotLock_->SetText("***");
  ScreenShotLock_->SetEnabled(false);
}

void TForm1::UpdateTrayMode() {
  if (TaskTray_) TaskTray_->SetMode(static_cast<uint8_t>(SystemConfig().TaskTrayMode));
}

void TForm1::Show1Click() {
  if (TaskTray_) {
    TaskTray_->RestoreApplication();
  } else {
    window_.Restore();
  }
}

void TForm1::TrayMinimizeChange(bool minimized) {
  if (static_cast<uint8_t>(minimized) != Minimized) engine_->MinimizeChange(minimized);
  Minimized = minimized ? 1 : 0;
}

}  // namespace kel
