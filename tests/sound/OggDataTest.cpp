#include "sound/OggData.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "foundation/ErrorLog.h"
#include "foundation/Sha256.h"
#include "platform/headless/VirtualClock.h"
#include "tests/sound/SoundFixtures.h"

namespace kel {
namespace {

using test::FixtureStream;
using test::ReferenceDecoder;

constexpr uint32_t kHalf = 65536;  // the mixer's half of the default 131072-byte stream buffer

struct OggData : ::testing::Test {
  platform::VirtualClock clock{1000};
  TOggData ogg{kHalf, clock};

  // Every block rendered until the stream stops, or `limit` frames.
  std::vector<int32_t> RenderAll(size_t limitFrames = 1u << 22) {
    std::vector<int32_t> out;
    while (out.size() / 2 < limitFrames) {
      const uint32_t bytes = ogg.RenderBlock(0);
      if (bytes == 0) break;
      out.insert(out.end(), ogg.GetRenderBuffer(), ogg.GetRenderBuffer() + bytes / 4);
      clock.Advance(10);
    }
    if (out.size() / 2 > limitFrames) out.resize(2 * limitFrames);
    return out;
  }
};

TEST_F(OggData, LoopTagsFromTheCommentComment) {
  ASSERT_TRUE(ogg.Open(FixtureStream("loop2.ogg")));
  auto loops = ogg.Loops();
  EXPECT_FLOAT_EQ(loops[0].start, 0.25f);
  EXPECT_FLOAT_EQ(loops[0].end, 0.75f);
  EXPECT_EQ(loops[0].count, 2);
  EXPECT_EQ(loops[1].count, 0);  // unused records never loop

  ASSERT_TRUE(ogg.Open(FixtureStream("loopendless.ogg")));  // key "comment", count left out
  EXPECT_EQ(ogg.Loops()[0].count, -1);
  EXPECT_FLOAT_EQ(ogg.Loops()[0].end, 0.75f);

  ASSERT_TRUE(ogg.Open(FixtureStream("loopsample22.ogg")));
  EXPECT_EQ(ogg.Rate(), 22050);
  EXPECT_FLOAT_EQ(ogg.Loops()[3].start, float(5512.0 / 22050));
  EXPECT_FLOAT_EQ(ogg.Loops()[3].end, float(16537.0 / 22050));
  EXPECT_EQ(ogg.Loops()[3].count, 1);

  ASSERT_TRUE(ogg.Open(FixtureStream("loop16.ogg")));
  loops = ogg.Loops();
  for (int i = 0; i < 16; ++i) {
    EXPECT_FLOAT_EQ(loops[i].start, 0.1f * i + 0.02f) << i;  // indices 16, -1 and other tags ignored
    EXPECT_EQ(loops[i].count, 1) << i;
  }
}

// Plays a stream and compares it with libvorbisfile's decode cut at the loop points.
struct LoopCase {
  const char* file;
  bool looped;
  size_t frames;  // how much to compare (endless loops)
  std::vector<std::pair<int, int>> segments;  // (loop record to seek to or -1 for 0, record that ends it or -1 for EOF)
};

TEST_F(OggData, LoopPlaybackMatchesReferenceDecodeCutAtTheLoopPoints) {
  const std::vector<LoopCase> cases = {
      {"loop0.ogg", false, 0, {{-1, -1}}},
      // Count 2: the section plays three times in all.
      {"loop2.ogg", false, 0, {{-1, 0}, {0, 0}, {0, -1}}},
      // Looped as a whole: the passes count afresh after the end.
      {"loop2.ogg", true, 250000, {{-1, 0}, {0, 0}, {0, -1}, {-1, 0}, {0, 0}, {0, -1}, {-1, 0}}},
      {"loopendless.ogg", false, 200000, {{-1, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}}},
      {"loopsample22.ogg", false, 0, {{-1, 3}, {3, -1}}},
      {"loop16.ogg", false, 0, {{-1, 0},  {0, 1},   {1, 2},   {2, 3},   {3, 4},   {4, 5},
                                {5, 6},   {6, 7},   {7, 8},   {8, 9},   {9, 10},  {10, 11},
                                {11, 12}, {12, 13}, {13, 14}, {14, 15}, {15, -1}}},
  };
  for (const LoopCase& c : cases) {
    SCOPED_TRACE(c.file);
    ASSERT_TRUE(ogg.Open(FixtureStream(c.file)));
    const auto loops = ogg.Loops();
    ReferenceDecoder ref(c.file);
    ASSERT_TRUE(ref.ok());
    std::vector<int32_t> expected;
    for (auto [from, to] : c.segments) {
      // Loops given in samples restart on their sample, the others at their time.
      if (from >= 0 && loops[from].startSample >= 0)
        ref.SeekSample(loops[from].startSample);
      else
        ref.Seek(from < 0 ? 0.0f : loops[from].start);
      ref.DecodeTo(to < 0 ? -1 : ref.EndFrame(loops[to].end), expected);
    }
    ogg.Play(c.looped);
    std::vector<int32_t> got = RenderAll(c.frames ? c.frames : 1u << 22);
    if (c.frames) expected.resize(std::min(expected.size(), 2 * c.frames));
    ASSERT_EQ(got.size(), expected.size());
    const auto mismatch = std::mismatch(got.begin(), got.end(), expected.begin());
    EXPECT_EQ(mismatch.first, got.end()) << "first difference at frame " << (mismatch.first - got.begin()) / 2;
    if (!c.looped && !c.frames) {
      EXPECT_EQ(ogg.GetStatus(), 1);
    }
  }
}

// A loop given in samples restarts on that very sample of the source, at either rate.
TEST_F(OggData, SampleLoopsRestartOnTheirSample) {
  struct Case {
    const char* file;
    int index;
    int64_t startSample;
  } cases[] = {{"loopsample44.ogg", 0, 30000}, {"loopsample22.ogg", 3, 5512}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    ASSERT_TRUE(ogg.Open(FixtureStream(c.file)));
    EXPECT_EQ(ogg.Loops()[c.index].startSample, c.startSample);
    ReferenceDecoder ref(c.file);
    ASSERT_TRUE(ref.ok());
    std::vector<int32_t> expected;
    ref.DecodeTo(ref.EndFrame(ogg.Loops()[c.index].end), expected);
    ref.SeekSample(c.startSample);
    ref.DecodeTo(-1, expected);
    ogg.Play(false);
    const std::vector<int32_t> got = RenderAll();
    ASSERT_EQ(got.size(), expected.size());
    const auto mismatch = std::mismatch(got.begin(), got.end(), expected.begin());
    EXPECT_EQ(mismatch.first, got.end()) << "first difference at frame " << (mismatch.first - got.begin()) / 2;
  }
}

// A rate the mixer does not take (48000 Hz) opens, but playing it pauses at once: silence,
// not noise at the wrong speed.
TEST_F(OggData, AnUnsupportedRatePauses) {
  ASSERT_TRUE(ogg.Open(FixtureStream("rate48s.ogg")));
  EXPECT_EQ(ogg.Rate(), 48000);
  EXPECT_NEAR(ogg.Length(), 0.5, 1e-9);
  ogg.Play(true);
  EXPECT_EQ(ogg.RenderBlock(0), 0u);
  EXPECT_EQ(ogg.GetStatus(), 1);
  const int32_t* block = ogg.GetRenderBuffer();
  EXPECT_TRUE(std::all_of(block, block + kHalf / 2, [](int32_t s) { return s == 0; }));
  ogg.Play(false);  // and again: it pauses again
  EXPECT_EQ(ogg.RenderBlock(0), 0u);
  EXPECT_EQ(ogg.GetStatus(), 1);
}

TEST_F(OggData, SourcesAreWidenedByRepetition) {
  for (const char* file : {"plain44s.ogg", "plain44m.ogg", "plain22s.ogg", "plain22m.ogg"}) {
    SCOPED_TRACE(file);
    ASSERT_TRUE(ogg.Open(FixtureStream(file)));
    ReferenceDecoder ref(file);
    std::vector<int32_t> expected;
    ref.DecodeTo(-1, expected);
    ogg.Play(false);
    const std::vector<int32_t> got = RenderAll();
    EXPECT_EQ(got, expected);
    EXPECT_NEAR(ogg.Length(), file[5] == '4' ? (file[7] == 's' ? 1.5 : 1.0) : 1.0, 1e-9);
  }
}

TEST_F(OggData, VolumePanAndGroupGainOnTheIntegerPath) {
  ReferenceDecoder ref("plain44s.ogg");
  std::vector<int32_t> source;
  ref.DecodeTo(-1, source);
  struct Case {
    double volume, pan, group;
    int64_t left, right;  // factors: volume x group x weight / 65536, in 8.8
  };
  const Case cases[] = {
      {1.0, 0.0, 1.0, 256, 256},   {0.5, 0.0, 1.0, 128, 128},   {1.0, 0.5, 1.0, 128, 256},
      {1.0, -0.25, 1.0, 256, 192}, {2.0, 1.0, 1.0, 0, 512},     {0.3, 0.0, 0.7, 53, 53},
      {64.0, 0.0, 1.0, 16384, 16384}, {1.0, 0.0, 0.0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.volume << " " << c.pan << " " << c.group);
    ASSERT_TRUE(ogg.Open(FixtureStream("plain44s.ogg")));
    ogg.SetVolume(c.volume, 0);
    ogg.SetPan(c.pan, 0);
    ogg.SetGroupGain(c.group);
    ogg.Play(false);
    const std::vector<int32_t> got = RenderAll(20000);
    ASSERT_EQ(got.size(), 40000u);
    for (size_t i = 0; i < got.size(); ++i) {
      const int64_t factor = i % 2 == 0 ? c.left : c.right;
      ASSERT_EQ(got[i], source[i] * factor / 256) << i;
    }
  }
}

TEST_F(OggData, FadesStepPerFrameAndAFinishedFadeOutPauses) {
  ReferenceDecoder ref("plain44s.ogg");
  std::vector<int32_t> source;
  ref.DecodeTo(-1, source);
  ASSERT_TRUE(ogg.Open(FixtureStream("plain44s.ogg")));
  ogg.SetVolume(1.0, 0);
  ogg.SetVolume(0.0, 0.1);  // 4410 frames
  EXPECT_EQ(ogg.GetVolume(), 0.0);
  EXPECT_EQ(ogg.GetCurrentVolume(), 1.0);
  ogg.Play(false);
  std::vector<int32_t> got(ogg.GetRenderBuffer(), ogg.GetRenderBuffer() + ogg.RenderBlock(0) / 4);
  ASSERT_EQ(got.size(), 2u * kHalf / 4);
  const int64_t one = int64_t{1} << 40;
  const int64_t step = static_cast<int64_t>(-double(one) / (0.1 * 44100));
  int64_t volume = one;
  for (size_t f = 0; f < got.size() / 2; ++f) {
    if (std::llabs(0 - volume) < std::llabs(step)) {
      volume = 0;
    } else if (volume != 0) {
      volume += step;
    }
    const int64_t factor = (volume >> 32) * 256 * 256 / 65536;
    ASSERT_EQ(got[2 * f], source[2 * f] * factor / 256) << f;
  }
  EXPECT_EQ(ogg.GetCurrentVolume(), 0.0);
  EXPECT_EQ(ogg.GetStatus(), 2);
  EXPECT_EQ(ogg.RenderBlock(0), 0u);  // the fade is over: paused
  EXPECT_EQ(ogg.GetStatus(), 1);
  const double kept = ogg.GetDecodePosition(true);
  EXPECT_GT(kept, 0.3);
  ogg.SetVolume(1.0, 0);
  ogg.Play(false);
  EXPECT_GT(ogg.RenderBlock(0), 0u);  // resumes where it paused
  EXPECT_EQ(ogg.GetRenderBuffer()[0], source[size_t(std::llround(kept * 44100)) * 2]);
}

TEST_F(OggData, PanRampsToItsTarget) {
  ASSERT_TRUE(ogg.Open(FixtureStream("plain44s.ogg")));
  ogg.SetPan(-1.0, 0.05);
  EXPECT_EQ(ogg.GetPan(), 0.0);
  ogg.Play(true);
  ogg.RenderBlock(0);
  EXPECT_EQ(ogg.GetPan(), -1.0);
  const int32_t* block = ogg.GetRenderBuffer();
  const size_t last = kHalf / 4 - 1;
  EXPECT_EQ(block[2 * last + 1], 0);  // right silent once fully left
}

TEST_F(OggData, FlatEqualiserIsBypassedExactly) {
  ReferenceDecoder ref("noise44s.ogg");
  std::vector<int32_t> source;
  ref.DecodeTo(-1, source);
  for (double gain : {1.0, 1.004}) {
    ASSERT_TRUE(ogg.Open(FixtureStream("noise44s.ogg")));
    for (int b = 0; b < 256; ++b) ogg.SetBandGain(b, gain, 0);
    ogg.Play(false);
    EXPECT_EQ(RenderAll(), source) << gain;
  }
}

double BandPower(const std::vector<int32_t>& samples, double lowHz, double highHz) {
  // Power of the left channel between two frequencies, by direct DFT over 1024-frame blocks.
  const size_t n = 1024;
  double power = 0;
  for (size_t start = 4096; start + n <= samples.size() / 2; start += 4 * n) {
    for (int k = int(lowHz * n / 44100); k <= int(highHz * n / 44100); ++k) {
      double re = 0, im = 0;
      for (size_t i = 0; i < n; ++i) {
        const double w = 0.5 - 0.5 * std::cos(2 * M_PI * i / n);
        re += w * samples[2 * (start + i)] * std::cos(2 * M_PI * k * i / n);
        im -= w * samples[2 * (start + i)] * std::sin(2 * M_PI * k * i / n);
      }
      power += re * re + im * im;
    }
  }
  return power;
}

TEST_F(OggData, EqualiserCutsTheUpperBands) {
  ReferenceDecoder ref("noise44s.ogg");
  std::vector<int32_t> source;
  ref.DecodeTo(-1, source);
  ASSERT_TRUE(ogg.Open(FixtureStream("noise44s.ogg")));
  ogg.SetEqualizer4({1.0, 1.0, 0.0, 0.0}, 0);
  EXPECT_EQ(ogg.GetBandGain(255), 0.0);
  EXPECT_EQ(ogg.GetBandGain(0), 1.0);
  ogg.Play(false);
  const std::vector<int32_t> got = RenderAll();
  ASSERT_EQ(got.size(), source.size());
  const double lowRatio = BandPower(got, 500, 5000) / BandPower(source, 500, 5000);
  const double highRatio = BandPower(got, 16000, 20000) / BandPower(source, 16000, 20000);
  EXPECT_GT(lowRatio, 0.8);
  EXPECT_LT(lowRatio, 1.25);
  EXPECT_LT(highRatio, 0.05);  // at least 13 dB down
}

// The equaliser, gain control and ramps pinned sample for sample: digests of what fixed files
// render through them (recorded from the plain scalar code; libvorbisfile's decode is the input,
// so another build of it may need them recorded afresh).
struct EffectsCase {
  const char* file;
  std::array<double, 8> bands;
  double bandFade;
  int32_t agcLimit, agcQuiet;
  double agcGain, agcStep;
  double volume, volumeFade, pan, panFade;
  bool wide;
  const char* digest;
};

TEST_F(OggData, EqualiserAndGainControlOutputIsPinned) {
  const std::vector<EffectsCase> cases = {
      // Fading bands, the gain control limiting often, volume and pan ramps.
      {"noise44s.ogg", {1.2, 1.0, 0.8, 1.0, 1.1, 0.9, 0.7, 0.5}, 0.3, 6000, 800, 1.0, 0.05, 0.8, 0.5, -0.6, 0.7, true,
       "C2CF32F6C12DD9D1B73E5A8821EE9D95CD1AA183D3B4161BE49C93A0B548164F"},
      // A long quiet lead: the gain drifts back toward 1; bands boosted into the clamp.
      {"silence44s.ogg", {3.0, 2.5, 1.0, 0.2, 0.0, 0.0, 1.0, 2.0}, 0, 20000, 800, 1.4, 0.08, 1.0, 0, 0.3, 0, true,
       "71C873AAE218BC35B1DA98C01BBB4BF9B760070D663CA4A899624F19C3C25364"},
      // 22050 Hz mono widened, narrow output.
      {"plain22m.ogg", {0.5, 1.5, 2.0, 1.0, 0.3, 0.3, 0.3, 0.3}, 0.05, 12000, 1500, 0.7, 0.1, 2.5, 0.2, 0.2, 0, false,
       "313E0C7B26234ABBDA0FBB70C6462B4769ABFDB9B6D31225B6FD9502F8C9979A"},
      // The equaliser alone, fading in from flat.
      {"plain44s.ogg", {0.0, 0.4, 1.0, 1.6, 1.0, 0.4, 0.0, 1.0}, 0.5, 0, 800, 1.0, 0.05, 1.0, 0, 0, 0, true,
       "E1823A3F42A7CA4E57489D9EE3FFDB1CD17FB5B96F328CBB517788937F47D8EF"},
  };
  for (const EffectsCase& c : cases) {
    ASSERT_TRUE(ogg.Open(FixtureStream(c.file)));
    ogg.SetEqualizer8(c.bands, c.bandFade);
    ogg.SetAGC(c.agcLimit, c.agcQuiet, c.agcGain, c.agcStep);
    ogg.SetVolume(c.volume, c.volumeFade);
    ogg.SetPan(c.pan, c.panFade);
    ogg.Play(false);
    TSha256 sha;
    std::vector<int32_t> block(kHalf / 4);
    for (;;) {
      const uint32_t bytes = c.wide ? ogg.RenderBlock(0) : ogg.Render(block.data(), kHalf / 2, 0, false);
      if (bytes == 0) break;
      sha.Update(c.wide ? static_cast<const void*>(ogg.GetRenderBuffer()) : block.data(), bytes);
    }
    sha.Final();
    EXPECT_EQ(sha.GetHex(), c.digest) << c.file;
  }
}

TEST_F(OggData, PositionAndLevelFollowTheClock) {
  ASSERT_TRUE(ogg.Open(FixtureStream("plain44s.ogg")));
  EXPECT_EQ(ogg.GetPosition(), 0.0);
  EXPECT_EQ(ogg.GetLevel(2), 0.0);
  ogg.Play(false);
  ogg.RenderBlock(0);
  const double block = 2.0 * kHalf / 352800;
  // Just rendered: the block's middle is the decoder time less half a block, but never below tell - block.
  const double tell = ogg.GetDecodePosition(true);
  EXPECT_NEAR(ogg.GetPosition(), std::max(0.0 - block / 2, tell - block), 1e-9);
  clock.Advance(100);
  EXPECT_NEAR(ogg.GetPosition(), std::max(-block / 2 + 0.1, tell - block), 1e-9);
  // The level at the play position: 256 frames from 0.1 s into the block.
  const int32_t* b = ogg.GetRenderBuffer();
  const size_t first = 4410;
  double left = 0, right = 0;
  for (size_t i = 0; i < 256; ++i) {
    left += std::abs(b[2 * (first + i)]);
    right += std::abs(b[2 * (first + i) + 1]);
  }
  EXPECT_NEAR(ogg.GetLevel(0), left / 256 / 32767, 1e-12);
  EXPECT_NEAR(ogg.GetLevel(1), right / 256 / 32767, 1e-12);
  EXPECT_NEAR(ogg.GetLevel(2), (left + right) / 256 / 32767, 1e-12);
  clock.Advance(1000);
  EXPECT_EQ(ogg.GetLevel(0), 0.0);  // past the block: no position
}

TEST_F(OggData, SkipSilenceStopsShortOfTheFirstLoudBlock) {
  ASSERT_TRUE(ogg.Open(FixtureStream("silence44s.ogg")));
  ogg.SetSkipSilence(100);
  EXPECT_NEAR(ogg.GetDecodePosition(true), 0.8, 1e-9);
  ogg.SetPosition(true, 0);
  ogg.SetSkipSilence(40000);  // nothing is that loud: back to the start
  EXPECT_EQ(ogg.GetDecodePosition(true), 0.0);
}

// The last page claims a length of a million seconds that the data does not hold.
std::string WithClaimedLength(std::string bytes, int64_t frames) {
  const size_t last = bytes.rfind("OggS");
  ogg_page page;
  page.header = reinterpret_cast<unsigned char*>(bytes.data() + last);
  page.header_len = 27 + static_cast<uint8_t>(bytes[last + 26]);
  page.body = page.header + page.header_len;
  page.body_len = static_cast<long>(bytes.size() - last) - page.header_len;
  for (int i = 0; i < 8; ++i) page.header[6 + i] = static_cast<unsigned char>(frames >> (8 * i));
  ogg_page_checksum_set(&page);
  return bytes;
}

TEST_F(OggData, SkipSilenceEndsWhereTheDataEnds) {
  ASSERT_TRUE(ogg.Open(std::make_unique<MemoryStream>(
      WithClaimedLength(test::ReadFixture("plain44m.ogg"), int64_t{44100} * 1000000))));
  EXPECT_GT(ogg.Length(), 999999.0);
  ogg.SetSkipSilence(40000);  // nothing is that loud; the search must not walk the claimed length
  EXPECT_EQ(ogg.GetDecodePosition(true), 0.0);
  ogg.Play(true);
  EXPECT_GT(ogg.RenderBlock(0), 0u);
}

TEST_F(OggData, StatusesAndStop) {
  EXPECT_EQ(ogg.GetStatus(), 0);
  EXPECT_FALSE(ogg.Open(nullptr));
  ASSERT_TRUE(ogg.Open(FixtureStream("loop2.ogg")));
  EXPECT_EQ(ogg.GetStatus(), 1);
  ogg.Play(true);
  EXPECT_EQ(ogg.GetStatus(), 3);
  ogg.Play(false);
  EXPECT_EQ(ogg.GetStatus(), 2);
  ogg.RenderBlock(0);
  ogg.Pause();
  EXPECT_EQ(ogg.GetStatus(), 1);
  EXPECT_EQ(ogg.GetBufferedStatus(), 2);  // as the last render saw it
  EXPECT_GT(ogg.GetDecodePosition(true), 0.0);
  ogg.Stop();
  EXPECT_EQ(ogg.GetDecodePosition(true), 0.0);
  ogg.Close();
  EXPECT_EQ(ogg.GetStatus(), 0);
  EXPECT_TRUE(ogg.Comments().empty());
}

// A stream that does not open is a plain false: its caller reports it with the file's name.
TEST_F(OggData, OpenFailureIsFalse) {
  ClearErrorLog();
  for (std::string bytes : {std::string(), std::string("OggS\0\0\0", 7), test::ReadFixture("plain44s.ogg").substr(0, 200)}) {
    EXPECT_FALSE(ogg.Open(std::make_unique<MemoryStream>(bytes)));
    EXPECT_EQ(ogg.GetStatus(), 0);
  }
  EXPECT_TRUE(ErrorLogLines().empty());
}

}  // namespace
}  // namespace kel
