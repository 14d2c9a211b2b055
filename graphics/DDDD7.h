#pragma once
// The display component: owns the window's picture and the back buffer the compositor
// writes into, switches between a window and full screen, keeps the screen's mode list,
// presents frames and paces them on the refresh, and keeps the screen saver off while it
// lives. Device calls go to the platform window; everything here is bookkeeping.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "graphics/DDDDGenSurface.h"
#include "platform/Clock.h"
#include "platform/Window.h"

namespace kel {

// A failed device check; the display is left unusable until it is built again.
class TDDDDError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class TDDDD7 {
 public:
  static constexpr int kMaxModes = 511;  // usable entries of the mode list

  TDDDD7(platform::Window& window, platform::Clock& clock);
  ~TDDDD7();
  TDDDD7(const TDDDD7&) = delete;
  TDDDD7& operator=(const TDDDD7&) = delete;

  // Size of the first windowed display.
  int InitialScreenWidth = 640;
  int InitialScreenHeight = 480;

  bool DisableScreenSaver() const { return disableScreenSaver_; }
  // Switches the system's screen saver off (true) or back to how it was found.
  void SetDisableScreenSaver(bool on);
  bool VsyncAtWindowed() const { return vsyncAtWindowed_; }
  // Presenting waits for the vertical blank while on.
  void SetVsyncAtWindowed(bool on);

  // Starts the display; false when a device check failed.
  bool TryInitialize();
  // The first start: a window of the initial size, then the mode list. Throws TDDDDError.
  void StartDisplay();
  // Builds the display: a window with a width x height client area, or full screen over the
  // desktop showing a width x height picture. Throws TDDDDError when the device refuses.
  void Initialize(bool fullScreen, int width, int height, int bitDepth, int refreshRate);
  void SetFullScreenMode(int width, int height, int bitDepth, int refreshRate);
  void SetWindowMode(int width, int height);
  // Builds the current mode again; false (logged) when that fails.
  bool ResetDisplay();
  // Shows the back buffer; false when the device cannot draw.
  bool Present();
  // A row range [top, bottom) of a frame.
  struct RowBand {
    int top = 0, bottom = 0;
  };
  // Copies a composed frame into the back buffer's (x, y, width, height) and shows it.
  // `rows` points at the frame's top row, `stride` (in pixels) steps to the next row
  // below (negative for a bottom-up bitmap). Only the given bands of frame rows are copied
  // (scaled, nearest pixel, when the area has another size) unless `full`, or the back
  // buffer was made anew since the last frame. The area is cut to the back buffer. A frame
  // that sends no row up is not shown again unless the window's picture was made anew or
  // lost, or ShowEveryFrame is on. False when the back buffer cannot be locked or the
  // device cannot draw.
  bool PresentFrame(const uint32_t* rows, int frameWidth, int frameHeight, ptrdiff_t stride, int x, int y,
                    int width, int height, const std::vector<RowBand>& bands, bool full);
  // Shows unchanged frames too (for a run that records every frame it shows). Off at first.
  void SetShowEveryFrame(bool on) { showEveryFrame_ = on; }
  // Rows of the back buffer went up to the window's picture: the next frame is shown.
  void NoteUpload();
  // Sleeps away the part of the refresh interval that the vertical-blank wait need not spend.
  void WaitFrame();
  // A picture lost with its device gets the whole back buffer again.
  void RestoreSurfaces();
  void ReleaseAll();

  // Copies the screen's modes into dest: at most limit + 1 of them; returns how many.
  int ListDisplayModes(int limit, std::vector<platform::DisplayMode>& dest);
  // Some listed mode has that size, depth and rate; 0 matches anything.
  bool HasDisplayMode(int width, int height, int bitDepth, int refreshRate) const;
  static int GetDesktopBitDepth() { return 32; }

  int CurrentBitDepth() const { return currentBitDepth_; }
  bool CurrentFullScreen() const { return currentFullScreen_; }
  int CurrentWidth() const { return currentWidth_; }
  int CurrentHeight() const { return currentHeight_; }
  int CurrentRefreshRate() const { return currentRefreshRate_; }
  int ModeCount() const { return modeCount_; }
  const std::vector<platform::DisplayMode>& Modes() const { return modes_; }
  int FrameInterval() const { return frameInterval_; }
  bool Initialized() const { return initialized_; }
  bool StartedUp() const { return startedUp_; }
  bool SurfacesUnavailable() const { return surfacesUnavailable_; }
  // The display was built and has a picture to draw into.
  bool CanDraw() const { return drawable_; }

  TDDDDGenSurface* Primary() { return primary_.get(); }
  TDDDDGenSurface* BackBuffer() { return backBuffer_.get(); }
  platform::Window& Window() { return window_; }
  // Where the back buffer lands in the window, for mapping the pointer onto it.
  platform::Placement GetPlacement() { return window_.GetPlacement(); }

 private:
  // Logs a failed check and throws; nothing when ok.
  void Check(bool ok, std::string_view text);

  platform::Window& window_;
  platform::Clock& clock_;
  std::unique_ptr<TDDDDGenSurface> primary_, backBuffer_;
  std::vector<platform::DisplayMode> modes_;
  int currentBitDepth_ = 0, currentWidth_ = 0, currentHeight_ = 0, currentRefreshRate_ = 0;
  int modeCount_ = 0, frameInterval_ = 0;
  uint32_t lastFrameTime_ = 0;
  bool currentFullScreen_ = false, initialized_ = false, startedUp_ = false, surfacesUnavailable_ = false;
  bool drawable_ = false, disableScreenSaver_ = false, vsyncAtWindowed_ = false;
  bool savedScreenSaverActive_ = true;
  // The back buffer holds no whole frame yet; the window's picture differs from what it shows.
  bool wholeFrameDue_ = false, showDue_ = false, showEveryFrame_ = false;
};

}  // namespace kel
