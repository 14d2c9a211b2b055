/*
 * Drives ReadARGBSaveData, which reads a tagged container holding a colour part and an optional
 * mask part. It returns an ArgbSaveData with the decoded bitmap or, on failure, a null bitmap with
 * an error text, whether the tag matched, whether a part failed and the kind read. Each kind is
 * built with the tools writer and checked pixel by pixel, with the mask's low byte as alpha. Then
 * the alpha rules for a low-depth BMP, opaque PNGs and JPEG masks are checked, followed by tag
 * matching and hostile part sizes.
 */
#include "graphics/ArgbSaveData.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "graphics/BmpCodec.h"
#include "graphics/JpegCodec.h"
#include "tests/graphics/ImageTestSupport.h"
#include "tools/ImageWriters.h"

namespace kel {
namespace {

using tools::EncodeArgbSaveData;
using tools::EncodePng;
using tools::PngKind;

// Encodes with quality 95 by default and fails the current test if encoding fails.
std::string Jpeg(const TALSGBitmap& b, int quality = 95) {
  std::string out, error;
  EXPECT_TRUE(EncodeJpeg(b, quality, out, error)) << error;
  return out;
}

ArgbSaveData Read(const std::string& bytes) {
  MemoryStream s(bytes);
  return ReadARGBSaveData(&s);
}

std::unique_ptr<TALSGBitmap> Flat(int w, int h, uint32_t c) {
  return test::MakeBitmap(w, h, [=](int, int) { return c; });
}

TEST(ArgbSaveDataTest, EveryKind) {
  auto colour = test::Gradient(12, 10);
  auto translucent = test::Gradient(12, 10, 0x60);
  // The mask's value as alpha: a left-to-right ramp in steps JPEG keeps within a few levels.
  auto ramp = test::MakeBitmap(12, 10, [](int x, int) { return 0xFF000000u | (x * 20 + 10) * 0x010101u; });
  std::string error;
  // JPEG colour parts are expected to match this decode of the same encoding exactly.
  auto jpegColour = DecodeJpeg(Jpeg(*colour), error);
  ASSERT_NE(jpegColour, nullptr);
  struct Case {
    uint8_t kind;
    std::string colourPart, maskPart;
    // Expected pixel, or a tolerance on alpha and colour where JPEG is involved.
    std::function<uint32_t(int, int)> expect;
    int alphaTolerance, colourTolerance;
  };
  // Kind 0 is a 32-bit BMP and kind 1 a PNG, both exact. Kinds 2 and 3 pair a JPEG colour part
  // with a JPEG or grey PNG mask, and kind 4 pairs a PNG colour part with a JPEG mask, so only the
  // JPEG masks get an alpha tolerance of 6.
  const Case cases[] = {
      {0, EncodeBmp32(*translucent), "", [&](int x, int y) { return translucent->Rows[y][x]; }, 0, 0},
      {1, EncodePng(*translucent, PngKind::Rgba), "", [&](int x, int y) { return translucent->Rows[y][x]; }, 0, 0},
      {1, EncodePng(*colour, PngKind::Rgb), "", [&](int x, int y) { return colour->Rows[y][x]; }, 0, 0},
      {2, Jpeg(*colour), Jpeg(*ramp),
       [&](int x, int y) { return (jpegColour->Rows[y][x] & 0xFFFFFF) | (ramp->Rows[y][x] & 0xFF) << 24; }, 6, 0},
      {3, Jpeg(*colour), EncodePng(*ramp, PngKind::Grey),
       [&](int x, int y) { return (jpegColour->Rows[y][x] & 0xFFFFFF) | (ramp->Rows[y][x] & 0xFF) << 24; }, 0, 0},
      {4, EncodePng(*translucent, PngKind::Rgba), Jpeg(*ramp),
       [&](int x, int y) { return (translucent->Rows[y][x] & 0xFFFFFF) | (ramp->Rows[y][x] & 0xFF) << 24; }, 6, 0},
  };
  for (const Case& c : cases) {
    ArgbSaveData d = Read(EncodeArgbSaveData(c.kind, c.colourPart, c.maskPart));
    ASSERT_NE(d.bitmap, nullptr) << int(c.kind) << ": " << d.error;
    EXPECT_EQ(d.kind, c.kind);
    ASSERT_EQ(d.bitmap->Width, 12);
    ASSERT_EQ(d.bitmap->Height, 10);
    for (int y = 0; y < 10; ++y)
      for (int x = 0; x < 12; ++x) {
        uint32_t got = d.bitmap->Rows[y][x], want = c.expect(x, y);
        // Alpha may differ within the case's tolerance, while the colour bytes must match exactly.
        EXPECT_LE(std::abs(static_cast<int>(got >> 24) - static_cast<int>(want >> 24)), c.alphaTolerance)
            << int(c.kind) << " at " << x << "," << y;
        EXPECT_EQ(got & 0xFFFFFF, want & 0xFFFFFF) << int(c.kind) << " at " << x << "," << y;
      }
    EXPECT_EQ(*d.bitmap->Pixel(12, 10), d.bitmap->Rows[9][11]);  // edges replicated
  }
}

TEST(ArgbSaveDataTest, AlphaRules) {
  std::string error;
  auto colour = test::Gradient(8, 8);
  // A BMP below 32 bits carries no alpha: the picture is opaque.
  std::string bmp24;
  {
    auto b = test::MakeBitmap(2, 2, [](int x, int y) { return 0xFF000000u | (x * 100 + y); });
    std::string file = EncodeBmp32(*b);
    // Rewrite as 24 bits: header fields and rows of 3 bytes padded to 8.
    file[28] = 24;
    std::string rows;
    // BMP rows run bottom-up, so y = 1 comes first; two 3-byte pixels make 6 bytes, padded with 2
    // zero bytes to 8.
    for (int y = 1; y >= 0; --y) {
      for (int x = 0; x < 2; ++x) rows += std::string(reinterpret_cast<const char*>(&b->Rows[y][x]), 3);
      rows += std::string(2, '\0');
    }
    // The first 54 bytes, the headers, are kept and the 32-bit pixel data is replaced.
    bmp24 = file.substr(0, 54) + rows;
  }
  ArgbSaveData d = Read(EncodeArgbSaveData(0, bmp24, ""));
  ASSERT_NE(d.bitmap, nullptr) << d.error;
  // Pixel (1, 1) was 0xFF000000 | 101, i.e. 0x65, and reads back with alpha 0xFF.
  EXPECT_EQ(d.bitmap->Rows[1][1], 0xFF000065u);
  EXPECT_EQ(d.bitmap->HasAlpha, 0);

  // A PNG without an alpha channel is opaque, a palette PNG's transparency chunk included
  // (the suite's file has transparent entries).
  d = Read(EncodeArgbSaveData(1, EncodePng(*colour, PngKind::Grey), ""));
  ASSERT_NE(d.bitmap, nullptr);
  // The grey PNG's pixels come out with alpha 255.
  EXPECT_EQ(d.bitmap->Rows[3][3] >> 24, 255u);
  const char* trns = "/usr/share/go-1.19/src/image/png/testdata/pngsuite/basn3p08-trns.png";
  // The palette file is checked only where it exists on the machine.
  if (std::filesystem::exists(trns)) {
    d = Read(EncodeArgbSaveData(1, test::ReadFileBytes(trns), ""));
    ASSERT_NE(d.bitmap, nullptr) << d.error;
    EXPECT_EQ(d.bitmap->HasAlpha, 0);
  }

  // White mask opaque, black mask transparent, mid grey near its level on the 236 steps.
  for (auto [grey, lo, hi] : {std::tuple{0xFFFFFFFFu, 255u, 255u}, {0xFF000000u, 0u, 0u}, {0xFF808080u, 120u, 136u}}) {
    // Each flat mask colour is checked over all 64 pixels.
    d = Read(EncodeArgbSaveData(2, Jpeg(*colour), Jpeg(*Flat(8, 8, grey))));
    ASSERT_NE(d.bitmap, nullptr) << d.error;
    for (const uint32_t* row : d.bitmap->Rows)
      for (int x = 0; x < 8; ++x) {
        EXPECT_GE(row[x] >> 24, lo);
        EXPECT_LE(row[x] >> 24, hi);
      }
  }
}

TEST(ArgbSaveDataTest, TagKindAndHostileSizes) {
  auto colour = test::Gradient(8, 8);
  std::string png = EncodePng(*colour, PngKind::Rgb);
  std::string jpeg = Jpeg(*colour);

  ArgbSaveData d = Read(EncodeArgbSaveData(1, png, "", "argbsavedata1"));
  EXPECT_NE(d.bitmap, nullptr) << "the tag is compared without regard to case";
  d = Read(EncodeArgbSaveData(1, png, "", std::string("ARGBSaveData1\0xy", 16)));
  EXPECT_NE(d.bitmap, nullptr) << "bytes after the tag's end do not count";

  struct Bad {
    const char* what;
    std::string bytes;
    bool tagMatched, partFailed;
    uint8_t kind;
  };
  // Each bad input states whether the tag matched, whether a part failed and the kind read. A
  // wrong, short or empty tag fails before any kind is known, and kind 5 matches but tries no
  // part. Sizes past the end or negative, missing or wrongly formatted parts and masks of another
  // size fail a part.
  const Bad bad[] = {
      {"other tag", EncodeArgbSaveData(1, png, "", "ARGBSaveData2"), false, false, 0},
      {"short tag", EncodeArgbSaveData(1, png, "", "ARGBSaveData"), false, false, 0},
      {"nothing", "", false, false, 0},
      {"kind 5", EncodeArgbSaveData(5, png, ""), true, false, 5},
      {"colour size past the end", EncodeArgbSaveData(1, png, "", 0x7FFFFFFF, 0), true, true, 1},
      {"mask size past the end", EncodeArgbSaveData(2, jpeg, jpeg, static_cast<int32_t>(jpeg.size()), 0x40000000), true,
       true, 2},
      {"negative colour size", EncodeArgbSaveData(1, png, "", -5, 0), true, true, 1},
      {"no colour part", EncodeArgbSaveData(1, "", ""), true, true, 1},
      {"colour not a PNG", EncodeArgbSaveData(1, jpeg, ""), true, true, 1},
      {"no mask", EncodeArgbSaveData(2, jpeg, ""), true, true, 2},
      {"mask of another size", EncodeArgbSaveData(2, jpeg, Jpeg(*test::Gradient(8, 7))), true, true, 2},
      {"PNG mask of another size", EncodeArgbSaveData(3, jpeg, EncodePng(*test::Gradient(9, 8), PngKind::Grey)), true,
       true, 3},
      {"kind 0 with a PNG", EncodeArgbSaveData(0, png, ""), true, true, 0},
      {"kind 4 with a JPEG colour", EncodeArgbSaveData(4, jpeg, jpeg), true, true, 4},
  };
  for (const Bad& b : bad) {
    d = Read(b.bytes);
    EXPECT_EQ(d.bitmap, nullptr) << b.what;
    EXPECT_EQ(d.tagMatched, b.tagMatched) << b.what;
    EXPECT_EQ(d.partFailed, b.partFailed) << b.what;
    EXPECT_EQ(d.kind, b.kind) << b.what;
    // Every failure carries an error text.
    EXPECT_FALSE(d.error.empty()) << b.what;
  }
  // A null stream gives no bitmap.
  EXPECT_EQ(ReadARGBSaveData(nullptr).bitmap, nullptr);
}

}  // namespace
}  // namespace kel
