/*
 * Tests the Theora/Vorbis decoder reached through TheoraLib() against files made by
 * tools::WriteTheoraMovie. Reference results come from libtheora and libvorbis decodes in the test
 * support code. The decoder reads the file through the plain callbacks below and draws each
 * picture into a TALSGBitmap, resizing it and fetching rows through those callbacks. TheoraPicture
 * owns one picture handle for the whole of a test. Other tests cover seeking frames in any order,
 * sound decoded in blocks and at random positions, the colour conversion row routine, and
 * cut-short files.
 */
#include "animation/TheoraLib.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

#include "foundation/Stream.h"
#include "graphics/ALSGBitmap.h"
#include "tests/support/BitmapPixels.h"
#include "tests/support/TheoraReference.h"
#include "tests/support/VorbisReference.h"
#include "tools/TheoraMovieWriter.h"

namespace kel {
namespace {

// Read callback: seeks to the absolute position first; a failed seek reads nothing and returns 0.
int32_t Read(void* stream, void* buffer, int64_t position, int32_t count) {
  auto* s = static_cast<MemoryStream*>(stream);
  if (s->Seek(position, SeekOrigin::Begin) < 0) return 0;
  return static_cast<int32_t>(s->Read(buffer, static_cast<size_t>(count)));
}
int64_t Size(void* stream) { return static_cast<MemoryStream*>(stream)->Size(); }
uint32_t* Row(void* target, int32_t y) { return static_cast<TALSGBitmap*>(target)->Rows[y]; }
// Keeps the target at least 2 x 2, and reallocates only when the clamped size actually changes.
void Resize(void* target, int32_t w, int32_t h) {
  auto* b = static_cast<TALSGBitmap*>(target);
  if (b->Width != std::max(w, 2) || b->Height != std::max(h, 2)) b->SetSize(std::max(w, 2), std::max(h, 2));
}

using test::ReferenceFrames;
using test::Pixels;

// Creates, sets up and loads one picture handle into its own bitmap.
class TheoraPicture {
 public:
  // stream_ and target_ are built before the body runs, so they already exist when load receives
  // their addresses.
  explicit TheoraPicture(const std::string& file) : stream_(file), lib_(*TheoraLib()) {
    handle_ = lib_.theoralib_m_create();
    lib_.theoralib_m_setvrevers(handle_, 1);
    lib_.theoralib_m_load(handle_, &stream_, Read, Size, &target_, Row, Resize, 0);
  }
  // The handle is freed in the destructor body, before stream_ and target_ are destroyed, while
  // its callbacks still have valid targets.
  ~TheoraPicture() { lib_.theoralib_m_free(handle_); }
  void* handle() const { return handle_; }
  const TTheoraLibDLL& lib() const { return lib_; }
  TALSGBitmap& target() { return target_; }

