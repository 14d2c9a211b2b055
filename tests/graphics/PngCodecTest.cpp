/*
 * Checks the PNG decoder against the Go PNG suite's .sng pixel dumps, against interlaced/plain
 * pairs and broken files from the same tree, and against files damaged by hand or written by the
 * tool encoder. ParseSng reads a dump into an Sng, and Expected turns it into the 0xAARRGGBB pixel
 * the decoder must give. FindChunk, PutBigEndian and FixCrc edit chunks while keeping or breaking
 * their CRC. Tests that need the installed suite skip when it is absent.
 */
#include "graphics/PngCodec.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "foundation/LittleEndian.h"
#include "tests/graphics/ImageTestSupport.h"
#include "tools/ImageWriters.h"

namespace kel {
namespace {

namespace fs = std::filesystem;

// Debian's golang-1.19-src ships the PNG suite with pixel dumps (".sng") of every file.
const fs::path kGoPngData = "/usr/share/go-1.19/src/image/png/testdata";

// Holds the fields read from one .sng dump: the pixel rows as raw bytes in PNG layout, and the
// palette as opaque 0xAARRGGBB values.
struct Sng {
  int width = 0, height = 0, depth = 0;
  std::string colorUsing;
  std::vector<uint32_t> palette;
  std::vector<uint8_t> pixels;
};

// Parses the integer right after the first occurrence of key. Returns -1 when key is absent, and
// atoi gives 0 when no digits follow.
int NumberAfter(const std::string& text, const std::string& key) {
  size_t p = text.find(key);
  return p == std::string::npos ? -1 : std::atoi(text.c_str() + p + key.size());
}

// Returns false when the colour-type line or the pixel block is missing, or when a side is not
// positive.
bool ParseSng(const std::string& text, Sng& sng) {
  sng.width = NumberAfter(text, "width:");
  sng.height = NumberAfter(text, "height:");
  sng.depth = NumberAfter(text, "bitdepth:");
  size_t u = text.find("using ");
  if (u == std::string::npos) return false;
  // Keeps the text between "using " and the next ';', which Expected compares with names such as
  // "grayscale alpha".
  sng.colorUsing = text.substr(u + 6, text.find(';', u) - u - 6);
  size_t plte = text.find("PLTE {");
  if (plte != std::string::npos) {
    size_t end = text.find('}', plte);
    for (size_t p = text.find('(', plte); p < end; p = text.find('(', p + 1)) {
      int r, g, b;
      if (std::sscanf(text.c_str() + p, "(%d,%d,%d)", &r, &g, &b) == 3) {
        sng.palette.push_back(0xFF000000u | (r << 16) | (g << 8) | b);
      }
      // Jumps to the end of the line so each palette line yields one entry; the loop's own find
      // then moves to the next '('.
      p = text.find('\n', p);
    }
  }
  size_t image = text.find("pixels hex");
  if (image == std::string::npos) return false;
  std::string hex;
  // Starts after the 10 characters of "pixels hex" and gathers only hex digits up to the closing
  // brace, so spaces and newlines are skipped.
  for (size_t i = image + 10; i < text.size() && text[i] != '}'; ++i)
    if (std::isxdigit(static_cast<unsigned char>(text[i]))) hex.push_back(text[i]);
  // Each pair of digits becomes one byte; an odd trailing digit is dropped.
  for (size_t i = 0; i + 1 < hex.size(); i += 2) sng.pixels.push_back(std::stoi(hex.substr(i, 2), nullptr, 16));
  return sng.width > 0 && sng.height > 0;
}

// The pixel our rules give: 16-bit samples keep their high byte, alpha only from an alpha
// channel, palette entries opaque.
uint32_t Expected(const Sng& s, int x, int y) {
  // For 16-bit samples the sample offset lands on the first byte of each pair, which is the high
  // byte in PNG order, so that is the byte compared.
  const int bytes = s.depth == 16 ? 2 : 1;
  auto sample = [&](size_t rowBytes, int channels, int c) {
    return s.pixels[y * rowBytes + (static_cast<size_t>(x) * channels + c) * bytes];
  };
  if (s.colorUsing == "color palette") {
    size_t rowBytes = (static_cast<size_t>(s.width) * s.depth + 7) / 8;
    size_t bit = static_cast<size_t>(x) * s.depth;
    // Packed palette indices sit high bit first. With depth 2 and x = 5, bit = 10, so byte 1 is
    // shifted right by 8 - 2 - 2 = 4 and masked with 3.
    uint32_t i = (s.pixels[y * rowBytes + bit / 8] >> (8 - s.depth - bit % 8)) & ((1u << s.depth) - 1);
    return s.palette.at(i);
  }
  // Any colour type not named here is taken as four channels.
  int channels = s.colorUsing == "grayscale" ? 1 : s.colorUsing == "grayscale alpha" ? 2
               : s.colorUsing == "color" ? 3 : 4;
  size_t rowBytes = static_cast<size_t>(s.width) * channels * bytes;
  uint32_t r, g, b, a = 255;
  if (channels <= 2) {
    r = g = b = sample(rowBytes, channels, 0);
    if (channels == 2) a = sample(rowBytes, channels, 1);
  } else {
    r = sample(rowBytes, channels, 0);
    g = sample(rowBytes, channels, 1);
    b = sample(rowBytes, channels, 2);
    if (channels == 4) a = sample(rowBytes, channels, 3);
  }
  return (a << 24) | (r << 16) | (g << 8) | b;
}

// Each .png needs its .sng beside it. Every pixel must match, and HasAlpha must be 1 exactly when
// some expected alpha is below 255.
TEST(PngCodecTest, PngSuiteMatchesItsPixelDumps) {
  const fs::path suite = kGoPngData / "pngsuite";
  if (!fs::is_directory(suite)) GTEST_SKIP() << "the PNG suite of golang-1.19-src is not installed at " << suite;
  int checked = 0;
  for (const auto& entry : fs::directory_iterator(suite)) {
    if (entry.path().extension() != ".png") continue;
    fs::path sngPath = entry.path();
    sngPath.replace_extension(".sng");
    Sng sng;
    ASSERT_TRUE(ParseSng(test::ReadFileBytes(sngPath), sng)) << sngPath;
    std::string error;
    auto b = DecodePng(test::ReadFileBytes(entry.path()), error);
    ASSERT_NE(b, nullptr) << entry.path() << ": " << error;
    ASSERT_EQ(b->Width, sng.width) << entry.path();
    ASSERT_EQ(b->Height, sng.height) << entry.path();
    bool translucent = false;
    for (int y = 0; y < sng.height; ++y)
      for (int x = 0; x < sng.width; ++x) {
        uint32_t expect = Expected(sng, x, y);
        translucent |= (expect >> 24) != 255;
        ASSERT_EQ(b->Rows[y][x], expect) << entry.path().filename() << " at " << x << "," << y;
      }
    EXPECT_EQ(b->HasAlpha, translucent ? 1 : 0) << entry.path().filename();
    EXPECT_EQ(*b->Pixel(-1, -1), b->Rows[0][0]);  // edges replicated
    ++checked;
  }
  // Guards against a nearly empty directory passing silently.
  EXPECT_GE(checked, 30);
}

TEST(PngCodecTest, InterlacedEqualsPlain) {
  // Each interlaced file must decode to the same pixels as its non-interlaced partner.
  for (auto [interlaced, plain] : {std::pair{"gray-gradient.interlaced.png", "gray-gradient.png"},
                                   {"benchRGB-interlace.png", "benchRGB.png"}}) {
    if (!fs::exists(kGoPngData / interlaced)) GTEST_SKIP() << kGoPngData << " is not installed (golang-1.19-src)";
    std::string error;
    auto a = DecodePng(test::ReadFileBytes(kGoPngData / interlaced), error);
    ASSERT_NE(a, nullptr) << interlaced << ": " << error;
    auto b = DecodePng(test::ReadFileBytes(kGoPngData / plain), error);
    ASSERT_NE(b, nullptr) << plain << ": " << error;
    ASSERT_EQ(a->Width, b->Width);
    ASSERT_EQ(a->Height, b->Height);
    for (int y = 0; y < a->Height; ++y)
      ASSERT_TRUE(std::equal(a->Rows[y], a->Rows[y] + a->Width, b->Rows[y])) << interlaced << " row " << y;
  }
}

// Each of these files must be refused and must leave a message in error.
TEST(PngCodecTest, BrokenFilesAreRefused) {
  for (const char* name : {"invalid-crc32.png", "invalid-noend.png", "invalid-trunc.png", "invalid-zlib.png"}) {
    fs::path path = kGoPngData / name;
    if (!fs::exists(path)) GTEST_SKIP() << path << " is not installed (golang-1.19-src)";
    std::string error;
    EXPECT_EQ(DecodePng(test::ReadFileBytes(path), error), nullptr) << name;
    EXPECT_FALSE(error.empty()) << name;
  }
}

// Chunk helpers for hand-made damage.
size_t FindChunk(const std::string& png, const char* type) {
  // Starts past the 8-byte signature. Each chunk is 4 length bytes, 4 type bytes, the data and a
  // 4-byte CRC, hence the step of 12 + len. Returns npos when no chunk of that type is found.
  for (size_t p = 8; p + 8 <= png.size();) {
    uint32_t len = (static_cast<uint8_t>(png[p]) << 24) | (static_cast<uint8_t>(png[p + 1]) << 16) |
                   (static_cast<uint8_t>(png[p + 2]) << 8) | static_cast<uint8_t>(png[p + 3]);
    if (png.compare(p + 4, 4, type) == 0) return p;
    p += 12 + len;
  }
  return std::string::npos;
}

void PutBigEndian(std::string& s, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) s[at + i] = static_cast<char>(v >> (24 - 8 * i));
}

// The CRC covers the type and the data, len + 4 bytes starting at chunk + 4. It is stored
// big-endian right after the data, at chunk + 8 + len.
void FixCrc(std::string& png, size_t chunk, uint32_t len) {
  uint32_t crc = static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(png.data() + chunk + 4), len + 4));
  PutBigEndian(png, chunk + 8 + len, crc);
}

