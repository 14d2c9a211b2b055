#include "engine/core/PrintScreenLock.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

#include "platform/headless/MemoryClipboard.h"

namespace kel {
namespace {

TEST(PrintScreenLock, ARoundReplacesAPictureOnlyWhileEnabled) {
  platform::MemoryClipboard clipboard;
  // A long interval: only the test's own rounds act.
  TPrintScreenLock lock(clipboard, 3600 * 1000);
  EXPECT_TRUE(lock.Enabled());
  EXPECT_EQ(lock.Text(), "Lock ScreenShot !!");
  const uint32_t pixel = 0xFF102030;
  clipboard.SetPicture(&pixel, 1, 1);
  lock.SetEnabled(false);
  lock.Round();
  EXPECT_TRUE(clipboard.HasPicture());
  lock.SetEnabled(true);
  lock.SetText("***");
  lock.Round();
  EXPECT_FALSE(clipboard.HasPicture());
  EXPECT_EQ(clipboard.Text(), "***");
  // Text on the clipboard is left alone.
  clipboard.SetText("copied");
  lock.Round();
  EXPECT_EQ(clipboard.Text(), "copied");
}

// A clipboard that tells the test when the lock's thread has looked at it.
class WatchedClipboard : public platform::MemoryClipboard {
 public:
  bool HasPicture() override {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      ++looks_;
    }
    looked_.notify_all();
    return MemoryClipboard::HasPicture();
  }
  // Waits until the thread has looked `n` more times; false if it never does.
  bool AwaitLooks(int n) {
    std::unique_lock<std::mutex> lock(mutex_);
    const int target = looks_ + n;
    return looked_.wait_for(lock, std::chrono::seconds(10), [&] { return looks_ >= target; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable looked_;
  int looks_ = 0;
};

TEST(PrintScreenLock, TheThreadKeepsThePictureOffAndEndsAtOnce) {
  WatchedClipboard clipboard;
  auto lock = std::make_unique<TPrintScreenLock>(clipboard, 1);
  const uint32_t pixel = 0xFF102030;
  clipboard.SetPicture(&pixel, 1, 1);
  // Two looks after the picture came: the second round has surely seen it.
  ASSERT_TRUE(clipboard.AwaitLooks(2));
  EXPECT_FALSE(clipboard.HasPicture());
  EXPECT_EQ(clipboard.Text(), "Lock ScreenShot !!");
  lock.reset();
  // A lock with an hour's interval still ends without waiting for its round.
  TPrintScreenLock slow(clipboard, 3600 * 1000);
}

}  // namespace
}  // namespace kel
