#include "sound/SoundSystem.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "foundation/SystemData.h"
#include "platform/headless/CaptureAudioSink.h"
#include "platform/headless/ManualClock.h"
#include "sound/WaveDataManager.h"
#include "tests/sound/SoundFixtures.h"

namespace kel {
namespace {

using platform::CaptureAudioSink;
using platform::ManualClock;

using test::U16;
using test::U32;

// A 44100 Hz stereo WAVE of `frames` frames of a recognisable ramp.
std::vector<int16_t> Ramp(size_t frames) {
  std::vector<int16_t> pcm(2 * frames);
  for (size_t i = 0; i < frames; ++i) {
    pcm[2 * i] = static_cast<int16_t>(int(i % 4000) * 5 + 100);
    pcm[2 * i + 1] = static_cast<int16_t>(-pcm[2 * i]);
  }
  return pcm;
}
std::string Wave(const std::vector<int16_t>& pcm) {
  std::string data(reinterpret_cast<const char*>(pcm.data()), pcm.size() * 2);
  std::string fmt = "fmt " + U32(16) + U16(1) + U16(2) + U32(44100) + U32(176400) + U16(4) + U16(16);
  std::string body = "WAVE" + fmt + "data" + U32(uint32_t(data.size())) + data;
  return "RIFF" + U32(uint32_t(body.size())) + body;
}

constexpr int kDeviceChannels = 5;  // four effect channels and the stream
constexpr uint32_t kBufferBytes = 16384;

struct Sound : ::testing::Test {
  ManualClock clock{1000};
  CaptureAudioSink sink{clock};
  TDDSD7 ddsd{&sink, clock};
  std::map<std::string, std::string> files;
  std::unique_ptr<TSoundSystem> sound;
  const std::vector<int16_t> shortPcm = Ramp(3000);
  const std::vector<int16_t> longPcm = Ramp(5 * 44100 + 10);