std::string SmallPng() {
  return tools::EncodePng(*test::Gradient(8, 4), tools::PngKind::Rgb);
}

TEST(PngCodecTest, DamagedChunksAndHostileSizes) {
  std::string good = SmallPng();
  std::string error;
  ASSERT_NE(DecodePng(good, error), nullptr) << error;

  // A damaged checksum of an ancillary chunk fails the file too.
  std::string withText = good;
  size_t iend = FindChunk(withText, "IEND");
  // Builds a tEXt chunk of length 5 with data "ab\0cd". The four '0' characters hold the place of
  // the CRC until FixCrc writes it; after the insert, iend points at this chunk.
  std::string text("\0\0\0\x05tEXtab\0cd", 13);
  text += "0000";
  withText.insert(iend, text);
  FixCrc(withText, iend, 5);
  EXPECT_NE(DecodePng(withText, error), nullptr) << error;
  // iend + 13 is the first CRC byte (iend + 8 + 5), so flipping one bit breaks only the checksum.
  withText[iend + 13] ^= 1;
  EXPECT_EQ(DecodePng(withText, error), nullptr);

  // Sides past the bound are refused before any pixel memory is taken.
  for (uint32_t side : {16385u, 0x7FFFFFFFu}) {
    std::string big = good;
    size_t ihdr = FindChunk(big, "IHDR");
    // ihdr + 8 is the IHDR width field. The CRC is refreshed so that only the size is wrong.
    PutBigEndian(big, ihdr + 8, side);
    FixCrc(big, ihdr, 13);
    EXPECT_EQ(DecodePng(big, error), nullptr);
    EXPECT_FALSE(error.empty());
  }
  // A picture far larger than its data could hold is refused before decoding.
  std::string tall = good;
  size_t ihdr = FindChunk(tall, "IHDR");
  // ihdr + 12 is the height field; an 8 × 16000 picture cannot come from the data of the 8 × 4
  // image.
  PutBigEndian(tall, ihdr + 12, 16000);
  FixCrc(tall, ihdr, 13);
  EXPECT_EQ(DecodePng(tall, error), nullptr);
  EXPECT_EQ(error, "PNG data too short for its picture");
  // Truncated anywhere.
  for (size_t n : {0ul, 7ul, 8ul, 20ul, good.size() / 2, good.size() - 1}) {
    EXPECT_EQ(DecodePng(good.substr(0, n), error), nullptr) << n;
  }
  EXPECT_EQ(DecodePng("not a png at all", error), nullptr);
}

