#include "animation/KelDirectShowPlayer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "animation/KelFlashLib.h"
#include "foundation/SystemData.h"
#include "graphics/ARGB8888.h"
#include "graphics/ARGB8888CellDraw.h"
#include "platform/MovieDecoder.h"
#include "platform/headless/VirtualClock.h"
#include "sound/NullSound.h"
#include "tests/support/TempDir.h"
#include "platform/headless/CaptureAudioSink.h"
#include "platform/headless/ManualClock.h"
#include "sound/DDSD7.h"
#include "tools/FfmpegMovieWriter.h"
#include "tools/OggToneWriter.h"

namespace kel {
namespace {

using D = TKelDirectShowPlayer;

// Frames at 25 a second that flash white with a beep under each flash.
constexpr int32_t kFlashFps = 25;
const std::vector<int32_t> kFlashes = {10, 35, 60, 85};

// One second of 64 x 48 pictures at 30 a second with a 22050 Hz tone; a silent 16 x 16
// movie of 320 one-second frames; four seconds of flashes and beeps; 1.5 s of a tone in
// Ogg Vorbis, sound alone.
const test::TempDir& Movies() {
  static const test::TempDir dir;
  static const bool made = [] {
    std::string error;
    tools::FfmpegMovieSettings settings;
    settings.rate = 22050;
    EXPECT_TRUE(tools::WriteFfmpegMovie(dir / "a.avi", settings, error)) << error;
    tools::FfmpegMovieSettings longer;
    longer.width = longer.height = 16;
    longer.fps = 1;
    longer.frames = 320;
    longer.withSound = false;
    EXPECT_TRUE(tools::WriteFfmpegMovie(dir / "long.avi", longer, error)) << error;
    tools::FfmpegMovieSettings marks;
    marks.fps = kFlashFps;
    marks.frames = 100;
    marks.tone = 1000;
    marks.flashes = kFlashes;
    EXPECT_TRUE(tools::WriteFfmpegMovie(dir / "marks.avi", marks, error)) << error;
    tools::ToneDesc tone;
    tone.frames = 44100 * 3 / 2;
    dir.Write("tone.ogg", tools::EncodeToneOgg(tone));
    return true;
  }();
  (void)made;
  return dir;
}

struct DirectShowRig {
  DirectShowRig() {
    SystemConfig().MovieDecoder = 1;
    SystemConfig().ExVolume[12] = 256;
    SystemConfig().ExMute[12] = 0;
    D::Environment env;
    env.findMovie = [](std::string_view name) -> std::optional<std::filesystem::path> {
      std::filesystem::path p = Movies() / std::string(name);
      if (!std::filesystem::exists(p)) return std::nullopt;
      return p;
    };
    env.sound = &sound;
    env.clock = &clock;
    player = std::make_unique<D>(std::move(env));
  }
  platform::VirtualClock clock{5000};
  NullSound sound;
  std::unique_ptr<D> player;
};

// A sound system on a device that a test takes frame by frame, as kelrun's is: each Step
// moves the clock, lets the movie's buffer refill and takes the output due.
class DeviceSound : public NullSound {
 public:
  explicit DeviceSound(TDDSD7& ddsd) : ddsd_(ddsd) {}
  TDDSD7* Component() override { return &ddsd_; }

 private:
  TDDSD7& ddsd_;
};

struct HeardRig : DirectShowRig {
  HeardRig() {
    ddsd.SetPolledByOwner(true);
    ddsd.ChannelCount = 16;
    EXPECT_TRUE(ddsd.Initialize());
    openedAt = clock.NowMs();
    D::Environment env;
    env.findMovie = [](std::string_view name) -> std::optional<std::filesystem::path> { return Movies() / std::string(name); };
    env.sound = &heard;
    env.clock = &clock;
    player = std::make_unique<D>(std::move(env));
  }
  ~HeardRig() { player.reset(); }
  void Step(uint32_t ms) {
    for (uint32_t done = 0; done < ms; done += 5) {
      clock.Advance(5);
      ddsd.PollStreams();
      capture.Pump();
    }
  }
  // The clock's time when the captured frame was taken.
  double HeardAt(size_t frame) const { return openedAt + static_cast<double>(frame) * 1000.0 / 44100.0; }
  const std::vector<int16_t>& Out() const { return capture.Captured(); }