 private:
  MemoryStream stream_;
  const TTheoraLibDLL& lib_;
  TALSGBitmap target_;
  void* handle_;
};

TEST(TheoraLibTest, FramesMatchLibtheorasOwnDecodeInAnyOrder) {
  struct Case {
    int32_t format, width, height, picX, picY;
  };
  // Each case gives a pixel format, frame size and picture offset; the middle case has a nonzero
  // offset.
  const Case cases[] = {{0, 40, 30, 0, 0}, {2, 32, 24, 4, 2}, {3, 24, 20, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    tools::TheoraMovieSettings settings;
    settings.width = c.width;
    settings.height = c.height;
    settings.picX = c.picX;
    settings.picY = c.picY;
    settings.pixelFormat = c.format;
    settings.frames = 21;
    settings.keyframeInterval = 6;
    settings.withSound = false;
    const std::string file = tools::WriteTheoraMovie(settings);
    const auto reference = ReferenceFrames(file);
    ASSERT_EQ(reference.size(), 21u);
    TheoraPicture m(file);
    const TTheoraLibDLL& lib = m.lib();
    ASSERT_EQ(lib.theoralib_m_exists(m.handle()), 1);
    EXPECT_EQ(lib.theoralib_m_totalframe(m.handle()), 21);
    // 21 frames in 700 ms means 30 frames a second.
    EXPECT_EQ(lib.theoralib_m_totaltime(m.handle()), 700);
    const int32_t* info = lib.theoralib_m_info(m.handle());
    EXPECT_EQ(info[2], c.width);
    EXPECT_EQ(info[3], c.height);
    EXPECT_EQ(info[4], c.picX);
    EXPECT_EQ(info[5], c.picY);
    EXPECT_EQ(m.target().Width, info[0]);
    std::mt19937 random(3);
    // A fixed start that jumps backward, repeats frame 12 and returns to 0, followed by 20 seeded
    // random frames.
    std::vector<int32_t> order = {0, 1, 2, 20, 5, 6, 7, 3, 19, 12, 12, 11, 0, 13};
    for (int i = 0; i < 20; ++i) order.push_back(static_cast<int32_t>(random() % 21));
    for (int32_t f : order) {
      EXPECT_EQ(lib.theoralib_m_decodeframe(m.handle(), f), 1);
      EXPECT_EQ(lib.theoralib_m_nowframe(m.handle()), f);
      ASSERT_EQ(Pixels(m.target()), reference[f]) << "frame " << f;
    }
  }
}

TEST(TheoraLibTest, SoundMatchesLibvorbisSampleForSample) {
  tools::TheoraMovieSettings settings;
  settings.frames = 45;  // 1.5 s
  // 66150 samples at 44100 a second is 1.5 s, the same length as the 45 frames.
  settings.sound.frames = 66150;
  settings.sound.tones = {440, 1250};
  settings.sound.noise = 0.05;
  const std::string file = tools::WriteTheoraMovie(settings);

  // The reference: the Vorbis file library's own decode of the same file.
  const std::vector<int16_t> reference = test::DecodeVorbis(file);
  // Two interleaved channels per sample.
  ASSERT_EQ(reference.size(), 66150u * 2);

  MemoryStream stream(file);
  const TTheoraLibDLL& lib = *TheoraLib();
  void* h = lib.theoralib_w_create();
  lib.theoralib_w_load(h, &stream, Read, Size);
  ASSERT_EQ(lib.theoralib_w_exists(h), 1);
  EXPECT_EQ(lib.theoralib_w_info(h)[2], 44100);
  EXPECT_EQ(lib.theoralib_w_totalsample(h), 66150);
  EXPECT_EQ(lib.theoralib_w_totaltime(h), 1500);
  // In order, in blocks of odd sizes.
  std::vector<int16_t> out(66150 * 2 + 100);
  int32_t at = 0;
  // Block sizes go 777, 383, 1249 and so on, none a round number. Each call starts where the last
  // one stopped, and the buffer offset doubles for two channels.
  for (int32_t block = 777; at < 66150; block = block * 3 % 2048 + 100) {
    const int32_t n = lib.theoralib_w_decodesample(h, out.data() + at * 2, at, block);
    ASSERT_GT(n, 0);
    at += n;
    EXPECT_EQ(lib.theoralib_w_nowsample(h), at);
  }
  EXPECT_EQ(at, 66150);
  out.resize(reference.size());
  EXPECT_EQ(out, reference);
  EXPECT_EQ(lib.theoralib_w_decodesample(h, out.data(), 66150, 10), 0);  // past the end
  // Random access lands on the same samples.
  for (int32_t position : {30000, 100, 0, 65000, 44100, 12345, 2}) {
    std::vector<int16_t> part(2 * 300);
    ASSERT_EQ(lib.theoralib_w_decodesample(h, part.data(), position, 300), 300) << position;
    EXPECT_TRUE(std::equal(part.begin(), part.end(), reference.begin() + position * 2)) << position;
  }
  lib.theoralib_w_free(h);
}

TEST(TheoraLibTest, VectorConversionMatchesTheReference) {
  // Every Y, Cb, Cr combination.
  std::vector<uint8_t> y(256), cb(256), cr(256);
  std::vector<uint32_t> fast(256), slow(256);
  for (int i = 0; i < 256; ++i) y[i] = static_cast<uint8_t>(i);
  for (int u = 0; u < 256; ++u) {
    for (int v = 0; v < 256; ++v) {
      std::fill(cb.begin(), cb.end(), static_cast<uint8_t>(u));
      std::fill(cr.begin(), cr.end(), static_cast<uint8_t>(v));
      ConvertYCbCrRow(y.data(), cb.data(), cr.data(), 0, fast.data(), 256);
      ConvertYCbCrRowReference(y.data(), cb.data(), cr.data(), 0, slow.data(), 256);
      ASSERT_EQ(fast, slow) << u << "," << v;
    }
  }
  // Subsampled chroma and widths that leave a tail.
  std::mt19937 random(9);
  // Widths lie either side of 8 and 16, so the routine's tail handling gets exercised.
  for (int width : {1, 7, 8, 9, 15, 16, 17, 100, 1283}) {
    for (int shift : {0, 1}) {
      std::vector<uint8_t> ry(static_cast<size_t>(width)), ru(static_cast<size_t>(width)), rv(static_cast<size_t>(width));
      for (int i = 0; i < width; ++i) {
        ry[i] = static_cast<uint8_t>(random());
        ru[i] = static_cast<uint8_t>(random());
        rv[i] = static_cast<uint8_t>(random());
      }
      std::vector<uint32_t> a(static_cast<size_t>(width)), b(static_cast<size_t>(width));
      ConvertYCbCrRow(ry.data(), ru.data(), rv.data(), shift, a.data(), width);
      ConvertYCbCrRowReference(ry.data(), ru.data(), rv.data(), shift, b.data(), width);
      EXPECT_EQ(a, b) << width << " " << shift;
    }
  }
}

TEST(TheoraLibTest, FilesWithoutTracksOrCutShort) {
  tools::TheoraMovieSettings settings;
  settings.frames = 10;
  settings.sound.frames = 20000;
  const std::string file = tools::WriteTheoraMovie(settings);
  const TTheoraLibDLL& lib = *TheoraLib();
  // Cuts run from an empty file to one 5 bytes short. Whatever the decoder makes of them is
  // accepted; the calls only have to complete.
  for (size_t cut : {size_t{0}, size_t{30}, size_t{200}, file.size() / 2, file.size() - 5}) {
    SCOPED_TRACE(cut);
    TheoraPicture m(file.substr(0, cut));
    if (lib.theoralib_m_exists(m.handle())) {
      const int32_t total = lib.theoralib_m_totalframe(m.handle());
      EXPECT_LE(total, 10);
      for (int32_t f : {total - 1, 0, total / 2}) lib.theoralib_m_decodeframe(m.handle(), f);
    } else {
      EXPECT_EQ(lib.theoralib_m_decodeframe(m.handle(), 3), 0);
      EXPECT_EQ(lib.theoralib_m_totaltime(m.handle()), 0);
    }
    MemoryStream stream(file.substr(0, cut));
    void* h = lib.theoralib_w_create();
    lib.theoralib_w_load(h, &stream, Read, Size);
    int16_t buffer[2 * 512];
    for (int32_t p : {0, 5000, 100}) lib.theoralib_w_decodesample(h, buffer, p, 512);
    lib.theoralib_w_free(h);
  }
  // A sound-only file has no picture; an empty picture file no sound.
  tools::TheoraMovieSettings silent = settings;
  silent.withSound = false;
  MemoryStream stream(tools::WriteTheoraMovie(silent));
  void* h = lib.theoralib_w_create();
  EXPECT_EQ(lib.theoralib_w_load(h, &stream, Read, Size), 0);
  EXPECT_EQ(lib.theoralib_w_exists(h), 0);
  lib.theoralib_w_free(h);
}

}  // namespace
}  // namespace kel