  void SetUp() override {
    InitSystemConfig();
    CreateWaveDataManager(1 << 24);
    files["se\\short.wav"] = Wave(shortPcm);
    files["se\\long.wav"] = Wave(longPcm);
    for (const char* name : {"plain44s.ogg", "loopendless.ogg", "plain22m.ogg", "rate48s.ogg"})
      files[std::string("bgm\\") + name] = test::ReadFixture(name);
    ddsd.ChannelCount = kDeviceChannels;
    ddsd.SetHaltHandler([](const std::string&) {});
    ASSERT_TRUE(ddsd.Initialize());
    sound = Make();
    clock.Settle(1);
  }
  void TearDown() override {
    clock.Release();
    sound.reset();
    InitSystemConfig();
    CreateWaveDataManager(0);
  }
  std::unique_ptr<TSoundSystem> Make() {
    TSoundDataAccess data;
    data.resolve = [this](std::string_view name) {
      return files.count(std::string(name)) ? std::string(name) : std::string();
    };
    data.open = [this](std::string_view name) -> std::unique_ptr<MemoryStream> {
      auto it = files.find(std::string(name));
      return it == files.end() ? nullptr : std::make_unique<MemoryStream>(it->second);
    };
    return std::make_unique<TSoundSystem>(ddsd, kBufferBytes, data);
  }
  // Lets the notification thread see the cursors, then plays `frames` more.
  void Run(size_t frames) {
    for (size_t done = 0; done < frames; done += 256) {
      clock.Advance(5);
      clock.Settle(1);
      sink.PumpFrames(256);
    }
    clock.Advance(5);
    clock.Settle(1);
  }
  // The first frames of a fixture as the reference decoder gives them, at the mixer's clamp;
  // empty when the file is shorter.
  static std::vector<int32_t> DecodedStart(const char* fixture, size_t frames) {
    test::ReferenceDecoder reference(fixture);
    std::vector<int32_t> decoded;
    if (reference.ok()) reference.DecodeTo(-1, decoded);
    if (decoded.size() < 2 * frames) return {};
    decoded.resize(2 * frames);
    for (int32_t& v : decoded) v = std::clamp(v, -32767, 32767);
    return decoded;
  }
  int32_t Attenuation(int channel) { return ddsd.GetChannel(channel)->Volume(); }
  double Loudness(size_t fromSample) {
    const auto& out = sink.Captured();
    double sum = 0;
    for (size_t i = fromSample; i < out.size(); ++i) sum += std::abs(out[i]);
    return out.size() > fromSample ? sum / double(out.size() - fromSample) : 0;
  }
};

TEST_F(Sound, EffectPlaysItsSoundOnceAndThenStops) {
  TDSoundChannels& fx = sound->Effects();
  EXPECT_EQ(fx.GetCount(), kDeviceChannels - 1);
  ASSERT_TRUE(fx.Load(1, "se\\short.wav", 2, false, 0));
  EXPECT_EQ(fx.GetStatus(1), 1);
  fx.Play(1, false, 0);
  EXPECT_EQ(fx.GetStatus(1), 2);
  sink.PumpFrames(3100);
  std::vector<int16_t> heard(sink.Captured().begin(), sink.Captured().begin() + shortPcm.size());
  EXPECT_EQ(heard, shortPcm);
  EXPECT_EQ(fx.GetStatus(1), 1);
  EXPECT_FALSE(fx.Load(1, "se\\missing.wav", 0, false, 0));
  EXPECT_EQ(fx.GetFileName(1), "se\\short.wav");  // an unknown name changes nothing
}

TEST_F(Sound, EffectRestartsOnlyAfterTheInterval) {
  TDSoundChannels& fx = sound->Effects();
  ASSERT_TRUE(fx.Load(0, "se\\short.wav", 0, false, 0));
  fx.Play(0, false, 0);
  sink.PumpFrames(100);
  clock.Advance(39);
  fx.Play(0, false, 0);  // too soon: carries on
  sink.PumpFrames(100);
  clock.Advance(1);
  fx.Play(0, false, 0);  // 40 ms on: from the start again
  sink.PumpFrames(100);
  const auto& out = sink.Captured();
  std::vector<int16_t> want(shortPcm.begin(), shortPcm.begin() + 400);
  want.insert(want.end(), shortPcm.begin(), shortPcm.begin() + 200);
  EXPECT_EQ(std::vector<int16_t>(out.begin(), out.begin() + 600), want);
}

TEST_F(Sound, EffectVolumeAndGroupsSetTheAttenuationAtPlay) {
  struct Case {
    int32_t volume, group, groupVolume, want;
  } cases[] = {{256, 2, 256, 0}, {128, 2, 256, -424}, {256, 2, 128, -424}, {128, 7, 128, -830},
               {256, 2, 0, -10000}, {0, 2, 256, -10000}, {300, 2, 256, 0}};
  TDSoundChannels& fx = sound->Effects();
  ASSERT_TRUE(fx.Load(0, "se\\short.wav", 0, false, 0));
  for (const Case& c : cases) {
    sound->SetGroupVolume(c.group, c.groupVolume);
    fx.SetGroup(0, c.group);
    fx.SetVolume(0, c.volume);
    clock.Advance(50);
    fx.Play(0, false, 0);
    EXPECT_EQ(Attenuation(0), c.want) << c.volume << " in group " << c.group << " at " << c.groupVolume;
    sound->SetGroupVolume(c.group, 256);
  }
  // A change while playing is heard from the next Play only.
  fx.SetVolume(0, 64);
  EXPECT_EQ(Attenuation(0), 0);
  EXPECT_EQ(fx.GetVolume(0), 64);
}

TEST_F(Sound, SettingsVolumeKindsAndMuteSwitchesFeedGroupsZeroToFifteen) {
  TSystemData config = InitialSystemData();
  config.MulBGMVolume = config.MulVOICEVolume = 256;
  config.ExVolume.fill(256);
  config.SEVolume = 128;
  config.MulSEVolume = 128;
  config.BGMMute = 1;
  config.ExVolume[4] = 200;
  config.ExMute[5] = 1;
  EXPECT_TRUE(sound->ApplyConfigVolumes(config));
  EXPECT_EQ(sound->GroupVolume(0), 0);
  EXPECT_EQ(sound->GroupVolume(1), 256);
  EXPECT_EQ(sound->GroupVolume(2), 64);
  EXPECT_EQ(sound->GroupVolume(7), 200);
  EXPECT_EQ(sound->GroupVolume(8), 0);
  EXPECT_EQ(sound->GroupVolume(16), 256);
  EXPECT_FALSE(sound->ApplyConfigVolumes(config));  // nothing changed
  ASSERT_TRUE(sound->Effects().Load(0, "se\\short.wav", 0, false, 0));
  sound->Effects().Play(0, false, 0);
  EXPECT_EQ(Attenuation(0), -10000);  // BGM muted
}

// Volume settings anywhere in 32 bits: the products are taken wide and clamped to 0..256.
TEST_F(Sound, VolumeSettingsAtTheLimitsOfTheirRange) {
  struct Case {
    int32_t volume, factor, group;
  } cases[] = {
      {2147483647, 256, 256},  {2147483647, 2147483647, 256}, {-2147483647 - 1, 256, 0},
      {2147483647, -2147483647 - 1, 0}, {99999999, 1, 256}, {-99999999, -99999999, 256},
      {512, 64, 128},          {-5, 256, 0},
  };
  for (const Case& c : cases) {
    TSystemData config = InitialSystemData();
    config.BGMVolume = config.VOICEVolume = config.SEVolume = c.volume;
    config.MulBGMVolume = config.MulVOICEVolume = config.MulSEVolume = c.factor;
    config.ExVolume.fill(c.volume);
    sound->ApplyConfigVolumes(config);
    for (int g = 0; g < 3; ++g) EXPECT_EQ(sound->GroupVolume(g), c.group) << c.volume << " x " << c.factor;
    EXPECT_EQ(sound->GroupVolume(3), std::clamp(c.volume, 0, 256)) << c.volume;
  }
}

// The stream buffer's size comes from the settings: bounded on both sides.
TEST(SoundBuffer, StreamBufferSizeIsBounded) {
  ManualClock clock;
  TDDSD7 silent(nullptr, clock);  // no device: the mixer alone shows the size
  for (auto [asked, made] : {std::pair<uint32_t, uint32_t>{0, 16384}, {131072, 131072}, {131075, 131072},
                             {1u << 28, TSSoundChannels::kMaxBufferBytes}, {0xFFFFFFFFu, TSSoundChannels::kMaxBufferBytes}}) {
    TSoundSystem system(silent, asked, TSoundDataAccess{});
    EXPECT_EQ(system.Streams().Mixer().HalfBytes() * 2, made) << asked;
  }
}

TEST_F(Sound, SameNameIsKeptButGeneratedNamesReload) {
  files["$$$tone.wav"] = Wave(shortPcm);
  TDSoundChannels& fx = sound->Effects();
  for (const char* name : {"se\\short.wav", "$$$tone.wav"}) {
    ASSERT_TRUE(fx.Load(0, name, 0, false, 0));
    fx.Play(0, true, 0);
    ASSERT_EQ(fx.GetStatus(0), 3);
    ASSERT_TRUE(fx.Load(0, name, 0, false, 0));
    EXPECT_EQ(fx.GetStatus(0), std::string(name).starts_with("$$$") ? 1 : 3) << name;
    clock.Advance(50);
  }
  EXPECT_EQ(WaveDataManager().IndexOf("$$$tone.wav"), -1);
  EXPECT_GE(WaveDataManager().IndexOf("se\\short.wav"), 0);
}

TEST_F(Sound, InvalidChannelsAreIgnoredAndGettersGiveDefaults) {
  TDSoundChannels& fx = sound->Effects();
  TSSoundChannels& st = sound->Streams();
  for (int c : {-1, fx.GetCount()}) {
    EXPECT_FALSE(fx.Load(c, "se\\short.wav", 0, false, 0));
    fx.Play(c, false, 0);
    fx.SwapChannels(c, 0);
    EXPECT_EQ(fx.GetStatus(c), 0);
    EXPECT_EQ(fx.GetVolume(c), 256);
  }
  for (int c : {-1, st.GetCount()}) {
    EXPECT_FALSE(st.Load(c, "bgm\\plain44s.ogg", 0, false, 0));
    st.Play(c, true);
    st.SetVolume(c, 3, 0);
    EXPECT_EQ(st.GetStatus(c), 0);
    EXPECT_EQ(st.GetVolume(c), 256);
    EXPECT_EQ(st.GetPan(c), 0);
    EXPECT_EQ(st.GetFileName(c), "");
    EXPECT_EQ(st.GetLevel(c, 2), 0.0);
  }
}

TEST_F(Sound, StreamIsHeardThroughTheDeviceAndFadesOut) {
  TSSoundChannels& st = sound->Streams();
  EXPECT_EQ(st.GetCount(), 16);
  ASSERT_TRUE(st.Load(3, "bgm\\loopendless.ogg", 0, false, 0));
  EXPECT_EQ(st.GetStatus(3), 1);
  st.Play(3, true);
  EXPECT_EQ(st.GetStatus(3), 3);
  Run(44100 / 4);
  EXPECT_GT(Loudness(2 * kBufferBytes / 4), 300.0);  // past the first buffer of silence
  uint32_t cursor = 0, size = 0;
  sound->GetBufferPosition(cursor, size);
  EXPECT_EQ(size, kBufferBytes);
  EXPECT_LT(cursor, size);

  st.SetVolume(3, 0, 100);
  Run(44100 / 2);
  EXPECT_NE(st.GetStatus(3), 3);  // a finished fade-out stops the stream
  const size_t tail = sink.Captured().size();
  Run(8192);
  EXPECT_EQ(Loudness(tail), 0.0);

  // Group volumes reach the stream at once when applied.
  ASSERT_TRUE(st.Load(3, "bgm\\loopendless.ogg", 0, true, 0));
  st.SetVolume(3, 256, 0);
  st.Play(3, true);
  sound->SetGroupVolume(0, 0);
  sound->ApplyGroupVolumes();
  Run(kBufferBytes);  // what was mixed before drains
  const size_t muted = sink.Captured().size();
  Run(8192);
  EXPECT_EQ(Loudness(muted), 0.0);
  EXPECT_EQ(st.GetStatus(3), 3);
}

// A stream started by a script is heard from the device's write cursor on, not from the
// next half of the buffer: its first samples are the decoder's first samples, and the
// refills after them go on without a seam. A stop and a restart before the device gets
// there start it over, once.
TEST_F(Sound, AStartedStreamIsHeardFromTheWriteCursorOn) {
  constexpr size_t kLead = 256, kCompared = 3 * kBufferBytes / 4;
  sink.SetLead(kLead);
  const std::vector<int32_t> expected = DecodedStart("plain44s.ogg", kCompared);
  ASSERT_EQ(expected.size(), 2 * kCompared);
  TSSoundChannels& st = sound->Streams();
  ASSERT_TRUE(st.Load(0, "bgm\\plain44s.ogg", 0, false, 0));
  struct Case {
    const char* name;
    int starts;
  };
  for (const Case& c : {Case{"started", 1}, Case{"started, stopped and started again", 2}}) {
    SCOPED_TRACE(c.name);
    st.Stop(0);
    Run(3 * kBufferBytes / 4);  // refilled with silence since
    const size_t at = sink.Captured().size() / 2;
    for (int i = 0; i < c.starts; ++i) {
      if (i > 0) st.Stop(0);
      st.Play(0, false);
    }
    sound->MixStarts();  // the end of the script's frame
    Run(kCompared + kLead);
    const std::vector<int16_t>& out = sink.Captured();
    ASSERT_GE(out.size(), 2 * (at + kLead + kCompared));
    // What the device had taken ahead stays as it was; the stream begins right after.
    EXPECT_TRUE(std::all_of(out.begin() + 2 * long(at), out.begin() + 2 * long(at + kLead),
                            [](int16_t v) { return v == 0; }));
    const std::vector<int32_t> heard(out.begin() + 2 * long(at + kLead), out.begin() + 2 * long(at + kLead + kCompared));
    EXPECT_EQ(heard, expected);
  }
  // Started and stopped before the device gets there: nothing is heard.
  st.Stop(0);
  Run(3 * kBufferBytes / 4);
  const size_t at = sink.Captured().size();
  st.Play(0, false);
  st.Stop(0);
  sound->MixStarts();
  Run(kBufferBytes / 2);
  EXPECT_EQ(Loudness(at), 0.0);
}

// What a script's frame does to a stream after starting it belongs to the start: a fade-in
// from silence is heard, a volume set on the next line is the volume of the first sample,
// and a stream left silent pauses as a finished fade-out does.
TEST_F(Sound, TheLinesAfterAStartAreHeardFromItsFirstSample) {
  constexpr size_t kLead = 256, kCompared = 3 * kBufferBytes / 4;
  sink.SetLead(kLead);
  const std::vector<int32_t> decoded = DecodedStart("plain44s.ogg", kCompared);
  ASSERT_EQ(decoded.size(), 2 * kCompared);
  TSSoundChannels& st = sound->Streams();
  ASSERT_TRUE(st.Load(0, "bgm\\plain44s.ogg", 0, false, 0));
  enum Heard { kSilent, kHalf, kRising };
  struct Case {
    const char* name;
    std::function<void()> frame;
    Heard heard;
    int status;  // after the frame
  };
  const Case cases[] = {
      {"faded in from silence",
       [&] {
         st.SetVolume(0, 0, 0);
         st.Play(0, false);
         st.SetVolume(0, 256, 2000);
       },
       kRising, 2},
      {"turned down on the next line",
       [&] {
         st.Play(0, false);
         st.SetVolume(0, 128, 0);
       },
       kHalf, 2},
      {"started silent", [&] {
         st.SetVolume(0, 0, 0);
         st.Play(0, false);
       },
       kSilent, 1},
      {"silenced on the next line",
       [&] {
         st.Play(0, false);
         st.SetVolume(0, 0, 0);
       },
       kSilent, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    st.Stop(0);
    st.SetVolume(0, 256, 0);
    Run(3 * kBufferBytes / 4);
    const size_t at = sink.Captured().size() / 2 + kLead;
    c.frame();
    sound->MixStarts();
    EXPECT_EQ(st.GetStatus(0), c.status);
    Run(kCompared + kLead);
    const std::vector<int16_t>& out = sink.Captured();
    ASSERT_GE(out.size(), 2 * (at + kCompared));
    const std::vector<int32_t> heard(out.begin() + 2 * long(at), out.begin() + 2 * long(at + kCompared));
    if (c.heard == kSilent) {
      EXPECT_TRUE(std::all_of(heard.begin(), heard.end(), [](int32_t v) { return v == 0; }));
    } else if (c.heard == kHalf) {
      std::vector<int32_t> half(decoded);
      for (int32_t& v : half) v = v * 128 / 256;
      EXPECT_EQ(heard, half);
    } else {
      // Louder in the last quarter than in the first, never above the decode.
      const auto sum = [](const std::vector<int32_t>& v, size_t from, size_t to) {
        double s = 0;
        for (size_t i = from; i < to; ++i) s += std::abs(v[i]);
        return s;
      };
      const size_t q = heard.size() / 4;
      const double first = sum(heard, 0, q) / sum(decoded, 0, q), last = sum(heard, 3 * q, 4 * q) / sum(decoded, 3 * q, 4 * q);
      EXPECT_GT(first, 0.0);
      EXPECT_GT(last, 2 * first);
      EXPECT_LT(last, 0.2);  // 0.28 s into a two-second fade
      for (size_t i = 0; i < heard.size(); ++i) ASSERT_LE(std::abs(heard[i]), std::abs(decoded[i])) << i;
    }
  }
}

// A music file at a rate the mixer does not take loads, and its channel pauses when played:
// the other channels play on.
TEST_F(Sound, AStreamOfAnUnsupportedRatePausesItsChannelOnly) {
  TSSoundChannels& st = sound->Streams();
  ASSERT_TRUE(st.Load(1, "bgm\\rate48s.ogg", 0, false, 0));
  ASSERT_TRUE(st.Load(2, "bgm\\loopendless.ogg", 0, false, 0));
  st.Play(1, true);
  st.Play(2, true);
  Run(2 * kBufferBytes / 4);
  EXPECT_EQ(st.GetStatus(1), 1);
  EXPECT_EQ(st.GetStatus(2), 3);
  EXPECT_GT(Loudness(0), 0.0);
  // Without the other channel: silence.
  st.Stop(2);
  Run(kBufferBytes);
  const size_t from = sink.Captured().size();
  Run(8192);
  EXPECT_EQ(Loudness(from), 0.0);
  EXPECT_EQ(st.GetStatus(1), 1);
}

// A refill whose half the play cursor has already run into is dropped rather than written
// under the cursor: that half plays what it held before, sample for sample.
TEST_F(Sound, ARefillOvertakenByTheCursorIsDropped) {
  constexpr size_t kFrames = kBufferBytes / 4, kHalfFrames = kFrames / 2, kInto = 512;
  int mixes = 0;
  size_t after = 0;  // the frame the card had reached when the late half was ready
  // The fourth mix takes so long that the card plays into the half it is for (the half the
  // cursor is not in).
  sound->SetMixCallback([&](const void*, uint32_t) {
    if (++mixes != 4) return;
    uint32_t cursor = 0, size = 0;
    sound->GetBufferPosition(cursor, size);
    const size_t play = cursor / 4, target = (play < kHalfFrames ? kHalfFrames : kFrames) + kInto;
    sink.PumpFrames(target - play);
    after = sink.Captured().size() / 2;
  });
  TSSoundChannels& st = sound->Streams();
  ASSERT_TRUE(st.Load(0, "bgm\\loopendless.ogg", 0, false, 0));
  st.Play(0, true);
  Run(8 * kHalfFrames);
  sound->SetMixCallback(nullptr);
  ASSERT_GT(after, kFrames);
  const std::vector<int16_t>& out = sink.Captured();
  ASSERT_GE(out.size(), 2 * (after + kHalfFrames));
  // The rest of the half plays as it did one buffer earlier: the late mix never reached it.
  const auto earlier = out.begin() + 2 * static_cast<long>(after - kFrames);
  const auto now = out.begin() + 2 * static_cast<long>(after);
  const long span = 2 * static_cast<long>(kHalfFrames - kInto);
  EXPECT_TRUE(std::equal(now, now + span, earlier));
  EXPECT_GT(std::count_if(earlier, earlier + span, [](int16_t v) { return v != 0; }), span / 2);
  // The next half is new sound again.
  EXPECT_FALSE(std::equal(now + span, now + span + 2 * static_cast<long>(kHalfFrames), earlier + span));
}

// Switching the sound on again starts a device that stopped pulling meanwhile, and the
// stream goes on from where the buffer stood.
TEST_F(Sound, SetActiveResumesAStoppedDevice) {
  TSSoundChannels& st = sound->Streams();
  ASSERT_TRUE(st.Load(0, "bgm\\loopendless.ogg", 0, false, 0));
  st.Play(0, true);
  Run(2 * kBufferBytes / 4);
  uint32_t cursor = 0, size = 0;
  sound->GetBufferPosition(cursor, size);
  sound->SetActive(false);
  sink.Close();
  const size_t closed = sink.Captured().size();
  Run(8192);
  EXPECT_EQ(sink.Captured().size(), closed);
  sound->SetActive(true);
  EXPECT_TRUE(sink.IsOpen());
  uint32_t resumed = 0;
  sound->GetBufferPosition(resumed, size);
  EXPECT_EQ(resumed, cursor & ~3u);
  Run(kBufferBytes / 2);
  EXPECT_GT(sink.Captured().size(), closed);
  EXPECT_GT(Loudness(closed), 300.0);
  EXPECT_EQ(st.GetStatus(0), 3);
}

TEST_F(Sound, InactiveSoundIsSilentAndStopsEffects) {
  ASSERT_TRUE(sound->Streams().Load(0, "bgm\\loopendless.ogg", 0, false, 0));
  sound->Streams().Play(0, true);
  ASSERT_TRUE(sound->Effects().Load(0, "se\\long.wav", 0, false, 0));
  sound->Effects().Play(0, true, 0);
  sound->SetActive(false);
  EXPECT_EQ(sound->Effects().GetStatus(0), 1);
  const size_t from = sink.Captured().size();
  Run(8192);
  EXPECT_EQ(Loudness(from), 0.0);
  sound->SetActive(true);
  Run(2 * kBufferBytes / 4);
  EXPECT_GT(Loudness(from), 0.0);
}

TEST_F(Sound, NamesOnlyRecordsAndReplaysGroupZeroPlays) {
  SystemConfig().NamesOnlyMode = 1;
  TDSoundChannels& fx = sound->Effects();
  TSSoundChannels& st = sound->Streams();
  EXPECT_TRUE(fx.Load(0, "se\\long.wav", 0, false, 0));
  fx.Play(0, true, 0);
  EXPECT_TRUE(fx.Load(1, "se\\short.wav", 2, false, 0));
  fx.Play(1, true, 0);
  EXPECT_TRUE(st.Load(0, "bgm\\plain44s.ogg", 0, false, 0));
  st.Play(0, true);
  st.SetVolume(0, 100, 0);
  EXPECT_TRUE(st.Load(1, "bgm\\plain22m.ogg", 1, false, 0));
  st.Play(1, false);
  EXPECT_EQ(fx.GetStatus(0), 0);
  EXPECT_EQ(fx.GetFileName(0), "");
  EXPECT_EQ(st.GetStatus(0), 0);

  SystemConfig().NamesOnlyMode = 0;
  sound->ReplayRequests();
  EXPECT_EQ(fx.GetStatus(0), 3);
  EXPECT_EQ(fx.GetStatus(1), 1);  // loaded, but not group 0
  EXPECT_EQ(fx.GetFileName(1), "se\\short.wav");
  EXPECT_EQ(st.GetStatus(0), 3);
  EXPECT_EQ(st.GetVolume(0), 100);
  EXPECT_EQ(st.GetStatus(1), 1);
  EXPECT_EQ(st.GetFileName(1), "bgm\\plain22m.ogg");

  // Replayed requests are spent; a channel the skip left alone is untouched.
  st.Stop(0);
  sound->ReplayRequests();
  EXPECT_EQ(st.GetStatus(0), 1);
  EXPECT_EQ(st.GetFileName(0), "bgm\\plain44s.ogg");
}

// A skip that only plays, stops or sets the volume of a loaded stream records no name; its
// replay keeps the channel's stream.
TEST_F(Sound, ReplayWithoutANameKeepsTheStream) {
  TSSoundChannels& st = sound->Streams();
  struct Case {
    const char* what;
    std::function<void()> request;
    int status;
    int32_t volume;
  } cases[] = {
      {"play", [&] { st.Play(2, true); }, 3, 256},
      {"volume", [&] { st.SetVolume(2, 90, 0); }, 1, 90},
      {"stop", [&] { st.Stop(2); }, 1, 256},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(st.Load(2, "bgm\\plain44s.ogg", 0, true, 0));
    st.SetVolume(2, 256, 0);
    SystemConfig().NamesOnlyMode = 1;
    c.request();
    SystemConfig().NamesOnlyMode = 0;
    sound->ReplayRequests();
    EXPECT_EQ(st.GetFileName(2), "bgm\\plain44s.ogg");
    EXPECT_EQ(st.GetStatus(2), c.status);
    EXPECT_EQ(st.GetVolume(2), c.volume);
    st.Stop(2);
  }
}

// A file that fails to open closes the channel's stream and leaves no name behind, so that
// loading it again is tried again and fails again, rather than answering true on nothing.
TEST_F(Sound, AFailedOpenLeavesNoName) {
  TSSoundChannels& st = sound->Streams();
  const std::string good = files["bgm\\plain44s.ogg"];
  ASSERT_TRUE(st.Load(4, "bgm\\plain44s.ogg", 0, false, 0));
  files["bgm\\plain44s.ogg"] = good.substr(0, 100);  // damaged since
  EXPECT_FALSE(st.Load(4, "bgm\\plain44s.ogg", 0, true, 0));
  EXPECT_EQ(st.GetStatus(4), 0);
  EXPECT_EQ(st.GetFileName(4), "");
  EXPECT_FALSE(st.Load(4, "bgm\\plain44s.ogg", 0, false, 0));
  EXPECT_EQ(st.GetFileName(4), "");
  files["bgm\\plain44s.ogg"] = good;  // repaired: the plain load opens it
  EXPECT_TRUE(st.Load(4, "bgm\\plain44s.ogg", 0, false, 0));
  EXPECT_EQ(st.GetStatus(4), 1);
}

TEST_F(Sound, SwapChannelsExchangesEverything) {
  TDSoundChannels& fx = sound->Effects();
  TSSoundChannels& st = sound->Streams();
  ASSERT_TRUE(fx.Load(0, "se\\long.wav", 3, false, 0));
  fx.SetVolume(0, 77);
  fx.Play(0, true, 0);
  fx.SwapChannels(0, 2);
  EXPECT_EQ(fx.GetFileName(2), "se\\long.wav");
  EXPECT_EQ(fx.GetVolume(2), 77);
  EXPECT_EQ(fx.GetDataSize(2), longPcm.size() * 2);
  EXPECT_EQ(fx.GetStatus(0), 0);
  ASSERT_TRUE(st.Load(5, "bgm\\plain44s.ogg", 1, false, 0));
  st.Play(5, true);
  st.SwapChannels(5, 9);
  EXPECT_EQ(st.GetStatus(9), 3);
  EXPECT_EQ(st.GetVolumeGroup(9), 1);
  EXPECT_EQ(st.GetStatus(5), 0);
  EXPECT_EQ(st.GetFileName(9), "bgm\\plain44s.ogg");
}

uint32_t Le32(const std::string& b, size_t at) {
  uint32_t v;
  std::memcpy(&v, b.data() + at, 4);
  return v;
}
float LeF(const std::string& b, size_t at) {
  float v;
  std::memcpy(&v, b.data() + at, 4);
  return v;
}

TEST_F(Sound, SaveRecordsAreByteExact) {
  TDSoundChannels& fx = sound->Effects();
  TSSoundChannels& st = sound->Streams();
  ASSERT_TRUE(fx.Load(1, "se\\long.wav", 2, false, 0x55));
  fx.SetVolume(1, 200);
  fx.Play(1, true, 0);
  ASSERT_TRUE(st.Load(2, "bgm\\plain44s.ogg", 1, false, 9));
  st.SetVolume(2, 128, 300);
  st.SetPan(2, -400, 20);
  st.SetAGC(2, 255, 50, 128, 7);
  st.SetEqualizer4(2, {256, 256, 256, 0}, 0);
  st.Play(2, false);
  MemoryStream out;
  ASSERT_TRUE(sound->SaveToStream(out));
  const std::string& b = out.Bytes();
  ASSERT_EQ(b.size(), 4 * kEffectRecordBytes + 16 * kStreamRecordBytes);

  std::string fx1 = b.substr(kEffectRecordBytes, kEffectRecordBytes);
  std::string want(kEffectRecordBytes, '\0');
  want[0] = 11;
  want.replace(1, 11, "se\\long.wav");
  want.replace(128, 4, U32(200));
  want[132] = 3;
  want.replace(133, 4, U32(2));
  want.replace(137, 4, U32(0x55));
  EXPECT_EQ(fx1, want);
  EXPECT_EQ(b.substr(0, kEffectRecordBytes), std::string(kEffectRecordBytes, '\0').replace(128, 4, U32(256)));

  const std::string s2 = b.substr(4 * kEffectRecordBytes + 2 * kStreamRecordBytes, kStreamRecordBytes);
  EXPECT_EQ(s2.substr(0, 17), std::string("\x10") + "bgm\\plain44s.ogg");
  EXPECT_EQ(Le32(s2, 128), 128u);
  EXPECT_EQ(Le32(s2, 132), 300u);
  EXPECT_EQ(s2[144], 2);
  EXPECT_EQ(LeF(s2, 145), 1.0f);
  EXPECT_LT(LeF(s2, 145 + 4 * 255), 0.01f);
  EXPECT_EQ(Le32(s2, 1169), 1u);
  EXPECT_EQ(Le32(s2, 1173), 9u);
  EXPECT_EQ(Le32(s2, 1177), 128u);
  EXPECT_EQ(Le32(s2, 1185), 50u);
  EXPECT_EQ(Le32(s2, 1189), 256u);
  EXPECT_EQ(Le32(s2, 1193), 7u);
  EXPECT_EQ(Le32(s2, 1201), 20u);
  EXPECT_EQ(s2.substr(1205), std::string(108, '\0'));
  // The pan is the stream's current pan, still on its way to the left.
  EXPECT_LE(int32_t(Le32(s2, 1197)), 0);

  // An empty streamed record: flat equaliser, full volume.
  const std::string s0 = b.substr(4 * kEffectRecordBytes, kStreamRecordBytes);
  std::string empty(kStreamRecordBytes, '\0');
  empty.replace(128, 4, U32(256));
  for (int i = 0; i < 256; ++i) empty.replace(145 + 4 * i, 4, "\x00\x00\x80\x3f", 4);
  EXPECT_EQ(s0, empty);
}

TEST_F(Sound, LoadResumesWithTheRestoreRules) {
  TDSoundChannels& fx = sound->Effects();
  TSSoundChannels& st = sound->Streams();
  ASSERT_TRUE(fx.Load(0, "se\\short.wav", 2, false, 0));
  fx.Play(0, false, 0);  // once and short: stays stopped
  ASSERT_TRUE(fx.Load(1, "se\\long.wav", 2, false, 0));
  fx.Play(1, false, 0);  // once and longer than 5 s: restarts
  ASSERT_TRUE(fx.Load(2, "se\\short.wav", 2, false, 0));
  fx.Play(2, true, 0);  // looped: restarts
  MemoryStream pcm(std::string(reinterpret_cast<const char*>(shortPcm.data()), shortPcm.size() * 2));
  ASSERT_TRUE(fx.LoadFromMemory(3, &pcm, "anim.wav", 2, false));
  fx.Play(3, true, 0);
  ASSERT_TRUE(st.Load(4, "bgm\\loopendless.ogg", 0, false, 0));
  st.SetVolume(4, 200, 0);
  st.SetPan(4, 128, 0);
  st.Play(4, true);
  st.SetPosition(4, 700);
  MemoryStream saved;
  ASSERT_TRUE(sound->SaveToStream(saved));

  sound->Clear();
  ASSERT_TRUE(st.Load(4, "bgm\\plain22m.ogg", 0, false, 0));
  st.Play(4, false);
  saved.Seek(0, SeekOrigin::Begin);
  ASSERT_TRUE(sound->LoadFromStream(saved));
  TDSoundChannels& fx2 = sound->Effects();
  TSSoundChannels& st2 = sound->Streams();
  EXPECT_EQ(fx2.GetStatus(0), 1);
  EXPECT_EQ(fx2.GetStatus(1), 2);
  EXPECT_EQ(fx2.GetStatus(2), 3);
  EXPECT_EQ(fx2.GetStatus(3), 0);
  EXPECT_EQ(fx2.GetFileName(3), "");
  EXPECT_EQ(st2.GetStatus(4), 3);
  EXPECT_EQ(st2.GetVolume(4), 200);
  EXPECT_EQ(st2.GetPan(4), 128);
  EXPECT_NEAR(st2.GetDecodePosition(4), 700.0, 30.0);
  Run(2048);
  EXPECT_GT(st2.GetVolume(4), 0);
  // Fading in over two seconds: the first rendered block is far below the target.
  TOggData* stream = st2.Mixer().Channel(4);
  ASSERT_NE(stream, nullptr);
  EXPECT_LT(stream->GetCurrentVolume(), 200 / 256.0 * 0.5);

  MemoryStream cut(saved.Bytes().substr(0, 100));
  EXPECT_FALSE(sound->LoadFromStream(cut));
}

TEST(SoundCallBack, AddRemoveAndCallInOrder) {
  TSSoundCallBack list;
  std::vector<int> calls;
  auto routine = [](void* data, int32_t* mix, uint32_t frames, int32_t syncMs, void*) {
    auto* log = static_cast<std::vector<int>*>(data);
    log->push_back(int(frames) + syncMs);
    mix[0] += 1;
  };
  std::vector<int> other;
  list.Add(routine, &calls);
  list.Add(routine, &other);
  list.Remove(routine, nullptr);  // not registered: nothing changes
  EXPECT_EQ(list.Count(), 2);
  int32_t mix[2] = {0, 0};
  list.CallAll(mix, 10, true, 5, nullptr);
  EXPECT_EQ(calls, std::vector<int>{15});
  EXPECT_EQ(other, std::vector<int>{15});
  EXPECT_EQ(mix[0], 2);
  list.Remove(routine, &calls);
  list.CallAll(mix, 1, false, 0, nullptr);
  EXPECT_EQ(calls.size(), 1u);
  EXPECT_EQ(other.size(), 2u);
}

}  // namespace
}  // namespace kel
