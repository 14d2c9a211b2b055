#pragma once
#include "platform/Window.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;

namespace kel::platform {

// The SDL main window: a renderer with one streaming ARGB8888 texture the size of the frame.
class SdlWindow : public Window {
 public:
  SdlWindow();
  ~SdlWindow() override;
  SdlWindow(const SdlWindow&) = delete;
  SdlWindow& operator=(const SdlWindow&) = delete;

  bool Open(int width, int height) override;
  bool IsShowing() const override { return window_ != nullptr; }
  void Close() override;
  void SetTitle(std::string_view cp932) override;
  void SetClientSize(int width, int height) override;
  bool IsMinimized() const override;
  void Restore() override;
  bool PollEvent(Event& event) override;
  void Present(const uint32_t* pixels, int width, int height, int stride) override;

  // For dialogs that are owned by the window.
  SDL_Window* NativeWindow() const { return window_; }

 private:
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  int textureWidth_ = 0, textureHeight_ = 0;
  bool videoInit_ = false;
};

}  // namespace kel::platform
