/*
 * Builds RIFF/WAVE files byte by byte with small helpers and decodes them through LoadWaveToPCM.
 * The tests check that every accepted shape comes out as 16-bit stereo at 44100 Hz, that unknown
 * chunks are skipped, that an oversized data length is cut to the input, and that malformed files
 * are refused. Further tests compare the Ogg decode with the Vorbis library's reference and check
 * loading chosen by file extension. The last test checks that TWaveDataManager shares one cached
 * block between names that differ only in case, and never caches names starting with "$$$".
 */
#include "sound/WaveLoader.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "sound/WaveDataManager.h"
#include "tests/sound/SoundFixtures.h"

namespace kel {
namespace {

using test::U16;
using test::U32;
// A RIFF chunk is its four-character id, its body size and the body, plus a zero pad byte when the
// size is odd; the size does not count the pad byte.
std::string Chunk(const std::string& id, const std::string& body) {
  std::string c = id + U32(uint32_t(body.size())) + body;
  if (body.size() & 1) c += '\0';
  return c;
}
// Derives byte rate and block align from the other fields, e.g. 2 channels, 44100 Hz, 16 bits give
// 176400 and 4; `extra` appends filler bytes that the chunk size counts, to exercise a format
// chunk longer than 16 bytes.
std::string Fmt(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits, size_t extra = 0) {
  return Chunk("fmt ", U16(tag) + U16(channels) + U32(rate) + U32(rate * channels * bits / 8) +
                           U16(uint16_t(channels * bits / 8)) + U16(bits) + std::string(extra, '\x5A'));
}
std::string Samples(const std::vector<int16_t>& s) {
  std::string out;
  for (int16_t v : s) out += U16(uint16_t(v));
  return out;
}
// The RIFF size covers the form tag plus all chunks, hence the + 4.
std::string Riff(const std::string& chunks, const std::string& form = "WAVE") {
  return "RIFF" + U32(uint32_t(chunks.size() + 4)) + form + chunks;
}
// `ok` separates a refused file (null block) from an accepted file with no samples, since both
// return an empty vector.
std::vector<int16_t> Decode(const std::string& file, bool* ok = nullptr) {
  MemoryStream in(file);
  auto block = LoadWaveToPCM(&in);
  if (ok) *ok = block != nullptr;
  std::vector<int16_t> out;
  if (!block) return out;
  // Halving the byte count drops a trailing odd byte; memcpy copies in host byte order.
  out.resize(block->Bytes().size() / 2);
  if (!out.empty()) std::memcpy(out.data(), block->Bytes().data(), out.size() * 2);
  return out;
}

const std::vector<int16_t> kPcm = {1, -2, 300, -32768, 32767, 7};

TEST(WaveLoader, EverySupportedShapeWidensTo44100Stereo) {
  struct Case {
    uint16_t channels;
    uint32_t rate;
    std::vector<int16_t> want;
  } cases[] = {
      {2, 44100, kPcm},
      {1, 44100, {1, 1, -2, -2, 300, 300, -32768, -32768, 32767, 32767, 7, 7}},
      {2, 22050, {1, -2, 1, -2, 300, -32768, 300, -32768, 32767, 7, 32767, 7}},
      {1, 22050, {1, 1, 1, 1, -2, -2, -2, -2, 300, 300, 300, 300, -32768, -32768, -32768, -32768,
                  32767, 32767, 32767, 32767, 7, 7, 7, 7}},
  };
  // Mono samples are doubled into left and right, and 22050 Hz frames are each repeated twice;
  // mono at 22050 therefore gives four copies, e.g. 1 becomes 1, 1, 1, 1.
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.channels << " channels at " << c.rate);
    bool ok = false;
    EXPECT_EQ(Decode(Riff(Fmt(1, c.channels, c.rate, 16) + Chunk("data", Samples(kPcm))), &ok), c.want);
    EXPECT_TRUE(ok);
  }
}

