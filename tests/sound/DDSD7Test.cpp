#include "sound/DDSD7.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <utility>
#include <vector>

#include "platform/headless/CaptureAudioSink.h"
#include "platform/headless/ManualClock.h"
#include "platform/headless/NullAudioSink.h"
#include "platform/posix/SystemClock.h"

namespace kel {
namespace {

using platform::CaptureAudioSink;
using platform::ManualClock;

std::vector<int16_t> Ramp(size_t frames, int scale) {
  std::vector<int16_t> pcm(2 * frames);
  for (size_t i = 0; i < frames; ++i) {
    pcm[2 * i] = static_cast<int16_t>((static_cast<int>(i) * scale) % 32768 - 16384);
    pcm[2 * i + 1] = static_cast<int16_t>(-pcm[2 * i] - 1);
  }
  return pcm;
}

struct Device : ::testing::Test {
  ManualClock clock;
  CaptureAudioSink sink{clock};
  TDDSD7 ddsd{&sink, clock};
  std::vector<std::string> halts;

  void SetUp() override {
    ddsd.ChannelCount = 4;
    ddsd.SetHaltHandler([this](const std::string& text) { halts.push_back(text); });
    ASSERT_TRUE(ddsd.Initialize());
  }
  void TearDown() override { clock.Release(); }

  std::unique_ptr<TDDSDWaveData> StaticWave(const std::vector<int16_t>& pcm) {
    auto wave = TDDSDWaveData::Create(ddsd, 44100, 16, true, static_cast<uint32_t>(pcm.size() * 2));
    wave->Write(0, pcm.data(), static_cast<uint32_t>(pcm.size() * 2));
    return wave;
  }
};

TEST_F(Device, FullVolumeBufferComesOutUnchanged) {
  const auto pcm = Ramp(3000, 11);
  auto wave = StaticWave(pcm);
  TDDSDChannel* channel = ddsd.GetChannel(0);
  channel->SetWaveData(wave.get());
  channel->SetVolume(0);
  channel->PlayOnce(0);
  EXPECT_EQ(channel->GetStatus(), 1u);
  sink.PumpFrames(3100);
  std::vector<int16_t> out = sink.Captured();
  ASSERT_EQ(out.size(), 6200u);
  EXPECT_TRUE(std::equal(pcm.begin(), pcm.end(), out.begin()));
  EXPECT_TRUE(std::all_of(out.begin() + 6000, out.end(), [](int16_t s) { return s == 0; }));
  EXPECT_EQ(channel->GetStatus(), 0u);
}

TEST_F(Device, DuplicatesHaveTheirOwnCursorsAndMixSaturates) {
  std::vector<int16_t> pcm(2 * 1000);
  for (size_t i = 0; i < pcm.size(); ++i) pcm[i] = static_cast<int16_t>(i < 1000 ? 100 * (i % 7) : 30000);
  auto wave = StaticWave(pcm);
  TDDSDChannel* a = ddsd.GetChannel(0);
  TDDSDChannel* b = ddsd.GetChannel(1);
  a->SetWaveData(wave.get());
  b->SetWaveData(wave.get());
  a->PlayLooped(0);
  sink.PumpFrames(250);
  b->PlayOnce(0);
  sink.PumpFrames(1000);
  const auto& out = sink.Captured();
  for (size_t f = 250; f < 1250; ++f) {
    for (size_t c = 0; c < 2; ++c) {
      const int expected = pcm[2 * (f % 1000) + c] + pcm[2 * (f - 250) + c];
      ASSERT_EQ(out[2 * f + c], std::clamp(expected, -32768, 32767)) << f;
    }
  }
  EXPECT_EQ(a->GetStatus(), 5u);  // playing and looping
  EXPECT_EQ(b->GetStatus(), 0u);
  // Detaching one leaves the other playing from the shared data.
  wave.reset();
  EXPECT_EQ(a->WaveData(), nullptr);
  EXPECT_EQ(a->GetStatus(), 0u);
}

TEST_F(Device, VolumeAndPanAttenuate) {
  std::vector<int16_t> pcm(2 * 100, 20000);
  auto wave = StaticWave(pcm);
  TDDSDChannel* channel = ddsd.GetChannel(2);
  channel->SetWaveData(wave.get());
  struct Case {
    int volume, pan, left, right;
  };
  // 20000 x 10^(dB/20), with the 16.16 gain rounded and the product floored.
  const Case cases[] = {{0, 0, 20000, 20000}, {-600, 0, 10023, 10023}, {-10000, 0, 0, 0},
                        {0, 600, 10023, 20000}, {0, -10000, 20000, 0}, {-600, -600, 10023, 5023}};
  for (const Case& c : cases) {
    channel->SetVolume(c.volume);
    channel->SetPan(c.pan);
    channel->PlayOnce(0);
    sink.ClearCaptured();
    sink.PumpFrames(1);
    EXPECT_EQ(sink.Captured()[0], c.left) << c.volume << " " << c.pan;
    EXPECT_EQ(sink.Captured()[1], c.right) << c.volume << " " << c.pan;
    channel->Stop();
  }
}

// The streaming protocol: the thread polls on the clock and asks for the half just played.
struct StreamDevice : Device {
  static constexpr uint32_t kBytes = 4096;  // 1024 frames, halves of 512
  std::unique_ptr<TDDSDWaveData> wave;
  std::vector<std::pair<uint32_t, uint32_t>> calls;  // written on the thread, read after Settle

