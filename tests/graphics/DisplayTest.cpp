// The display component over the headless window: start, bands, losses, pacing.

#include "graphics/DDDD7.h"

#include <gtest/gtest.h>

#include "foundation/ErrorLog.h"
#include "platform/headless/NullWindow.h"
#include "platform/headless/VirtualClock.h"
#include "tests/support/TempDir.h"

namespace kel {
namespace {

// Drives a TDDDD7 over a NullWindow and a VirtualClock, checking what reaches the fake window:
// which rows are uploaded, what the last shown frame holds and how often it is presented. Pictures
// reach the back buffer in two ways. Lock, MarkRows and Unlock write them and Present shows them.
// PresentFrame copies, scales and clips a caller's bottom-up frame, uploading only the rows of its
// changed bands. Other tests cover recovery after a lost picture or a failed device, rejected
// window sizes, the cap on the mode list and vsync pacing against the virtual clock.
class DisplayTest : public ::testing::Test {
 protected:
  // Each test starts from a 320 x 240 back buffer in a window first opened at 640 x 480. The
  // display is initialised before any lock or present.
  void SetUp() override {
    window.Open(640, 480);
    ddraw.InitialScreenWidth = 320;
    ddraw.InitialScreenHeight = 240;
    ASSERT_TRUE(ddraw.TryInitialize());
  }
  // Writes a colour into rows top .. bottom - 1 under one lock, marking them.
  void PaintRows(int top, int bottom, uint32_t colour, bool mark = true) {
    TDDDDSurfaceDesc desc;
    ASSERT_TRUE(ddraw.BackBuffer()->Lock(desc));
    for (int y = top; y < bottom; ++y) {
      // Pitch is in bytes, so the row start is found on a byte pointer and only then viewed as
      // 32-bit pixels.
      uint32_t* row = reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(desc.Pixels) + y * desc.Pitch);
      std::fill(row, row + desc.Width, colour);
    }
    // Without marks, Unlock uploads every row, as a test below shows; the flag lets a caller take
    // that path.
    if (mark) ddraw.BackBuffer()->MarkRows(top, bottom);
    ddraw.BackBuffer()->Unlock();
  }
  // LastFrame holds the last shown picture row by row, FrameWidth pixels apart.
  uint32_t Shown(int x, int y) const { return window.LastFrame()[static_cast<size_t>(y) * window.FrameWidth() + x]; }

