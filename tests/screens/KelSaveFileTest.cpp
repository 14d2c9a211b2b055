// The "KELSAVE110" save file: round trips over the flags, payload sizes and thumbnails;
// the writer's bytes where the format fixes them; a file assembled here by hand; every
// refusal (another key, a later version, a changed byte, truncation, sizes past the end,
// another magic); the clip of the header texts; the date; and a save killed while it is
// written.

#include "screens/KelSaveFile.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <bit>
#include <cstring>
#include <random>

#include "foundation/CheckedStream.h"
#include "foundation/Compressor.h"
#include "foundation/LittleEndian.h"
#include "foundation/Scrambler.h"
#include "graphics/ARGB8888.h"
#include "graphics/BmpCodec.h"
#include "platform/GameFileSystem.h"
#include "tests/support/TempDir.h"

namespace kel {
namespace {

constexpr uint32_t kKey = 0x1234ABCD;
// The envelope's own header: magic, checksum, body length.
constexpr size_t kBody = 12;

const SaveDateTime kWhen{2024, 2, 29, 23, 59, 58, 500};

KelSaveFile MakeSave(uint32_t key = kKey) {
  KelSaveFile save(key);
  save.Now = [] { return kWhen; };
  return save;
}

std::string RandomBytes(size_t n, uint32_t seed) {
  std::mt19937 random(seed);
  std::string out(n, '\0');
  for (char& c : out) c = static_cast<char>(random());
  return out;
}

// A 3 x 2 picture of distinct colours.
std::unique_ptr<TARGB8888> SmallPicture() {
  auto picture = std::make_unique<TARGB8888>();
  picture->SetSize(3, 2);
  const uint32_t colours[6] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF, 0xFF808080, 0xFF000000};
  for (int i = 0; i < 6; ++i) *picture->Bitmap()->Pixel(i % 3, i / 3) = colours[i];
  return picture;
}

std::string Write(KelSaveFile& save, bool encipher, bool compress) {
  MemoryStream out;
  EXPECT_TRUE(save.SaveToStream(out, encipher, compress));
  return out.Bytes();
}

bool Read(KelSaveFile& save, const std::string& bytes, bool thumbnail = true, bool payload = true) {
  MemoryStream in(bytes);
  return save.LoadFromStream(in, thumbnail, payload);
}

TEST(KelSaveFile, RoundTripsOverFlagsPayloadsAndThumbnails) {
  std::string compressible;
  while (compressible.size() < (1u << 20)) compressible += "the same line of a game state, again and again\n";
  compressible.resize(1u << 20);
  const std::string payloads[] = {"", "1234567", "12345678", "123456789", RandomBytes(64 << 10, 7), compressible};
  for (const std::string& payload : payloads) {
    for (int flags = 0; flags < 4; ++flags) {
      for (bool withThumbnail : {false, true}) {
        const bool encipher = flags & 1, compress = flags & 2;
        KelSaveFile save = MakeSave();
        save.SetHeader({"t0", "t1", "t2", "t3", "t4", "t5", "t6"});
        save.SetData(payload);
        if (withThumbnail) save.SetThumbnail(*SmallPicture());
        const std::string file = Write(save, encipher, compress);
        SCOPED_TRACE(testing::Message() << payload.size() << " bytes, flags " << flags << ", thumbnail " << withThumbnail);
        EXPECT_EQ((file.size() - kBody) % 8, 0u) << "the body is padded to whole blocks";
        KelSaveFile back = MakeSave();
        ASSERT_TRUE(Read(back, file));
        EXPECT_TRUE(back.Data() == payload);
        EXPECT_EQ(back.ThumbnailBmp(), save.ThumbnailBmp());
        EXPECT_EQ(back.ThumbnailBmp().empty(), !withThumbnail);
        EXPECT_EQ(back.Enciphered(), encipher);
        EXPECT_EQ(back.Compressed(), compress);
        EXPECT_EQ(back.InfoText(6), "t6");
        // A flipped last byte is caught: no byte of a save is left unguarded.
        std::string flipped = file;
        flipped.back() = static_cast<char>(flipped.back() ^ 0x01);
        EXPECT_FALSE(Read(back, flipped));
      }
    }
  }
}

TEST(KelSaveFile, WritesTheHeaderWhereTheFormatSaysAndAlwaysItsMagic) {
  KelSaveFile save = MakeSave();
  save.SetData("payload");  // no SetHeader: the magic is written all the same
  save.SetThumbnail(*SmallPicture());
  const std::string file = Write(save, true, false);
  const auto* body = reinterpret_cast<const uint8_t*>(file.data()) + kBody;
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(body), 16), std::string("KELSAVE110\0\0\0\0\0\0", 16));
  EXPECT_EQ(body[16], 1);
  EXPECT_EQ(body[17], 0);
  EXPECT_EQ(GetI32(body + 698), 4);
  EXPECT_EQ(GetU32(body + 1024), save.ThumbnailBmp().size());
  // The thumbnail is a 16-bit (5-5-5) BMP of the picture.
  const std::string& bmp = save.ThumbnailBmp();
  ASSERT_GE(bmp.size(), 54u);
  EXPECT_EQ(bmp.substr(0, 2), "BM");
  EXPECT_EQ(GetU16(reinterpret_cast<const uint8_t*>(bmp.data()) + 28), 16);
  EXPECT_EQ(GetU32(reinterpret_cast<const uint8_t*>(bmp.data()) + 30), 0u);
  EXPECT_EQ(GetU32(reinterpret_cast<const uint8_t*>(bmp.data()) + 18), 3u);
  // Bottom-up rows: the first stored pixel is the bottom row's first, white.
  EXPECT_EQ(GetU16(reinterpret_cast<const uint8_t*>(bmp.data()) + 54), 0x7FFF);
  std::string error;
  auto decoded = DecodeBmp(bmp, error);
  ASSERT_NE(decoded, nullptr) << error;
  // Each channel keeps its top five bits: the first pixel of the top row is red.
  EXPECT_EQ(*decoded->Pixel(0, 0) & 0xF8F8F8u, 0xF80000u);
  EXPECT_EQ(*decoded->Pixel(1, 1) & 0xF8F8F8u, 0x808080u);
  KelSaveFile back = MakeSave();
  ASSERT_TRUE(Read(back, file));
  EXPECT_EQ(back.Data(), "payload");
}

