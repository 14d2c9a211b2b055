/*
 * Owns the SDL window, its renderer and one streaming texture holding the engine's picture, and
 * turns SDL events into engine Events. Open brings up video and events, rejects SDL's fallback
 * drivers that draw nowhere unless they were asked for, and creates the window and renderer.
 * SetPictureSize makes the texture, UploadRows copies frame rows into it, and ShowPicture scales
 * it into the output as GetPlacement places it. When the render device resets, the renderer and
 * texture are rebuilt and pictureLost_ is set; TakePictureLost reports that once. Close tears down
 * in reverse order and can be called repeatedly.
 */
#include "platform/sdl/SdlWindow.h"

#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <string_view>
#include <utility>

#include "platform/AsciiLower.h"
#include "platform/Cp932.h"
#include "platform/sdl/SdlKeyMap.h"

namespace kel::platform {

SdlWindow::SdlWindow() = default;

SdlWindow::~SdlWindow() { Close(); }

// The match ignores case and checks each comma-separated item. For example, driver "offscreen"
// with hint "x11,OffScreen" fails on "x11" and matches "offscreen". A null driver or hint gives
// false.
bool SdlWindow::DriverNamedExplicitly(const char* driver, const char* hint) {
  if (!driver || !hint) return false;
  const std::string want = AsciiLower(driver);
  std::string_view list = hint;
  while (!list.empty()) {
    const size_t comma = list.find(',');
    if (AsciiLower(list.substr(0, comma)) == want) return true;
    // For the last item, substr with npos takes the whole remainder, and the loop ends there.
    if (comma == std::string_view::npos) break;
    list.remove_prefix(comma + 1);
  }
  return false;
}

bool SdlWindow::Open(int width, int height) {
  // noDisplay_ is cleared on each attempt, so it describes only this Open. A later failure to
  // create the window or renderer leaves it false.
  noDisplay_ = false;
  if (!videoInit_) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
      noDisplay_ = true;
      return false;
    }
    videoInit_ = true;
    // SDL falls back to drivers that draw nowhere; only an explicit request may use them.
    const char* driver = SDL_GetCurrentVideoDriver();
    const std::string name = driver ? AsciiLower(driver) : std::string();
    if ((name == "dummy" || name == "offscreen") &&
        !DriverNamedExplicitly(driver, std::getenv("SDL_VIDEODRIVER"))) {
      // Close releases the subsystem that was just brought up, so a later Open checks the driver
      // again.
      Close();
      noDisplay_ = true;
      return false;
    }
  }
  // Alt and F10 must not reach a window menu; the engine reads keys itself.
  SDL_SetHint(SDL_HINT_WINDOWS_NO_CLOSE_ON_ALT_F4, "1");
  // Closing the window is the window's own event; SDL_QUIT then means a signal.
  SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
  // A scaled picture is smoothed; at its own size it stays pixel for pixel.
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
  // Because of SDL_WINDOW_ALLOW_HIGHDPI, the renderer's output can be larger than the window size;
  // this is why placements carry both sizes.
  window_ = SDL_CreateWindow("", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                             SDL_WINDOW_SHOWN | SDL_WINDOW_ALLOW_HIGHDPI);
  if (!window_ || !MakeRenderer()) {
    Close();
    return false;
  }
  // SDL starts with text input on; the game reads keys, and an input method's window
  // belongs only to a dialog's text field.
  SDL_StopTextInput();
  return true;
}

bool SdlWindow::MakeRenderer() {
  // vsync_ is kept in the object, so a renderer rebuilt after a device reset keeps the setting.
  const Uint32 vsync = vsync_ ? SDL_RENDERER_PRESENTVSYNC : 0;
  renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED | vsync);
  // If no accelerated renderer can be made, a software renderer is made without vsync.
  if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
  return renderer_ != nullptr;
}

void SdlWindow::DropRenderer() {
  // The texture belongs to the renderer and is destroyed first.
  if (texture_) SDL_DestroyTexture(texture_);
  if (renderer_) SDL_DestroyRenderer(renderer_);
  texture_ = nullptr;
  renderer_ = nullptr;
}

void SdlWindow::Close() {
  DropRenderer();
  if (window_) SDL_DestroyWindow(window_);
  window_ = nullptr;
  // The picture size is zeroed, so placements show no picture until SetPictureSize runs after a
  // reopen.
  pictureWidth_ = pictureHeight_ = 0;
  if (videoInit_) {
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    videoInit_ = false;
  }
}

