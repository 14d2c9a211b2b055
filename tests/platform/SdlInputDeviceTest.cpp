#include "platform/sdl/SdlInputDevice.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include "platform/Window.h"
#include "platform/sdl/SdlWindow.h"

namespace kel::platform {
namespace {

TEST(SdlInputDevice, EventsKeysAndTheVirtualPointer) {
  SdlWindow window;
  if (!window.Open(320, 240)) GTEST_SKIP() << "no SDL video";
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
  EXPECT_TRUE(device.IsKeyDown(161));
  EXPECT_TRUE(device.IsKeyDown(16));
  EXPECT_TRUE(device.IsKeyDown(5));
  device.GetPointer(x, y);
  EXPECT_EQ(x, 7);
  EXPECT_EQ(y, 8);
  device.ShowPointer(false);
  EXPECT_FALSE(device.PointerShown());
  device.ShowPointer(true);
}

}  // namespace
}  // namespace kel::platform
