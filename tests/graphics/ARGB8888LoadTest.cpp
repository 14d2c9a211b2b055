/*
 * Checks how TARGB8888 loads and saves pictures: LoadFromStream picks a loader from the name's
 * extension, each format keeps or drops alpha, and BMP, PNG, JPEG and container failures are
 * reported in different ways. The tests also cover saving as BMP and JPEG and loading by name
 * through an installed data-file lookup. The fixture sends the error log to a temporary folder,
 * clears it and the error flag, and collects image messages, so each test can count what a load
 * reported.
 */
#include <gtest/gtest.h>

#include <string>

#include "foundation/DataFileLookup.h"
#include "foundation/ErrorLog.h"
#include "platform/GameFileSystem.h"
#include "graphics/ARGB8888.h"
#include "graphics/BmpCodec.h"
#include "graphics/JpegCodec.h"
#include "tests/graphics/ImageTestSupport.h"
#include "tests/support/TempDir.h"
#include "tools/ImageWriters.h"

namespace kel {
namespace {

// "の読み込みに失敗しました"
const std::string kFailed =
    "\x82\xCC\x93\xC7\x82\xDD\x8D\x9E\x82\xDD\x82\xC9\x8E\xB8\x94s\x82\xB5\x82\xDC\x82\xB5\x82\xBD";
// "規格外のJPEGを読み込みました。読み込みを中断します。", byte for byte.
const std::string kNonStandardJpeg(
    "\x8B\x4B\x8A\x69\x8A\x4F\x82\xCC\x4A\x50\x45\x47\x82\xF0\x93\xC7\x82\xDD\x8D\x9E\x82\xDD\x82\xDC\x82\xB5"
    "\x82\xBD\x81\x42\x93\xC7\x82\xDD\x8D\x9E\x82\xDD\x82\xF0\x92\x86\x92\x66\x82\xB5\x82\xDC\x82\xB7\x81\x42");

class ARGB8888LoadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetErrorLogFolder(logDir.path());
    ClearErrorLog();
    SetErrorFlag(false);
    SetImageMessageHandler([this](std::string_view text) { messages.emplace_back(text); });
  }
  // Removing the handler keeps later code from calling into this fixture's messages after the
  // fixture is destroyed.
  void TearDown() override { SetImageMessageHandler(nullptr); }

  test::TempDir logDir;
  std::vector<std::string> messages;
  // A 6x5 gradient whose pixels serve as the expected values after a round trip.
  std::unique_ptr<TALSGBitmap> picture = test::Gradient(6, 5, 0x80);
};

TEST_F(ARGB8888LoadTest, ExtensionChoosesTheLoader) {
  std::string png = tools::EncodePng(*picture, tools::PngKind::Rgba);
  struct Case {
    std::string name;
    bool loads;
  };
  // Only the extension of the final path part chooses the loader, compared without regard to case.
  // A name with no extension, or one that is not .png, still returns true but leaves no bitmap.
  for (const Case& c : {Case{"a.png", true}, Case{"DIR\\PIC.PNG", true}, Case{".png", true}, Case{"x.png.jpeg", false},
                        Case{"png", false}, Case{"a.png\\b", false}, Case{"c:x.png", true}, Case{"x.p:ng", false}}) {
    TARGB8888 img;
    MemoryStream s(png);
    EXPECT_TRUE(img.LoadFromStream(&s, c.name)) << c.name;
    EXPECT_EQ(img.Bitmap() != nullptr, c.loads) << c.name;
    if (c.loads) {
      // Pixel (5, 4) is the picture's bottom-right corner.
      EXPECT_EQ(img.GetPixel(5, 4), picture->Rows[4][5]);
    }
  }
  // A trail byte 0x5C of a double-byte character is no separator: "ソ.png".
  TARGB8888 img;
  MemoryStream s(png);
  EXPECT_TRUE(img.LoadFromStream(&s, "\x83\x5C.png"));
  EXPECT_NE(img.Bitmap(), nullptr);
  // ImageExtension lower-cases its result and does not split on a 0x5C trail byte; a dot in a
  // directory name gives no extension.
  EXPECT_EQ(ImageExtension("\x83\x5C" "a.BMP"), ".bmp");
  EXPECT_EQ(ImageExtension("dir.d\\file"), "");
}