// The writer's output, rebuilt field by field from the format: a reader built on the
// description and this one must agree.
TEST(KelSaveFile, ReadsAFileAssembledByHand) {
  std::string header(1024, '\0');
  std::memcpy(header.data(), "KELSAVE110", 10);
  header[16] = 1;  // enciphered
  header[17] = 1;  // compressed
  PutU64(reinterpret_cast<uint8_t*>(header.data()) + 18, std::bit_cast<uint64_t>(45000.25));
  const std::string texts[7] = {"名前", "b", "c", "d", "本文", "f", "g"};
  const size_t at[7] = {26, 154, 282, 410, 538, 702, 830};
  for (int i = 0; i < 7; ++i) {
    header[at[i]] = static_cast<char>(texts[i].size());
    std::memcpy(header.data() + at[i] + 1, texts[i].data(), texts[i].size());
  }
  std::memcpy(header.data() + 666, kSaveCheckString.data(), 32);
  ScrambleBlock(header.data() + 666, 32, ScrambleMode::Encipher, kKey);
  PutU32(reinterpret_cast<uint8_t*>(header.data()) + 698, 3);
  const std::string state = "a game state of some length that is not a multiple of eight";
  std::string packed = CompressBytes(state);
  ScrambleBlock(packed.data(), packed.size(), ScrambleMode::Encipher, kKey);
  const std::string thumbnail = "BMnot-really-a-picture";
  MemoryStream body;
  body.WriteBytes(header);
  body.WriteU32(static_cast<uint32_t>(thumbnail.size()));
  body.WriteBytes(thumbnail);
  body.WriteU32(static_cast<uint32_t>(packed.size()));
  body.WriteBytes(packed);
  MemoryStream file;
  ASSERT_TRUE(WriteCheckedStream(body, file));

  KelSaveFile save = MakeSave();
  ASSERT_TRUE(Read(save, file.Bytes()));
  EXPECT_EQ(save.Data(), state);
  EXPECT_EQ(save.ThumbnailBmp(), thumbnail);
  for (int i = 0; i < 7; ++i) EXPECT_EQ(save.InfoText(i), texts[i]);
  EXPECT_EQ(save.SaveTime(), 45000.25);
  const SaveDateTime t = DecodeSaveTime(save.SaveTime());
  EXPECT_EQ(t.year, 2023);
  EXPECT_EQ(t.month, 3);
  EXPECT_EQ(t.day, 15);
  EXPECT_EQ(t.hour, 6);
  // Header only: no thumbnail, no payload, the texts and date all the same.
  KelSaveFile headerOnly = MakeSave();
  ASSERT_TRUE(Read(headerOnly, file.Bytes(), false, false));
  EXPECT_FALSE(headerOnly.HasData());
  EXPECT_TRUE(headerOnly.ThumbnailBmp().empty());
  EXPECT_EQ(headerOnly.InfoText(4), "本文");
  EXPECT_EQ(headerOnly.SaveTime(), 45000.25);
}

