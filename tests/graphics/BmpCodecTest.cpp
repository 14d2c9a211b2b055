/*
 * Tests the BMP decoder on hand-built files covering each bit depth, header size, bit-field layout
 * and RLE form, on damaged files it must refuse with an error message, on EncodeBmp32 output read
 * back, and on files made by netpbm's ppmtobmp and ImageMagick's convert. Build turns a BmpLayout
 * into file header, info header, masks, palette and pixel bytes, and decoded rows are compared top
 * row first. HasAlpha is expected to be 0 only for pictures of at least 2 by 2 whose pixels are
 * all opaque.
 */
#include "graphics/BmpCodec.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/LittleEndian.h"
#include "tests/graphics/ImageTestSupport.h"
#include "tests/support/TempDir.h"
#include "tools/ImageWriters.h"

namespace kel {
namespace {

// A hand-made BMP: headers, optional bit fields and palette, then the pixel bytes as given.
struct BmpLayout {
  int32_t width = 0, height = 0;  // height < 0: top-down
  int bpp = 24;
  uint32_t compression = 0;
  // 12 selects the core header with 16-bit sizes; 40 or more selects 32-bit fields; any other size
  // gets only the size word written.
  uint32_t infoSize = 40;
  std::vector<uint32_t> masks;    // after a 40-byte header, or inside a longer one
  std::vector<uint32_t> palette;  // 0x00RRGGBB
  // Written into the header's colour-count field at offset 32; 0 leaves the palette length to the
  // decoder.
  uint32_t colorsUsed = 0;
  std::string pixels;
};

std::string Build(const BmpLayout& s) {
  // The header starts zeroed, so fields Build never sets, such as image size and resolution, read
  // as 0.
  std::string info(s.infoSize, '\0');
  auto* p = reinterpret_cast<uint8_t*>(info.data());
  PutU32(p, s.infoSize);
  if (s.infoSize == 12) {
    PutU16(p + 4, static_cast<uint16_t>(s.width));
    PutU16(p + 6, static_cast<uint16_t>(s.height));
    PutU16(p + 8, 1);
    PutU16(p + 10, static_cast<uint16_t>(s.bpp));
  } else if (s.infoSize >= 40) {
    PutU32(p + 4, static_cast<uint32_t>(s.width));
    PutU32(p + 8, static_cast<uint32_t>(s.height));
    PutU16(p + 12, 1);
    PutU16(p + 14, static_cast<uint16_t>(s.bpp));
    PutU32(p + 16, s.compression);
    PutU32(p + 32, s.colorsUsed);
    // Masks go inside the header only when it is longer than 40 bytes; with a 40-byte header they
    // follow it instead.
    for (size_t i = 0; i < s.masks.size() && s.infoSize > 40; ++i) PutU32(p + 40 + 4 * i, s.masks[i]);
  }
  std::string extra;
  if (s.infoSize == 40)
    for (uint32_t m : s.masks) extra.append(reinterpret_cast<const char*>(&m), 4);
  // Palette entries are stored blue, green, red, plus a zero fourth byte except under the 12-byte
  // header, whose entries are three bytes.
  for (uint32_t c : s.palette) {
    extra.push_back(static_cast<char>(c));
    extra.push_back(static_cast<char>(c >> 8));
    extra.push_back(static_cast<char>(c >> 16));
    if (s.infoSize != 12) extra.push_back(0);
  }
  std::string file(14, '\0');
  auto* f = reinterpret_cast<uint8_t*>(file.data());
  f[0] = 'B';
  f[1] = 'M';
  // The pixel offset counts everything before the pixels: a 40-byte header with a four-entry
  // palette gives 14 + 40 + 16 = 70.
  uint32_t offset = static_cast<uint32_t>(14 + info.size() + extra.size());
  PutU32(f + 2, offset + static_cast<uint32_t>(s.pixels.size()));
  PutU32(f + 10, offset);
  return file + info + extra + s.pixels;
}

// Each value is truncated to its low byte, so the cases can write bytes as plain ints.
std::string Bytes(std::initializer_list<int> b) {
  std::string s;
  for (int v : b) s.push_back(static_cast<char>(v));
  return s;
}

struct Case {
  const char* what;
  BmpLayout layout;
  std::vector<std::vector<uint32_t>> rows;  // expected, top row first
};

TEST(BmpCodecTest, HandMadeFiles) {
  const uint32_t A = 0xFF000000u;
  const std::vector<uint32_t> pal = {0x102030, 0xA0B0C0, 0x00FF00, 0xFFFFFF};
  // In the first case each 10-pixel row needs two bytes padded to four, and the first stored row
  // is the bottom one: 0x80 0x40 sets bits 0 and 9, so the bottom row is black except its ends,
  // while 0xFF 0xC0 sets all ten bits of the top row.
  std::vector<Case> cases = {
      {"1-bit, bottom-up, padded rows",
       {10, 2, 1, 0, 40, {}, {0x000000, 0x123456}, 0, Bytes({0x80, 0x40, 0, 0, 0xFF, 0xC0, 0, 0})},
       {{A | 0x123456, A | 0x123456, A | 0x123456, A | 0x123456, A | 0x123456, A | 0x123456, A | 0x123456,
         A | 0x123456, A | 0x123456, A | 0x123456},
        {A | 0x123456, A, A, A, A, A, A, A, A, A | 0x123456}}},
      {"4-bit, top-down",
       {3, -2, 4, 0, 40, {}, pal, 4, Bytes({0x01, 0x20, 0, 0, 0x33, 0x10, 0, 0})},
       {{A | pal[0], A | pal[1], A | pal[2]}, {A | pal[3], A | pal[3], A | pal[1]}}},
      {"8-bit, index past the palette is black",
       {2, 1, 8, 0, 40, {}, {0x445566}, 1, Bytes({0, 7, 0, 0})},
       {{A | 0x445566, A}}},
      {"8-bit under the 12-byte header with 3-byte palette entries",
       {2, 1, 8, 0, 12, {}, {0x010203, 0x040506}, 0, Bytes({1, 0, 0, 0})},
       {{A | 0x040506, A | 0x010203}}},
      {"RLE8 with a run, an absolute run, end of line, delta and end of picture",
       {4, 3, 8, 1, 40, {}, pal, 4,
        Bytes({2, 1, 0, 3, 2, 3, 1, 0, 0, 0, 0, 2, 1, 1, 1, 3, 0, 1})},
       {{A | pal[0], A | pal[3], A | pal[0], A | pal[0]},
        {A | pal[0], A | pal[0], A | pal[0], A | pal[0]},
        {A | pal[1], A | pal[1], A | pal[2], A | pal[3]}}},
      {"RLE4 with a run and an absolute run",
       {6, 1, 4, 2, 40, {}, pal, 4, Bytes({3, 0x12, 0, 3, 0x30, 0x20, 0, 1})},
       {{A | pal[1], A | pal[2], A | pal[1], A | pal[3], A | pal[0], A | pal[2]}}},
      {"16-bit 5-5-5 by default, bits repeated",
       {3, 1, 16, 0, 40, {}, {}, 0, Bytes({0xFF, 0x7F, 0x1F, 0x00, 0x10, 0x42, 0, 0})},
       {{0xFFFFFFFFu, 0xFF0000FFu, 0xFF848484u}}},
      {"16-bit 5-6-5 bit fields after a short header",
       {2, 1, 16, 3, 40, {0xF800, 0x07E0, 0x001F}, {}, 0, Bytes({0xE0, 0x07, 0x00, 0xF8})},
       {{0xFF00FF00u, 0xFFFF0000u}}},
      {"16-bit 4-4-4-4 with an alpha field in a V4 header",
       {1, 1, 16, 3, 108, {0x0F00, 0x00F0, 0x000F, 0xF000}, {}, 0, Bytes({0x21, 0x83, 0, 0})},
       {{0x88332211u}}},
      {"24-bit, odd width",
       {3, 1, 24, 0, 40, {}, {}, 0, Bytes({1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 0, 0})},
       {{0xFF030201u, 0xFF060504u, 0xFF090807u}}},
      {"32-bit keeps the alpha byte it stores",
       {2, 1, 32, 0, 40, {}, {}, 0, Bytes({1, 2, 3, 0x80, 4, 5, 6, 0})},
       {{0x80030201u, 0x00060504u}}},
      {"32-bit bit fields without an alpha field are opaque",
       {1, 1, 32, 3, 40, {0x0000FF00, 0x00FF0000, 0xFF000000}, {}, 0, Bytes({0x11, 0x22, 0x33, 0x44})},
       {{0xFF223344u}}},
      {"32-bit bit fields with alpha in a V5 header",
       {1, 1, 32, 3, 124, {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000}, {}, 0, Bytes({0x11, 0x22, 0x33, 0x44})},
       {{0x44332211u}}},
      {"a last row without its padding",
       {1, 2, 24, 0, 40, {}, {}, 0, Bytes({1, 2, 3, 0, 4, 5, 6})},
       {{0xFF060504u}, {0xFF030201u}}},
  };
  for (const Case& c : cases) {
    std::string error;
    auto b = DecodeBmp(Build(c.layout), error);
    ASSERT_NE(b, nullptr) << c.what << ": " << error;
    ASSERT_EQ(b->Width, static_cast<int>(c.rows[0].size())) << c.what;
    ASSERT_EQ(b->Height, static_cast<int>(c.rows.size())) << c.what;
    // Single-row and single-column pictures are expected to report alpha whatever their pixels
    // are.
    bool opaque = b->Width >= 2 && b->Height >= 2;
    for (int y = 0; y < b->Height; ++y)
      for (int x = 0; x < b->Width; ++x) {
        EXPECT_EQ(b->Rows[y][x], c.rows[y][x]) << c.what << " at " << x << "," << y;
        opaque &= (c.rows[y][x] >> 24) == 255;
      }
    EXPECT_EQ(b->HasAlpha, opaque ? 0 : 1) << c.what;
  }
}

TEST(BmpCodecTest, BadFilesAreRefused) {
  // 4 by 2 at 24 bits makes 12-byte rows needing no padding, so 24 bytes of pixels.
  BmpLayout ok{4, 2, 24, 0, 40, {}, {}, 0, std::string(24, '\x7F')};
  std::string error;
  ASSERT_NE(DecodeBmp(Build(ok), error), nullptr) << error;
  std::string good = Build(ok);
  struct Bad {
    const char* what;
    std::string bytes;
  };
  // Copies the valid layout, lets the case change one field, and rebuilds, so each bad file
  // differs from a good one in one way.
  auto with = [&](auto change) {
    BmpLayout s = ok;
    change(s);
    return Build(s);
  };
  // Offsets Build would compute correctly are patched into the finished bytes: the pixel offset at
  // 10, and the info header size at 14.
  std::string wrongOffset = good;
  PutU32(reinterpret_cast<uint8_t*>(wrongOffset.data()) + 10, 0x7FFFFFFF);
  std::string wrongInfo = good;
  PutU32(reinterpret_cast<uint8_t*>(wrongInfo.data()) + 14, 0xFFFFFFF0u);
  const Bad bad[] = {
      {"empty", ""},
      {"magic", "XM" + good.substr(2)},
      {"truncated header", good.substr(0, 30)},
      {"truncated pixels", good.substr(0, good.size() - 4)},
      {"zero width", with([](BmpLayout& s) { s.width = 0; })},
      {"too wide", with([](BmpLayout& s) { s.width = kMaxBitmapSide + 1; })},
      {"too high", with([](BmpLayout& s) { s.height = -(kMaxBitmapSide + 1); })},
      {"smallest height", with([](BmpLayout& s) { s.height = INT32_MIN; })},
      {"2 bits", with([](BmpLayout& s) { s.bpp = 2; })},
      {"JPEG inside", with([](BmpLayout& s) { s.compression = 4; })},
      {"RLE8 at 24 bits", with([](BmpLayout& s) { s.compression = 1; })},
      {"top-down RLE", with([](BmpLayout& s) { s.bpp = 8, s.compression = 1, s.height = -2, s.palette = {0}; })},
      {"palette cut short", with([](BmpLayout& s) { s.bpp = 8, s.palette = {1, 2}, s.pixels.clear(); }).substr(0, 60)},
      {"unknown header size", with([](BmpLayout& s) { s.infoSize = 20; })},
      {"pixel data offset past the end", wrongOffset},
      {"header size past the end", wrongInfo},
  };
  for (const Bad& b : bad) {
    error.clear();
    EXPECT_EQ(DecodeBmp(b.bytes, error), nullptr) << b.what;
    // Every refusal must also explain itself through the error string.
    EXPECT_FALSE(error.empty()) << b.what;
  }
}

TEST(BmpCodecTest, EncodedFileIsA32BitBottomUpBmp) {
  // Each column scales all four bytes, and each row adds to the top nibble, so the alpha differs
  // between the two rows.
  auto src = test::MakeBitmap(3, 2, [](int x, int y) { return 0x01020304u * (x + 1) + (y << 28); });
  std::string bmp = EncodeBmp32(*src);
  // 54 bytes of file and info headers plus 3 × 2 pixels of 4 bytes, with no row padding at 32
  // bits.
  ASSERT_EQ(bmp.size(), 54u + 24u);
  const auto* p = reinterpret_cast<const uint8_t*>(bmp.data());
  EXPECT_EQ(GetU32(p + 2), 78u);
  EXPECT_EQ(GetU32(p + 10), 54u);
  EXPECT_EQ(GetI32(p + 22), 2);  // bottom-up
  EXPECT_EQ(GetU16(p + 28), 32);
  EXPECT_EQ(GetU32(p + 30), 0u);
  // With a positive height the first stored pixel is the bottom-left one.
  EXPECT_EQ(GetU32(p + 54), src->Rows[1][0]);  // bottom row first
  std::string error;
  auto back = DecodeBmp(bmp, error);
  ASSERT_NE(back, nullptr) << error;
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) EXPECT_EQ(back->Rows[y][x], src->Rows[y][x]);
}

// Files written by netpbm and ImageMagick from pictures whose colours every depth keeps.
TEST(BmpCodecTest, FilesOfOtherWriters) {
  const std::string ppmtobmp = "/usr/bin/ppmtobmp", convert = "/usr/bin/convert";
  // Both writers must be installed, otherwise the test is skipped rather than failed.
  if (!test::HaveProgram(ppmtobmp) || !test::HaveProgram(convert))
    GTEST_SKIP() << "netpbm's ppmtobmp and ImageMagick's convert are needed";
  test::TempDir dir;
  // Colours whose 5- and 6-bit forms widen back to themselves and that a writer reaches
  // whether it rounds or truncates when it narrows them.
  auto widen5 = [](uint32_t v) { return (v << 3) | (v >> 2); };
  auto widen6 = [](uint32_t v) { return (v << 2) | (v >> 4); };
  std::vector<uint32_t> five, six;
  for (uint32_t v = 0; v < 64; ++v) {
    if (v < 32 && widen5(v) * 31 / 255 == v && (widen5(v) * 31 + 127) / 255 == v) five.push_back(widen5(v));
    if (widen6(v) * 63 / 255 == v && (widen6(v) * 63 + 127) / 255 == v) six.push_back(widen6(v));
  }
  // Cycles through a set by index; the sets are never empty because 0 always passes.
  auto pick = [](const std::vector<uint32_t>& set, int i) { return set[static_cast<size_t>(i) % set.size()]; };
  auto two = test::MakeBitmap(13, 5, [](int x, int y) { return (x * y) % 3 ? 0xFF0A141Eu : 0xFFF0E0D0u; });
  auto sixteen = test::MakeBitmap(9, 7, [](int x, int y) { return 0xFF000000u | ((x + y) % 16) * 0x0F0B07u; });
  // 17 × 11 = 187 distinct colours, few enough for an 8-bit palette.
  auto many = test::MakeBitmap(17, 11, [](int x, int y) { return 0xFF000000u | (x * 15) << 16 | (y * 23) << 8 | 99; });
  auto c565 = test::MakeBitmap(8, 3, [&](int x, int y) {
    return 0xFF000000u | pick(five, x * 3 + y) << 16 | pick(six, x * 5 + y) << 8 | pick(five, 16 - x);
  });
  auto c555 = test::MakeBitmap(8, 3, [&](int x, int y) {
    return 0xFF000000u | pick(five, x * 3 + y) << 16 | pick(five, x + 2 * y) << 8 | pick(five, 16 - x);
  });
  // Alpha rises by 50 per column, from 0 to 250, so the 32-bit file must carry it.
  auto alpha = test::MakeBitmap(6, 4, [](int x, int y) { return (static_cast<uint32_t>(x * 50) << 24) | (0x336699u + y); });
  struct Tool {
    const char* what;
    const TALSGBitmap* picture;
    std::string command;  // %in is a PPM (or a PNG for alpha), %out the BMP
    bool png;
  };
  const Tool tools[] = {
      {"ppmtobmp 1 bit", two.get(), ppmtobmp + " -bpp 1 %in > %out", false},
      {"ppmtobmp 4 bits", sixteen.get(), ppmtobmp + " -bpp 4 %in > %out", false},
      {"ppmtobmp 8 bits", many.get(), ppmtobmp + " -bpp 8 %in > %out", false},
      {"ppmtobmp 24 bits", many.get(), ppmtobmp + " -bpp 24 %in > %out", false},
      {"convert RGB565", c565.get(), convert + " %in -define bmp:subtype=RGB565 %out", false},
      {"convert RGB555", c555.get(), convert + " %in -define bmp:subtype=RGB555 %out", false},
      {"convert RLE8", sixteen.get(), convert + " %in -type Palette -compress RLE BMP3:%out", false},
      {"convert 32 bits with alpha", alpha.get(), convert + " %in BMP:%out", true},
  };
  for (const Tool& t : tools) {
    // Every writer reuses the same two file names, each run overwriting the last.
    std::string in = (dir / (t.png ? "in.png" : "in.ppm")).string(), out = (dir / "out.bmp").string();
    test::WriteFileBytes(in, t.png ? tools::EncodePng(*t.picture, tools::PngKind::Rgba) : test::EncodePpm(*t.picture));
    std::string cmd = t.command;
    cmd.replace(cmd.find("%in"), 3, in);
    cmd.replace(cmd.find("%out"), 4, out);
    // The writers' warnings on standard error are discarded; only the exit status decides.
    ASSERT_TRUE(test::Run(cmd + " 2>/dev/null")) << cmd;
    std::string bytes = test::ReadFileBytes(out), error;
    auto b = DecodeBmp(bytes, error);
    ASSERT_NE(b, nullptr) << t.what << ": " << error;
    ASSERT_EQ(b->Width, t.picture->Width) << t.what;
    ASSERT_EQ(b->Height, t.picture->Height) << t.what;
    // Exact equality is required at every depth, which is why the pictures use only colours each
    // depth reproduces.
    for (int y = 0; y < b->Height; ++y)
      for (int x = 0; x < b->Width; ++x)
        ASSERT_EQ(b->Rows[y][x], t.picture->Rows[y][x]) << t.what << " at " << x << "," << y;
  }
}

}  // namespace
}  // namespace kel
