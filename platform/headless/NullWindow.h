#pragma once
#include <deque>
#include <functional>
#include <vector>

#include "platform/Window.h"

namespace kel::platform {

// A window without a screen: events are queued by the runner; the picture lives in memory
// and every shown picture is handed to an optional sink (the frame recorder).
class NullWindow : public Window {
 public:
  // Called with each shown picture: tightly packed rows, top-down.
  using FrameSink = std::function<void(const uint32_t* pixels, int width, int height)>;

  bool Open(int width, int height) override;
  bool IsShowing() const override { return showing_; }
  void Close() override { showing_ = false; }
  void SetTitle(std::string_view cp932) override { title_ = cp932; }
  void SetClientSize(int width, int height) override;
  bool IsMinimized() const override { return minimized_; }
  void Minimize() override;
  void Restore() override { minimized_ = false; }
  void SetHidden(bool hidden) override { hidden_ = hidden; }
  bool Hidden() const { return hidden_; }
  bool PollEvent(Event& event) override;

  std::vector<DisplayMode> DisplayModes() override { return modes_; }
  bool DesktopSize(int& width, int& height) override;
  bool EnterFullScreen() override;
  bool EnterWindow(int width, int height) override;
  bool IsFullScreen() const override { return fullScreen_; }
  void SetVsync(bool on) override { vsync_ = on; }
  int RefreshRate() override { return refreshRate_; }
  bool IsScreenSaverEnabled() override { return screenSaver_; }
  void SetScreenSaverEnabled(bool enabled) override { screenSaver_ = enabled; }
  bool SetPictureSize(int width, int height) override;
  void UploadRows(const uint32_t* rows, int stride, int top, int bottom) override;
  bool ShowPicture() override;
  void SetTextInput(bool on, int x, int y, int width, int height) override;
  bool TakePictureLost() override;
  Placement GetPlacement() override;

  void Push(const Event& event);
  void SetFrameSink(FrameSink sink) { sink_ = std::move(sink); }
  // Off: uploaded rows and shown pictures are counted but not copied, and LastFrame stays
  // empty; for runs where nothing looks at the pictures (a frame sink keeps them anyway).
  // Set before the first picture.
  void SetKeepsPictures(bool keep) { keepsPictures_ = keep; }
  // The screen as the tests want it: its modes, the desktop size and refresh rate.
  void SetDisplay(std::vector<DisplayMode> modes, int desktopWidth, int desktopHeight, int refreshRate);
  // Loses the picture's contents, as a device reset does.
  void LosePicture();
  // Makes every later picture or mode change fail.
  void SetFailing(bool failing) { failing_ = failing; }

  const std::string& Title() const { return title_; }
  int Width() const { return width_; }
  int Height() const { return height_; }
  bool Vsync() const { return vsync_; }
  // The last shown picture, rows top-down, tightly packed.
  const std::vector<uint32_t>& LastFrame() const { return frame_; }
  int FrameWidth() const { return frameWidth_; }
  int FrameHeight() const { return frameHeight_; }
  int PresentCount() const { return presents_; }
  // Text input as last asked for: on, and the rectangle beside which candidates would show.
  bool TextInputOn() const { return textInput_; }
  const int (&TextInputRect() const)[4] { return textInputRect_; }
  // Rows uploaded since the start, for checks on partial updates.
  int64_t UploadedRows() const { return uploadedRows_; }

 private:
  void MarkChanged(int top, int bottom);

  std::deque<Event> events_;
  std::string title_;
  std::vector<uint32_t> picture_, frame_;
  // Rows of the picture changed since it was last shown: showing copies only those.
  int changedTop_ = 0, changedBottom_ = 0;
  std::vector<DisplayMode> modes_ = {{640, 480, 32, 60}, {800, 600, 32, 60}, {1024, 768, 32, 60}};
  FrameSink sink_;
  int width_ = 0, height_ = 0, pictureWidth_ = 0, pictureHeight_ = 0, frameWidth_ = 0, frameHeight_ = 0;
  int desktopWidth_ = 1024, desktopHeight_ = 768, refreshRate_ = 60, presents_ = 0;
  int64_t uploadedRows_ = 0;
  bool hidden_ = false;
  bool showing_ = false, minimized_ = false, fullScreen_ = false, vsync_ = false, screenSaver_ = true;
  bool pictureLost_ = false, failing_ = false, textInput_ = false, keepsPictures_ = true;
  int textInputRect_[4] = {};
};

}  // namespace kel::platform