  platform::NullWindow window;
  // The clock starts at 1000 ms, the value the pacing test expects after its first wait.
  platform::VirtualClock clock{1000};
  TDDDD7 ddraw{window, clock};
};

TEST_F(DisplayTest, StartsAsAWindowOfTheInitialSizeWithTheScreenSaverOff) {
  EXPECT_TRUE(ddraw.Initialized());
  EXPECT_FALSE(ddraw.CurrentFullScreen());
  EXPECT_EQ(ddraw.CurrentWidth(), 320);
  EXPECT_EQ(window.Width(), 320);
  EXPECT_EQ(ddraw.BackBuffer()->Width(), 320);
  EXPECT_EQ(ddraw.ModeCount(), 3);
  EXPECT_FALSE(window.IsScreenSaverEnabled());
  // 1000 / 60 is 16.67, kept as 16 whole milliseconds.
  EXPECT_EQ(ddraw.FrameInterval(), 16);  // 60 Hz
}

// Constructing the display turns the screen saver off and destroying it turns it back on, even
// without TryInitialize.
TEST(DisplayLifetime, GivesTheScreenSaverBack) {
  platform::NullWindow window;
  platform::VirtualClock clock;
  {
    TDDDD7 ddraw(window, clock);
    EXPECT_FALSE(window.IsScreenSaverEnabled());
  }
  EXPECT_TRUE(window.IsScreenSaverEnabled());
}

TEST_F(DisplayTest, PresentShowsTheBackBuffer) {
  PaintRows(0, 240, 0xFF123456u);
  ASSERT_TRUE(ddraw.Present());
  EXPECT_EQ(window.FrameWidth(), 320);
  EXPECT_EQ(Shown(0, 0), 0xFF123456u);
  EXPECT_EQ(Shown(319, 239), 0xFF123456u);
}

TEST_F(DisplayTest, OnlyMarkedBandsAreUploaded) {
  PaintRows(0, 240, 0xFF000001u);
  ddraw.Present();
  const int64_t before = window.UploadedRows();
  // Two bands written; a third row changed in memory but not marked stays unsent.
  TDDDDSurfaceDesc desc;
  ASSERT_TRUE(ddraw.BackBuffer()->Lock(desc));
  for (int y : {10, 150, 200}) desc.Pixels[y * (desc.Pitch / 4)] = 0xFFFF0000u;
  // Marks 0..100 and 100..200 touch, so they go up as one band of 200 rows. Row 200 was written in
  // memory but lies outside both marks, so the screen keeps its old colour.
  ddraw.BackBuffer()->MarkRows(0, 100);
  ddraw.BackBuffer()->MarkRows(100, 200);  // joins the first band
  ddraw.BackBuffer()->Unlock();
  ddraw.Present();
  EXPECT_EQ(window.UploadedRows() - before, 200);
  EXPECT_EQ(Shown(0, 10), 0xFFFF0000u);
  EXPECT_EQ(Shown(0, 150), 0xFFFF0000u);
  EXPECT_EQ(Shown(0, 200), 0xFF000001u);
}

TEST_F(DisplayTest, EachShowCarriesEveryRowChangedSinceTheLast) {
  PaintRows(0, 240, 0xFF000001u);
  ASSERT_TRUE(ddraw.Present());
  PaintRows(10, 20, 0xFF000002u);
  PaintRows(200, 210, 0xFF000003u);  // two uploads, one show
  // The two locked writes each upload their rows, and one Present shows both. The second Present
  // shows the same picture, so rows uploaded earlier are kept, not reset.
  for (int show = 0; show < 2; ++show) {  // the second shows an unchanged picture
    ASSERT_TRUE(ddraw.Present());
    const std::pair<int, uint32_t> rows[] = {{9, 1}, {10, 2}, {19, 2}, {20, 1}, {199, 1}, {200, 3}, {209, 3}, {239, 1}};
    for (const auto& [y, colour] : rows) EXPECT_EQ(Shown(319, y), 0xFF000000u | colour) << "show " << show << " row " << y;
  }
}

TEST(DisplayWithoutKeptPictures, CountsUploadsAndShowsWithoutKeepingThem) {
  platform::NullWindow window;
  // With pictures not kept, the window still counts each present and each uploaded row but stores
  // no frame, so LastFrame stays empty.
  window.SetKeepsPictures(false);
  window.Open(640, 480);
  platform::VirtualClock clock{1000};
  TDDDD7 ddraw{window, clock};
  ddraw.InitialScreenWidth = 320;
  ddraw.InitialScreenHeight = 240;
  ASSERT_TRUE(ddraw.TryInitialize());
  auto paint = [&](uint32_t colour) {
    TDDDDSurfaceDesc desc;
    ASSERT_TRUE(ddraw.BackBuffer()->Lock(desc));
    for (int y = 0; y < 240; ++y) std::fill_n(desc.Pixels + y * (desc.Pitch / 4), desc.Width, colour);
    ddraw.BackBuffer()->MarkRows(0, 240);
    ddraw.BackBuffer()->Unlock();
  };
  const int presents = window.PresentCount();
  const int64_t rows = window.UploadedRows();
  paint(0xFF123456u);
  ASSERT_TRUE(ddraw.Present());
  EXPECT_EQ(window.PresentCount(), presents + 1);
  EXPECT_EQ(window.UploadedRows() - rows, 240);
  EXPECT_TRUE(window.LastFrame().empty());
  // A frame sink gets every picture whole all the same.
  std::vector<uint32_t> sunk;
  // A sink set later receives the whole 320 x 240 picture on the next present.
  window.SetFrameSink([&](const uint32_t* pixels, int width, int height) {
    sunk.assign(pixels, pixels + static_cast<size_t>(width) * height);
  });
  paint(0xFF654321u);
  ASSERT_TRUE(ddraw.Present());
  ASSERT_EQ(sunk.size(), size_t{320 * 240});
  EXPECT_EQ(sunk.front(), 0xFF654321u);
  EXPECT_EQ(sunk.back(), 0xFF654321u);
}

TEST_F(DisplayTest, AnUnmarkedUnlockSendsEverything) {
  const int64_t before = window.UploadedRows();
  // Painting one row without marking makes Unlock upload all 240 rows at once, before any Present.
  PaintRows(5, 6, 0xFF00FF00u, false);
  EXPECT_EQ(window.UploadedRows() - before, 240);
  ddraw.Present();
  EXPECT_EQ(Shown(7, 5), 0xFF00FF00u);
}

// A frame whose pixel at (x, y) is its coordinates; stored bottom-up like the pixel buffer.
struct BottomUpFrame {
  int width, height;
  std::vector<uint32_t> memory;
  // Image row y is stored at memory row h - 1 - y, so image row 0 is the last row in memory.
  BottomUpFrame(int w, int h) : width(w), height(h), memory(static_cast<size_t>(w) * h) {
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) memory[static_cast<size_t>(h - 1 - y) * w + x] = Pixel(x, y);
    }
  }
  // y sits from bit 12 up and x below it, so for widths under 4096 each pixel is distinct. A shown
  // value tells which source pixel landed there.
  static uint32_t Pixel(int x, int y) { return 0xFF000000u | static_cast<uint32_t>(y) << 12 | static_cast<uint32_t>(x); }
  // Passing Top with a pitch of -width walks upward through memory, which reads the image top to
  // bottom.
  const uint32_t* Top() const { return &memory[static_cast<size_t>(height - 1) * width]; }
};