  void SetUp() override {
    Device::SetUp();
    wave = TDDSDWaveData::CreateStream(ddsd, 44100, 16, true, kBytes);
    ASSERT_TRUE(wave->HasBuffer());
    EXPECT_EQ(wave->HalfSize(), kBytes / 2);
    wave->SetNotifyRoutine([this](TDDSDGenWave& w, TDDSDChannel* channel, uint32_t offset, uint32_t bytes) {
      calls.emplace_back(offset, bytes);
      // Each refill writes its own number, so the output shows which refill is heard.
      std::vector<int16_t> fill(bytes / 2, static_cast<int16_t>(calls.size() * 100 + (channel ? 1 : 0)));
      w.Write(offset, fill.data(), bytes);
    });
    std::vector<int16_t> first(kBytes / 4, 7);
    wave->Write(0, first.data(), kBytes / 2);
    clock.Settle(1);  // the thread sleeps
  }
  void TearDown() override {
    clock.Release();
    wave.reset();
  }
  void Tick() {
    clock.Advance(5);
    clock.Settle(1);
  }
};

TEST_F(StreamDevice, HalvesAlternateAndRefillOnTime) {
  TDDSDChannel* channel = ddsd.GetChannel(3);
  channel->SetWaveData(wave.get());
  EXPECT_EQ(wave->AttachedChannel(), channel);
  Tick();
  EXPECT_TRUE(calls.empty());  // paused until played
  channel->PlayLooped(0);
  Tick();
  ASSERT_EQ(calls.size(), 1u);  // cursor in the first half: the second is refilled
  EXPECT_EQ(calls[0], std::make_pair(2048u, 2048u));
  EXPECT_EQ(wave->NotifyThread()->Half(), 1);
  sink.PumpFrames(500);
  Tick();
  EXPECT_EQ(calls.size(), 1u);  // still in the first half
  sink.PumpFrames(20);
  Tick();
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[1], std::make_pair(0u, 2048u));
  sink.PumpFrames(520);  // wrapped to frame 16
  Tick();
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[2], std::make_pair(2048u, 2048u));
  const auto& out = sink.Captured();
  EXPECT_EQ(out[0], 7);             // the pre-filled first half
  EXPECT_EQ(out[2 * 512], 101);     // the first refill, attached to the channel
  EXPECT_EQ(out[2 * 1024], 201);    // the second refill, heard after the wrap
  channel->Stop();
  Tick();
  sink.PumpFrames(2000);
  Tick();
  EXPECT_EQ(calls.size(), 3u);  // stopped: no more refills
}

TEST_F(StreamDevice, NothingWhileCursorsStraddleTheEnd) {
  TDDSDChannel* channel = ddsd.GetChannel(0);
  channel->SetWaveData(wave.get());
  sink.SetLead(600);  // the write cursor runs 600 frames ahead
  channel->PlayLooped(0);
  sink.PumpFrames(500);  // play at 500 frames, write wrapped to 76: both in the first half
  Tick();
  EXPECT_TRUE(calls.empty());
  sink.SetLead(0);
  Tick();
  EXPECT_EQ(calls.size(), 1u);
}

TEST_F(Device, WithoutADeviceEverythingIsSilent) {
  TDDSD7 none(nullptr, clock);
  none.SetHaltHandler([this](const std::string& text) { halts.push_back(text); });
  EXPECT_FALSE(none.Initialize());
  auto wave = TDDSDWaveData::Create(none, 44100, 16, true, 4000);
  EXPECT_FALSE(wave->HasBuffer());
  auto stream = TDDSDWaveData::CreateStream(none, 44100, 16, true, 4000);
  EXPECT_EQ(stream->NotifyThread(), nullptr);
  TDDSDChannel* channel = none.GetChannel(0);
  ASSERT_NE(channel, nullptr);
  channel->SetWaveData(wave.get());
  channel->PlayOnce(0);
  EXPECT_EQ(channel->GetStatus(), 0u);
  EXPECT_TRUE(halts.empty());
}