std::string SdlWindow::RendererName() const {
  SDL_RendererInfo info;
  // The result is empty with no renderer, when SDL cannot describe it, or when it has no name.
  if (!renderer_ || SDL_GetRendererInfo(renderer_, &info) != 0 || !info.name) return {};
  return info.name;
}

void SdlWindow::SetTitle(std::string_view cp932) {
  if (window_) SDL_SetWindowTitle(window_, Cp932ToUtf8(cp932).c_str());
}

void SdlWindow::SetClientSize(int width, int height) {
  if (!window_) return;
  SDL_SetWindowSize(window_, width, height);
  // The window is centred again after every resize.
  SDL_SetWindowPosition(window_, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
}

bool SdlWindow::IsMinimized() const {
  return window_ && (SDL_GetWindowFlags(window_) & SDL_WINDOW_MINIMIZED) != 0;
}

void SdlWindow::Minimize() {
  if (window_) SDL_MinimizeWindow(window_);
}

void SdlWindow::Restore() {
  if (window_) SDL_RestoreWindow(window_);
}

void SdlWindow::SetHidden(bool hidden) {
  if (!window_) return;
  if (hidden) {
    SDL_HideWindow(window_);
  } else {
    SDL_ShowWindow(window_);
  }
}

// Drains SDL's queue until it finds an event the engine uses and returns it; it returns false once
// the queue is empty. Unknown keys, other mouse buttons and unhandled event types are taken off
// the queue and skipped.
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
          case SDL_WINDOWEVENT_EXPOSED:
          case SDL_WINDOWEVENT_SIZE_CHANGED: event = {EventKind::Expose}; return true;
          default: break;
        }
        break;
      case SDL_RENDER_DEVICE_RESET:
        // Every texture died with the device: make both again, at the same size.
        if (window_) {
          // The size is saved, then zeroed, so that if no renderer can be made the window reports
          // no picture. With a renderer, a texture of the old size is made again.
          const int w = pictureWidth_, h = pictureHeight_;
          DropRenderer();
          pictureWidth_ = pictureHeight_ = 0;
          if (MakeRenderer() && w > 0) SetPictureSize(w, h);
        }
        // A new texture holds only black, so the caller must upload the frame again. The flag
        // stays set until TakePictureLost.
        pictureLost_ = true;
        event = {EventKind::Expose};
        return true;
      case SDL_RENDER_TARGETS_RESET:
        // The texture object survives this reset, but its contents are gone, so it is signalled
        // the same way.
        pictureLost_ = true;
        event = {EventKind::Expose};
        return true;
      case SDL_KEYDOWN:
      case SDL_KEYUP: {
        // Num Lock is read from each key event, so the keypad follows the lock as it stood when
        // the key was pressed.
        uint16_t key = ScancodeToVirtualKey(e.key.keysym.scancode, (e.key.keysym.mod & KMOD_NUM) != 0);
        if (key == 0) break;
        event = {e.type == SDL_KEYDOWN ? EventKind::KeyDown : EventKind::KeyUp, key};
        return true;
      }
      case SDL_MOUSEMOTION:
        event = {EventKind::MouseMove};
        MapPointer(e.motion.x, e.motion.y, event.x, event.y);
        return true;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP: {
        // The buttons' virtual keys: left 1, right 2, middle 4, the side buttons 5 and 6.
        uint16_t button = 0;
        switch (e.button.button) {
          case SDL_BUTTON_LEFT: button = 1; break;
          case SDL_BUTTON_RIGHT: button = 2; break;
          case SDL_BUTTON_MIDDLE: button = 4; break;
          case SDL_BUTTON_X1: button = 5; break;
          case SDL_BUTTON_X2: button = 6; break;
          default: break;
        }
        if (button == 0) break;
        event = {e.type == SDL_MOUSEBUTTONDOWN ? EventKind::MouseDown : EventKind::MouseUp, button};
        MapPointer(e.button.x, e.button.y, event.x, event.y);
        return true;
      }
      case SDL_TEXTINPUT:
        event = {EventKind::TextInput};
        // The text stays UTF-8 here; it is not converted to CP932.
        event.text = e.text.text;
        return true;
      case SDL_MOUSEWHEEL:
        event = {EventKind::Wheel};
        // A flipped wheel is negated, so a given sign always means the same physical direction:
        // flipped y=1 becomes -1.
        event.wheel = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.y : e.wheel.y;
        return true;
      default:
        break;
    }
  }
  return false;
}

