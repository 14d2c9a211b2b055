#include "sound/OggPlayer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

#include "platform/headless/NullAudioSink.h"
#include "platform/headless/VirtualClock.h"
#include "platform/posix/SystemClock.h"
#include "sound/DDSD7.h"
#include "tests/sound/SoundFixtures.h"

namespace kel {
namespace {

using Limiter = TOggPlayer::TLimiterSettings;

// Runs the limiter over blocks of 32 frames whose every sample is the given value, through
// the post-mix hook, and returns the last block's first output sample.
struct LimiterRig {
  platform::VirtualClock clock;
  TOggPlayer player{4096, 2, clock};
  int32_t value = 0;
  LimiterRig() {
    player.SetPostMixHook([this](int32_t* mix, uint32_t frames) { std::fill_n(mix, 2 * frames, value); });
  }
  int16_t Block(int32_t v) {
    value = v;
    int16_t out[64];
    player.Mix(out, sizeof out);
    for (int16_t s : out) EXPECT_EQ(s, out[0]);
    return out[0];
  }
};

TEST(OggPlayerTest, LimiterTable) {
  struct Case {
    Limiter settings;
    std::vector<int32_t> blocks;
    int16_t last;
    int32_t level;
  };
  const Case cases[] = {
      // Reset settings: full scale passes, the level starts at the lower threshold.
      {{0, 32767, 65534, 500, 44100}, {32767}, 32767, 32767},
      {{0, 32767, 65534, 500, 44100}, {-20000}, -20000, 32767},
      // A louder block raises the level (at least the lower threshold) three quarters of the
      // way to its peak; the next, quieter block is scaled by 32767 / level.
      {{0, 32767, 65534, 500, 44100}, {60000, 20000}, 12265, 53191},
      {{0, 32767, 65534, 500, 44100}, {60000, 60000, 20000}, 11171, 58297},
      // Two full-scale streams: the level settles at their sum, which is halved.
      {{0, 65534, 32767, 500, 44100}, std::vector<int32_t>(12, 65534), 32767, 65533},
      {{0, 65534, 32767, 500, 44100}, [] { auto v = std::vector<int32_t>(12, 65534); v.push_back(30000); return v; }(),
       15000, 65533},
      // Equal thresholds fix the level.
      {{0, 20000, 20000, 500, 44100}, {20000}, 32734, 20000},
      // A level given beyond the thresholds is brought within them by the next block.
      {{100000, 32767, 65534, 500, 44100}, {20000}, 10000, 65534},
      // Thresholds lowered by a script, huge sums: computed in 64 bits, no overflow.
      {{0, 1, 100000, 500, 44100}, {2000000000, -1000}, -324, 100000},
  };
  for (const Case& c : cases) {
    LimiterRig rig;
    rig.player.SetLimiter(c.settings);
    int16_t last = 0;
    for (int32_t v : c.blocks) last = rig.Block(v);
    EXPECT_EQ(last, c.last) << c.blocks.front() << " x" << c.blocks.size();
    EXPECT_EQ(rig.player.GetLimiterLevel(), c.level) << c.blocks.front() << " x" << c.blocks.size();
  }
}

TEST(OggPlayerTest, LevelHoldsThenReleases) {
  LimiterRig rig;
  rig.player.SetLimiter({0, 32767, 65534, 500, 44100});
  rig.Block(60000);
  const int32_t level = (32767 * 256 + 60000 * 768) / 4;
  ASSERT_EQ(rig.player.GetLimiterLevel(), level / 256);
  for (int i = 0; i < 1379; ++i) rig.Block(0);  // one second (44100 / 32 blocks) held
  EXPECT_EQ(rig.player.GetLimiterLevel(), level / 256);
  rig.Block(0);
  EXPECT_EQ(rig.player.GetLimiterLevel(), (level - 500) / 256);
  rig.Block(0);
  EXPECT_EQ(rig.player.GetLimiterLevel(), (level - 1000) / 256);
}

TEST(OggPlayerTest, SettingsByNameAndTheirDefaults) {
  platform::VirtualClock clock;
  TOggPlayer player(4096, 2, clock);
  Limiter s = player.Limiter();
  EXPECT_EQ(s.threshold1, 32767);  // the smaller
  EXPECT_EQ(s.threshold2, 65534);
  EXPECT_EQ(s.release, 500);
  EXPECT_EQ(s.hold, 44100);
  player.SetLimiter({-1, 98301, 32767, 0, -5});
  s = player.Limiter();
  EXPECT_EQ(s.threshold1, 32767);
  EXPECT_EQ(s.threshold2, 98301);
  EXPECT_EQ(s.release, 1);  // at least 1
  EXPECT_EQ(s.hold, 1);
}

TEST(OggPlayerTest, MixesStreamsAndWritesExactlyTheFrames) {
  platform::VirtualClock clock(5000);
  TOggPlayer player(131072, 4, clock);
  TOggData a(65536, clock), b(65536, clock);
  ASSERT_TRUE(a.Open(test::FixtureStream("plain44s.ogg")));
  ASSERT_TRUE(b.Open(test::FixtureStream("plain44s.ogg")));
  player.SetChannel(0, &a, true);
  player.SetChannel(3, &b, true);
  player.SetChannel(1, &a, true);  // a stream sits in one slot only
  EXPECT_EQ(player.Channel(0), nullptr);
  EXPECT_EQ(player.Channel(1), &a);
  player.SetVolume(1, 0.25, 0);
  player.SetVolume(3, 0.25, 0);
  player.Play(1, false);
  player.Play(3, false);
  EXPECT_EQ(player.GetStatus(0), 0);  // empty slot: defaults
  EXPECT_EQ(player.GetVolume(0), 1.0);
  EXPECT_EQ(player.GetBandGain(2, 7), 1.0);

  std::vector<int32_t> source;
  test::ReferenceDecoder ref("plain44s.ogg");
  ref.DecodeTo(-1, source);
  std::vector<int16_t> out(65536 / 2 + 8, 0x5555);
  EXPECT_EQ(player.Mix(out.data(), 65536), 65536u);
  for (size_t i = 0; i < 65536 / 2; ++i) ASSERT_EQ(out[i], 2 * (source[i] * 64 / 256)) << i;
  EXPECT_EQ(out[65536 / 2], 0x5555);  // nothing beyond the bytes asked

  // Halves alternate; silent slots write zeros.
  player.Stop(1);
  player.Stop(3);
  player.FillHalf();
  const uint8_t* first = player.GetFilledHalf();
  player.FillHalf();
  EXPECT_EQ(std::abs(player.GetFilledHalf() - first), 65536);
  EXPECT_TRUE(std::all_of(first, first + 65536, [](uint8_t v) { return v == 0; }));

  player.SwapSlots(1, 2);
  EXPECT_EQ(player.Channel(2), &a);
  player.Reset();
  EXPECT_EQ(player.Channel(2), nullptr);
}

TEST(OggPlayerTest, SyncDelayMovesTheStreamsTimestampBack) {
  platform::VirtualClock clock(5000);
  TOggPlayer player(131072, 1, clock);
  TOggData a(65536, clock);
  ASSERT_TRUE(a.Open(test::FixtureStream("plain44s.ogg")));
  player.SetChannel(0, &a, true);
  player.Play(0, false);
  // 100 ms into the playing half.
  player.SetSyncRoutine([](uint32_t& cursor, uint32_t& size) {
    size = 131072;
    cursor = 65536 + 17640;
  });
  std::vector<int16_t> out(65536 / 2);
  player.Mix(out.data(), 65536);
  const int32_t* block = a.GetRenderBuffer();
  double left = 0;
  for (size_t i = 0; i < 256; ++i) left += std::abs(block[2 * (4410 + i)]);
  EXPECT_NEAR(player.GetLevel(0, 0), left / 256 / 32767, 1e-12);
}

// The notification thread mixing into the stream buffer while the main thread drives the
// streams and the slots. Meant for the ThreadSanitizer build; it runs briefly everywhere.
TEST(OggPlayerStressTest, MainThreadAgainstTheNotificationThread) {
  platform::SystemClock clock;
  platform::NullAudioSink sink(clock);
  TDDSD7 ddsd(&sink, clock);
  ASSERT_TRUE(ddsd.Initialize());
  const uint32_t bytes = 16384;
  TOggPlayer player(bytes, 4, clock);
  std::vector<std::unique_ptr<TOggData>> streams;
  for (const char* file : {"loop2.ogg", "plain22m.ogg", "loopendless.ogg", "noise44s.ogg"}) {
    streams.push_back(std::make_unique<TOggData>(bytes / 2, clock));
    ASSERT_TRUE(streams.back()->Open(test::FixtureStream(file)));
    player.SetChannel(static_cast<int>(streams.size()) - 1, streams.back().get(), true);
  }
  auto wave = TDDSDWaveData::CreateStream(ddsd, 44100, 16, true, bytes);
  TDDSDChannel* channel = ddsd.GetChannel(7);
  player.SetSyncRoutine([channel](uint32_t& cursor, uint32_t& size) {
    uint32_t write = 0;
    channel->GetPositions(cursor, write);
    size = 16384;
  });
  player.SetPostMixHook([](int32_t* mix, uint32_t frames) { mix[0] += static_cast<int32_t>(frames); });
  wave->SetNotifyRoutine([&player](TDDSDGenWave& w, TDDSDChannel* attached, uint32_t offset, uint32_t n) {
    if (!attached) return;
    player.FillHalf();
    w.Write(offset, player.GetFilledHalf(), n);
  });
  channel->SetWaveData(wave.get());
  channel->PlayLooped(0);
  for (int i = 0; i < 120; ++i) {
    const int slot = i % 4;
    player.Play(slot, i % 3 == 0);
    player.SetVolume(slot, 0.5 + (i % 5) * 0.1, (i % 2) * 0.05);
    player.SetPan(slot, (i % 3) - 1.0, 0.02);
    player.SetEqualizer4(slot, {1.0, 0.5, 0.5, 1.0}, i % 2 ? 0.0 : 0.1);
    player.SetGroupGain(slot, 0.8);
    (void)player.GetPosition(slot);
    (void)player.GetLevel(slot, 2);
    (void)player.GetBufferedStatus(slot);
    if (i % 7 == 0) player.SetPosition(slot, 0.3);
    if (i % 11 == 0) player.SwapSlots(0, 3);
    if (i % 13 == 0) player.SetLimiter({-1, 20000, 40000, 100, 4410});
    if (i % 17 == 0) streams[size_t(slot)]->SetAGC(20000, 800, 1.0, 0.05);
    if (i % 19 == 0) player.Stop(slot);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  channel->Stop();
  wave.reset();
}

}  // namespace
}  // namespace kel
