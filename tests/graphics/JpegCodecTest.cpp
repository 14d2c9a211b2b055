/*
 * Checks the JPEG codec against an outside decoder by decoding each picture both ways and
 * comparing them pixel for pixel, with the decoder's integer transform chosen so that exact
 * equality is expected. Djpeg writes the input to a temporary directory, runs the program and
 * parses its PNM output with the support helpers. Tests skip when the sample pictures or the
 * program are absent. Further tests cover refusal of broken, CMYK and oversized files, the
 * dithered grey mask, encoder round trips, and the line loader with its callbacks and exceptions.
 */
#include "graphics/JpegCodec.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <set>
#include <string>

#include "graphics/JpegLoader.h"
#include "tests/graphics/ImageTestSupport.h"
#include "tests/support/TempDir.h"

namespace kel {
namespace {

namespace fs = std::filesystem;

// Debian's golang-1.19-src ships JPEG variants of one picture; libjpeg-turbo-progs' djpeg
// is the outside reference.
const fs::path kGoImageData = "/usr/share/go-1.19/src/image/testdata";
const char kDjpeg[] = "/usr/bin/djpeg";

// djpeg's decoding of a file with extra options; false when it refuses.
bool Djpeg(const test::TempDir& dir, const std::string& bytes, const std::string& options, test::Pnm& out) {
  // Both files keep fixed names in dir, so each call overwrites the previous call's input and
  // output.
  test::WriteFileBytes(dir / "in.jpg", bytes);
  std::string cmd = std::string(kDjpeg) + " " + options + " -outfile " + (dir / "out.pnm").string() + " " +
                    (dir / "in.jpg").string() + " 2>/dev/null";
  // Error output is discarded. A non-zero exit, or a PNM that is unsupported or short, gives
  // false.
  return test::Run(cmd) && test::ParsePnm(test::ReadFileBytes(dir / "out.pnm"), out);
}

// The reference has no alpha, so its colour bytes are combined with the expected alpha before each
// word is compared. The first mismatch stops the test.
void ExpectSamePicture(const TALSGBitmap& b, const test::Pnm& ref, uint32_t alpha, const std::string& what) {
  ASSERT_EQ(b.Width, ref.width) << what;
  ASSERT_EQ(b.Height, ref.height) << what;
  for (int y = 0; y < ref.height; ++y)
    for (int x = 0; x < ref.width; ++x)
      ASSERT_EQ(b.Rows[y][x], (ref.At(x, y) & 0x00FFFFFFu) | (alpha << 24)) << what << " at " << x << "," << y;
}

TEST(JpegCodecTest, DecodesLikeDjpegWithTheIntegerTransform) {
  if (!fs::is_directory(kGoImageData)) GTEST_SKIP() << kGoImageData << " is not installed (golang-1.19-src)";
  if (!test::HaveProgram(kDjpeg)) GTEST_SKIP() << kDjpeg << " is not installed (libjpeg-turbo-progs)";
  test::TempDir dir;
  int checked = 0;
  for (const auto& entry : fs::directory_iterator(kGoImageData)) {
    std::string name = entry.path().filename().string();
    // CMYK files are left out here because the next test expects the decoder to refuse them.
    if (entry.path().extension() != ".jpeg" || name.find("cmyk") != std::string::npos) continue;
    std::string bytes = test::ReadFileBytes(entry.path());
    test::Pnm ref;
    // -dct int selects the integer inverse transform, so the pixels must be equal, not merely
    // close.
    ASSERT_TRUE(Djpeg(dir, bytes, "-dct int", ref)) << name;
    std::string error;
    auto b = DecodeJpeg(bytes, error);
    ASSERT_NE(b, nullptr) << name << ": " << error;
    ExpectSamePicture(*b, ref, 255, name);
    EXPECT_EQ(b->HasAlpha, 0) << name;
    ++checked;
  }
  // Fails if fewer than 20 files were compared, for example when the directory holds few JPEGs.
  EXPECT_GE(checked, 20);
}

TEST(JpegCodecTest, UnconvertibleAndBrokenFilesAreRefused) {
  std::string error;
  fs::path cmyk = kGoImageData / "video-001.cmyk.jpeg";
  if (fs::exists(cmyk)) {
    EXPECT_EQ(DecodeJpeg(test::ReadFileBytes(cmyk), error), nullptr);
    EXPECT_FALSE(error.empty());
  }
  std::string good;
  ASSERT_TRUE(EncodeJpeg(*test::Gradient(16, 16), 90, good, error));
  // Empty input, a truncated stream and a file holding only the start and end markers all give
  // null.
  EXPECT_EQ(DecodeJpeg("", error), nullptr);
  EXPECT_EQ(DecodeJpeg(good.substr(0, 100), error), nullptr);  // header cut short
  EXPECT_EQ(DecodeJpeg("\xFF\xD8\xFF\xD9", error), nullptr);
  // Sides past the bound: the frame header's height and width.
  std::string big = good;
  // After the marker come two length bytes and a precision byte, so the height sits at sof+5 and
  // sof+6, big-endian.
  size_t sof = big.find("\xFF\xC0");
  ASSERT_NE(sof, std::string::npos);
  // Read big-endian, 0x40, 0x01 is 0x4001 = 16385.
  big[sof + 5] = static_cast<char>(0x40), big[sof + 6] = 1;  // height 16385
  EXPECT_EQ(DecodeJpeg(big, error), nullptr);
  EXPECT_EQ(error, "JPEG picture too large");
  EXPECT_EQ(DecodeJpegGreyMask(big, error), nullptr);
  // A smaller bound for callers that ask for one.
  EXPECT_EQ(DecodeJpeg(good, error, {}, 15), nullptr);
  EXPECT_NE(DecodeJpeg(good, error, {}, 16), nullptr);
}

TEST(JpegCodecTest, GreyMaskIsDjpegsOnePassDitheredGrey) {
  if (!test::HaveProgram(kDjpeg)) GTEST_SKIP() << kDjpeg << " is not installed (libjpeg-turbo-progs)";
  test::TempDir dir;
  std::string error;
  // Flat white, flat black, a flat mid grey and a ramp, each as a JPEG.
  const std::function<uint32_t(int, int)> pictures[] = {
      [](int, int) { return 0xFFFFFFFFu; },
      [](int, int) { return 0xFF000000u; },
      [](int, int) { return 0xFF808080u; },
      [](int x, int y) { return 0xFF000000u | ((x * 4 + y) & 0xFF) * 0x010101u; },
  };
  std::set<uint32_t> levels;
  // Levels i × 255 / 235, rounded, for i in 0..235: i = 1 gives (255 + 117) / 235 = 1, and i = 235
  // gives 255.
  for (int i = 0; i < 236; ++i) levels.insert((i * 255 + 117) / 235);
  int index = 0;
  for (const auto& picture : pictures) {
    std::string jpeg;
    ASSERT_TRUE(EncodeJpeg(*test::MakeBitmap(64, 48, picture), 95, jpeg, error));
    auto mask = DecodeJpegGreyMask(jpeg, error);
    ASSERT_NE(mask, nullptr) << error;
    test::Pnm ref;
    // Grey output quantised to 236 levels in one pass, with Floyd–Steinberg dithering and no
    // smoothing.
    ASSERT_TRUE(Djpeg(dir, jpeg, "-dct int -grayscale -colors 236 -onepass -dither fs -nosmooth", ref));
    // Every mask pixel is expected with alpha 0.
    ExpectSamePicture(*mask, ref, 0, "mask " + std::to_string(index));
    for (const uint32_t* row : mask->Rows)
      for (int x = 0; x < mask->Width; ++x) ASSERT_TRUE(levels.count(row[x] & 0xFF)) << (row[x] & 0xFF);
    ++index;
  }
  auto white = DecodeJpegGreyMask(
      [&] { std::string j; EncodeJpeg(*test::MakeBitmap(8, 8, pictures[0]), 95, j, error); return j; }(), error);
  ASSERT_NE(white, nullptr);
  // White comes back as colour 0xFFFFFF with alpha 0.
  EXPECT_EQ(white->Rows[3][3], 0x00FFFFFFu);
}

TEST(JpegCodecTest, EncodedFilesAreStandardAndClose) {
  if (!test::HaveProgram(kDjpeg)) GTEST_SKIP() << kDjpeg << " is not installed (libjpeg-turbo-progs)";
  test::TempDir dir;
  auto src = test::Gradient(61, 37, 0x40);  // alpha is dropped
  std::string jpeg, error;
  ASSERT_TRUE(EncodeJpeg(*src, 90, jpeg, error)) << error;
  auto back = DecodeJpeg(jpeg, error);
  ASSERT_NE(back, nullptr) << error;
  test::Pnm ref;
  ASSERT_TRUE(Djpeg(dir, jpeg, "-dct int", ref));
  // The codec must match the reference decoder exactly on its own encoder's output.
  ExpectSamePicture(*back, ref, 255, "round trip");
  int worst = 0;
  for (int y = 0; y < 37; ++y)
    for (int x = 0; x < 61; ++x)
      for (int c = 0; c < 24; c += 8)
        worst = std::max(worst, std::abs(static_cast<int>((back->Rows[y][x] >> c) & 0xFF) -
                                         static_cast<int>((src->Rows[y][x] >> c) & 0xFF)));
  // At quality 90 the worst per-channel error against the source may be at most 12.
  EXPECT_LE(worst, 12);
  TALSGBitmap empty;
  empty.SetSize(0, 0);
  // A zero-size bitmap is refused by the encoder.
  EXPECT_FALSE(EncodeJpeg(empty, 90, jpeg, error));
}

TEST(JpegCodecTest, LineLoaderHandsOverLinesInOrder) {
  std::string error, colour, grey;
  auto picture = test::Gradient(23, 9);
  ASSERT_TRUE(EncodeJpeg(*picture, 90, colour, error));
  auto reference = DecodeJpeg(colour, error);
  ASSERT_NE(reference, nullptr);
  // Our encoder writes colour; the suite's grey file serves as a greyscale JPEG.
  std::string greyJpeg;
  if (fs::path g = kGoImageData / "video-005.gray.jpeg"; fs::exists(g)) greyJpeg = test::ReadFileBytes(g);
  TJpegLoader loader;
  std::vector<int32_t> colourLines, greyLines;
  std::vector<std::string> colourBytes;
  int32_t headerW = -1, headerH = -1, headerFormat = -1;
  loader.SetHeaderCallback([&](int32_t w, int32_t h, int32_t f) { headerW = w, headerH = h, headerFormat = f; });
  loader.SetColourLineCallback([&](const uint8_t* line, int32_t i) {
    colourLines.push_back(i);
    // The bytes are copied because the callback receives only a pointer, 23 × 3 bytes per line.
    colourBytes.emplace_back(reinterpret_cast<const char*>(line), 23 * 3);
  });
  loader.SetGreyLineCallback([&](const uint8_t*, int32_t i) { greyLines.push_back(i); });

  MemoryStream stream(colour);
  ASSERT_TRUE(loader.LoadFromStream(&stream));
  EXPECT_EQ(headerW, 23);
  EXPECT_EQ(headerH, 9);
  EXPECT_EQ(headerFormat, TJpegLoader::kFormatColour);
  ASSERT_EQ(colourLines.size(), 9u);
  for (int32_t i = 0; i < 9; ++i) {
    EXPECT_EQ(colourLines[i], i);
    for (int x = 0; x < 23; ++x) {
      uint32_t p = reference->Rows[i][x];
      const auto* b = reinterpret_cast<const uint8_t*>(colourBytes[i].data()) + 3 * x;
      // Line bytes come in B, G, R order: byte 0 matches the low, blue byte of the decoded pixel.
      ASSERT_EQ(b[0] | (b[1] << 8) | (b[2] << 16), static_cast<int>(p & 0xFFFFFF)) << i << "," << x;
    }
  }
  EXPECT_TRUE(greyLines.empty());

  if (!greyJpeg.empty()) {
    // The same loader is reused with its callbacks kept, so only the recorded lines are reset.
    colourLines.clear();
    MemoryStream g(greyJpeg);
    ASSERT_TRUE(loader.LoadFromStream(&g));
    EXPECT_EQ(headerFormat, TJpegLoader::kFormatGrey);
    EXPECT_TRUE(loader.Greyscale());
    EXPECT_TRUE(colourLines.empty());
    // headerH now holds the grey file's height, set by this second load's header callback.
    ASSERT_EQ(greyLines.size(), static_cast<size_t>(headerH));
    for (int32_t i = 0; i < headerH; ++i) EXPECT_EQ(greyLines[i], i);
  }

  // Nothing at all for a missing or empty stream.
  headerW = -1;
  MemoryStream empty;
  EXPECT_FALSE(loader.LoadFromStream(&empty));
  EXPECT_FALSE(loader.LoadFromStream(nullptr));
  // Neither stream reached the header callback.
  EXPECT_EQ(headerW, -1);

  // A broken file throws; so does a call-back, and the loader stays usable.
  MemoryStream broken(std::string("\xFF\xD8\xFF\xE0garbage", 11));
  EXPECT_THROW(loader.LoadFromStream(&broken), JpegLoadError);
  loader.SetColourLineCallback([](const uint8_t*, int32_t) { throw std::runtime_error("owner"); });
  MemoryStream again(colour);
  EXPECT_THROW(loader.LoadFromStream(&again), std::runtime_error);
  loader.SetColourLineCallback(nullptr);
  MemoryStream third(colour);
  // After a callback threw, the same loader decodes again, and a null colour callback is accepted.
  EXPECT_TRUE(loader.LoadFromStream(&third));
}

}  // namespace
}  // namespace kel
