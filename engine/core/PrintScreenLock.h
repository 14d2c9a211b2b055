#pragma once
// The screenshot lock: a thread that, while enabled, replaces any picture put on the
// clipboard by a text, so that screenshots of the game cannot be pasted elsewhere. Where
// the platform's clipboard cannot see pictures, the lock sees none.

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "platform/Clipboard.h"

namespace kel {

class TPrintScreenLock {
 public:
  // Starts the thread at once, enabled, with the text "Lock ScreenShot !!".
  TPrintScreenLock(platform::Clipboard& clipboard, uint32_t intervalMs);
  // Ends the thread and waits for it.
  ~TPrintScreenLock();
  TPrintScreenLock(const TPrintScreenLock&) = delete;
  TPrintScreenLock& operator=(const TPrintScreenLock&) = delete;

  void SetEnabled(bool on);
  void SetText(std::string_view cp932);
  bool Enabled() const;
  std::string Text() const;

  // One round of the thread: replaces a picture on the clipboard when enabled.
  void Round();

 private:
  void Execute();

  platform::Clipboard& clipboard_;
  const uint32_t intervalMs_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::string text_ = "Lock ScreenShot !!";
  bool enabled_ = true;
  bool terminated_ = false;
  std::thread thread_;  // last: starts once every field above exists
};

}  // namespace kel
