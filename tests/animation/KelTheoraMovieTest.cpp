#include "animation/KelTheoraMovie.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "animation/ARGB8888Theora.h"
#include "animation/TheoraLib.h"
#include "foundation/SystemData.h"
#include "graphics/ARGB8888.h"
#include "graphics/ARGB8888CellDraw.h"
#include "platform/headless/VirtualClock.h"
#include "sound/NullSound.h"
#include "sound/SSoundCallBack.h"
#include "tests/support/MixingSound.h"
#include "tests/support/TheoraReference.h"
#include "tests/support/VorbisReference.h"
#include "tools/TheoraMovieWriter.h"

namespace kel {
namespace {

using M = TKelTheoraMovie;

using test::MixingSound;

// 10 frames at 10 a second, 1 s of 44100 Hz stereo sound unless said otherwise.
std::string MovieFile(int32_t frames = 10, int rate = 44100, bool sound = true) {
  tools::TheoraMovieSettings settings;
  settings.width = 40;
  settings.height = 30;
  settings.frames = frames;
  settings.fpsNumerator = 10;
  settings.keyframeInterval = 4;
  settings.withSound = sound;
  settings.sound.rate = rate;
  settings.sound.frames = rate * frames / 10;
  return tools::WriteTheoraMovie(settings);
}

MovieFiles FilesOf(std::string loose, std::string archived = {}) {
  MovieFiles f;
  f.openLoose = [loose](std::string_view) -> std::unique_ptr<Stream> {
    return loose.empty() ? nullptr : std::make_unique<MemoryStream>(loose);
  };
  f.openData = [archived](std::string_view) -> std::unique_ptr<Stream> {
    return archived.empty() ? nullptr : std::make_unique<MemoryStream>(archived);
  };
  return f;
}

struct TheoraRig {
  explicit TheoraRig(std::string file, std::string archived = {}) : movie(&sound, this, &clock, FilesOf(file, archived)) {
    SystemConfig().ScreenWidth = 640;
    SystemConfig().ScreenHeight = 480;
    SystemConfig().BGMVolume = 256;
    SystemConfig().BGMMute = 0;
    draw.SetSize(640, 480);
  }
  // One mixed block of n frames; returns the mix.
  std::vector<int32_t> MixBlock(uint32_t n, int32_t syncMs = 0, const void* owner = nullptr) {
    std::vector<int32_t> mix(n * 2, 0);
    sound.list.CallAll(mix.data(), n, true, syncMs, const_cast<void*>(owner ? owner : static_cast<const void*>(this)));
    return mix;
  }
  size_t Drawn() {
    draw.ClearLogs();
    movie.Draw(&draw, 0xFFFFFFFF, 0, 0, 1, 1, 0);
    return draw.FrameLog().Count();
  }
  platform::VirtualClock clock{1000};
  MixingSound sound;
  TARGB8888CellDraw draw;
  M movie;
};

TEST(KelTheoraMovieTest, OwnSoundIsTheClockAndIsMixedAtItsVolume) {
  TheoraRig r(MovieFile());
  ASSERT_TRUE(r.movie.Open("a.ogv", false));
  EXPECT_EQ(r.movie.Get(M::kNoOwnSound), 0);
  EXPECT_EQ(r.movie.GetPosition(), -1);  // the sound clock has not started
  EXPECT_EQ(r.movie.GetLength(), 1000);
  r.movie.Show();
  r.movie.Play(false);
  r.movie.Update(25);
  EXPECT_EQ(r.Drawn(), 0u);  // nothing before the sound runs

  // The same block decoded apart, for the gain.
  MemoryStream file(MovieFile());
  const TTheoraLibDLL& lib = *TheoraLib();
  void* h = lib.theoralib_w_create();
  lib.theoralib_w_load(h, &file, theora_callbacks::Read, theora_callbacks::Size);
  std::vector<int16_t> pcm(4410 * 2);
  ASSERT_EQ(lib.theoralib_w_decodesample(h, pcm.data(), 0, 4410), 4410);
  lib.theoralib_w_free(h);

  r.movie.Set(M::kVolume, 128);
  std::vector<int32_t> mix = r.MixBlock(4410, 20);  // 100 ms a block
  for (size_t i = 0; i < mix.size(); i += 97) EXPECT_EQ(mix[i], pcm[i] * 128 / 256) << i;
  // start = 1000 - 20; base = (0 - 4410) samples = -100 ms; the clock runs with real time,
  // at most two blocks past the base.
  r.clock.Advance(50);
  r.movie.Update(25);
  EXPECT_EQ(r.movie.GetPosition(), -100 + 70);
  r.clock.Advance(500);
  r.movie.Update(25);
  EXPECT_EQ(r.movie.GetPosition(), -100 + 200);
  EXPECT_EQ(r.Drawn(), 1u);
  // A later block sets a clock a little behind: it holds instead of stepping back.
  r.MixBlock(4410, 0);  // base = 0 ms, start = now
  r.movie.Update(25);
  EXPECT_EQ(r.movie.GetPosition(), 100);
  // Muted kind: silence whatever its own volume.
  SystemConfig().BGMMute = 1;
  for (int32_t v : r.MixBlock(441)) EXPECT_EQ(v, 0);
  SystemConfig().BGMMute = 0;
}

// The mixer asks for blocks of 3000 frames (68 ms), each as the one before it starts to be
// heard, and the script runs every 17 ms. Played once, the movie's sound is the Vorbis
// library's decode of its file, sample for sample, its clock never steps back, and it ends
// on its last frame with its time at its length. Looped, its sound runs on from its start
// with no gap at the seam, and its picture with it.
TEST(KelTheoraMovieTest, ItsSoundIsHeardWholeAndItsPictureEndsOrLoopsWithIt) {
  const std::string file = MovieFile(20);  // 2 s
  const std::vector<int16_t> reference = test::DecodeVorbis(file);
  ASSERT_EQ(reference.size(), 88200u * 2);
  for (const bool loop : {false, true}) {
    SCOPED_TRACE(loop ? "looped" : "once");
    TheoraRig r(file);
    ASSERT_TRUE(r.movie.Open("a.ogv", false));
    uint32_t firstStamp = 0;  // of the first frame
    r.movie.Show();
    r.movie.Play(loop);
    std::vector<int32_t> heard;
    int32_t last = -1;
    for (int block = 0; block < 70 && r.movie.Get(M::kPlaying); ++block) {
      const std::vector<int32_t> mix = r.MixBlock(3000);
      heard.insert(heard.end(), mix.begin(), mix.end());
      for (int k = 0; k < 4; ++k) {
        r.clock.Advance(17);
        r.movie.Update(17);
        const int32_t t = r.movie.GetPosition();
        if (t < 0) continue;  // the first block is not heard yet
        // Forward, or round from the end to the start of a loop.
        EXPECT_LT((t - last + 2000) % 2000, 40) << t << " after " << last;
        EXPECT_EQ(r.Drawn(), 1u) << t;
        if (last < 0) firstStamp = r.movie.Picture()->Stamp();
        last = t;
      }
    }
    if (loop) {
      EXPECT_EQ(r.movie.Get(M::kPlaying), 1);
      ASSERT_EQ(heard.size(), 70u * 3000 * 2);
      for (size_t i = 0; i < heard.size(); ++i) ASSERT_EQ(heard[i], reference[i % reference.size()]) << i;
    } else {
      EXPECT_EQ(r.movie.Get(M::kPlaying), 0);
      EXPECT_EQ(r.movie.GetPosition(), r.movie.GetLength());
      EXPECT_EQ(r.Drawn(), 1u);
      EXPECT_EQ(r.movie.Picture()->Stamp(), (firstStamp + 19) & 0xFFFFFF);  // the last of 20
      ASSERT_GE(heard.size(), reference.size());
      for (size_t i = 0; i < heard.size(); ++i) ASSERT_EQ(heard[i], i < reference.size() ? reference[i] : 0) << i;
    }
  }
}

TEST(KelTheoraMovieTest, OwnerAudioOnlyMixesForItsOwnContext) {
  TheoraRig r(MovieFile());
  ASSERT_TRUE(r.movie.Open("a.ogv", false));
  r.movie.Play(false);
  r.movie.SetOwnerAudioOnly(true);
  int other = 0;
  std::vector<int32_t> mix = r.MixBlock(2000, 0, &other);
  EXPECT_TRUE(std::all_of(mix.begin(), mix.end(), [](int32_t v) { return v == 0; }));
  mix = r.MixBlock(2000, 0, &r);
  EXPECT_TRUE(std::any_of(mix.begin(), mix.end(), [](int32_t v) { return v != 0; }));
}

TEST(KelTheoraMovieTest, WithoutSoundAtItsRateElapsedTimeRunsIt) {
  TheoraRig r(MovieFile(10, 22050));
  ASSERT_TRUE(r.movie.Open("b.ogv", false));
  EXPECT_EQ(r.movie.Get(M::kNoOwnSound), 1);
  r.movie.Play(false);
  for (int32_t v : r.MixBlock(1000)) EXPECT_EQ(v, 0);
  r.movie.Update(400);
  EXPECT_EQ(r.movie.GetPosition(), 400);
  r.movie.Update(700);  // past the end: held at the last millisecond, stopped
  EXPECT_EQ(r.movie.GetPosition(), 999);
  EXPECT_EQ(r.movie.Get(M::kPlaying), 0);
  r.movie.Play(true);
  r.movie.Update(5);  // looped: back to the start
  EXPECT_EQ(r.movie.GetPosition(), 0);
}

TEST(KelTheoraMovieTest, FollowsAStreamChannel) {
  TheoraRig r(MovieFile(10, 44100, false));
  ASSERT_TRUE(r.movie.Open("c.ogv", true));
  r.movie.Play(false);
  r.movie.Show();
  r.movie.Set(M::kChannel, 3);
  r.movie.Set(M::kFollow, 1);
  struct Case {
    double channelMs;
    int32_t loopStart, loopLength, time;
    bool drawn;
  };
  const Case cases[] = {{250, 0, 0, 250, true}, {0, 0, 0, 0, false}, {5000, 0, 0, 999, false},
                        {1700, 200, 1000, 700, false}, {1250, 200, 1000, 250, false}};
  for (const Case& c : cases) {
    r.sound.StreamChannels().At(3)->positionMs = c.channelMs;
    r.movie.Set(M::kLoopStart, c.loopStart);
    r.movie.Set(M::kLoopLength, c.loopLength);
    r.movie.Update(10);
    EXPECT_EQ(r.movie.GetPosition(), c.time) << c.channelMs;
    EXPECT_EQ(r.Drawn() == 1, c.drawn) << c.channelMs;
  }
}

TEST(KelTheoraMovieTest, DrawsTheFrameOfItsTimeAsAQuad) {
  TheoraRig r(MovieFile(10, 44100, false));
  ASSERT_TRUE(r.movie.Open("d.ogv", true));
  r.movie.Show();
  r.movie.SetPos(100, 50, 7);
  r.movie.Set(M::kBlendMode, 4);
  r.movie.Seek(1000);  // the very end rounds to the last frame, not past it
  ASSERT_EQ(r.Drawn(), 1u);
  const TDrawCommand& c = r.draw.FrameLog().Get(0);
  EXPECT_EQ(c.Image, r.movie.Picture());
  EXPECT_EQ(c.Mode, 6);
  EXPECT_EQ(c.Order1, 7.0f);
  EXPECT_EQ(c.X[0], 100.0f);
  EXPECT_EQ(c.Y[2], 80.0f);
  EXPECT_EQ(c.U[1], 40.0f);
  r.movie.Set(M::kOutputMask, 2);
  r.draw.ClearLogs();
  r.movie.Draw(&r.draw, 1, 0, 0, 1, 1, 0);
  EXPECT_EQ(r.draw.FrameLog().Count(), 0u);  // masked out
  // Half a turn about the screen centre, with the view offset added first.
  r.draw.ClearLogs();
  r.movie.Draw(&r.draw, 2, 10, 0, 1, 1, 0.5f);
  const TDrawCommand& t = r.draw.FrameLog().Get(0);
  EXPECT_NEAR(t.X[0], 640 - 110, 1e-3);
  EXPECT_NEAR(t.Y[0], 480 - 50, 1e-3);
}

TEST(KelTheoraMovieTest, ArchivesWinOverLooseFiles) {
  TheoraRig r(MovieFile(10, 44100, false), MovieFile(6, 44100, false));
  ASSERT_TRUE(r.movie.Open("e.ogv", true));
  EXPECT_EQ(r.movie.GetLength(), 600);
  TheoraRig none("");
  EXPECT_FALSE(none.movie.Open("missing.ogv", true));
  TheoraRig junk("not a movie at all");
  EXPECT_FALSE(junk.movie.Open("junk.ogv", true));
  EXPECT_FALSE(junk.movie.IsOpen());
}

TEST(KelTheoraMovieTest, ASavedMovieResumesWhereItWas) {
  TheoraRig r(MovieFile(10, 22050));
  ASSERT_TRUE(r.movie.Open("f.ogv", false));
  r.movie.Play(true);
  r.movie.Show();
  r.movie.SetPos(11, 22, 33);
  r.movie.SetSize(300, 200);
  r.movie.Set(M::kBlendMode, 5);
  r.movie.Set(M::kVolume, 99);
  r.movie.Set(M::kVolumeKind, 4);
  r.movie.Update(432);
  MemoryStream saved;
  ASSERT_TRUE(r.movie.SaveToStream(saved));
  ASSERT_EQ(saved.Size(), 321);
  EXPECT_EQ(saved.Bytes().substr(0, 4), std::string(4, '\0'));

  TheoraRig again(MovieFile(10, 22050));
  saved.Seek(0, SeekOrigin::Begin);
  ASSERT_TRUE(again.movie.LoadFromStream(saved));
  EXPECT_TRUE(again.movie.IsOpen());
  EXPECT_EQ(again.movie.GetPosition(), 432);
  EXPECT_EQ(again.movie.Name(), "f.ogv");
  for (size_t f : {M::kX, M::kY, M::kZ, M::kWidth, M::kHeight, M::kBlendMode, M::kVolume, M::kVolumeKind, M::kLoop,
                   M::kShown, M::kPlaying})
    EXPECT_EQ(again.movie.Get(f), r.movie.Get(f)) << f;
  MemoryStream cut(saved.Bytes().substr(0, 100));
  EXPECT_FALSE(again.movie.LoadFromStream(cut));
}

TEST(KelTheoraMovieTest, CloseKeepsPlaceDepthKindAndFilter) {
  TheoraRig r(MovieFile(10, 44100, false));
  ASSERT_TRUE(r.movie.Open("g.ogv", true));
  r.movie.SetPos(1, 2, 3);
  r.movie.Set(M::kVolumeKind, 7);
  r.movie.Set(M::kTextureFilter, 2);
  r.movie.Set(M::kBlendMode, 6);
  r.movie.Close();
  const int32_t expected[][2] = {{M::kX, 1},      {M::kY, 2},          {M::kZ, 3},         {M::kVolumeKind, 7},
                                 {M::kTextureFilter, 2}, {M::kBlendMode, 0}, {M::kVolume, 256}, {M::kWidth, 256},
                                 {M::kInput, 255}, {M::kOutputMask, 255}};
  for (const auto& e : expected) EXPECT_EQ(r.movie.Get(static_cast<size_t>(e[0])), e[1]) << e[0];
  EXPECT_EQ(r.movie.GetPosition(), 0);
}

TEST(KelTheoraMovieTest, SilentPictureFollowsTheCompositorsTime) {
  TARGB8888Theora t;
  EXPECT_EQ(t.GetDuration(), 1);
  MemoryStream file(MovieFile(10, 44100, false));
  ASSERT_TRUE(t.LoadFromStreamCopy(&file, file.Size()));
  EXPECT_EQ(t.GetDuration(), 1000);
  EXPECT_EQ(t.Image().GetWidth(), 40);
  EXPECT_EQ(t.Image().GetHeight(), 30);
  EXPECT_FALSE(t.Image().HasAlpha());
  const int32_t cases[][2] = {{0, 0}, {99, 0}, {100, 1}, {999, 9}, {1000, 9}, {50000, 9}};
  for (const auto& c : cases) {
    t.ShowTime(static_cast<uint32_t>(c[0]));
    EXPECT_EQ(t.CurrentFrame(), c[1]) << c[0];
    EXPECT_EQ(t.Image().Stamp(), (t.BaseStamp() + static_cast<uint32_t>(c[1])) & 0xFFFFFF);
  }
  MemoryStream junk(std::string(100, 'x'));
  EXPECT_FALSE(t.LoadFromStreamCopy(&junk, 100));
  EXPECT_EQ(t.GetDuration(), 1);
}

// A movie whose picture is not the whole coded frame (sizes not a multiple of 16, picture
// offsets) shows through an image its picture only, at its size: drawn 1:1, each pixel is
// libtheora's own decode of the picture's pixel, and nothing lies beside it.
TEST(KelTheoraMovieTest, ThroughAnImageOnlyThePictureIsDrawnAtItsSize) {
  struct Case {
    int32_t width, height, picX, picY;
  };
  for (const Case& c : {Case{40, 30, 0, 0}, Case{32, 24, 4, 2}, Case{48, 32, 0, 0}}) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << "+" << c.picX << "+" << c.picY);
    tools::TheoraMovieSettings settings;
    settings.width = c.width;
    settings.height = c.height;
    settings.picX = c.picX;
    settings.picY = c.picY;
    settings.frames = 10;
    settings.fpsNumerator = 10;
    settings.withSound = false;
    const std::string file = tools::WriteTheoraMovie(settings);
    const std::vector<std::vector<uint32_t>> reference = test::ReferenceFrames(file);
    ASSERT_EQ(reference.size(), 10u);
    const int32_t codedWidth = (c.width + c.picX + 15) & ~15;
    TARGB8888Theora t;
    MemoryStream stream(file);
    ASSERT_TRUE(t.LoadFromStreamCopy(&stream, stream.Size()));
    EXPECT_EQ(t.Image().GetWidth(), c.width);
    EXPECT_EQ(t.Image().GetHeight(), c.height);
    TARGB8888CellDraw target;
    target.SetSize(64, 48);
    for (const uint32_t ms : {0u, 350u, 999u, 120u}) {
      target.ClearLogs();
      target.DrawImageRect(&t.Image(), ms, 0, 0, 0, 0, float(c.width), float(c.height), 10, 255, 0, 0x00FFFFFF, 0, 1);
      target.Render(0xFF000000, false, 0, 0, 1, 1, 0, 0x20000);
      const std::vector<uint32_t>& frame = reference[ms / 100];
      for (int32_t y = 0; y < 48; ++y) {
        for (int32_t x = 0; x < 64; ++x) {
          const uint32_t expected = x < c.width && y < c.height
                                        ? frame[size_t(y + c.picY) * size_t(codedWidth) + size_t(x + c.picX)]
                                        : 0xFF000000u;
          ASSERT_EQ(target.FrameImage().GetPixel(x, y) | 0xFF000000u, expected) << ms << " ms at " << x << "," << y;
        }
      }
    }
  }
}

}  // namespace
}  // namespace kel
