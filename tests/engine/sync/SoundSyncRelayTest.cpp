// The sound relay: what it hands the call-backs, and that the mixer thread may run it while
// the main thread switches the current script context (the ThreadSanitizer job runs this).
#include "engine/core/SoundSyncRelay.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "sound/NullSound.h"

namespace kel {
namespace {

// Stub whose play cursor is always 882 of a 352800-byte buffer, so every relayed call gets sync 5.
// It keeps the last arguments in atomics because the mixer thread writes them while the main
// thread reads them.
class SyncSound : public NullSound {
 public:
  void GetBufferPosition(uint32_t& cursor, uint32_t& size) override {
    cursor = 882;
    size = 352800;
  }
  void CallSoundCallbacks(const void* buffer, uint32_t frames, int32_t syncMs, void* owner) override {
    lastBuffer.store(buffer);
    lastFrames.store(frames);
    lastSync.store(syncMs);
    lastOwner.store(owner);
    calls.fetch_add(1);
  }
  std::atomic<const void*> lastBuffer{nullptr};
  std::atomic<uint32_t> lastFrames{0};
  // -1 and nullptr mark a callback that never ran.
  std::atomic<int32_t> lastSync{-1};
  std::atomic<void*> lastOwner{nullptr};
  std::atomic<int> calls{0};
};

// Two distinct contexts; the relay never looks inside them.
char gameTag, systemTag;
TKelScript* const kGame = reinterpret_cast<TKelScript*>(&gameTag);
TKelScript* const kSystem = reinterpret_cast<TKelScript*>(&systemTag);

// The expectations fit the cursor taken within its half of the buffer, scaled to thousandths of
// that half. So 882 of 176400 gives 5, and 441 and 1323 give 2.5 and 7.5, rounded to the even 2
// and 8. 176400+882 lands on 5 again, and sizes 0 and 1 give 0.
TEST(SoundSyncRelayTest, SyncIsThePlayCursorInItsHalfRoundedHalfToEven) {
  EXPECT_EQ(SoundSyncRelay::SyncMilliseconds(1234, 0), 0);
  EXPECT_EQ(SoundSyncRelay::SyncMilliseconds(5, 1), 0);
  EXPECT_EQ(SoundSyncRelay::SyncMilliseconds(882, 352800), 5);
  EXPECT_EQ(SoundSyncRelay::SyncMilliseconds(441, 352800), 2);   // 2.5
  EXPECT_EQ(SoundSyncRelay::SyncMilliseconds(1323, 352800), 8);  // 7.5
  EXPECT_EQ(SoundSyncRelay::SyncMilliseconds(176400 + 882, 352800), 5);
}

// Until a context is published, Relay calls nothing. After that, the callback gets the same block
// and frame count, the sync from GetBufferPosition and the context as owner. Publishing nullptr
// silences it again.
TEST(SoundSyncRelayTest, HandsTheBlockAndThePublishedContextOn) {
  SyncSound sound;
  SoundSyncRelay relay(sound);
  int32_t block[8] = {};
  relay.Relay(block, 4);
  EXPECT_EQ(sound.calls.load(), 0);  // nothing published yet
  relay.SetScript(kSystem);
  relay.Relay(block, 4);
  EXPECT_EQ(sound.calls.load(), 1);
  EXPECT_EQ(sound.lastBuffer.load(), block);
  EXPECT_EQ(sound.lastFrames.load(), 4u);
  EXPECT_EQ(sound.lastSync.load(), 5);
  EXPECT_EQ(sound.lastOwner.load(), kSystem);
  relay.SetScript(nullptr);
  relay.Relay(block, 4);
  EXPECT_EQ(sound.calls.load(), 1);
}

TEST(SoundSyncRelayTest, TheMixerThreadSeesOnlyPublishedContexts) {
  SyncSound sound;
  SoundSyncRelay relay(sound);
  // Published before the thread starts, so every Relay calls back and lastOwner is never left at
  // nullptr.
  relay.SetScript(kGame);
  std::atomic<bool> stop{false}, strange{false};
  std::thread mixer([&] {
    int32_t block[8] = {};
    while (!stop.load()) {
      relay.Relay(block, 4);
      void* owner = sound.lastOwner.load();
      if (owner != kGame && owner != kSystem) strange.store(true);
    }
  });
  for (int i = 0; i < 20000; ++i) relay.SetScript(i % 2 ? kSystem : kGame);
  while (sound.calls.load() < 100) std::this_thread::yield();
  stop.store(true);
  mixer.join();
  EXPECT_FALSE(strange.load());
}

}  // namespace
}  // namespace kel