TEST_F(DisplayTest, PresentFrameCopiesOnlyTheGivenBandsOfABottomUpFrame) {
  const BottomUpFrame frame(300, 200);
  // The arguments are the pixels, the frame width and height, the pitch in pixels, the area's x
  // and y, its width and height, the changed row bands and a force flag. Forced, the frame at (10,
  // 20) is copied one to one, and the columns left of it keep the cleared back buffer.
  ASSERT_TRUE(ddraw.PresentFrame(frame.Top(), 300, 200, -300, 10, 20, 300, 200, {}, true));
  EXPECT_EQ(Shown(10, 20), BottomUpFrame::Pixel(0, 0));
  EXPECT_EQ(Shown(309, 219), BottomUpFrame::Pixel(299, 199));
  EXPECT_EQ(Shown(9, 20), 0u);  // outside the area the back buffer keeps its clear

  BottomUpFrame changed(300, 200);
  std::fill(changed.memory.begin(), changed.memory.end(), 0xFFFFFFFFu);
  const int64_t before = window.UploadedRows();
  // Band 190..400 is cut to the frame's 200 rows, so 50 + 10 = 60 rows go up. Rows 150..189 still
  // show the old frame.
  ASSERT_TRUE(ddraw.PresentFrame(changed.Top(), 300, 200, -300, 10, 20, 300, 200, {{100, 150}, {190, 400}}, false));
  EXPECT_EQ(window.UploadedRows() - before, 60);
  EXPECT_EQ(Shown(10, 20 + 99), BottomUpFrame::Pixel(0, 99));
  EXPECT_EQ(Shown(10, 20 + 100), 0xFFFFFFFFu);
  EXPECT_EQ(Shown(10, 20 + 150), BottomUpFrame::Pixel(0, 150));
  EXPECT_EQ(Shown(10, 20 + 199), 0xFFFFFFFFu);

  // No band: nothing is copied, uploaded or shown again; the window keeps its picture.
  const int presents = window.PresentCount();
  ASSERT_TRUE(ddraw.PresentFrame(changed.Top(), 300, 200, -300, 10, 20, 300, 200, {}, false));
  EXPECT_EQ(window.UploadedRows() - before, 60);
  EXPECT_EQ(window.PresentCount(), presents);
  EXPECT_EQ(Shown(10, 20), BottomUpFrame::Pixel(0, 0));
  // Forced (an expose) it goes up whole and is shown; a run that records every frame shows
  // unchanged ones too.
  ASSERT_TRUE(ddraw.PresentFrame(changed.Top(), 300, 200, -300, 10, 20, 300, 200, {}, true));
  // Forced with no band, the frame's 200 rows go up: 260 - 60.
  EXPECT_EQ(window.UploadedRows() - before, 260);
  EXPECT_EQ(window.PresentCount(), presents + 1);
  EXPECT_EQ(Shown(10, 20), 0xFFFFFFFFu);
  // ShowEveryFrame presents an unchanged frame again without uploading any row.
  ddraw.SetShowEveryFrame(true);
  ASSERT_TRUE(ddraw.PresentFrame(changed.Top(), 300, 200, -300, 10, 20, 300, 200, {}, false));
  EXPECT_EQ(window.UploadedRows() - before, 260);
  EXPECT_EQ(window.PresentCount(), presents + 2);
}

