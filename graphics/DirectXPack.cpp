#include "graphics/DirectXPack.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "foundation/SystemData.h"

namespace kel {

namespace {
int gDesktopWidth = 0, gDesktopHeight = 0;

// Truncates toward zero; NaN gives 0, values beyond the range saturate.
int64_t TruncSaturated(long double value) {
  if (std::isnan(value)) return 0;
  if (value >= 9.2e18L) return std::numeric_limits<int64_t>::max();
  if (value <= -9.2e18L) return std::numeric_limits<int64_t>::min();
  return static_cast<int64_t>(value);
}

// A ratio as the system keeps it: the quotient stored in single precision, then taken
// times 100 in extended precision and truncated.
int64_t RatioKey(int numerator, int denominator) {
  const float ratio = static_cast<float>(static_cast<long double>(numerator) / static_cast<long double>(denominator));
  return TruncSaturated(static_cast<long double>(ratio) * 100);
}
}  // namespace

void SetDesktopSize(int width, int height) {
  if (width < 320 || height < 240) return;
  gDesktopWidth = width;
  gDesktopHeight = height;
}

int DesktopWidth() { return gDesktopWidth; }
int DesktopHeight() { return gDesktopHeight; }

void FindBestModeIn(const std::vector<platform::DisplayMode>& modes, int aspectWidth, int aspectHeight,
                    int screenWidth, int screenHeight, int& width, int& height) {
  width = 0;
  height = 0;
  if (aspectHeight == 0) {
    aspectWidth = 320;
    aspectHeight = 240;
  }
  const int64_t target = RatioKey(aspectWidth, aspectHeight);
  int64_t best = 16777216;
  const size_t count = std::min<size_t>(modes.size(), TDDDD7::kMaxModes);
  for (size_t i = 0; i < count; ++i) {
    const int w = modes[i].width, h = modes[i].height;
    if (w <= 0 || h <= 0) continue;  // no screen has such a mode; its ratio means nothing
    if (RatioKey(w, h) != target || w < screenWidth || h < screenHeight) continue;
    const int64_t area = static_cast<int64_t>(w) * h;
    if (area < best) {
      width = w;
      height = h;
      best = area;
    }
  }
}

void AspectFrame(int aspectWidth, int aspectHeight, int screenWidth, int screenHeight, int& width, int& height) {
  width = 0;
  height = 0;
  if (aspectHeight == 0) {
    aspectWidth = 4;
    aspectHeight = 3;
  }
  if (aspectWidth <= 0 || aspectHeight <= 0) return;
  const int64_t sw = std::max(screenWidth, 1), sh = std::max(screenHeight, 1);
  // The picture's wider side fills the frame; the other side grows to the aspect, rounded up.
  int64_t w = sw, h = sh;
  if (sw * aspectHeight >= sh * aspectWidth) {
    h = (sw * aspectHeight + aspectWidth - 1) / aspectWidth;
  } else {
    w = (sh * aspectWidth + aspectHeight - 1) / aspectHeight;
  }
  if (w > platform::kMaxPictureSide || h > platform::kMaxPictureSide) return;
  width = static_cast<int>(w);
  height = static_cast<int>(h);
}

TDirectXPack::TDirectXPack(TDDDD7& ddraw, MessageBox showMessage)
    : ddraw_(ddraw), showMessage_(std::move(showMessage)) {
  // Full-screen choices need the desktop's size; a start-up that recorded none gets the screen's.
  int width = 0, height = 0;
  if (DesktopWidth() == 0 && ddraw_.Window().DesktopSize(width, height)) SetDesktopSize(width, height);
}

void TDirectXPack::FindBestMode(int aspectWidth, int aspectHeight, int& width, int& height) {
  std::vector<platform::DisplayMode> modes;
  ddraw_.ListDisplayModes(TDDDD7::kMaxModes, modes);
  const TSystemData& config = SystemConfig();
  FindBestModeIn(modes, aspectWidth, aspectHeight, config.ScreenWidth, config.ScreenHeight, width, height);
}

bool TDirectXPack::ApplyScreenMode() {
  ScreenModeApplied = false;
  if (OnBeforeScreenChange) OnBeforeScreenChange();
  const bool ok = ChooseScreenMode();
  ScreenModeApplied = true;
  ScreenModeSet = true;
  const TSystemData& config = SystemConfig();
  AppliedFullScreen = config.FullScreen;
  AppliedColorMode = config.ColorMode;
  AppliedManualAspectMode = config.ManualAspectMode;
  AppliedAspectWidth = config.AspectWidth;
  AppliedAspectHeight = config.AspectHeight;
  AppliedNoChangeSizeFullScreenMode = config.NoChangeSizeFullScreenMode;
  if (ok) ClearAndPresent();
  if (OnAfterScreenChange) OnAfterScreenChange();
  return ok;
}

bool TDirectXPack::ToggleFullScreen() {
  SystemConfig().FullScreen ^= 1;
  return ApplyScreenMode();
}

void TDirectXPack::ClearAndPresent() {
  if (TDDDDGenSurface* back = ddraw_.BackBuffer()) {
    back->FillRect({0, 0, back->Width(), back->Height()}, 0);
    ddraw_.Present();
  }
}

bool TDirectXPack::ChooseScreenMode() {
  TSystemData& config = SystemConfig();
  for (;;) {
    const char* failure = nullptr;
    int w = 0, h = 0;
    if (config.ScreenWidth < 0 || config.ScreenWidth > 4096) config.ScreenWidth = 800;
    if (config.ScreenHeight < 0 || config.ScreenHeight > 4096) config.ScreenHeight = 600;
    if (config.FullScreen != 0) config.FullScreen = 1;
    if (config.FullScreen == 0) {
      try {
        ddraw_.SetWindowMode(config.ScreenWidth, config.ScreenHeight);
        return true;
      } catch (const TDDDDError&) {
        if (showMessage_) showMessage_("DirectDrawERROR");
        return false;
      }
    }
    if (config.NoChangeSizeFullScreenMode == 1) {
      if (config.ScreenWidth > DesktopWidth() || config.ScreenHeight > DesktopHeight()) {
        failure = "FullScreenSmallSizeError";
      } else {
        w = DesktopWidth();
        h = DesktopHeight();
      }
    } else {
      if (config.ManualAspectMode == 0) FindBestMode(DesktopWidth(), DesktopHeight(), w, h);
      if (w == 0 && h == 0) FindBestMode(config.AspectWidth, config.AspectHeight, w, h);
      // The screen's mode never changes, so a screen offering only its own mode (or none
      // of the aspect) still shows a frame of the aspect, scaled onto the desktop.
      if (w == 0 && h == 0 && config.ManualAspectMode == 0)
        AspectFrame(DesktopWidth(), DesktopHeight(), config.ScreenWidth, config.ScreenHeight, w, h);
      if (w == 0 && h == 0)
        AspectFrame(config.AspectWidth, config.AspectHeight, config.ScreenWidth, config.ScreenHeight, w, h);
      if (w == 0 && h == 0) failure = "FullScreenError";
    }
    if (!failure) {
      // The screen keeps its own depth: an asked-for depth the list offers at that size is
      // recorded, else the desktop's.
      const int first = config.ColorMode == 1 ? 32 : 16, second = config.ColorMode == 1 ? 24 : 15;
      const int depth = ddraw_.HasDisplayMode(w, h, first, 0)    ? first
                        : ddraw_.HasDisplayMode(w, h, second, 0) ? second
                                                                 : TDDDD7::GetDesktopBitDepth();
      try {
        ddraw_.SetFullScreenMode(w, h, depth, 0);
        return true;
      } catch (const TDDDDError&) {
        // The window system would not cover the screen.
        failure = "FullScreenError";
      }
    }
    if (showMessage_) showMessage_(failure);
    config.FullScreen = 0;
  }
}

}  // namespace kel
