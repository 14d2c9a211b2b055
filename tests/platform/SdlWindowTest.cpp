// The SDL window on SDL's dummy video driver (named explicitly, as a headless run must).

#include "platform/sdl/SdlWindow.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <vector>

namespace kel::platform {
namespace {

// What the window shows, read back from the renderer.
std::vector<uint32_t> ReadBack(SdlWindow& window, int width, int height) {
  // The size is computed in size_t before multiplying; the pitch is width * 4 bytes in ARGB8888,
  // so the values compare directly with 0xAARRGGBB constants.
  std::vector<uint32_t> pixels(static_cast<size_t>(width) * height);
  SDL_Renderer* renderer = SDL_GetRenderer(window.NativeWindow());
  EXPECT_EQ(SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, pixels.data(), width * 4), 0)
      << SDL_GetError();
  return pixels;
}

TEST(SdlWindow, OnlyAnExplicitRequestMayUseADriverWithoutAScreen) {
  // True only when the name is a whole item of the comma-separated hint, ignoring case; a longer
  // word, a missing hint or an empty hint do not count.
  EXPECT_TRUE(SdlWindow::DriverNamedExplicitly("dummy", "dummy"));
  EXPECT_TRUE(SdlWindow::DriverNamedExplicitly("dummy", "x11,DUMMY"));
  EXPECT_FALSE(SdlWindow::DriverNamedExplicitly("dummy", "x11"));
  EXPECT_FALSE(SdlWindow::DriverNamedExplicitly("dummy", "dummyx"));
  EXPECT_FALSE(SdlWindow::DriverNamedExplicitly("dummy", nullptr));
  EXPECT_FALSE(SdlWindow::DriverNamedExplicitly("dummy", ""));
}

TEST(SdlWindow, SwitchesBetweenWindowAndFullScreenAndShowsThePicture) {
  SdlWindow window;
  ASSERT_TRUE(window.Open(320, 240)) << SDL_GetError();
  EXPECT_FALSE(window.IsFullScreen());
  int desktopW = 0, desktopH = 0;
  ASSERT_TRUE(window.DesktopSize(desktopW, desktopH));
  EXPECT_FALSE(window.DisplayModes().empty());

  std::vector<uint32_t> frame(320 * 240, 0xFF204060u);
  frame[0] = 0xFFFF0000u;
  frame[320 * 240 - 1] = 0x000000FFu;  // the top byte is not alpha on the screen
  window.Present(frame.data(), 320, 240, 320);
  std::vector<uint32_t> shown = ReadBack(window, 320, 240);
  EXPECT_EQ(shown[0], 0xFFFF0000u);
  EXPECT_EQ(shown[1], 0xFF204060u);
  // The last pixel was given a top byte of 0 yet reads back with 0xFF, so Present shows every
  // pixel opaque.
  EXPECT_EQ(shown[320 * 240 - 1], 0xFF0000FFu);

  ASSERT_TRUE(window.EnterFullScreen());
  EXPECT_TRUE(window.IsFullScreen());
  const Placement p = window.GetPlacement();
  // In full screen the output is the desktop, and the picture keeps its shape and is centred.
  EXPECT_EQ(p.outputWidth, desktopW);
  EXPECT_EQ(p.outputHeight, desktopH);
  // 4:3 picture scaled to fill the desktop's height (or width), centred.
  EXPECT_TRUE(p.width == desktopW || p.height == desktopH);
  EXPECT_EQ(p.x, (desktopW - p.width) / 2);
  EXPECT_TRUE(window.ShowPicture());
  shown = ReadBack(window, desktopW, desktopH);
  EXPECT_EQ(shown[static_cast<size_t>(p.y + p.height / 2) * desktopW + p.x + p.width / 2], 0xFF204060u);
  // A bar exists only when there is a horizontal margin; column 0 of the picture's top row then
  // lies in it.
  if (p.x > 0) {
    EXPECT_EQ(shown[static_cast<size_t>(p.y) * desktopW], 0xFF000000u);  // the bar is black
  }

  ASSERT_TRUE(window.EnterWindow(320, 240));
  EXPECT_FALSE(window.IsFullScreen());
  EXPECT_EQ(window.GetPlacement().outputWidth, 320);
  int x = -1, y = -1;
  // Back in a 320 x 240 window the placement is one to one, so the pointer maps unchanged.
  window.MapPointer(10, 20, x, y);
  EXPECT_EQ(x, 10);
  EXPECT_EQ(y, 20);
}

TEST(SdlWindow, RowUploadsChangeOnlyTheirRows) {
  SdlWindow window;
  ASSERT_TRUE(window.Open(64, 64));
  ASSERT_TRUE(window.SetPictureSize(64, 64));
  std::vector<uint32_t> white(64 * 64, 0xFFFFFFFFu), red(64 * 10, 0xFFFF0000u);
  window.UploadRows(white.data(), 64, 0, 64);
  // Rows are given as first and end, end exclusive: rows 30 to 39 turn red and row 40 stays white.
  window.UploadRows(red.data(), 64, 30, 40);
  // Only rows 60 to 63 exist, so the rest of the range is dropped.
  window.UploadRows(red.data(), 64, 60, 70);  // cut at the bottom
  ASSERT_TRUE(window.ShowPicture());
  const std::vector<uint32_t> shown = ReadBack(window, 64, 64);
  EXPECT_EQ(shown[29 * 64], 0xFFFFFFFFu);
  EXPECT_EQ(shown[30 * 64 + 5], 0xFFFF0000u);
  EXPECT_EQ(shown[39 * 64 + 63], 0xFFFF0000u);
  EXPECT_EQ(shown[40 * 64], 0xFFFFFFFFu);
  EXPECT_EQ(shown[63 * 64], 0xFFFF0000u);
  EXPECT_FALSE(window.SetPictureSize(0, 10));
  // A zero side and one above kMaxPictureSide are both rejected.
  EXPECT_FALSE(window.SetPictureSize(kMaxPictureSide + 1, 10));
}

TEST(SdlWindow, ADeviceResetRebuildsThePictureAndAsksForItWhole) {
  SdlWindow window;
  ASSERT_TRUE(window.Open(32, 16));
  std::vector<uint32_t> frame(32 * 16, 0xFF336699u);
  window.Present(frame.data(), 32, 16, 32);
  EXPECT_FALSE(window.TakePictureLost());

  // A device reset loses the renderer's textures; PollEvent must turn it into an Expose event and
  // mark the picture lost.
  SDL_Event reset{};
  reset.type = SDL_RENDER_DEVICE_RESET;
  ASSERT_EQ(SDL_PushEvent(&reset), 1);
  Event event;
  bool exposed = false;
  while (window.PollEvent(event)) exposed |= event.kind == EventKind::Expose;
  EXPECT_TRUE(exposed);
  EXPECT_TRUE(window.TakePictureLost());
  // TakePictureLost clears the flag as it reports it.
  EXPECT_FALSE(window.TakePictureLost());  // reported once
  // The new picture has the old size and shows what is uploaded again.
  window.UploadRows(frame.data(), 32, 0, 16);
  ASSERT_TRUE(window.ShowPicture());
  EXPECT_EQ(ReadBack(window, 32, 16)[5 * 32 + 5], 0xFF336699u);
}

}  // namespace
}  // namespace kel::platform