TEST_F(ARGB8888LoadTest, EveryFormatLoadsWithItsAlpha) {
  std::string error, jpeg;
  // JPEG is lossy, so its case expects the decoder's own output for the same bytes, and no alpha.
  ASSERT_TRUE(EncodeJpeg(*picture, 90, jpeg, error));
  auto jpegPixels = DecodeJpeg(jpeg, error);
  struct Case {
    const char* name;
    std::string bytes;
    bool alpha;
    const TALSGBitmap* expect;
  };
  const Case cases[] = {
      {"a.bmp", EncodeBmp32(*picture), true, picture.get()},
      {"a.png", tools::EncodePng(*picture, tools::PngKind::Rgba), true, picture.get()},
      {"a.jpg", jpeg, false, jpegPixels.get()},
      {"a.argb", tools::EncodeArgbSaveData(1, tools::EncodePng(*picture, tools::PngKind::Rgba), ""), true,
       picture.get()},
  };
  for (const Case& c : cases) {
    TARGB8888 img;
    TALSGBitmap outside;
    // A target is set first to show that loading replaces it with the image's own bitmap.
    img.SetTarget(&outside);
    MemoryStream s(c.bytes);
    ASSERT_TRUE(img.LoadFromStream(&s, c.name)) << c.name;
    ASSERT_NE(img.Bitmap(), nullptr) << c.name;
    EXPECT_EQ(img.Bitmap(), img.OwnBitmap()) << "the target is dropped";
    EXPECT_EQ(img.HasAlpha(), c.alpha) << c.name;
    // The expected pixels are copied into a fresh image so that GetHash can compare the two.
    EXPECT_EQ(img.GetHash(), [&] {
      TARGB8888 ref;
      ref.SetSize(c.expect->Width, c.expect->Height);
      ref.Bitmap()->CopyRect(c.expect, 0, 0, 0, 0, c.expect->Width, c.expect->Height, 0);
      return ref.GetHash();
    }()) << c.name;
  }
  // A successful load reports nothing.
  EXPECT_TRUE(messages.empty());
  EXPECT_TRUE(ErrorLogLines().empty());
}

TEST_F(ARGB8888LoadTest, PngMayFollowAFourBytePrefix) {
  std::string png = tools::EncodePng(*picture, tools::PngKind::Rgb);
  // The PNG is accepted with no prefix or with any four bytes before it, zeros or not.
  for (std::string prefix : {std::string(""), std::string("\x01\x02\x03\x04", 4), std::string(4, '\0')}) {
    TARGB8888 img;
    MemoryStream s(prefix + png);
    ASSERT_TRUE(img.LoadPngFromStream(&s));
    EXPECT_EQ(img.GetWidth(), 6) << prefix.size();
  }
  // Any other prefix length misplaces the start.
  TARGB8888 img;
  MemoryStream s("\x01\x02" + png);
  EXPECT_THROW(img.LoadPngFromStream(&s), ImageLoadError);
}

TEST_F(ARGB8888LoadTest, FailuresAsTheSystemReportsThem) {
  // BMP and PNG failures throw with the name and leave the image empty; a warning is logged
  // without stopping the game frame.
  for (const char* name : {"broken.bmp", "broken.png", "pic\\broken.ARGB"}) {
    TARGB8888 img;
    // The image is given a size first to show that a failed load empties it instead of keeping it.
    img.SetSize(3, 3);
    // An .ARGB name gets a container with a matching tag whose colour part is not a PNG, so the
    // failure comes from the inner image.
    std::string bytes = std::string(name).ends_with(".ARGB") ? tools::EncodeArgbSaveData(1, "nonsense", "") : "nonsense";
    MemoryStream s(bytes);
    try {
      img.LoadFromStream(&s, name);
      ADD_FAILURE() << name << " loaded";
    } catch (const ImageLoadError& e) {
      // The message is the name as given, with its case kept, followed by kFailed.
      EXPECT_EQ(e.what(), std::string(name) + kFailed);
    }
    EXPECT_EQ(img.Bitmap(), nullptr) << name;
    EXPECT_EQ(img.GetWidth(), 0);
  }
  // Each of the three failures adds one log line, and the error flag stays clear.
  EXPECT_EQ(ErrorLogLines().size(), 3u);
  EXPECT_FALSE(ErrorFlag());
  EXPECT_TRUE(messages.empty());

  // A JPEG failure shows its message box and leaves an empty image with success.
  TARGB8888 img;
  MemoryStream bad("\xFF\xD8 not a jpeg");
  EXPECT_TRUE(img.LoadJpgFromStream(&bad));
  EXPECT_EQ(img.Bitmap(), nullptr);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0], kNonStandardJpeg);
  // So does a stream that is no container, and an unknown extension (silently).
  MemoryStream notArgb("plain bytes");
  EXPECT_TRUE(img.LoadArgbFromStream(&notArgb));
  EXPECT_EQ(img.Bitmap(), nullptr);
  // The log size is taken first to show that the unknown extension adds no line.
  size_t logged = ErrorLogLines().size();
  MemoryStream any("x");
  EXPECT_TRUE(img.LoadFromStream(&any, "a.jpeg"));
  EXPECT_EQ(ErrorLogLines().size(), logged);
  EXPECT_FALSE(ErrorFlag());
  // No stream: false and the image as it was.
  img.SetSize(2, 2);
  EXPECT_FALSE(img.LoadFromStream(nullptr, "a.png"));
  EXPECT_EQ(img.GetWidth(), 2);
  // Without a handler the JPEG failure is only logged.
  SetImageMessageHandler(nullptr);
  MemoryStream bad2("\xFF\xD8 not a jpeg");
  EXPECT_TRUE(img.LoadJpgFromStream(&bad2));
  EXPECT_EQ(messages.size(), 1u);
}