TEST_F(DisplayTest, AScaledFrameSendsUpOnlyTheRowsOfItsChangedBands) {
  // Enlarged, reduced, by uneven steps and cut by the back buffer: each changed band goes up
  // on exactly the area rows that show it.
  const BottomUpFrame frame(160, 120);
  // 240 doubles the frame, 70 reduces it, 239 scales by uneven steps and 280 overhangs the 240-row
  // back buffer.
  for (const int height : {240, 70, 239, 280}) {
    SCOPED_TRACE(height);
    ASSERT_TRUE(ddraw.PresentFrame(frame.Top(), 160, 120, -160, 0, 0, 320, height, {}, true));
    BottomUpFrame changed(160, 120);
    for (int y = 0; y < 120; ++y) {
      for (int x = 0; x < 160; ++x) changed.memory[static_cast<size_t>(119 - y) * 160 + x] = 0xFF000000u | uint32_t(y);
    }
    const int64_t before = window.UploadedRows();
    const std::vector<TDDDD7::RowBand> bands = {{10, 20}, {100, 101}};
    ASSERT_TRUE(ddraw.PresentFrame(changed.Top(), 160, 120, -160, 0, 0, 320, height, bands, false));
    int expectedRows = 0;
    for (int dy = 0; dy < std::min(height, 240); ++dy) {
      // Area row dy shows source row dy * 120 / height. At height 240, band 10..20 covers area
      // rows 20..39 and band 100 covers rows 200 and 201, 22 rows in all. Column 5 shows source
      // column 5 * 160 / 320 = 2.
      const int row = dy * 120 / height;
      const bool inBand = (row >= 10 && row < 20) || row == 100;
      expectedRows += inBand;
      EXPECT_EQ(Shown(5, dy), inBand ? 0xFF000000u | uint32_t(row) : BottomUpFrame::Pixel(5 * 160 / 320, row))
          << "row " << dy;
    }
    EXPECT_EQ(window.UploadedRows() - before, expectedRows);
  }
}

TEST_F(DisplayTest, ANewModeOrALostPictureTakesTheNextFrameWholeAndShowsIt) {
  const BottomUpFrame frame(320, 240);
  ASSERT_TRUE(ddraw.PresentFrame(frame.Top(), 320, 240, -320, 0, 0, 320, 240, {}, true));
  ddraw.SetWindowMode(320, 240);  // the back buffer and the picture are made anew, black
  int presents = window.PresentCount();
  // Even unforced and with no band, the first frame after a new mode is uploaded whole and
  // presented.
  ASSERT_TRUE(ddraw.PresentFrame(frame.Top(), 320, 240, -320, 0, 0, 320, 240, {}, false));
  EXPECT_EQ(window.PresentCount(), presents + 1);
  EXPECT_EQ(Shown(300, 200), BottomUpFrame::Pixel(300, 200));
  // A lost picture forces the same. Once it is redrawn, a frame with no band presents nothing
  // again.
  window.LosePicture();
  presents = window.PresentCount();
  ASSERT_TRUE(ddraw.PresentFrame(frame.Top(), 320, 240, -320, 0, 0, 320, 240, {}, false));
  EXPECT_EQ(window.PresentCount(), presents + 1);
  EXPECT_EQ(Shown(300, 200), BottomUpFrame::Pixel(300, 200));
  ASSERT_TRUE(ddraw.PresentFrame(frame.Top(), 320, 240, -320, 0, 0, 320, 240, {}, false));
  EXPECT_EQ(window.PresentCount(), presents + 1);
}