std::vector<DisplayMode> SdlWindow::DisplayModes() {
  std::vector<DisplayMode> modes;
  // If the window's display cannot be found (-1), or there is no window, display 0 is used.
  const int display = window_ ? std::max(SDL_GetWindowDisplayIndex(window_), 0) : 0;
  const int count = SDL_GetNumDisplayModes(display);
  for (int i = 0; i < count; ++i) {
    SDL_DisplayMode m;
    // Modes SDL cannot read are skipped instead of ending the list.
    if (SDL_GetDisplayMode(display, i, &m) != 0) continue;
    modes.push_back({m.w, m.h, static_cast<int>(SDL_BITSPERPIXEL(m.format)), m.refresh_rate});
  }
  return modes;
}

bool SdlWindow::DesktopSize(int& width, int& height) {
  SDL_DisplayMode m;
  const int display = window_ ? std::max(SDL_GetWindowDisplayIndex(window_), 0) : 0;
  if (SDL_GetDesktopDisplayMode(display, &m) != 0) return false;
  width = m.w;
  height = m.h;
  return true;
}

bool SdlWindow::EnterFullScreen() {
  // Desktop full screen keeps the desktop's resolution; the picture is scaled to it and no mode
  // change happens.
  return window_ && SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN_DESKTOP) == 0;
}

bool SdlWindow::EnterWindow(int width, int height) {
  // Full screen is left first, then the client size is set and the window centred.
  if (!window_ || SDL_SetWindowFullscreen(window_, 0) != 0) return false;
  SetClientSize(width, height);
  return true;
}

bool SdlWindow::IsFullScreen() const {
  // Either kind of full screen counts.
  return window_ && (SDL_GetWindowFlags(window_) & (SDL_WINDOW_FULLSCREEN | SDL_WINDOW_FULLSCREEN_DESKTOP)) != 0;
}

void SdlWindow::SetVsync(bool on) {
  vsync_ = on;
  // Without a renderer, the setting is only stored; MakeRenderer applies it.
  if (renderer_) SDL_RenderSetVSync(renderer_, on ? 1 : 0);
}

// The window's own mode is tried first, then the desktop mode of its display; 0 means unknown, and
// negative rates become 0.
int SdlWindow::RefreshRate() {
  SDL_DisplayMode m;
  if (window_ && SDL_GetWindowDisplayMode(window_, &m) == 0 && m.refresh_rate > 0) return m.refresh_rate;
  const int display = window_ ? std::max(SDL_GetWindowDisplayIndex(window_), 0) : 0;
  if (SDL_GetDesktopDisplayMode(display, &m) == 0) return std::max(m.refresh_rate, 0);
  return 0;
}

bool SdlWindow::IsScreenSaverEnabled() { return SDL_IsScreenSaverEnabled() == SDL_TRUE; }

void SdlWindow::SetScreenSaverEnabled(bool enabled) {
  if (enabled) {
    SDL_EnableScreenSaver();
  } else {
    SDL_DisableScreenSaver();
  }
}

bool SdlWindow::MakeTexture() {
  // The frame's 0xAARRGGBB words go in as they are; declaring the top byte unused (as the
  // screen treats it) lets a software renderer copy rows instead of converting pixels.
  texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, pictureWidth_,
                               pictureHeight_);
  // On failure the caller zeroes the picture size.
  if (!texture_) return false;
  // The picture is copied, never blended.
  SDL_SetTextureBlendMode(texture_, SDL_BLENDMODE_NONE);
  void* pixels = nullptr;
  int pitch = 0;
  if (SDL_LockTexture(texture_, nullptr, &pixels, &pitch) == 0) {
    for (int y = 0; y < pictureHeight_; ++y) {
      uint32_t* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(pixels) + static_cast<ptrdiff_t>(y) * pitch);
      // The texture starts opaque black, so showing it before the first upload gives black and not
      // leftover memory. Rows are addressed by pitch because pitch can exceed width*4.
      std::fill(row, row + pictureWidth_, 0xFF000000u);
    }
    SDL_UnlockTexture(texture_);
  }
  return true;
}

