/*
 * Tests the TMotionMovie decoder against movie files built in memory by tools::WriteMotionMovie.
 * Frame and Movie turn drawn test patterns into MotionMovieSettings, and Expected works out each
 * kind's pixels without the decoder, so each round trip is checked against an independent result.
 * Further tests cover seeking through the frame index, mapping times to frames, repeated frames,
 * alpha, the 2 x 2 size floor and damaged files. The last tests play files through TARGB8888Movie
 * and TAnimationBMP. Tests that check ErrorFlag afterwards first clear it with
 * SetErrorFlag(false).
 */
#include "animation/MotionMovie.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <random>

#include "animation/ARGB8888Movie.h"
#include "animation/AnimationBMP.h"
#include "animation/MovieMedia.h"
#include "foundation/ErrorLog.h"
#include "graphics/ARGB8888CellDraw.h"
#include "graphics/JpegCodec.h"
#include "tests/support/BitmapPixels.h"
#include "tools/MotionMovieWriter.h"

namespace kel {
namespace {

using tools::MotionMovieFrame;
using tools::MotionMovieSettings;

// Encodes pattern number index at quality 90; an encoder failure still returns the empty string
// but fails the test with the encoder's error text.
std::string Frame(int32_t kind, int32_t w, int32_t h, int32_t index) {
  TALSGBitmap p;
  tools::DrawMoviePattern(p, w, h, index, true);
  std::string error;
  std::string data = tools::EncodeMotionFrame(kind, p, 90, error);
  EXPECT_FALSE(data.empty()) << error;
  return data;
}

// Each frame lasts 100 ms, so 4 frames make a 400 ms movie. With hold > 1 only every hold-th frame
// carries data, and the frames between point back to it.
MotionMovieSettings Movie(int32_t kind, int32_t frames, uint32_t spacing = 1, int32_t hold = 1, int32_t w = 12,
                      int32_t h = 10) {
  MotionMovieSettings settings;
  settings.durationMs = static_cast<uint32_t>(frames) * 100;
  settings.indexSpacing = spacing;
  for (int32_t f = 0; f < frames; ++f) {
    MotionMovieFrame frame;
    frame.kind = kind;
    // The repeat names the first frame of its group: with hold 3, frame 5 gets repeats = 5 - 2 =
    // 3.
    if (f % hold != 0) frame.repeats = f - f % hold;
    else frame.data = Frame(kind, w, h, f);
    settings.frames.push_back(std::move(frame));
  }
  return settings;
}

std::unique_ptr<Stream> AsStream(const std::string& bytes) { return std::make_unique<MemoryStream>(bytes); }

using test::Pixels;

// What each kind must give for the pattern's picture, computed apart from the decoder:
// raw kinds from the pattern's pixels, JPEG kinds from libjpeg's own decode of the data.
std::vector<uint32_t> Expected(int32_t kind, int32_t w, int32_t h, int32_t index) {
  TALSGBitmap p;
  tools::DrawMoviePattern(p, w, h, index, true);
  std::vector<uint32_t> out = Pixels(p);
  auto jpeg = [](const std::string& bytes) {
    std::string error;
    auto b = DecodeJpeg(bytes, error);
    EXPECT_NE(b, nullptr) << error;
    return Pixels(*b);
  };
  // The JPEG kinds are compared with a decode of the very bytes the writer stores, so lossy
  // compression cannot cause a mismatch.
  const std::string data = Frame(kind, w, h, index);
  switch (kind) {
    case 0: return jpeg(data);
    case 1: return jpeg(data);  // grey gives R = G = B, opaque
    // Layout read here: a 32-bit colour size a in host byte order, the colour JPEG, another 32-bit
    // size, then the grey alpha JPEG starting at byte 8 + a.
    case 2: {
      uint32_t a = 0;
      std::memcpy(&a, data.data(), 4);
      std::vector<uint32_t> colour = jpeg(data.substr(4, a));
      std::vector<uint32_t> alpha = jpeg(data.substr(8 + a));
      // Colour keeps its RGB, and alpha comes from the grey picture's low byte.
      for (size_t i = 0; i < colour.size(); ++i) colour[i] = (colour[i] & 0xFFFFFF) | (alpha[i] & 0xFF) << 24;
      return colour;
    }
    // Raw kind 16 drops the pattern's alpha and comes back opaque, while kind 17 keeps it.
    case 16:
      for (uint32_t& c : out) c |= 0xFF000000u;
      return out;
    case 17: return out;
    case 18:
      // Kind 18 keeps 5, 6 and 5 bits and widens them back: r = 31 gives 31 * 8 + 3 = 251, and g =
      // 63 gives 63 * 4 + 3 = 255.
      for (uint32_t& c : out) {
        uint32_t r = (c >> 19) & 31, g = (c >> 10) & 63, b = (c >> 3) & 31;
        c = 0xFF000000u | (r * 8 + r / 8) << 16 | (g * 4 + g / 16) << 8 | (b * 8 + b / 8);
      }
      return out;
    default:
      // Every other kind, alpha included, keeps the top 4 bits of each byte, times 17: 0xAB
      // becomes 0xA * 17 = 0xAA.
      for (uint32_t& c : out) {
        uint32_t v = 0;
        for (int s = 0; s < 32; s += 8) v |= ((c >> (s + 4)) & 15) * 17 << s;
        c = v;
      }
      return out;
  }
}

TEST(MotionMovieTest, EveryKindRoundTripsThroughTheWriter) {
  struct Case {
    int32_t kind;
    bool alpha;
  };
  // The flag says whether HasAlpha must report alpha for that kind: only 2, 17 and 19 carry it.
  const Case cases[] = {{0, false}, {1, false}, {2, true}, {16, false}, {17, true}, {18, false}, {19, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    TMotionMovie movie;
    ASSERT_TRUE(movie.Open(AsStream(tools::WriteMotionMovie(Movie(c.kind, 4)))));
    EXPECT_EQ(movie.GetFrameCount(), 4u);
    EXPECT_EQ(movie.GetDuration(), 400u);
    // Frame 1 after frame 3 is a backward seek; since every frame has its own data, the last
    // decoded frame is always the one sought.
    for (int32_t f : {0, 3, 1, 2}) {
      movie.SeekFrame(f);
      TALSGBitmap* b = movie.DecodeCurrentFrame();
      ASSERT_NE(b, nullptr);
      ASSERT_EQ(b->Width, 12);
      ASSERT_EQ(b->Height, 10);
      EXPECT_EQ(Pixels(*b), Expected(c.kind, 12, 10, f)) << "frame " << f;
      EXPECT_EQ(movie.HasAlpha(), c.alpha);
      EXPECT_EQ(movie.LastDecodedFrame(), f);
    }
  }
}

TEST(MotionMovieTest, SeeksLandAlikeFromEveryIndexSpacing) {
  // The reference: every frame reached by stepping forward from frame 0.
  const int32_t frames = 23;
  std::vector<std::vector<uint32_t>> reference;
  {
    TMotionMovie movie;
    // Spacing 0 gives the file a reference read in plain forward steps.
    ASSERT_TRUE(movie.Open(AsStream(tools::WriteMotionMovie(Movie(16, frames, 0)))));
    for (int32_t f = 0; f < frames; ++f) {
      movie.SeekFrame(f);
      reference.push_back(Pixels(*movie.DecodeCurrentFrame()));
    }
  }
  // A fixed seed makes the 60 random seeks the same on each run.
  std::mt19937 random(7);
  // The spacings run from 0 to 40, past the movie's 23 frames.
  for (uint32_t spacing : {0u, 1u, 2u, 5u, 22u, 40u}) {
    SCOPED_TRACE(spacing);
    TMotionMovie movie;
    ASSERT_TRUE(movie.Open(AsStream(tools::WriteMotionMovie(Movie(16, frames, spacing)))));
    for (int i = 0; i < 60; ++i) {
      const int32_t f = static_cast<int32_t>(random() % frames);
      movie.SeekFrame(f);
      ASSERT_EQ(movie.CurrentFrame(), f);
      ASSERT_EQ(Pixels(*movie.DecodeCurrentFrame()), reference[f]) << "frame " << f;
    }
    for (int32_t f = frames - 1; f >= 0; --f) {  // backwards, one record at a time
      movie.SeekFrame(f);
      ASSERT_EQ(Pixels(*movie.DecodeCurrentFrame()), reference[f]);
    }
  }
}

TEST(MotionMovieTest, NearestIndexEntry) {
  // Entries at frames 0, 4, 8, 12.
  TMotionMovie movie;
  ASSERT_TRUE(movie.Open(AsStream(tools::WriteMotionMovie(Movie(16, 14, 4)))));
  // Pairs of frame and expected index entry. Halfway frames such as 2, 6 and 10 go to the later
  // entry, and anything past the last entry, such as 99, gets entry 12.
  const int64_t cases[][2] = {{0, 0}, {1, 0}, {2, 4}, {3, 4}, {6, 8}, {9, 8}, {10, 12}, {13, 12}, {99, 12}};
  for (const auto& c : cases) EXPECT_EQ(movie.NearestIndexEntry(c[0]).frame, c[1]) << c[0];
}

TEST(MotionMovieTest, RepeatedPicturesDecodeOnce) {
  TARGB8888Movie m;
  // Kind 0, 9 frames held 3 each: frames 0, 3 and 6 carry pictures, 1 and 2 repeat 0, and 4 and 5
  // repeat 3.
  MemoryStream file(tools::WriteMotionMovie(Movie(0, 9, 1, 3)));
  ASSERT_TRUE(m.LoadFromStreamCopy(&file, file.Size()));
  m.ShowTime(0);
  const uint32_t first = m.Image().Stamp();
  // The image stamp is the base stamp plus the decoded frame number, kept to 24 bits.
  EXPECT_EQ(first, (m.BaseStamp() + 0) & 0xFFFFFF);
  const std::vector<uint32_t> picture = Pixels(*m.Image().Bitmap());
  // At 100 ms per frame, 299 ms is still frame 2.
  for (uint32_t t : {100u, 250u, 299u}) {  // frames 1 and 2 repeat frame 0
    m.ShowTime(t);
    EXPECT_EQ(m.Movie().LastDecodedFrame(), 0);
    EXPECT_EQ(m.Image().Stamp(), first);
  }
  m.ShowTime(300);
  EXPECT_EQ(m.Movie().LastDecodedFrame(), 3);
  EXPECT_EQ(m.Image().Stamp(), (m.BaseStamp() + 3) & 0xFFFFFF);
  EXPECT_NE(Pixels(*m.Image().Bitmap()), picture);
  m.ShowTime(550);  // frame 5 repeats frame 3: nothing changes
  EXPECT_EQ(m.Image().Stamp(), (m.BaseStamp() + 3) & 0xFFFFFF);
  EXPECT_EQ(m.GetDuration(), 900);
}

TEST(MotionMovieTest, TimesMapToFrames) {
  TMotionMovie movie;
  ASSERT_TRUE(movie.Open(AsStream(tools::WriteMotionMovie(Movie(16, 10)))));  // 1000 ms
  // Time t lands on frame t / 100, clamped to 0..9: 950 gives 9, and both 1000 and 5000 clamp to
  // 9.
  const int64_t cases[][2] = {{-50, 0}, {0, 0}, {99, 0}, {100, 1}, {950, 9}, {1000, 9}, {5000, 9}};
  for (const auto& c : cases) {
    movie.SeekTime(c[0]);
    EXPECT_EQ(movie.CurrentFrame(), c[1]) << c[0];
  }
  MotionMovieSettings still = Movie(16, 3);
  still.durationMs = 0;  // no time mapping: frame 0
  TMotionMovie zero;
  ASSERT_TRUE(zero.Open(AsStream(tools::WriteMotionMovie(still))));
  zero.SeekFrame(2);
  zero.SeekTime(500);
  EXPECT_EQ(zero.CurrentFrame(), 0);
}

TEST(MotionMovieTest, AlphaFollowsTheKindAndTinyPicturesGetTheirFloor) {
  MotionMovieSettings settings;
  settings.durationMs = 300;
  settings.frames.push_back({2, Frame(2, 8, 8, 0)});
  settings.frames.push_back({0, Frame(0, 8, 8, 1)});
  settings.frames.push_back({77, "whatever"});  // an unknown kind keeps the picture
  TARGB8888Movie m;
  ASSERT_TRUE(m.LoadFromStream(AsStream(tools::WriteMotionMovie(settings))));
  // Frame 0 is kind 2, so alpha is on; at 100 ms frame 1 is kind 0 JPEG, and alpha is off.
  EXPECT_TRUE(m.GetImage()->HasAlpha());
  m.ShowTime(100);
  EXPECT_FALSE(m.GetImage()->HasAlpha());
  const std::vector<uint32_t> kept = Pixels(*m.Image().Bitmap());
  m.ShowTime(200);
  EXPECT_EQ(Pixels(*m.Image().Bitmap()), kept);

  // A 1 x 1 raw picture: a 2 x 2 buffer, the rest of it the empty grey.
  MotionMovieSettings tiny;
  // Width and height 1 as little-endian 32-bit words, then three colour bytes stored lowest
  // channel first, hence 0xFF302010.
  std::string raw("\x01\0\0\0\x01\0\0\0\x10\x20\x30", 11);
  tiny.frames.push_back({16, raw});
  TMotionMovie movie;
  ASSERT_TRUE(movie.Open(AsStream(tools::WriteMotionMovie(tiny))));
  TALSGBitmap* b = movie.DecodeCurrentFrame();
  ASSERT_EQ(b->Width, 2);
  ASSERT_EQ(b->Height, 2);
  EXPECT_EQ(Pixels(*b), (std::vector<uint32_t>{0xFF302010u, 0x00888888u, 0x00888888u, 0x00888888u}));
}

// Patches a 32-bit word of a file.
void Put(std::string& file, size_t at, uint32_t v) {
  // Writes v little-endian at byte offset at, overwriting four bytes.
  for (int i = 0; i < 4; ++i) file[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

TEST(MotionMovieTest, HostileFilesEndInAWarning) {
  const std::string good = tools::WriteMotionMovie(Movie(16, 6, 0));
  // Offset where the frame records begin when the file has no sound data.
  const size_t area = 64;  // no sound data
  // One record of the good file: 28 header bytes, the 8-byte raw width and height, and 3 bytes for
  // each pixel of 12 x 10, 396 in all.
  const size_t record = 28 + 8 + 12 * 10 * 3;
  struct Case {
    const char* name;
    std::function<void(std::string&)> spoil;
  };
  // Going by the case names, the offsets in a record are 0 next distance, 4 previous distance, 16
  // link, 20 data size and 28 and 32 raw width and height. In the file header they are 24 sound
  // size, 48 frame count and 60 index position.
  const Case cases[] = {
      {"next distance 0", [&](std::string& f) { Put(f, area, 0); }},
      {"next distance backwards", [&](std::string& f) { Put(f, area, static_cast<uint32_t>(-28)); }},
      {"next distance past the end", [&](std::string& f) { Put(f, area, 0x7FFFFFF0u); }},
      {"previous distance forwards", [&](std::string& f) { Put(f, area + 5 * record + 4, 28); }},
      {"link off the record grid", [&](std::string& f) { Put(f, area + record + 16, 0); Put(f, area + 16, 1); }},
      {"link cycle", [&](std::string& f) {
         Put(f, area + 16, static_cast<uint32_t>(record));
         Put(f, area + record + 16, static_cast<uint32_t>(-static_cast<int32_t>(record)));
       }},
      {"data size past the end", [&](std::string& f) { Put(f, area + 20, 0xFFFFFFF0u); }},
      {"raw size larger than its data", [&](std::string& f) { Put(f, area + 28, 0x4000); }},
      {"raw size beyond the bound", [&](std::string& f) { Put(f, area + 28, 0x80000000u); Put(f, area + 32, 2); }},
      {"frame count lies", [&](std::string& f) { Put(f, 48, 0xFFFFFFFFu); }},
      {"index past the end", [&](std::string& f) { Put(f, 60, 0xFFFFFF00u); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string file = good;
    c.spoil(file);
    SetErrorFlag(false);
    TMotionMovie movie;
    ASSERT_TRUE(movie.Open(AsStream(file)));
    // Every spoiled file must still open, and each seek, even to frame 1000000 or backwards, must
    // yield a picture at least 2 wide without setting the error flag.
    for (int64_t f : {5, 0, 3, 1000000, 2, 0}) {
      movie.SeekFrame(f);
      TALSGBitmap* b = movie.DecodeCurrentFrame();
      ASSERT_NE(b, nullptr);
      EXPECT_GE(b->Width, 2);
    }
    EXPECT_FALSE(ErrorFlag());
  }
  // Cut short in its blocks: refused.
  for (size_t cut : {0u, 10u, 40u, 63u}) {
    TMotionMovie movie;
    EXPECT_FALSE(movie.Open(AsStream(good.substr(0, cut)))) << cut;
    EXPECT_EQ(movie.DecodeCurrentFrame(), nullptr);
  }
  // Sound data larger than the file.
  std::string sound = good;
  Put(sound, 24, 0x7FFFFFFF);
  TMotionMovie movie;
  EXPECT_FALSE(movie.Open(AsStream(sound)));
}

TEST(MotionMovieTest, AnAlphaPictureOfAnotherSizeIsLeftOut) {
  TALSGBitmap colour, alpha;
  tools::DrawMoviePattern(colour, 8, 8, 0, false);
  // The alpha picture is 16 x 4 against an 8 x 8 colour picture.
  tools::DrawMoviePattern(alpha, 16, 4, 0, true);
  std::string c, a, error;
  ASSERT_TRUE(EncodeJpeg(colour, 90, c, error));
  ASSERT_TRUE(tools::EncodeGreyJpeg(alpha, 24, 90, a, error));
  std::string data;
  // Builds kind 2 data by hand in the layout Expected reads: size, colour JPEG, size, alpha JPEG.
  auto put = [&](uint32_t v) { data.append(reinterpret_cast<const char*>(&v), 4); };
  put(static_cast<uint32_t>(c.size()));
  data += c;
  put(static_cast<uint32_t>(a.size()));
  data += a;
  MotionMovieSettings settings;
  settings.frames.push_back({2, data});
  SetErrorFlag(false);
  TMotionMovie movie;
  ASSERT_TRUE(movie.Open(AsStream(tools::WriteMotionMovie(settings))));
  TALSGBitmap* b = movie.DecodeCurrentFrame();
  ASSERT_EQ(b->Width, 8);
  // With the alpha left out, every pixel is opaque.
  for (uint32_t p : Pixels(*b)) EXPECT_EQ(p >> 24, 255u);
  EXPECT_FALSE(ErrorFlag());
}

TEST(MotionMovieTest, AnAnimatedMovieShowsEachFrameFromItsOwnTick) {
  // 50 numbered frames at 25 a second, each one plain colour, played as a one-picture
  // animation at 40 ticks a second: a new frame every 1.6 ticks.
  constexpr int32_t kFrames = 50, kTick = 25;
  // Red rises by 5 and green falls by 5 for each frame, so the 50 frames stay within one byte and
  // are all distinct.
  auto colour = [](int32_t n) { return 0xFF000000u | uint32_t(n * 5) << 16 | uint32_t(255 - n * 5) << 8 | 0x40u; };
  MotionMovieSettings settings;
  // 50 frames over 2000 ms is 40 ms a frame.
  settings.durationMs = kFrames * 40;
  for (int32_t n = 0; n < kFrames; ++n) {
    // A kind 16 raw 8 x 6 picture, with each pixel written as three bytes lowest channel first.
    std::string data("\x08\0\0\0\x06\0\0\0", 8);
    for (int i = 0; i < 8 * 6; ++i) {
      const uint32_t c = colour(n);
      data += {char(c & 0xFF), char(c >> 8 & 0xFF), char(c >> 16 & 0xFF)};
    }
    settings.frames.push_back({16, data});
  }
  InstallMovieMakers();
  TAnimationBMP anim;
  MemoryStream file(tools::WriteMotionMovie(settings));
  ASSERT_TRUE(anim.LoadFromStream(&file, "count.m"));
  TARGB8888CellDraw target;
  target.SetSize(16, 16);
  std::vector<int32_t> shown;
  for (int32_t tick = 0; tick < 80; ++tick) {
    // The first update advances 0 ms, and each later one 25 ms.
    anim.Update(&target, tick == 0 ? 0 : kTick, IdentityMatrix(), 0, false, 0);
    anim.Draw({&target});
    target.Render(0xFF000000, false, 0, 0, 1, 1, 0, 0x20000);
    // Tick t stands at t * 25 ms, so frame t * 25 * 50 / 2000: tick 3 gives 1 and tick 4 gives 2.
    // By tick 79 (1975 ms) this reaches 49, so the 80 ticks reach every frame once.
    const int32_t expected = tick * kTick * kFrames / int32_t(settings.durationMs);
    ASSERT_EQ(target.FrameImage().GetPixel(3, 3), colour(expected)) << "tick " << tick;
    if (shown.empty() || shown.back() != expected) shown.push_back(expected);
  }
  EXPECT_EQ(shown.size(), size_t(kFrames));
}

}  // namespace
}  // namespace kel