TEST(PngCodecTest, WrittenKindsComeBack) {
  // Alpha is 60 × x, and the colour is 0x102030 × (y + 1) with x OR-ed into blue. For example, (2,
  // 1) gives 0x78204062.
  auto src = test::MakeBitmap(5, 3, [](int x, int y) { return (static_cast<uint32_t>(x * 60) << 24) | 0x00102030u * (y + 1) | x; });
  struct Case {
    tools::PngKind kind;
    std::function<uint32_t(uint32_t)> expect;
  };
  // RGBA must come back unchanged and RGB must come back opaque. The grey kinds are expected to
  // carry the green byte in all three channels, with GreyAlpha keeping the alpha.
  const Case cases[] = {
      {tools::PngKind::Rgba, [](uint32_t p) { return p; }},
      {tools::PngKind::Rgb, [](uint32_t p) { return p | 0xFF000000u; }},
      {tools::PngKind::Grey, [](uint32_t p) { uint32_t g = (p >> 8) & 0xFF; return 0xFF000000u | g * 0x010101u; }},
      {tools::PngKind::GreyAlpha, [](uint32_t p) { uint32_t g = (p >> 8) & 0xFF; return (p & 0xFF000000u) | g * 0x010101u; }},
  };
  for (const Case& c : cases) {
    std::string error;
    auto b = DecodePng(tools::EncodePng(*src, c.kind), error);
    ASSERT_NE(b, nullptr) << error;
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 5; ++x) EXPECT_EQ(b->Rows[y][x], c.expect(src->Rows[y][x])) << x << "," << y;
  }
}

}  // namespace
}  // namespace kel