bool SdlWindow::SetPictureSize(int width, int height) {
  // Sizes must lie within 1..kMaxPictureSide, and a renderer must exist.
  if (!renderer_ || width <= 0 || height <= 0 || width > kMaxPictureSide || height > kMaxPictureSide) return false;
  // Asking for the same size keeps the texture and its contents.
  if (texture_ && width == pictureWidth_ && height == pictureHeight_) return true;
  if (texture_) SDL_DestroyTexture(texture_);
  texture_ = nullptr;
  pictureWidth_ = width;
  pictureHeight_ = height;
  if (MakeTexture()) return true;
  // On failure no picture size is left set without a texture.
  pictureWidth_ = pictureHeight_ = 0;
  return false;
}

void SdlWindow::UploadRows(const uint32_t* rows, int stride, int top, int bottom) {
  if (!texture_) return;
  // rows covers picture rows top..bottom-1 and is clamped to the picture. For example, top=-2,
  // bottom=10 and height 8 give rows 0..7, read from rows+2*stride. stride is in 32-bit words, and
  // SDL wants bytes, hence *4.
  const int from = std::max(top, 0), to = std::min(bottom, pictureHeight_);
  if (from >= to) return;
  const SDL_Rect rect = {0, from, pictureWidth_, to - from};
  SDL_UpdateTexture(texture_, &rect, rows + static_cast<ptrdiff_t>(from - top) * stride, stride * 4);
}

bool SdlWindow::ShowPicture() {
  if (!renderer_ || !texture_) return false;
  const Placement p = GetPlacement();
  const SDL_Rect dest = {p.x, p.y, p.width, p.height};
  // Black bars only where the picture leaves room: a clear of the whole output would cost
  // as much as the copy.
  if (p.x > 0 || p.y > 0 || p.width < p.outputWidth || p.height < p.outputHeight) {
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    if (SDL_RenderClear(renderer_) != 0) return false;
  }
  // The picture is scaled into the placement's rectangle, which is in output pixels.
  if (SDL_RenderCopy(renderer_, texture_, nullptr, &dest) != 0) return false;
  SDL_RenderPresent(renderer_);
  return true;
}

void SdlWindow::SetTextInput(bool on, int x, int y, int width, int height) {
  if (!on) {
    // Text input is stopped only if it is running.
    if (SDL_IsTextInputActive()) SDL_StopTextInput();
    return;
  }
  // The rectangle goes to the input method in window units.
  const Placement p = GetPlacement();
  SDL_Rect rect{x, y, width, height};
  // Without a picture or output size, the rectangle passes through unchanged.
  if (p.pictureWidth > 0 && p.pictureHeight > 0 && p.outputWidth > 0 && p.outputHeight > 0) {
    // Picture pixels go to output pixels and then to window units in 64-bit arithmetic, so the
    // products cannot overflow. For example, a picture 320 wide drawn 1280 wide, output 1280 and
    // window 640: x=10 gives (10*1280/320)*640/1280=20.
    const auto toWindowX = [&](int px) {
      return static_cast<int>((int64_t{p.x} + int64_t{px} * p.width / p.pictureWidth) * p.windowWidth / p.outputWidth);
    };
    const auto toWindowY = [&](int py) {
      return static_cast<int>((int64_t{p.y} + int64_t{py} * p.height / p.pictureHeight) * p.windowHeight /
                              p.outputHeight);
    };
    // Width and height come from the mapped far edges minus the mapped near edges, so both sides
    // round the same way.
    rect = {toWindowX(x), toWindowY(y), toWindowX(x + width) - toWindowX(x), toWindowY(y + height) - toWindowY(y)};
  }
  SDL_SetTextInputRect(&rect);
  if (!SDL_IsTextInputActive()) SDL_StartTextInput();
}

// The loss is reported once, then the flag clears.
bool SdlWindow::TakePictureLost() { return std::exchange(pictureLost_, false); }

Placement SdlWindow::GetPlacement() {
  int outW = 0, outH = 0, winW = 0, winH = 0;
  // Without a renderer or window the sizes stay 0 and go to PlacePicture as they are.
  if (renderer_) SDL_GetRendererOutputSize(renderer_, &outW, &outH);
  if (window_) SDL_GetWindowSize(window_, &winW, &winH);
  return PlacePicture(pictureWidth_, pictureHeight_, outW, outH, winW, winH);
}

}  // namespace kel::platform
