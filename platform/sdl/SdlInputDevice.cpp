/*
 * Adds SDL's modifier state, cursor visibility and pointer warping to the event-driven input
 * device. Picture coordinates become window coordinates through the window's current Placement.
 * WarpPointer converts with PictureToWindow, and PictureToWindow checks its answer against
 * MapWindowPoint.
 */
#include "platform/sdl/SdlInputDevice.h"

#include <SDL.h>

#include <cmath>

#include "platform/VirtualKeys.h"
#include "platform/sdl/SdlWindow.h"

namespace kel::platform {

SdlInputDevice::SdlInputDevice(SdlWindow& window) : window_(window) {}

void SdlInputDevice::GetClientSize(int& width, int& height) const {
  const Placement p = window_.GetPlacement();
  width = p.pictureWidth;
  height = p.pictureHeight;
  // Until a picture size exists, the window's own size stands in; with no window the size is 0x0.
  if (width <= 0 || height <= 0) {
    width = height = 0;
    if (SDL_Window* w = window_.NativeWindow()) SDL_GetWindowSize(w, &width, &height);
  }
}

void SdlInputDevice::PictureToWindow(const Placement& p, int pictureX, int pictureY, int& windowX, int& windowY) {
  windowX = pictureX;
  windowY = pictureY;
  if (p.width <= 0 || p.height <= 0 || p.pictureWidth <= 0 || p.pictureHeight <= 0 || p.outputWidth <= 0 ||
      p.outputHeight <= 0)
    return;
  // The pixel's centre goes into output pixels and is then scaled to window units. For example,
  // with a picture 320 wide drawn 1280 wide at offset 0, an output 1280 and a window 640, v=10
  // gives 10.5*1280/320=42, then floor(42*640/1280)=21.
  auto axis = [](int v, int picture, int offset, int size, int output, int window) {
    const double out = offset + (v + 0.5) * size / picture;
    return SaturatingTrunc(std::floor(out * window / output));
  };
  windowX = axis(pictureX, p.pictureWidth, p.x, p.width, p.outputWidth, p.windowWidth);
  windowY = axis(pictureY, p.pictureHeight, p.y, p.height, p.outputHeight, p.windowHeight);
  // Window units need not line up with picture pixels: take a neighbour that maps back
  // onto the pixel when the centre's unit does not.
  for (int dy : {0, 1, -1})
    for (int dx : {0, 1, -1}) {
      int bx = 0, by = 0;
      MapWindowPoint(p, windowX + dx, windowY + dy, bx, by);
      if (bx == pictureX && by == pictureY) {
        windowX += dx;
        windowY += dy;
        return;
      }
    }
}

bool SdlInputDevice::IsKeyDown(uint16_t key) const {
  // Injected modifiers are only in the key array.
  const SDL_Keymod mod = SDL_GetModState();
  int mask = 0;
  // For Shift, Ctrl and Alt, either side held in SDL's modifier state counts. Every other key has
  // mask 0 and relies only on the key array.
  if (key == vk::Shift) mask = KMOD_SHIFT;
  if (key == vk::Control) mask = KMOD_CTRL;
  if (key == vk::Menu) mask = KMOD_ALT;
  return (mod & mask) != 0 || EventInputDevice::IsKeyDown(key);
}

void SdlInputDevice::ShowPointer(bool shown) {
  EventInputDevice::ShowPointer(shown);
  // The SDL cursor is hidden or shown after the base class has recorded the state.
  SDL_ShowCursor(shown ? SDL_ENABLE : SDL_DISABLE);
}

void SdlInputDevice::WarpPointer(int x, int y) {
  SDL_Window* w = window_.NativeWindow();
  // With no window the warp is dropped.
  if (!w) return;
  int wx = 0, wy = 0;
  PictureToWindow(window_.GetPlacement(), x, y, wx, wy);
  SDL_WarpMouseInWindow(w, wx, wy);
}

}  // namespace kel::platform
