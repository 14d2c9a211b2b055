#pragma once
// The display pair as the engine core drives it: opened by the start-up at the game's
// screen size, then the display's size and mode, the vertical-blank switch and the present
// of a composed frame. The graphics layer implements it.

#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "engine/core/EngineHost.h"

namespace kel {

class TKelGraphic;

// The settings a display applied last; `applied` is false until a mode was applied.
struct AppliedScreenMode {
  bool applied = false;
  int32_t fullScreen = 0;
  int32_t colorMode = 0;
  int32_t manualAspectMode = 0;
  int32_t aspectWidth = 0;
  int32_t aspectHeight = 0;
  int32_t noChangeSizeFullScreenMode = 0;
};

class EngineDisplay {
 public:
  virtual ~EngineDisplay() = default;
  // Where the display's message boxes go, by message-table key ("FullScreenError", ...).
  using MessageKeyHandler = std::function<void(std::string_view key)>;
  virtual void SetMessageHandler(MessageKeyHandler handler) = 0;
  // False when the display cannot start.
  virtual bool Open(int width, int height) = 0;
  virtual bool Ready() const = 0;
  virtual int Width() const = 0;
  virtual int Height() const = 0;
  virtual bool IsFullScreen() const = 0;
  virtual void ToggleFullScreen() = 0;
  virtual void ApplyScreenMode() = 0;
  virtual AppliedScreenMode AppliedMode() const = 0;
  virtual void SetVsync(bool on) = 0;
  // Presents the graphic's frame into (x, y, width, height); while no frame is composed,
  // the area shows the window colour (0x02BBGGRR). A lost surface is reset while the
  // window is active and skipped while it is not.
  virtual PresentResult Present(TKelGraphic& graphic, int x, int y, int width, int height, bool forceFull,
                                bool interlaced, bool engineScreen, bool activeForm, uint32_t windowColour) = 0;
  // Writes the lines over the picture the display shows (display pixels, not game ones), in
  // the face at the halt screens' height and colours, and shows the result.
  virtual void DrawHaltText(const std::vector<HaltTextLine>& lines, std::string_view fontName) = 0;
};

}  // namespace kel
