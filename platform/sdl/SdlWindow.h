#pragma once
#include "platform/Window.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;

namespace kel::platform {

// The SDL main window: a renderer with one streaming 32-bit texture holding the picture.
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
  void Minimize() override;
  void Restore() override;
  void SetHidden(bool hidden) override;
  bool PollEvent(Event& event) override;

  std::vector<DisplayMode> DisplayModes() override;
  bool DesktopSize(int& width, int& height) override;
  bool EnterFullScreen() override;
  bool EnterWindow(int width, int height) override;
  bool IsFullScreen() const override;
  void SetVsync(bool on) override;
  int RefreshRate() override;
  bool IsScreenSaverEnabled() override;
  void SetScreenSaverEnabled(bool enabled) override;
  bool SetPictureSize(int width, int height) override;
  void UploadRows(const uint32_t* rows, int stride, int top, int bottom) override;
  bool ShowPicture() override;
  void SetTextInput(bool on, int x, int y, int width, int height) override;
  bool TakePictureLost() override;
  Placement GetPlacement() override;

  // After a failed Open: true when there was no real screen to open a window on.
  bool NoDisplay() const { return noDisplay_; }
  // For dialogs that are owned by the window.
  SDL_Window* NativeWindow() const { return window_; }
  // What the renderer calls itself ("software", "opengl", ...).
  std::string RendererName() const;

  // True when SDL_VIDEODRIVER names the driver (a comma-separated list is allowed).
  static bool DriverNamedExplicitly(const char* driver, const char* hint);

 private:
  bool MakeRenderer();
  bool MakeTexture();
  void DropRenderer();

  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  int pictureWidth_ = 0, pictureHeight_ = 0;
  bool videoInit_ = false, noDisplay_ = false, vsync_ = false, pictureLost_ = false;
};

}  // namespace kel::platform
