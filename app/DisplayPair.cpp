/*
 * Adapts the engine's display interface to a TDDDD7 display component. Open sets the initial
 * screen size and initializes the component. Only after that succeeds does it build the
 * TDirectXPack that handles screen modes and passes its message keys to the handler from
 * SetMessageHandler. Screen-mode calls and AppliedMode go through that pack, so they do nothing or
 * return defaults until Open succeeds. Present, DrawHaltText and CopyBackBuffer each lock the back
 * buffer, call MarkRows(0, 0) and unlock it again.
 */
#include "app/DisplayPair.h"

#include <algorithm>

#include "graphics/CanvasText.h"
#include "graphics/DDDD7.h"
#include "graphics/DDDDGenSurface.h"
#include "graphics/DirectXPack.h"
#include "graphics/KelGraphic.h"

namespace kel {

// Copies one row at a time because the locked surface's Pitch counts bytes per row and can be more
// than width * 4. Row y is read at Pixels + y * Pitch and packed into pixels at y * width. Returns
// false when the component cannot draw, has no back buffer or the lock fails.
bool CopyBackBuffer(TDDDD7& ddraw, std::vector<uint32_t>& pixels, int& width, int& height) {
  TDDDDGenSurface* back = ddraw.CanDraw() ? ddraw.BackBuffer() : nullptr;
  TDDDDSurfaceDesc desc;
  if (!back || !back->Lock(desc)) return false;
  width = desc.Width;
  height = desc.Height;
  pixels.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
  for (int y = 0; y < height; ++y) {
    const uint32_t* row = reinterpret_cast<const uint32_t*>(reinterpret_cast<const uint8_t*>(desc.Pixels) +
                                                            static_cast<ptrdiff_t>(y) * desc.Pitch);
    std::copy(row, row + width, pixels.begin() + static_cast<ptrdiff_t>(y) * width);
  }
  // Only read: nothing goes up to the picture.
  back->MarkRows(0, 0);
  back->Unlock();
  // A zero-sized surface still writes width and height and leaves pixels empty, but reports false.
  return width > 0 && height > 0;
}

DisplayPair::DisplayPair(TDDDD7& ddraw) : ddraw_(ddraw) {}
DisplayPair::~DisplayPair() = default;

// pack_ is made only after TryInitialize succeeds, so on failure it stays null and ready_ stays
// false. The lambda reads showMessage_ when it is called, so a handler set after Open still gets
// the keys.
bool DisplayPair::Open(int width, int height) {
  ddraw_.InitialScreenWidth = width;
  ddraw_.InitialScreenHeight = height;
  if (!ddraw_.TryInitialize()) return false;
  pack_ = std::make_unique<TDirectXPack>(ddraw_, [this](std::string_view key) {
    if (showMessage_) showMessage_(key);
  });
  ready_ = true;
  return true;
}

int DisplayPair::Width() const { return ddraw_.CurrentWidth(); }
int DisplayPair::Height() const { return ddraw_.CurrentHeight(); }
bool DisplayPair::IsFullScreen() const { return ddraw_.CurrentFullScreen(); }

void DisplayPair::ToggleFullScreen() {
  if (pack_) pack_->ToggleFullScreen();
}

void DisplayPair::ApplyScreenMode() {
  if (pack_) pack_->ApplyScreenMode();
}

// Before Open succeeds, this returns a default-constructed AppliedScreenMode.
AppliedScreenMode DisplayPair::AppliedMode() const {
  AppliedScreenMode mode;
  if (!pack_) return mode;
  mode.applied = pack_->ScreenModeApplied;
  mode.fullScreen = pack_->AppliedFullScreen;
  mode.colorMode = pack_->AppliedColorMode;
  mode.manualAspectMode = pack_->AppliedManualAspectMode;
  mode.aspectWidth = pack_->AppliedAspectWidth;
  mode.aspectHeight = pack_->AppliedAspectHeight;
  mode.noChangeSizeFullScreenMode = pack_->AppliedNoChangeSizeFullScreenMode;
  return mode;
}

void DisplayPair::SetVsync(bool on) { ddraw_.SetVsyncAtWindowed(on); }

PresentResult DisplayPair::Present(TKelGraphic& graphic, int x, int y, int width, int height, bool forceFull,
                                   bool interlaced, bool,
                                   bool activeForm, uint32_t windowColour) {
  TDDDDGenSurface* back = ddraw_.BackBuffer();
  TDDDDSurfaceDesc desc;
  // A lost or unlockable back buffer is skipped while the form is inactive. An active form resets
  // the display once and retries the lock. The result is Failed only when the reset itself fails.
  if (!back || !back->Lock(desc)) {
    if (!activeForm) return PresentResult::Skipped;
    if (!ddraw_.ResetDisplay()) return PresentResult::Failed;
    back = ddraw_.BackBuffer();
    if (!back || !back->Lock(desc)) return PresentResult::Skipped;
  }
  // The lock only asked whether the picture is there: nothing changed, so nothing goes up.
  back->MarkRows(0, 0);
  back->Unlock();
  // A graphic with a cell draw composes and presents its own picture from the requested rectangle
  // and interlace flag.
  if (graphic.CellDraw() != nullptr) {
    return graphic.DrawToDDraw(ddraw_, x, y, forceFull, interlaced, width, height) ? PresentResult::Presented
                                                                                    : PresentResult::Skipped;
  }
  // A graphic that composes nothing: the picture shows the window colour.
  const uint32_t pixel = 0xFF000000u | (windowColour & 0xFF) << 16 | (windowColour & 0xFF00) |
                         (windowColour >> 16 & 0xFF);
  back->FillRect({x, y, x + width, y + height}, pixel);
  // A present that fails is reported as Skipped, not Failed.
  return ddraw_.Present() ? PresentResult::Presented : PresentResult::Skipped;
}

// Draws and presents nothing when there are no lines or the back buffer cannot be locked.
void DisplayPair::DrawHaltText(const std::vector<HaltTextLine>& lines, std::string_view fontName) {
  TDDDDGenSurface* back = ddraw_.BackBuffer();
  TDDDDSurfaceDesc desc;
  if (lines.empty() || !back || !back->Lock(desc)) return;
  // Pitch / 4 turns the byte stride into a stride in 32-bit pixels.
  const GlyphTarget target{desc.Pixels, desc.Pitch / 4, desc.Width, desc.Height};
  back->MarkRows(0, 0);
  for (const HaltTextLine& line : lines) {
    DrawCanvasText(target, line.x, line.y, line.text, fontName, kHaltTextHeight, CanvasColour(kHaltTextColour),
                   CanvasColour(kHaltTextBrush));
    // Marks only the kHaltTextHeight rows starting at each line's y. One Present after the unlock
    // shows all the lines together.
    back->MarkRows(line.y, line.y + kHaltTextHeight);
  }
  back->Unlock();
  ddraw_.Present();
}

}  // namespace kel
