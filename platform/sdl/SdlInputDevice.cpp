#include "platform/sdl/SdlInputDevice.h"

#include <SDL.h>

#include "platform/VirtualKeys.h"
#include "platform/sdl/SdlWindow.h"

namespace kel::platform {

SdlInputDevice::SdlInputDevice(SdlWindow& window) : window_(window) {}

void SdlInputDevice::GetClientSize(int& width, int& height) const {
  width = height = 0;
  if (SDL_Window* w = window_.NativeWindow()) SDL_GetWindowSize(w, &width, &height);
}

bool SdlInputDevice::IsKeyDown(uint16_t key) const {
  // Injected modifiers are only in the key array.
  const SDL_Keymod mod = SDL_GetModState();
  int mask = 0;
  if (key == vk::Shift) mask = KMOD_SHIFT;
  if (key == vk::Control) mask = KMOD_CTRL;
  if (key == vk::Menu) mask = KMOD_ALT;
  return (mod & mask) != 0 || EventInputDevice::IsKeyDown(key);
}

void SdlInputDevice::ShowPointer(bool shown) {
  EventInputDevice::ShowPointer(shown);
  SDL_ShowCursor(shown ? SDL_ENABLE : SDL_DISABLE);
}

void SdlInputDevice::WarpPointer(int x, int y) {
  if (SDL_Window* w = window_.NativeWindow()) SDL_WarpMouseInWindow(w, x, y);
}

}  // namespace kel::platform
