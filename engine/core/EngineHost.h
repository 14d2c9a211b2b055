#pragma once
// What the engine core asks of the main form and the display pair: activation, the
// caption, closing and minimising, the window colour, the display's size and screen mode,
// presenting a script's composed frame and the text of the halt screens.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kel {

class TKelGraphic;

// One text of a halt screen, drawn on the form in the default font (height 12).
struct HaltTextLine {
  int x = 0, y = 0;
  std::string text;  // CP932
};
// The halt screens' font height and colours (0x02BBGGRR): light yellow on black.
inline constexpr int kHaltTextHeight = 12;
inline constexpr uint32_t kHaltTextColour = 0x0288FFFF;
inline constexpr uint32_t kHaltTextBrush = 0x02000000;

enum class PresentResult {
  Presented,
  Skipped,  // the surface was lost while the window was inactive
  Failed,   // the surface was lost and could not be reset
};

class EngineHost {
 public:
  virtual ~EngineHost() = default;

  // The main form is the active form.
  virtual bool IsActiveForm() const = 0;
  virtual bool IsApplicationMinimized() const = 0;
  virtual void SetCaption(std::string_view caption, std::string_view title) = 0;
  // The close path of the main form, as if the user closed it.
  virtual void CloseForm() = 0;
  virtual void MinimizeApplication() = 0;
  // 0x02BBGGRR.
  virtual void SetWindowColor(uint32_t colour) = 0;

  virtual bool DisplayReady() const = 0;
  virtual int DisplayWidth() const = 0;
  virtual int DisplayHeight() const = 0;
  virtual bool IsFullScreen() const = 0;
  virtual void ToggleFullScreen() = 0;
  virtual void SetVsync(bool on) = 0;
  // Copies the composed frame into (x, y, width, height) of the display. The engine
  // screens present their cell drawer directly.
  virtual PresentResult Present(TKelGraphic& graphic, int x, int y, int width, int height, bool forceFull,
                                bool interlaced, bool engineScreen) = 0;
  virtual void DrawHaltText(const std::vector<HaltTextLine>& lines, std::string_view fontName) = 0;
};

}  // namespace kel