TEST_F(ARGB8888LoadTest, ArgbIsReadFromTheStreamStart) {
  std::string argb = tools::EncodeArgbSaveData(1, tools::EncodePng(*picture, tools::PngKind::Rgba), "");
  MemoryStream s(argb);
  // The read position is moved forward, yet the load succeeds, so the container is read from
  // offset 0.
  s.Seek(10, SeekOrigin::Begin);
  TARGB8888 img;
  ASSERT_TRUE(img.LoadArgbFromStream(&s));
  EXPECT_EQ(img.GetWidth(), 6);
}

TEST_F(ARGB8888LoadTest, SavesAsBmpAndJpeg) {
  TARGB8888 img;
  MemoryStream out;
  // An image without a bitmap saves nothing in either format, and a null stream fails as well.
  EXPECT_FALSE(img.SaveToStream(&out));
  EXPECT_FALSE(img.SaveToJpegStream(&out, 90));
  img.SetSize(6, 5);
  img.Bitmap()->CopyRect(picture.get(), 0, 0, 0, 0, 6, 5, 0);
  EXPECT_FALSE(img.SaveToStream(nullptr));
  ASSERT_TRUE(img.SaveToStream(&out));
  TARGB8888 back;
  out.Seek(0, SeekOrigin::Begin);
  ASSERT_TRUE(back.LoadBmpFromStream(&out));
  // The BMP round trip keeps every pixel, alpha included, as the equal hashes show.
  EXPECT_EQ(back.GetHash(), img.GetHash());

  MemoryStream jpeg;
  ASSERT_TRUE(img.SaveToJpegStream(&jpeg, 90));
  jpeg.Seek(0, SeekOrigin::Begin);
  ASSERT_TRUE(back.LoadJpgFromStream(&jpeg));
  EXPECT_EQ(back.GetWidth(), 6);
  // The decoded JPEG has no alpha and its pixels are opaque.
  EXPECT_FALSE(back.HasAlpha());
  EXPECT_EQ(back.GetPixel(0, 0) >> 24, 255u);
}

TEST_F(ARGB8888LoadTest, DataFilesByName) {
  TARGB8888 img;
  img.SetSize(2, 2);
  EXPECT_FALSE(img.LoadFromDataFile("image\\bg.png"));  // no lookup installed
  EXPECT_EQ(img.GetWidth(), 2);

  test::TempDir game;
  // The file is written with a forward slash and in lower case, and then asked for with
  // backslashes and in upper case.
  game.Write("image/bg.png", tools::EncodePng(*picture, tools::PngKind::Rgba));
  platform::GameFileSystem files(game.path());
  DataFileLookup lookup(files);
  InstallDataFiles(&lookup);
  // Uninstalls the lookup however the test returns, so the global lookup never points at the
  // destroyed local one.
  struct Uninstall {
    ~Uninstall() { InstallDataFiles(nullptr); }
  } uninstall;
  EXPECT_TRUE(img.LoadFromDataFile("image\\BG.PNG"));
  EXPECT_EQ(img.GetWidth(), 6);
  EXPECT_EQ(img.GetPixel(1, 1), picture->Rows[1][1]);
  img.SetSize(2, 2);
  // A missing file fails and leaves the image as it was.
  EXPECT_FALSE(img.LoadFromDataFile("image\\none.png"));
  EXPECT_EQ(img.GetWidth(), 2);
}

}  // namespace
}  // namespace kel
