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
#include "sound/SSoundCallBack.h"
#include "tests/support/MixingSound.h"
#include "tests/support/TempDir.h"
#include "tools/FfmpegMovieWriter.h"

namespace kel {
namespace {

using D = TKelDirectShowPlayer;

using test::MixingSound;

// One second of 64 x 48 pictures at 30 a second with a 22050 Hz tone; and a silent
// 16 x 16 movie of 320 one-second frames.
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
  std::vector<int32_t> Mix(uint32_t frames) {
    std::vector<int32_t> mix(frames * 2, 0);
    sound.list.CallAll(mix.data(), frames, true, 0, nullptr);
    return mix;
  }
  platform::VirtualClock clock{5000};
  MixingSound sound;
  std::unique_ptr<D> player;
};

bool Silent(const std::vector<int32_t>& mix) {
  return std::all_of(mix.begin(), mix.end(), [](int32_t v) { return v == 0; });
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

TEST(KelDirectShowPlayerTest, SoundIsResampledAndFollowsTheVolumeKind) {
  DirectShowRig r;
  ASSERT_TRUE(r.player->LoadMovie("a.avi"));
  EXPECT_TRUE(Silent(r.Mix(1000)));  // not yet playing
  r.player->Play();
  const std::vector<int32_t> loud = r.Mix(4410);
  EXPECT_FALSE(Silent(loud));
  const int32_t peak = *std::max_element(loud.begin(), loud.end());
  EXPECT_NEAR(peak, 12000, 600);  // the tone's amplitude, at full volume
  SystemConfig().ExMute[12] = 1;  // kind 15 muted: silent whatever the movie's own volume
  r.player->SetVolume(255);
  EXPECT_TRUE(Silent(r.Mix(4410)));
  SystemConfig().ExMute[12] = 0;
  r.player->SetVolume(128);
  const std::vector<int32_t> half = r.Mix(4410);
  const int32_t quieter = *std::max_element(half.begin(), half.end());
  EXPECT_LT(quieter, peak);
  EXPECT_GT(quieter, 0);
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