TEST(WaveLoader, UnknownChunksAreSkippedWithTheirPadByte) {
  const std::string data = Chunk("data", Samples(kPcm));
  // Inputs: a 7-byte LIST body padded to 8, an 18-byte format chunk followed by a fact chunk, a
  // 9-byte junk chunk, and lower-case "riff"/"wave" tags with a zero RIFF size and upper-case "FMT
  // "/"DATA" ids. substr(8) strips a chunk's id and size so its body can be rewrapped.
  const std::string files[] = {
      Riff(Chunk("LIST", "INFOabc") + Fmt(1, 2, 44100, 16) + data),         // odd size, padded
      Riff(Fmt(1, 2, 44100, 16, 2) + Chunk("fact", U32(3)) + data),          // extended format
      Riff(Fmt(1, 2, 44100, 16) + Chunk("junk", std::string(9, 'x')) + data),
      "riff" + U32(0) + "wave" + Chunk("FMT ", Fmt(1, 2, 44100, 16).substr(8)) + Chunk("DATA", Samples(kPcm)),
  };
  for (const std::string& f : files) EXPECT_EQ(Decode(f), kPcm);
}

TEST(WaveLoader, DataSizePastTheEndIsCut) {
  // The declared length is about 2 GiB, but only 13 bytes follow; they hold 12 bytes of samples,
  // which is three stereo frames, and one leftover byte.
  std::string file = Riff(Fmt(1, 2, 44100, 16) + "data" + U32(0x7FFFFFF0) + Samples(kPcm) + "\x01");
  EXPECT_EQ(Decode(file), kPcm);  // the odd trailing byte makes no frame
}

TEST(WaveLoader, BrokenFilesAreRefused) {
  const std::string data = Chunk("data", Samples(kPcm));
  // Refused in order: a form other than WAVE, format tag 3 with 32 bits, 3 channels, 0 channels,
  // 48000 Hz, 8 bits, data before fmt, a 4-byte format body, and a file cut at byte 30, which
  // falls inside the 16-byte format body that starts at byte 20.
  const std::string files[] = {
      Riff(Fmt(1, 2, 44100, 16) + data, "AVI "),
      Riff(Fmt(3, 2, 44100, 32) + data),
      Riff(Fmt(1, 3, 44100, 16) + data),
      Riff(Fmt(1, 0, 44100, 16) + data),
      Riff(Fmt(1, 2, 48000, 16) + data),
      Riff(Fmt(1, 2, 44100, 8) + data),
      Riff(data + Fmt(1, 2, 44100, 16)),         // samples before their format
      Riff(Chunk("fmt ", U16(1) + U16(2))),      // format cut short
      Riff(Fmt(1, 2, 44100, 16)).substr(0, 30),  // input ends inside the format
  };
  for (const std::string& f : files) {
    bool ok = true;
    Decode(f, &ok);
    EXPECT_FALSE(ok) << testing::PrintToString(f);
  }
  EXPECT_EQ(LoadWaveToPCM(nullptr), nullptr);
}

// A file without a data chunk, or one whose last chunk header is cut to 10 bytes, still loads, but
// as an empty block rather than a null.
TEST(WaveLoader, NoDataChunkGivesAnEmptyBlock) {
  bool ok = false;
  EXPECT_TRUE(Decode(Riff(Fmt(1, 2, 44100, 16)), &ok).empty());
  EXPECT_TRUE(ok);
  EXPECT_TRUE(Decode(Riff(Fmt(1, 2, 44100, 16) + Chunk("LIST", std::string(4, 'x')).substr(0, 10)), &ok).empty());
  EXPECT_TRUE(ok);
}

// The same stream is passed to all three calls; only the ".wav" name gives a block, and an unknown
// or missing extension gives null.
TEST(WaveLoader, ByExtension) {
  MemoryStream wav(Riff(Fmt(1, 2, 44100, 16) + Chunk("data", Samples(kPcm))));
  EXPECT_NE(LoadSoundByExtension(&wav, "se\\a.wav"), nullptr);
  EXPECT_EQ(LoadSoundByExtension(&wav, "se\\a.mp3"), nullptr);
  EXPECT_EQ(LoadSoundByExtension(&wav, "se\\a"), nullptr);
}

