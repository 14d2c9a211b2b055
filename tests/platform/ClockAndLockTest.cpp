/*
 * Checks that VirtualClock moves only when SleepMs or Advance is called, and that the file
 * instance lock refuses a second holder of the same name until the first releases it. Locks are
 * created under a temporary XDG_RUNTIME_DIR.
 */
#include <gtest/gtest.h>

#include "platform/InstanceLock.h"
#include "platform/headless/VirtualClock.h"
#include "tests/support/TempDir.h"

namespace kel::platform {
namespace {

TEST(VirtualClockTest, MovesOnlyWhenTold) {
  VirtualClock clock(100);
  EXPECT_EQ(clock.NowMs(), 100u);
  // 100 + 16 + 4 = 120.
  clock.SleepMs(16);
  clock.Advance(4);
  EXPECT_EQ(clock.NowMs(), 120u);
}

TEST(InstanceLockTest, SecondHolderIsRefused) {
  test::TempDir dir;
  // This is set before any lock is made, so the lock files land in the temporary folder.
  setenv("XDG_RUNTIME_DIR", dir.path().c_str(), 1);
  auto a = MakeFileInstanceLock();
  auto b = MakeFileInstanceLock();
  EXPECT_TRUE(a->Acquire("Application_game"));
  EXPECT_FALSE(b->Acquire("Application_game"));
  EXPECT_TRUE(b->Acquire("Application_other"));
  a->Release();
  EXPECT_TRUE(MakeFileInstanceLock()->Acquire("Application_game"));
  EXPECT_TRUE(MakeNoInstanceLock()->Acquire("Application_other"));
}

}  // namespace
}  // namespace kel::platform