TEST_F(Device, FailuresAreReported) {
  EXPECT_EQ(ddsd.GetChannel(4), nullptr);
  EXPECT_EQ(ddsd.GetChannel(-1), nullptr);
  auto bad = TDDSDWaveData::Create(ddsd, 44100, 8, true, 4000);
  EXPECT_FALSE(bad->HasBuffer());
  auto empty = TDDSDWaveData::Create(ddsd, 44100, 16, true, 0);
  EXPECT_FALSE(empty->HasBuffer());
  auto wave = TDDSDWaveData::Create(ddsd, 44100, 16, true, 400);
  wave->Write(400, "xxxx", 4);
  ASSERT_EQ(halts.size(), 5u);
  // チャンネル番号4は無効です、0～3の範囲で指定してください
  EXPECT_EQ(halts[0],
            "\x83`\x83\x83\x83\x93\x83l\x83\x8B\x94\xD4\x8D\x86" "4\x82\xCD\x96\xB3\x8C\xF8\x82\xC5\x82\xB7\x81" "A0\x81`"
            "3\x82\xCC\x94\xCD\x88\xCD\x82\xC5\x8Ew\x92\xE8\x82\xB5\x82\xC4\x82\xAD\x82\xBE\x82\xB3\x82\xA2");
  EXPECT_NE(halts[2].find("(Error Code(88780064))"), std::string::npos);
  EXPECT_NE(halts[4].find("(Error Code(80070057))"), std::string::npos);
  ddsd.SetDebugOption(dsoExceptOnError);
  EXPECT_THROW(ddsd.GetChannel(9), EDDSD);
}

// Without a halt handler the component ends the program at once; it says why first.
TEST(DDSD7DeathTest, AHaltSaysWhyOnStandardError) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        platform::ManualClock clock;
        TDDSD7 ddsd(nullptr, clock);
        ddsd.ChannelCount = 2;
        ddsd.GetChannel(7);
      },
      ::testing::ExitedWithCode(1), "kel: sound device error, ending: .*7");
}

// Main-thread channel work against the notification thread and a device pulling in real time.
// Meant for the ThreadSanitizer build; it also runs, briefly, in every other build.
TEST(DDSD7StressTest, ChannelWorkAgainstTheNotificationThread) {
  platform::SystemClock clock;
  platform::NullAudioSink sink(clock);
  TDDSD7 ddsd(&sink, clock);
  ASSERT_TRUE(ddsd.Initialize());
  auto wave = TDDSDWaveData::CreateStream(ddsd, 44100, 16, true, 8192);
  std::atomic<int> refills{0};
  wave->SetNotifyRoutine([&](TDDSDGenWave& w, TDDSDChannel*, uint32_t offset, uint32_t bytes) {
    std::vector<int16_t> fill(bytes / 2, static_cast<int16_t>(refills++));
    w.Write(offset, fill.data(), bytes);
  });
  auto effect = TDDSDWaveData::Create(ddsd, 44100, 16, true, 4000);
  for (int i = 0; i < 150; ++i) {
    TDDSDChannel* channel = ddsd.GetChannel(i % 2);
    channel->SetWaveData(i % 3 == 0 ? effect.get() : wave.get());
    channel->SetVolume(-(i % 10) * 100);
    channel->PlayLooped(static_cast<uint32_t>(i % 4) * 1024);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    (void)channel->GetPosition();
    if (i % 5 == 0) channel->Stop();
  }
  wave.reset();
  effect.reset();
  SUCCEED();
}

// Buffers made without sticky focus play on unheard while the window is in the background,
// and are heard again where they have got to when it comes back; sticky ones never stop
// being heard. Duplicates (the channels) follow their wave.
TEST_F(Device, WithoutStickyFocusTheSoundIsUnheardWhileUnfocused) {
  const auto pcm = Ramp(3000, 11);
  for (const bool sticky : {false, true}) {
    ddsd.StickyFocus = sticky;
    auto wave = StaticWave(pcm);
    TDDSDChannel* channel = ddsd.GetChannel(0);
    channel->SetWaveData(wave.get());
    channel->SetVolume(0);
    channel->PlayOnce(0);
    sink.PumpFrames(1000);
    ddsd.SetFocused(false);
    sink.PumpFrames(1000);
    ddsd.SetFocused(true);
    sink.PumpFrames(1000);
    const std::vector<int16_t> out = sink.Captured();
    ASSERT_EQ(out.size(), 6000u);
    const bool background = std::all_of(out.begin() + 2000, out.begin() + 4000, [](int16_t s) { return s == 0; });
    EXPECT_EQ(background, !sticky);
    EXPECT_TRUE(std::equal(pcm.begin(), pcm.begin() + 2000, out.begin())) << "heard before";
    EXPECT_TRUE(std::equal(pcm.begin() + 4000, pcm.end(), out.begin() + 4000)) << "on where it had got to";
    sink.ClearCaptured();
    channel->Stop();
    channel->SetWaveData(nullptr);
  }
}

}  // namespace
}  // namespace kel
