#pragma once
// Applies the screen mode the live configuration asks for: a window of the game's screen
// size, or full screen at a picture size chosen from the screen's mode list. The screen
// itself keeps the desktop's mode: the picture is scaled onto it, aspect kept, centred, so
// a size the list lacks is a frame of the asked aspect all the same. A full-screen request
// that cannot be met says why in a message box and falls back to the window.

#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "graphics/DDDD7.h"

namespace kel {

// Records the desktop size that full-screen choices compare with; sizes below 320 x 240
// are ignored.
void SetDesktopSize(int width, int height);
int DesktopWidth();
int DesktopHeight();

// The smallest listed mode whose width:height agrees with aspectWidth:aspectHeight to two
// decimals (truncated) and that holds a screenWidth x screenHeight picture; 0 x 0 when none.
// At most the first 511 modes count; an aspect height of 0 stands for 4:3.
void FindBestModeIn(const std::vector<platform::DisplayMode>& modes, int aspectWidth, int aspectHeight,
                    int screenWidth, int screenHeight, int& width, int& height);

// The smallest frame whose width:height is aspectWidth:aspectHeight (an aspect height of 0
// stands for 4:3) that holds a screenWidth x screenHeight picture; 0 x 0 when the aspect is
// not positive or the frame would pass the largest picture.
void AspectFrame(int aspectWidth, int aspectHeight, int screenWidth, int screenHeight, int& width, int& height);

class TDirectXPack {
 public:
  // Shows the one-button message box whose text is the message table's text of the key
  // (empty caption, the table's "OK" on the button).
  using MessageBox = std::function<void(std::string_view messageKey)>;

  // Records the screen's desktop size when none was recorded before.
  TDirectXPack(TDDDD7& ddraw, MessageBox showMessage);

  // The apply; false only when not even a window could be made.
  bool ApplyScreenMode();
  // Flips the configuration's FullScreen and applies it.
  bool ToggleFullScreen();
  // Clears the whole back buffer to 0 and shows it.
  void ClearAndPresent();
  // FindBestModeIn over the screen's modes, listed afresh, for the configured screen size.
  void FindBestMode(int aspectWidth, int aspectHeight, int& width, int& height);

  std::function<void()> OnBeforeScreenChange, OnAfterScreenChange;

  int32_t AppliedManualAspectMode = 0;
  int32_t AppliedAspectWidth = 800;
  int32_t AppliedAspectHeight = 600;
  int32_t AppliedNoChangeSizeFullScreenMode = 0;
  int32_t AppliedFullScreen = 0;
  int32_t AppliedColorMode = 0;
  bool ScreenModeApplied = false;
  bool ScreenModeSet = false;

  TDDDD7& DDraw() { return ddraw_; }

 private:
  bool ChooseScreenMode();

  TDDDD7& ddraw_;
  MessageBox showMessage_;
};

}  // namespace kel
