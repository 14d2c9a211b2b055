#include "platform/sdl/SdlWindow.h"

#include <SDL.h>

#include "platform/Cp932.h"
#include "platform/sdl/SdlKeyMap.h"

namespace kel::platform {

SdlWindow::SdlWindow() = default;

SdlWindow::~SdlWindow() { Close(); }

bool SdlWindow::Open(int width, int height) {
  if (!videoInit_) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) return false;
    videoInit_ = true;
  }
  window_ = SDL_CreateWindow("", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height, SDL_WINDOW_SHOWN);
  if (!window_) return false;
  renderer_ = SDL_CreateRenderer(window_, -1, 0);
  if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
  if (!renderer_) {
    Close();
    return false;
  }
  // Alt and F10 must not reach a window menu; the engine reads keys itself.
  SDL_SetHint(SDL_HINT_WINDOWS_NO_CLOSE_ON_ALT_F4, "1");
  // Closing the window is the window's own event; SDL_QUIT then means a signal.
  SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
  return true;
}

void SdlWindow::Close() {
  if (texture_) SDL_DestroyTexture(texture_);
  if (renderer_) SDL_DestroyRenderer(renderer_);
  if (window_) SDL_DestroyWindow(window_);
  texture_ = nullptr;
  renderer_ = nullptr;
  window_ = nullptr;
  if (videoInit_) {
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    videoInit_ = false;
  }
}

void SdlWindow::SetTitle(std::string_view cp932) {
  if (window_) SDL_SetWindowTitle(window_, Cp932ToUtf8(cp932).c_str());
}

void SdlWindow::SetClientSize(int width, int height) {
  if (!window_) return;
  SDL_SetWindowSize(window_, width, height);
  SDL_SetWindowPosition(window_, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
}

bool SdlWindow::IsMinimized() const {
  return window_ && (SDL_GetWindowFlags(window_) & SDL_WINDOW_MINIMIZED) != 0;
}

void SdlWindow::Restore() {
  if (window_) SDL_RestoreWindow(window_);
}

bool SdlWindow::PollEvent(Event& event) {
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    switch (e.type) {
      case SDL_QUIT:
        event = {EventKind::Terminate};
        return true;
      case SDL_WINDOWEVENT:
        switch (e.window.event) {
          case SDL_WINDOWEVENT_CLOSE: event = {EventKind::CloseRequest}; return true;
          case SDL_WINDOWEVENT_FOCUS_GAINED: event = {EventKind::Activated}; return true;
          case SDL_WINDOWEVENT_FOCUS_LOST: event = {EventKind::Deactivated}; return true;
          case SDL_WINDOWEVENT_MINIMIZED: event = {EventKind::Minimized}; return true;
          case SDL_WINDOWEVENT_RESTORED: event = {EventKind::Restored}; return true;
          case SDL_WINDOWEVENT_EXPOSED: event = {EventKind::Expose}; return true;
          default: break;
        }
        break;
      case SDL_KEYDOWN:
      case SDL_KEYUP: {
        uint16_t key = ScancodeToVirtualKey(e.key.keysym.scancode);
        if (key == 0) break;
        event = {e.type == SDL_KEYDOWN ? EventKind::KeyDown : EventKind::KeyUp, key};
        return true;
      }
      case SDL_MOUSEMOTION:
        event = {EventKind::MouseMove, 0, e.motion.x, e.motion.y};
        return true;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP: {
        uint16_t button = e.button.button == SDL_BUTTON_LEFT ? 1 : e.button.button == SDL_BUTTON_RIGHT ? 2 : 4;
        event = {e.type == SDL_MOUSEBUTTONDOWN ? EventKind::MouseDown : EventKind::MouseUp, button, e.button.x,
                 e.button.y};
        return true;
      }
      case SDL_MOUSEWHEEL:
        event = {EventKind::Wheel};
        event.wheel = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.y : e.wheel.y;
        return true;
      default:
        break;
    }
  }
  return false;
}

void SdlWindow::Present(const uint32_t* pixels, int width, int height, int stride) {
  if (!renderer_) return;
  if (!texture_ || textureWidth_ != width || textureHeight_ != height) {
    if (texture_) SDL_DestroyTexture(texture_);
    texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, width, height);
    if (!texture_) return;
    textureWidth_ = width;
    textureHeight_ = height;
  }
  SDL_UpdateTexture(texture_, nullptr, pixels, stride * 4);
  SDL_RenderClear(renderer_);
  SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
  SDL_RenderPresent(renderer_);
}

}  // namespace kel::platform