TEST(KelSaveFile, RefusesWhatIsNotAWholeSaveOfThisGame) {
  KelSaveFile save = MakeSave();
  save.SetHeader({"a"});
  save.SetData(RandomBytes(1000, 3));
  save.SetThumbnail(*SmallPicture());
  const std::string file = Write(save, true, true);
  const size_t thumbnailSize = save.ThumbnailBmp().size();

  // Rewrites the body (and the envelope's checksum), so only the field itself is wrong.
  auto edited = [&](auto edit) {
    MemoryStream in(file);
    std::unique_ptr<MemoryStream> body = ReadCheckedStream(in);
    edit(body->Bytes());
    MemoryStream out;
    EXPECT_TRUE(WriteCheckedStream(*body, out));
    return out.Bytes();
  };
  auto u8 = [](std::string& b, size_t at) { return reinterpret_cast<uint8_t*>(b.data()) + at; };
  struct Case {
    const char* what;
    std::string bytes;
    uint32_t key = kKey;
  };
  const Case cases[] = {
      {"another key", file, kKey + 1},
      {"version 5", edited([&](std::string& b) { PutU32(u8(b, 698), 5); })},
      {"wrong magic", edited([&](std::string& b) { b[9] = '1'; })},
      {"thumbnail size past the end", edited([&](std::string& b) { PutU32(u8(b, 1024), 0x7FFFFFFF); })},
      {"payload size past the end",
       edited([&](std::string& b) { PutU32(u8(b, 1028 + thumbnailSize), static_cast<uint32_t>(b.size())); })},
      {"a flipped header byte", [&] { std::string b = file; b[kBody + 30] ^= 0x40; return b; }()},
      {"a flipped payload byte", [&] { std::string b = file; b[b.size() - 20] ^= 0x01; return b; }()},
      {"truncated", file.substr(0, file.size() - 1)},
      {"empty", ""},
  };
  for (const Case& c : cases) {
    KelSaveFile back = MakeSave(c.key);
    EXPECT_FALSE(Read(back, c.bytes)) << c.what;
    EXPECT_FALSE(back.HasData()) << c.what;
    EXPECT_EQ(back.InfoText(0), "") << c.what << ": a refused file leaves the object cleared";
  }
  // Version 4 and below are read; a compressed payload that does not unpack is refused.
  for (int32_t version : {4, 0, -1}) {
    KelSaveFile back = MakeSave();
    EXPECT_TRUE(Read(back, edited([&](std::string& b) { PutU32(u8(b, 698), static_cast<uint32_t>(version)); })))
        << version;
  }
  KelSaveFile plain = MakeSave();
  plain.SetData("not packed");
  std::string unpacked = Write(plain, false, false);
  {
    MemoryStream in(unpacked);
    std::unique_ptr<MemoryStream> body = ReadCheckedStream(in);
    body->Bytes()[17] = 1;  // claims compression
    MemoryStream out;
    ASSERT_TRUE(WriteCheckedStream(*body, out));
    KelSaveFile back = MakeSave();
    EXPECT_FALSE(Read(back, out.Bytes()));
  }
  // Without a payload nothing is written.
  KelSaveFile empty = MakeSave();
  MemoryStream out;
  EXPECT_FALSE(empty.SaveToStream(out, true, true));
  EXPECT_EQ(out.Size(), 0);
}