TEST_F(DisplayTest, PresentFrameScalesAndCutsToTheBackBuffer) {
  const BottomUpFrame frame(160, 120);
  // Twice the size, hanging over the top-left corner by 20 pixels.
  ASSERT_TRUE(ddraw.PresentFrame(frame.Top(), 160, 120, -160, -20, -20, 320, 240, {}, false));
  // Area pixel (x, y) shows source ((x + 20) / 2, (y + 20) / 2), so (2, 3) gives (11, 11) and
  // (299, 219) gives (159, 119). The area ends at -20 + 320 = 300, so (300, 220) keeps the clear.
  EXPECT_EQ(Shown(0, 0), BottomUpFrame::Pixel(10, 10));
  EXPECT_EQ(Shown(1, 1), BottomUpFrame::Pixel(10, 10));
  EXPECT_EQ(Shown(2, 3), BottomUpFrame::Pixel(11, 11));
  EXPECT_EQ(Shown(299, 219), BottomUpFrame::Pixel(159, 119));
  EXPECT_EQ(Shown(300, 220), 0u);
  // Hostile areas and frames draw nothing and break nothing.
  EXPECT_TRUE(ddraw.PresentFrame(frame.Top(), 160, 120, -160, 2147483600, 5, 2147483647, 10, {}, true));
  EXPECT_TRUE(ddraw.PresentFrame(frame.Top(), 160, 120, -160, 0, 0, -5, 10, {}, true));
  EXPECT_TRUE(ddraw.PresentFrame(nullptr, 0, 0, 0, 0, 0, 320, 240, {}, true));
  // None of the three calls changed the picture.
  EXPECT_EQ(Shown(299, 219), BottomUpFrame::Pixel(159, 119));
}

TEST_F(DisplayTest, ALostPictureIsRedrawnWhole) {
  PaintRows(0, 240, 0xFF0000FFu);
  window.LosePicture();  // the device was reset: the picture is black
  ASSERT_TRUE(ddraw.Present());
  EXPECT_EQ(Shown(100, 100), 0xFF0000FFu);
}

TEST_F(DisplayTest, FillRectIsCutToTheSurface) {
  // Rectangles run left, top, right, bottom, with the right and bottom edges left out. The fill is
  // clipped to 0..4, so (5, 5) stays clear.
  ddraw.BackBuffer()->FillRect({-10, -10, 5, 5}, 0xFFAAAAAAu);
  ddraw.BackBuffer()->FillRect({400, 0, 500, 10}, 0xFFBBBBBBu);  // wholly outside
  ddraw.Present();
  EXPECT_EQ(Shown(4, 4), 0xFFAAAAAAu);
  EXPECT_EQ(Shown(5, 5), 0u);
  EXPECT_EQ(Shown(319, 0), 0u);
}

TEST_F(DisplayTest, PrimaryLockFailsWhileTheDisplayIsDown) {
  TDDDDSurfaceDesc desc;
  EXPECT_TRUE(ddraw.Primary()->Lock(desc));
  ddraw.Primary()->Unlock();
  window.SetFailing(true);
  // With the window failing, ResetDisplay fails and drops the primary surface, so Primary is null
  // and Present fails until a reset succeeds.
  EXPECT_FALSE(ddraw.ResetDisplay());
  EXPECT_EQ(ddraw.Primary(), nullptr);
  EXPECT_FALSE(ddraw.Present());
  window.SetFailing(false);
  EXPECT_TRUE(ddraw.ResetDisplay());
  EXPECT_TRUE(ddraw.Primary()->Lock(desc));
}