  platform::CaptureAudioSink capture{clock};
  TDDSD7 ddsd{&capture, clock};
  DeviceSound heard{ddsd};
  uint32_t openedAt = 0;
};

// Where beeps begin: a loud left sample after at least 20 ms without one.
std::vector<size_t> Onsets(const std::vector<int16_t>& out) {
  std::vector<size_t> onsets;
  size_t quiet = 882;
  for (size_t i = 0; 2 * i < out.size(); ++i) {
    const bool loud = std::abs(out[2 * i]) > 1000;
    if (loud && quiet >= 882) onsets.push_back(i);
    quiet = loud ? 0 : quiet + 1;
  }
  return onsets;
}

bool Loud(const std::vector<int16_t>& out, size_t from) {
  for (size_t i = 2 * from; i < out.size(); ++i)
    if (std::abs(out[i]) > 1000) return true;
  return false;
}

TEST(KelDirectShowPlayerTest, PlaysToItsEndAndReportsStoppedThere) {
  DirectShowRig r;
  ASSERT_TRUE(r.player->LoadMovie("a.avi"));
  EXPECT_EQ(r.player->GetLength(), 1000);
  EXPECT_EQ(r.player->Get(D::kWidth), 64);
  EXPECT_EQ(r.player->GetState(), 0);
  r.player->Play();
  EXPECT_EQ(r.player->GetState(), 2);
  r.clock.Advance(400);
  EXPECT_EQ(r.player->GetPosition(), 400);
  r.player->Pause();
  r.clock.Advance(400);
  EXPECT_EQ(r.player->GetPosition(), 400);
  EXPECT_EQ(r.player->GetState(), 1);
  r.player->Play();
  r.clock.Advance(700);  // past the end: still running underneath, reported stopped
  EXPECT_EQ(r.player->GetState(), 0);
  EXPECT_EQ(r.player->GetPosition(), 1000);
}

// The peak of what was heard from frame `from` on.
int Peak(const std::vector<int16_t>& out, size_t from) {
  int peak = 0;
  for (size_t i = 2 * from; i < out.size(); ++i) peak = std::max(peak, std::abs(int{out[i]}));
  return peak;
}

TEST(KelDirectShowPlayerTest, SoundIsResampledAndFollowsTheVolumeKind) {
  HeardRig r;
  ASSERT_TRUE(r.player->LoadMovie("a.avi"));
  r.Step(100);
  EXPECT_EQ(Peak(r.Out(), 0), 0);  // not yet playing
  r.player->Play();
  size_t from = r.Out().size() / 2;
  r.Step(100);
  const int peak = Peak(r.Out(), from);
  EXPECT_NEAR(peak, 12000, 600);  // the tone's amplitude, at full volume
  SystemConfig().ExMute[12] = 1;  // kind 15 muted: silent whatever the movie's own volume
  r.player->SetVolume(255);
  from = r.Out().size() / 2;
  r.Step(100);
  EXPECT_EQ(Peak(r.Out(), from), 0);
  SystemConfig().ExMute[12] = 0;
  r.player->SetVolume(128);
  from = r.Out().size() / 2;
  r.Step(100);
  const int quieter = Peak(r.Out(), from);
  EXPECT_LT(quieter, peak);
  EXPECT_GT(quieter, 0);
}

// Each flash is seen within a frame of its beep being heard, and at its own time, through
// a play, a pause and a resume, and a seek while playing.
TEST(KelDirectShowPlayerTest, PictureMeetsItsSoundThroughPlayPauseResumeAndSeek) {
  HeardRig r;
  ASSERT_TRUE(r.player->LoadMovie("marks.avi"));
  ASSERT_EQ(r.player->GetLength(), 4000);
  const double period = 1000.0 / kFlashFps;
  std::vector<double> seen;        // clock times a flash first showed
  std::vector<int32_t> seenWhere;  // the movie's position then
  bool white = false;
  TARGB8888CellDraw draw;
  draw.SetSize(64, 48);
  const auto run = [&](uint32_t ms) {
    for (uint32_t t = 0; t < ms; t += 5) {
      r.Step(5);
      draw.ClearLogs();
      r.player->Draw(&draw, 0xFFFFFFFF);
      const bool now = draw.FrameLog().Count() == 1 && (r.player->FrameImage().GetPixel(32, 24) & 0xFF) > 128;
      if (now && !white) {
        seen.push_back(r.clock.NowMs());
        seenWhere.push_back(r.player->GetPosition());
      }
      white = now;
    }
  };
  r.player->Play();
  run(1000);
  r.player->Pause();
  const int32_t pausedAt = r.player->GetPosition();
  EXPECT_NEAR(pausedAt, 1000, period);
  const size_t pausedFrom = r.Out().size() / 2;
  run(600);
  EXPECT_FALSE(Loud(r.Out(), pausedFrom)) << "sound heard while paused";
  EXPECT_EQ(r.player->GetPosition(), pausedAt);
  r.player->Play();
  run(900);
  r.player->Seek(3200);  // past the third flash
  run(1000);
  EXPECT_EQ(r.player->GetState(), 0);
  EXPECT_EQ(r.player->GetPosition(), 4000);

  const std::vector<size_t> beeps = Onsets(r.Out());
  const std::vector<int32_t> expected = {kFlashes[0] * 40, kFlashes[1] * 40, kFlashes[3] * 40};
  ASSERT_EQ(seen.size(), expected.size());
  ASSERT_EQ(beeps.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_NEAR(seen[i], r.HeardAt(beeps[i]), period) << "flash " << i;
    EXPECT_NEAR(seenWhere[i], expected[i], period) << "flash " << i;
  }
}

// A stop ("i" frees the player, "s" pauses it) silences the sound at once, not a buffer later.
TEST(KelDirectShowPlayerTest, ClearAndPauseSilenceTheSoundAtOnce) {
  HeardRig r;
  ASSERT_TRUE(r.player->LoadMovie("a.avi"));
  r.player->Play();
  r.Step(300);
  r.player->Pause();
  size_t from = r.Out().size() / 2;
  r.Step(200);
  EXPECT_FALSE(Loud(r.Out(), from));
  r.player->Play();
  from = r.Out().size() / 2;
  r.Step(100);
  EXPECT_NEAR(Peak(r.Out(), from), 12000, 600);  // resumed
  r.player->Clear();
  from = r.Out().size() / 2;
  r.Step(200);
  EXPECT_FALSE(Loud(r.Out(), from));
}

// As in the player: the buffer refilled on its notification thread while the main thread
// plays, seeks, pauses and frees the movie (the thread sanitizer's run watches the locks).
TEST(KelDirectShowPlayerTest, SoundOnItsOwnThreadFollowsEveryCommand) {
  platform::ManualClock clock{5000};
  platform::CaptureAudioSink capture{clock};
  TDDSD7 ddsd{&capture, clock};
  ddsd.ChannelCount = 16;
  ASSERT_TRUE(ddsd.Initialize());
  DeviceSound sound{ddsd};
  D::Environment env;
  env.findMovie = [](std::string_view name) -> std::optional<std::filesystem::path> { return Movies() / std::string(name); };
  env.sound = &sound;
  env.clock = &clock;
  D player(std::move(env));
  ASSERT_TRUE(player.LoadMovie("a.avi"));
  const auto step = [&](uint32_t ms) {
    for (uint32_t t = 0; t < ms; t += 5) {
      clock.Advance(5);
      clock.Settle(1);  // the notification thread has polled and sleeps again
      capture.Pump();
    }
  };
  const auto heard = [&] { return capture.Captured().size() / 2; };
  player.Play();
  step(300);
  EXPECT_NEAR(player.GetPosition(), 300, 10);
  EXPECT_NEAR(Peak(capture.Captured(), 0), 12000, 600);
  player.Seek(100);
  step(100);
  EXPECT_NEAR(player.GetPosition(), 200, 10);
  player.Pause();
  size_t from = heard();
  step(100);
  EXPECT_FALSE(Loud(capture.Captured(), from));
  EXPECT_NEAR(player.GetPosition(), 200, 10);
  player.Play();
  from = heard();
  step(100);
  EXPECT_NEAR(Peak(capture.Captured(), from), 12000, 600);
  clock.Release();  // the thread's sleeps end, so that freeing the movie can join it
  player.Clear();
  from = heard();
  clock.Advance(100);
  capture.Pump();
  EXPECT_FALSE(Loud(capture.Captured(), from));
}

// A file of sound alone has its sound's length, and ends there: "?p" falls to 0 and "?sk"
// stops at "tt".
TEST(KelDirectShowPlayerTest, SoundAloneEndsWithItsSound) {
  HeardRig r;
  ASSERT_TRUE(r.player->LoadMovie("tone.ogg"));
  EXPECT_EQ(r.player->GetLength(), 1500);
  r.player->Play();
  r.Step(500);
  EXPECT_EQ(r.player->GetState(), 2);
  EXPECT_NEAR(r.player->GetPosition(), 500, 10);
  r.Step(1500);
  EXPECT_EQ(r.player->GetState(), 0);
  EXPECT_EQ(r.player->GetPosition(), 1500);
  EXPECT_TRUE(Loud(r.Out(), 0));
}

TEST(KelDirectShowPlayerTest, SeeksPastTheRangeOfTenThousandthsInThirtyTwoBits) {
  DirectShowRig r;
  ASSERT_TRUE(r.player->LoadMovie("long.avi"));
  ASSERT_GE(r.player->GetLength(), 310000);
  r.player->Seek(300000);
  EXPECT_EQ(r.player->GetPosition(), 300000);
  r.player->Pause();
  TARGB8888CellDraw draw;
  draw.SetSize(640, 480);
  r.player->Draw(&draw, 0xFFFFFFFF);
  ASSERT_EQ(draw.FrameLog().Count(), 1u);
  // The frame of 300 s: the pattern's moving bar stands where frame 300 has it.
  const TARGB8888& frame = r.player->FrameImage();
  EXPECT_EQ(frame.GetWidth(), 16);
  const int32_t bar = (300 * 7) % 16;
  EXPECT_GT(frame.GetPixel(static_cast<float>(bar), 8) & 0xFF, 200u);
  EXPECT_EQ(frame.GetPixel(static_cast<float>(bar), 8) >> 24, 255u);
}

TEST(KelDirectShowPlayerTest, DrawsOnlyWhileRunningOrPaused) {
  DirectShowRig r;
  ASSERT_TRUE(r.player->LoadMovie("a.avi"));
  r.player->SetPos(10, 20, 300);
  r.player->SetSize(128, 96);
  r.player->Set(D::kFilter, 2);
  TARGB8888CellDraw draw;
  draw.SetSize(640, 480);
  r.player->Draw(&draw, 1);
  EXPECT_EQ(draw.FrameLog().Count(), 0u);  // stopped
  r.player->Play();
  r.player->Draw(&draw, 1);
  ASSERT_EQ(draw.FrameLog().Count(), 1u);
  const TDrawCommand& c = draw.FrameLog().Get(0);
  EXPECT_EQ(c.Mode, 2);
  EXPECT_EQ(c.Filter, 2);
  EXPECT_EQ(c.Order1, 300.0f);
  EXPECT_EQ(c.X[2], 138.0f);
  EXPECT_EQ(c.Y[2], 116.0f);
  EXPECT_EQ(c.U[2], 64.0f);
}

TEST(KelDirectShowPlayerTest, MoviesOffAnswerNothing) {
  DirectShowRig r;
  SystemConfig().MovieDecoder = 0;
  EXPECT_TRUE(r.player->LoadMovie("a.avi"));
  EXPECT_TRUE(r.player->LoadMovie("missing.avi"));
  EXPECT_FALSE(r.player->HasPlayer());
  r.player->Play();
  EXPECT_EQ(r.player->GetState(), 0);
  EXPECT_EQ(r.player->GetLength(), 0);
  EXPECT_EQ(r.player->GetPosition(), 0);
  SystemConfig().MovieDecoder = 1;
  EXPECT_FALSE(r.player->LoadMovie("missing.avi"));
}

TEST(KelDirectShowPlayerTest, SavesItsBlockAndReadsTheOlderForm) {
  DirectShowRig r;
  ASSERT_TRUE(r.player->LoadMovie("a.avi"));
  r.player->SetPos(5, 6, 7);
  r.player->Set(D::kVolumeKind, 4);
  r.player->SetVolume(90);
  r.player->Seek(250);
  r.player->Pause();
  MemoryStream saved;
  ASSERT_TRUE(r.player->SaveToStream(saved));
  ASSERT_EQ(saved.Size(), 4 + 420);
  DirectShowRig again;
  saved.Seek(0, SeekOrigin::Begin);
  ASSERT_TRUE(again.player->LoadFromStream(saved));
  EXPECT_EQ(again.player->Name(), "a.avi");
  EXPECT_EQ(again.player->GetPosition(), 250);
  EXPECT_EQ(again.player->GetState(), 1);
  for (size_t f : {D::kX, D::kY, D::kZ, D::kVolume, D::kVolumeKind, D::kVersion})
    EXPECT_EQ(again.player->Get(f), r.player->Get(f)) << f;
  EXPECT_EQ(again.player->Get(D::kVersion), 3);

  // The older form: no marker, 156 bytes.
  MovieBlock<156> old;
  old.SetI32(0, 11);
  old.SetI32(4, 12);
  old.SetI32(8, 300);
  old.SetI32(12, 200);
  old.SetName(16, "a.avi");
  old.SetI32(144, 2);
  old.SetI32(148, 100);
  old.SetI32(152, 400);
  MemoryStream older(std::string(old.Bytes().begin(), old.Bytes().end()));
  DirectShowRig third;
  ASSERT_TRUE(third.player->LoadFromStream(older));
  EXPECT_EQ(third.player->Get(D::kZ), 10000);
  EXPECT_EQ(third.player->Get(D::kVolumeKind), 15);
  EXPECT_EQ(third.player->Get(D::kX), 11);
  EXPECT_EQ(third.player->Get(D::kWidth), 300);
  EXPECT_EQ(third.player->GetState(), 2);
  EXPECT_EQ(third.player->GetPosition(), 400);
  MemoryStream cut(std::string(100, '\0'));
  EXPECT_FALSE(third.player->LoadFromStream(cut));
}

TEST(KelFlashLibTest, GameToClientCoordinates) {
  struct Case {
    int32_t clientW, clientH;
    bool stretch;
    TKelFlashLib::Rect expected;
  };
  const Case cases[] = {
      {1280, 960, true, {20, 40, 200, 100}},   // twice the game size
      {1280, 960, false, {330, 260, 100, 50}}, // no stretch: 1:1, centred
      {1000, 480, true, {190, 20, 100, 50}},   // wider: centred, scale 1
      {960, 960, true, {15, 150, 150, 75}},    // scale 1.5, centred vertically
  };
  for (const Case& c : cases) {
    const TKelFlashLib::Rect at = TKelFlashLib::GameToClient(10, 20, 0, 0, c.clientW, c.clientH, 640, 480, c.stretch);
    const TKelFlashLib::Rect size = TKelFlashLib::GameToClient(0, 0, 100, 50, c.clientW, c.clientH, 640, 480, c.stretch);
    EXPECT_EQ(at.x, c.expected.x) << c.clientW;
    EXPECT_EQ(at.y, c.expected.y) << c.clientW;
    EXPECT_EQ(size.width, c.expected.width) << c.clientW;
    EXPECT_EQ(size.height, c.expected.height) << c.clientW;
  }
}

TEST(KelFlashLibTest, NeverPlaysButKeepsItsRecord) {
  SystemConfig().ScreenWidth = 640;
  SystemConfig().ScreenHeight = 480;
  SystemConfig().AspectStretchBlt = 1;
  TKelFlashLib::Environment env;
  env.findMovie = [](std::string_view name) -> std::optional<std::filesystem::path> {
    if (name == "a.swf") return std::filesystem::path("a.swf");
    return std::nullopt;
  };
  env.clientSize = [](int32_t& w, int32_t& h) { w = 1280, h = 960; };
  TKelFlashLib flash(env);
  EXPECT_FALSE(flash.LoadMovie("a.swf"));
  EXPECT_EQ(flash.Name(), "a.swf");
  flash.SetPos(10, 20);
  flash.SetSize(100, 50);
  EXPECT_EQ(flash.ClientRect().x, 20);
  EXPECT_EQ(flash.ClientRect().width, 200);
  flash.SetFrame(99);
  EXPECT_EQ(flash.GetFrame(), 0);
  EXPECT_EQ(flash.GetState(), 0);
  MemoryStream saved;
  ASSERT_TRUE(flash.SaveToStream(saved));
  ASSERT_EQ(saved.Size(), 2198);
  TKelFlashLib back(env);
  saved.Seek(0, SeekOrigin::Begin);
  ASSERT_TRUE(back.LoadFromStream(saved));
  EXPECT_EQ(back.Name(), "a.swf");
  EXPECT_EQ(back.Get(TKelFlashLib::kX), 10);
  EXPECT_EQ(back.Get(TKelFlashLib::kHeight), 50);
  EXPECT_EQ(back.ClientRect().y, 40);
  MemoryStream cut(std::string(10, '\0'));
  EXPECT_FALSE(back.LoadFromStream(cut));
  SystemConfig().AspectStretchBlt = 0;
}

}  // namespace
}  // namespace kel
