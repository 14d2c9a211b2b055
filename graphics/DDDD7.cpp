#include "graphics/DDDD7.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "foundation/ErrorLog.h"

namespace kel {

namespace {
// "画面モード%dx%dx%dの初期化に失敗しました"
constexpr const char* kModeFailed =
    "\x89\xE6\x96\xCA\x83\x82\x81[\x83h%dx%dx%d\x82\xCC\x8F\x89\x8A\xFA\x89\xBB\x82\xC9\x8E\xB8\x94s\x82\xB5\x82\xDC"
    "\x82\xB5\x82\xBD";
// "協調レベルの設定に失敗しました"
constexpr const char* kCooperativeLevelFailed =
    "\x8B\xA6\x92\xB2\x83\x8C\x83x\x83\x8B\x82\xCC\x90\xDD\x92\xE8\x82\xC9\x8E\xB8\x94s\x82\xB5\x82\xDC\x82\xB5\x82\xBD";
// "バックバッファの作成に失敗しました"
constexpr const char* kBackBufferFailed =
    "\x83o\x83" "b\x83N\x83o\x83" "b\x83t\x83@\x82\xCC\x8D\xEC\x90\xAC\x82\xC9\x8E\xB8\x94s\x82\xB5\x82\xDC\x82\xB5"
    "\x82\xBD";
// "ディスプレイの再構成に失敗しました。"
constexpr const char* kResetFailed =
    "\x83" "f\x83" "B\x83X\x83v\x83\x8C\x83" "C\x82\xCC\x8D\xC4\x8D\x5C\x90\xAC\x82\xC9\x8E\xB8\x94s\x82\xB5\x82\xDC"
    "\x82\xB5\x82\xBD\x81" "B";

std::string Format3(const char* pattern, int a, int b, int c) {
  char text[256];
  std::snprintf(text, sizeof text, pattern, a, b, c);
  return text;
}
}  // namespace

TDDDD7::TDDDD7(platform::Window& window, platform::Clock& clock) : window_(window), clock_(clock) {
  savedScreenSaverActive_ = window_.IsScreenSaverEnabled();
  SetDisableScreenSaver(true);
}

TDDDD7::~TDDDD7() {
  SetDisableScreenSaver(!savedScreenSaverActive_);
  ReleaseAll();
}

void TDDDD7::SetDisableScreenSaver(bool on) {
  disableScreenSaver_ = on;
  window_.SetScreenSaverEnabled(!on);
}

void TDDDD7::SetVsyncAtWindowed(bool on) {
  if (on == vsyncAtWindowed_) return;
  vsyncAtWindowed_ = on;
  window_.SetVsync(on);
}

void TDDDD7::Check(bool ok, std::string_view text) {
  if (ok) return;
  // The device refused: say so in the error log (the caller shows the display message),
  // leave the flag alone so that no script is stopped for it.
  AppendErrorLogLine("[ERROR]DDDD7:" + std::string(text) + "(Error Code(1))");
  throw TDDDDError(std::string(text));
}

bool TDDDD7::TryInitialize() {
  try {
    StartDisplay();
    return true;
  } catch (const TDDDDError&) {
    return false;
  }
}

void TDDDD7::StartDisplay() {
  if (startedUp_) return;
  Initialize(false, InitialScreenWidth, InitialScreenHeight, GetDesktopBitDepth(), 0);
  modeCount_ = std::min(ListDisplayModes(512, modes_), kMaxModes);
  initialized_ = true;
  startedUp_ = true;
}

void TDDDD7::Initialize(bool fullScreen, int width, int height, int bitDepth, int refreshRate) {
  surfacesUnavailable_ = true;
  ReleaseAll();
  // A size no surface can have is refused before the window is touched.
  Check(width > 0 && height > 0 && width <= platform::kMaxPictureSide && height <= platform::kMaxPictureSide,
        kBackBufferFailed);
  if (fullScreen) {
    Check(window_.EnterFullScreen(), Format3(kModeFailed, width, height, bitDepth));
  } else {
    Check(window_.EnterWindow(width, height), kCooperativeLevelFailed);
  }
  Check(window_.SetPictureSize(width, height), kBackBufferFailed);
  window_.TakePictureLost();  // a new picture starts whole

  currentBitDepth_ = GetDesktopBitDepth();
  currentFullScreen_ = fullScreen;
  currentRefreshRate_ = refreshRate;
  currentWidth_ = width;
  currentHeight_ = height;
  primary_ = std::make_unique<TDDDDGenSurface>(*this, width, height, true);
  backBuffer_ = std::make_unique<TDDDDGenSurface>(*this, width, height, false);
  surfacesUnavailable_ = false;
  drawable_ = true;
  backBuffer_->FillRect({0, 0, width, height}, 0);
  // A new back buffer holds no frame yet, and a new mode's window must be shown again.
  wholeFrameDue_ = true;
  showDue_ = true;

  // The screen's refresh, measured by the device rather than by waiting on it.
  const int rate = window_.RefreshRate();
  frameInterval_ = rate > 0 ? 1000 / rate : 0;
}

void TDDDD7::SetFullScreenMode(int width, int height, int bitDepth, int refreshRate) {
  Initialize(true, width, height, bitDepth, refreshRate);
}

void TDDDD7::SetWindowMode(int width, int height) { Initialize(false, width, height, currentBitDepth_, 0); }

bool TDDDD7::ResetDisplay() {
  try {
    if (currentFullScreen_) {
      SetFullScreenMode(currentWidth_, currentHeight_, currentBitDepth_, 0);
    } else {
      SetWindowMode(currentWidth_, currentHeight_);
    }
    RestoreSurfaces();
    return true;
  } catch (const TDDDDError&) {
    AppendErrorLogLine(kResetFailed);
    return false;
  }
}

bool TDDDD7::Present() {
  if (surfacesUnavailable_ || !backBuffer_ || !drawable_) return false;
  if (vsyncAtWindowed_) WaitFrame();
  RestoreSurfaces();
  if (!window_.ShowPicture()) return false;
  showDue_ = false;
  return true;
}

bool TDDDD7::PresentFrame(const uint32_t* rows, int frameWidth, int frameHeight, ptrdiff_t stride, int x, int y,
                          int width, int height, const std::vector<RowBand>& bands, bool full) {
  TDDDDSurfaceDesc desc;
  if (!backBuffer_ || !backBuffer_->Lock(desc)) return false;
  const int left = std::max(x, 0), top = std::max(y, 0);
  const int right = static_cast<int>(std::min<int64_t>(int64_t{x} + width, desc.Width));
  const int bottom = static_cast<int>(std::min<int64_t>(int64_t{y} + height, desc.Height));
  auto target = [&](int row) { return desc.Pixels + static_cast<ptrdiff_t>(row) * (desc.Pitch / 4); };
  auto source = [&](int row) { return rows + static_cast<ptrdiff_t>(row) * stride; };
  // A back buffer made since the last frame gets the whole of this one.
  full = full || wholeFrameDue_;
  if (rows && frameWidth > 0 && frameHeight > 0 && left < right && top < bottom) {
    if (full) wholeFrameDue_ = false;
    if (width == frameWidth && height == frameHeight) {
      auto copy = [&](int from, int to) {  // frame rows
        from = std::max(from, top - y);
        to = std::min(to, bottom - y);
        for (int r = from; r < to; ++r) {
          std::copy(source(r) + (left - x), source(r) + (right - x), target(y + r) + left);
        }
        if (from < to) backBuffer_->MarkRows(y + from, y + to);
      };
      if (full) {
        copy(0, frameHeight);
      } else {
        for (const RowBand& band : bands) copy(std::max(band.top, 0), std::min(band.bottom, frameHeight));
      }
    } else {
      // Area row dy shows frame row (dy - y) x frameHeight / height: a band's frame rows
      // [from, to) land on the area rows from ceil(from x height / frameHeight) up to
      // ceil(to x height / frameHeight).
      auto scale = [&](int from, int to) {  // frame rows
        const auto areaRow = [&](int row) {
          return y + (int64_t{row} * height + frameHeight - 1) / frameHeight;
        };
        const int first = static_cast<int>(std::max<int64_t>(areaRow(from), top));
        const int last = static_cast<int>(std::min<int64_t>(areaRow(to), bottom));
        for (int dy = first; dy < last; ++dy) {
          const uint32_t* src = source(static_cast<int>((int64_t{dy} - y) * frameHeight / height));
          uint32_t* dst = target(dy);
          for (int dx = left; dx < right; ++dx) dst[dx] = src[(int64_t{dx} - x) * frameWidth / width];
        }
        if (first < last) backBuffer_->MarkRows(first, last);
      };
      if (full) {
        scale(0, frameHeight);
      } else {
        for (const RowBand& band : bands) scale(std::max(band.top, 0), std::min(band.bottom, frameHeight));
      }
    }
  }
  // Nothing marked means nothing changed: no rows go up.
  backBuffer_->MarkRows(0, 0);
  backBuffer_->Unlock();
  RestoreSurfaces();
  // A frame that changed nothing leaves the window's picture as it stands: the window keeps
  // showing it, and an expose, a resize or a new mode asks for a whole frame again.
  if (!full && !showDue_ && !showEveryFrame_) return true;
  return Present();
}

void TDDDD7::WaitFrame() {
  if (frameInterval_ == 0) return;
  const uint32_t budget = static_cast<uint32_t>(std::max(frameInterval_ - 4, 0));
  const uint32_t elapsed = std::min(clock_.NowMs() - lastFrameTime_, budget);
  if (budget > elapsed) clock_.SleepMs(budget - elapsed);
  // The vertical-blank wait itself is the presenting renderer's.
  lastFrameTime_ = clock_.NowMs();
}

void TDDDD7::NoteUpload() { showDue_ = true; }

void TDDDD7::RestoreSurfaces() {
  if (window_.TakePictureLost() && backBuffer_) backBuffer_->UploadAll();
}

void TDDDD7::ReleaseAll() {
  surfacesUnavailable_ = true;
  drawable_ = false;
  primary_.reset();
  backBuffer_.reset();
}

int TDDDD7::ListDisplayModes(int limit, std::vector<platform::DisplayMode>& dest) {
  std::vector<platform::DisplayMode> modes = window_.DisplayModes();
  const size_t count = std::min(modes.size(), static_cast<size_t>(std::max(limit, 0)) + 1);
  modes.resize(count);
  dest = std::move(modes);
  return static_cast<int>(count);
}

bool TDDDD7::HasDisplayMode(int width, int height, int bitDepth, int refreshRate) const {
  for (int i = 0; i < modeCount_ && i < static_cast<int>(modes_.size()); ++i) {
    const platform::DisplayMode& m = modes_[static_cast<size_t>(i)];
    if ((width == 0 || m.width == width) && (height == 0 || m.height == height) &&
        (bitDepth == 0 || m.bitsPerPixel == bitDepth) && (refreshRate == 0 || m.refreshRate == refreshRate)) {
      return true;
    }
  }
  return false;
}

}  // namespace kel