// The decoded Ogg against libvorbisfile's own decode, at either source rate.
TEST(WaveLoader, OggDecodesWholeAtTheOutputRate) {
  // The block must be a whole number of 1024-byte units, at least as long as the reference and
  // padded by less than one unit. Samples may differ from the reference by at most 1, and any
  // padding must be zeros.
  for (const char* name : {"plain44s.ogg", "plain22m.ogg", "plain22s.ogg"}) {
    SCOPED_TRACE(name);
    auto in = test::FixtureStream(name);
    auto block = DecodeOggToPCM(in.get());
    ASSERT_NE(block, nullptr);
    test::ReferenceDecoder ref(name);
    std::vector<int32_t> want;
    ref.DecodeTo(-1, want);
    const size_t bytes = block->Bytes().size();
    EXPECT_EQ(bytes % 1024, 0u);
    EXPECT_GE(bytes, want.size() * 2);
    EXPECT_LT(bytes, want.size() * 2 + 1024);
    const auto* s = reinterpret_cast<const int16_t*>(block->Bytes().data());
    size_t differing = 0;
    for (size_t i = 0; i < want.size(); ++i) differing += std::abs(s[i] - want[i]) > 1;
    EXPECT_EQ(differing, 0u);
    for (size_t i = want.size(); i < bytes / 2; ++i) ASSERT_EQ(s[i], 0);
  }
}

TEST(WaveLoader, ShortOggStillFillsTheSmallestBlock) {
  auto in = test::FixtureStream("short.ogg");
  auto block = DecodeOggToPCM(in.get());
  ASSERT_NE(block, nullptr);
  // Even a short Ogg file fills 32768 bytes; junk bytes and a null stream both give null.
  EXPECT_EQ(block->Bytes().size(), 32768u);
  MemoryStream junk(std::string(100, 'x'));
  EXPECT_EQ(DecodeOggToPCM(&junk), nullptr);
  EXPECT_EQ(DecodeOggToPCM(nullptr), nullptr);
}

TEST(WaveDataManager, CachesByFoldedNameExceptGeneratedNames) {
  CreateWaveDataManager(1 << 20);
  TWaveDataManager& cache = WaveDataManager();
  const std::string file = Riff(Fmt(1, 2, 44100, 16) + Chunk("data", Samples(kPcm)));
  MemoryStream a(file), b(file);
  // The call reads the stream to its end, and the second call, whose name differs only in case,
  // gets the same block, so the cache keeps one entry.
  auto first = cache.GetWaveData(&a, a.Size(), "se\\a.wav", "SE\\A.wav");
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(a.Position(), a.Size());
  auto second = cache.GetWaveData(&b, b.Size(), "se\\a.wav", "se\\a.WAV");
  EXPECT_EQ(first, second);
  EXPECT_EQ(cache.Count(), 1u);

  MemoryStream c(file), d(file);
  // Names starting with "$$$" give a new block on each call and add no cache entry, so the count
  // stays 1.
  auto gen1 = cache.GetWaveData(&c, c.Size(), "$$$tone.wav", "$$$tone.wav");
  auto gen2 = cache.GetWaveData(&d, d.Size(), "$$$tone.wav", "$$$tone.wav");
  ASSERT_NE(gen1, nullptr);
  EXPECT_NE(gen1, gen2);
  EXPECT_EQ(cache.Count(), 1u);

  MemoryStream bad("RIFF");
  EXPECT_EQ(cache.GetWaveData(&bad, bad.Size(), "x.bin", "x.bin"), nullptr);
  // Every block handed out, cached or not, is released before the manager is created again with 0.
  for (auto* p : {&first, &second, &gen1, &gen2}) cache.Release(*p);
  CreateWaveDataManager(0);
}

}  // namespace
}  // namespace kel