TEST(KelSaveFile, ClipsHeaderTextsOnWholeCharacters) {
  struct Row {
    std::string text;
    size_t stored;
  };
  const Row rows[] = {
      {std::string(200, 'a'), 122},
      {std::string(121, 'a') + "\x82\xA0" + "zz", 123},
      {std::string(120, 'a') + "\x82\xA0\x82\xA0", 122},
      {"", 0},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(ClipSjisString122(r.text).size(), r.stored);
    KelSaveFile save = MakeSave();
    save.SetHeader({r.text, "", "", "", "", "", r.text});
    save.SetData("x");
    KelSaveFile back = MakeSave();
    ASSERT_TRUE(Read(back, Write(save, true, false)));
    EXPECT_EQ(back.InfoText(0), r.text.substr(0, r.stored));
    EXPECT_EQ(back.InfoText(6), r.text.substr(0, r.stored));
  }
  // A text set on its own is cut at 127 bytes, the date kept.
  KelSaveFile save = MakeSave();
  save.SetHeader({});
  const double date = save.SaveTime();
  save.SetInfoText(2, std::string(126, 'b') + "\x82\xA0");
  EXPECT_EQ(save.InfoText(2), std::string(126, 'b'));
  EXPECT_EQ(save.SaveTime(), date);
}

TEST(KelSaveFile, DatesAreLocalDaysSince1899) {
  struct Row {
    SaveDateTime t;
    double serial;
  };
  const Row rows[] = {
      {{1899, 12, 30, 0, 0, 0, 0}, 0.0},
      {{1900, 3, 1, 12, 0, 0, 0}, 61.5},
      {{2024, 2, 29, 6, 0, 0, 0}, 45351.25},
      {{1899, 12, 29, 6, 0, 0, 0}, -1.25},
  };
  for (const Row& r : rows) {
    EXPECT_DOUBLE_EQ(EncodeSaveTime(r.t), r.serial);
    const SaveDateTime back = DecodeSaveTime(r.serial);
    EXPECT_EQ(back.year, r.t.year);
    EXPECT_EQ(back.month, r.t.month);
    EXPECT_EQ(back.day, r.t.day);
    EXPECT_EQ(back.hour, r.t.hour);
  }
  KelSaveFile save = MakeSave();
  save.SetHeader({});
  const SaveDateTime stamped = DecodeSaveTime(save.SaveTime());
  EXPECT_EQ(stamped.day, 29);
  EXPECT_EQ(stamped.minute, 59);
  EXPECT_EQ(stamped.second, 58);
  EXPECT_EQ(stamped.millisecond, 500);
  // The last half millisecond of a day rounds into the next.
  const SaveDateTime carried = DecodeSaveTime(1.0 - 1e-9);
  EXPECT_EQ(carried.day, 31);
  EXPECT_EQ(carried.hour, 0);
  // No number, or beyond the year 9999: the epoch.
  EXPECT_EQ(DecodeSaveTime(std::nan("")).year, 1899);
  EXPECT_EQ(DecodeSaveTime(1e300).year, 1899);
}

// A save cut short by a kill at each step of its replacement leaves the old one readable.
const char* killStep = nullptr;

TEST(KelSaveFile, ASaveKilledMidWriteLeavesTheOldFile) {
  test::TempDir dir;
  platform::GameFileSystem files(dir.path());
  ASSERT_TRUE(files.CreateFolder("SaveData"));
  KelSaveFile old = MakeSave();
  old.SetHeader({"old"});
  old.SetData("the old game");
  ASSERT_TRUE(old.SaveToFile(files, "SaveData\\Slot.svd", true, true));
  for (const char* step : {"flush", "rename"}) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      killStep = step;
      platform::SetAtomicWriteProbe([](const char* at) {
        if (std::strcmp(at, killStep) == 0) raise(SIGKILL);
      });
      KelSaveFile fresh = MakeSave();
      fresh.SetHeader({"new"});
      fresh.SetData(RandomBytes(1 << 20, 9));
      fresh.SaveToFile(files, "SaveData\\Slot.svd", true, true);
      _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << step;
    files.Refresh();
    KelSaveFile back = MakeSave();
    ASSERT_TRUE(back.LoadFromFile(files, "SaveData\\Slot.svd", false, true)) << step;
    EXPECT_EQ(back.Data(), "the old game") << step;
    EXPECT_EQ(back.InfoText(0), "old") << step;
  }
  // The next save clears what the killed ones left behind.
  ASSERT_TRUE(old.SaveToFile(files, "SaveData\\Slot.svd", true, true));
  files.Refresh();
  EXPECT_EQ(files.List("SaveData").size(), 1u);
}

}  // namespace
}  // namespace kel
