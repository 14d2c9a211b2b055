#include "engine/core/Form1.h"

#include "platform/VirtualKeys.h"

namespace kel {

TForm1::TForm1(platform::Window& window, platform::Clock& clock, std::unique_ptr<EngineCore> engine)
    : window_(window), clock_(clock), engine_(std::move(engine)) {}

int TForm1::Run() {
  platform::Event event;
  while (window_.IsShowing()) {
    while (window_.IsShowing() && window_.PollEvent(event)) Dispatch(event);
    EngineTick();
  }
  return exitCode_;
}

void TForm1::Dispatch(const platform::Event& event) {
  using platform::EventKind;
  switch (event.kind) {
    case EventKind::CloseRequest: FormClose(); break;
    case EventKind::Activated: SystemActiveChange(true); break;
    case EventKind::Deactivated: SystemActiveChange(false); break;
    case EventKind::Minimized: TrayMinimizeChange(true); break;
    case EventKind::Restored: TrayMinimizeChange(false); break;
    case EventKind::Expose: FormPaint(); break;
    default: break;  // the engine polls keys and the mouse itself
  }
}

void TForm1::EngineTick() {
  if (!window_.IsShowing()) return;
  if (Busy_) {
    clock_.SleepMs(4);
    return;
  }
  Busy_ = 1;
  if (Closing) {
    window_.Close();
  } else {
    if (!Started_) {
      if (engine_->StartUp()) {
        Started_ = 1;
      } else {
        exitCode_ = 1;
        Closing = 1;
        Busy_ = 0;
        window_.Close();
        return;
      }
    }
    if (Started_ && engine_->Step() == 2) {
      Closing = 1;
      Busy_ = 0;
      window_.Close();
      return;
    }
  }
  Busy_ = 0;
}

uint16_t TForm1::FilterFormKey(uint16_t key) {
  switch (key) {
    case vk::F10:
    case vk::Menu:
    case vk::LWin:
    case vk::RWin:
    case vk::Apps:
      return 0;
    default:
      return key;
  }
}

void TForm1::FormClose() {
  if (Closing || engine_->CloseQuery()) {
    Closing = 1;
    window_.Close();
  }
}

void TForm1::TrayMinimizeChange(bool minimized) {
  if (static_cast<uint8_t>(minimized) != Minimized) engine_->MinimizeChange(minimized);
  Minimized = minimized ? 1 : 0;
}

}  // namespace kel
