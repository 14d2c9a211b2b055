/*
 * Drives SdlInputDevice through a real SdlWindow. The checks cover client size, a pointer position
 * set and read back, SDL key and mouse events pushed into SDL's queue and passed through PollEvent
 * to HandleEvent, and pointer visibility. A second test checks that PictureToWindow and
 * MapWindowPoint round-trip picture pixels under several placements.
 */
#include "platform/sdl/SdlInputDevice.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include "platform/Window.h"
#include "platform/sdl/SdlWindow.h"

namespace kel::platform {
namespace {

TEST(SdlInputDevice, EventsKeysAndTheVirtualPointer) {
  SdlWindow window;
  // Without a video driver there is nothing to test, so the test is skipped rather than failed.
  if (!window.Open(320, 240)) GTEST_SKIP() << "no SDL video";
  ASSERT_TRUE(window.SetPictureSize(320, 240));
  SdlInputDevice device(window);
  int w = 0, h = 0;
  device.GetClientSize(w, h);
  EXPECT_EQ(w, 320);
  EXPECT_EQ(h, 240);

  // The window system here moves no real pointer: the position set is read back.
  device.SetPointer(10, 20);
  int x = 0, y = 0;
  device.GetPointer(x, y);
  EXPECT_EQ(x, 10);
  EXPECT_EQ(y, 20);

  SDL_Event e{};
  e.type = SDL_KEYDOWN;
  e.key.keysym.scancode = SDL_SCANCODE_RSHIFT;
  e.key.keysym.mod = KMOD_NUM;
  SDL_PushEvent(&e);
  e = {};
  e.type = SDL_MOUSEBUTTONDOWN;
  e.button.button = SDL_BUTTON_X1;
  e.button.x = 7;
  e.button.y = 8;
  SDL_PushEvent(&e);
  Event event;
  while (window.PollEvent(event)) device.HandleEvent(event);
  // Right shift sets its sided key 161 and the shared shift key 16, and the X1 button shows up as
  // key 5.
  EXPECT_TRUE(device.IsKeyDown(161));
  EXPECT_TRUE(device.IsKeyDown(16));
  EXPECT_TRUE(device.IsKeyDown(5));
  device.GetPointer(x, y);
  // A button event also moves the pointer to the event's coordinates.
  EXPECT_EQ(x, 7);
  EXPECT_EQ(y, 8);
  device.ShowPointer(false);
  EXPECT_FALSE(device.PointerShown());
  device.ShowPointer(true);
}

}  // namespace
}  // namespace kel::platform

namespace kel::platform {
namespace {

TEST(SdlInputDevice, WarpTargetsMapBackToTheSamePixel) {
  struct Row {
    int pictureW, pictureH, outputW, outputH, windowW, windowH;
  };
  const Row rows[] = {
      {640, 480, 640, 480, 640, 480},     // 1:1
      {640, 480, 1920, 1080, 1920, 1080}, // letterboxed
      {800, 600, 2560, 1600, 1280, 800},  // HiDPI, two pixels a unit
      {1280, 720, 1000, 1000, 1000, 1000},
  };
  for (const Row& r : rows) {
    const Placement p = PlacePicture(r.pictureW, r.pictureH, r.outputW, r.outputH, r.windowW, r.windowH);
    for (int px : {0, 1, r.pictureW / 3, r.pictureW - 1})
      for (int py : {0, 7, r.pictureH / 2, r.pictureH - 1}) {
        int wx = 0, wy = 0, bx = 0, by = 0;
        SdlInputDevice::PictureToWindow(p, px, py, wx, wy);
        MapWindowPoint(p, wx, wy, bx, by);
        // A window unit may cover several picture pixels when the picture is shrunk.
        const int tolerance = r.pictureW > p.width * r.windowW / r.outputW ? 1 : 0;
        EXPECT_NEAR(bx, px, tolerance) << r.pictureW << " " << px;
        EXPECT_NEAR(by, py, tolerance) << r.pictureH << " " << py;
      }
  }
}

}  // namespace
}  // namespace kel::platform