TEST_F(DisplayTest, HostileSizesAreRefusedAndLoggedWithoutStoppingScripts) {
  test::TempDir logFolder;
  SetErrorLogFolder(logFolder.path());
  ClearErrorLog();
  SetErrorFlag(false);
  // The throw also writes one log line with the DDDD7 error prefix, both in memory and in
  // ERRORLOG.txt in the chosen folder, but leaves the error flag unset.
  EXPECT_THROW(ddraw.SetWindowMode(0, 240), TDDDDError);
  ASSERT_EQ(ErrorLogLines().size(), 1u);
  EXPECT_EQ(ErrorLogLines()[0].rfind("[ERROR]DDDD7:", 0), 0u) << ErrorLogLines()[0];
  EXPECT_FALSE(ErrorFlag());
  EXPECT_NE(logFolder.Read("ERRORLOG.txt").find("[ERROR]DDDD7:"), std::string::npos);
  EXPECT_THROW(ddraw.SetWindowMode(100000, 100000), TDDDDError);
  // After the rejected size, Present fails until a valid SetWindowMode.
  EXPECT_EQ(window.Width(), 320);  // the window was left alone
  EXPECT_FALSE(ddraw.Present());
  ddraw.SetWindowMode(320, 240);
  EXPECT_TRUE(ddraw.Present());
}

TEST_F(DisplayTest, ModeListKeepsAtMost511) {
  std::vector<platform::DisplayMode> many(600, {640, 480, 32, 60});
  many[520] = {1600, 1200, 16, 75};
  window.SetDisplay(many, 1024, 768, 60);
  std::vector<platform::DisplayMode> listed;
  EXPECT_EQ(ddraw.ListDisplayModes(512, listed), 513);
  EXPECT_EQ(listed.size(), 513u);
  platform::NullWindow fresh;
  fresh.SetDisplay(many, 1024, 768, 60);
  platform::VirtualClock clock2;
  TDDDD7 other(fresh, clock2);
  ASSERT_TRUE(other.TryInitialize());
  // Of 600 modes only the first 511 are kept, so the 1600 x 1200 mode at index 520 is unknown.
  EXPECT_EQ(other.ModeCount(), 511);
  // A depth of 0 matches any depth. 16 matches nothing here, since every kept mode is 32-bit.
  EXPECT_TRUE(other.HasDisplayMode(640, 480, 0, 0));
  EXPECT_FALSE(other.HasDisplayMode(1600, 1200, 0, 0));
  EXPECT_FALSE(other.HasDisplayMode(640, 480, 16, 0));
  fresh.SetDisplay({}, 1024, 768, 0);
  TDDDD7 none(fresh, clock2);
  ASSERT_TRUE(none.TryInitialize());
  // An empty list matches nothing, even all zeros, and a refresh rate of 0 gives a frame interval
  // of 0.
  EXPECT_FALSE(none.HasDisplayMode(0, 0, 0, 0));
  EXPECT_EQ(none.FrameInterval(), 0);
}

TEST_F(DisplayTest, VsyncPacingSleepsAllButFourMillisecondsOfTheInterval) {
  ddraw.SetVsyncAtWindowed(true);
  EXPECT_TRUE(window.Vsync());
  ddraw.WaitFrame();  // first wait: a large elapsed time, no sleep
  EXPECT_EQ(clock.NowMs(), 1000u);
  clock.Advance(5);
  ddraw.WaitFrame();  // budget 12, elapsed 5
  // Pacing sleeps until interval minus four, 16 - 4 = 12 ms, counted from the previous wait: at
  // 1005 it sleeps 7 ms to reach 1012.
  EXPECT_EQ(clock.NowMs(), 1012u);
  ddraw.SetVsyncAtWindowed(false);
  EXPECT_FALSE(window.Vsync());
}

}  // namespace
}  // namespace kel
