#pragma once
// The display of a headless run: the display component over a window without a screen,
// and, when asked, the recorder that writes the pictures it shows.

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/FrameRecorder.h"
#include "graphics/DDDD7.h"
#include "platform/headless/NullWindow.h"

namespace kel {

class HeadlessDisplay {
 public:
  explicit HeadlessDisplay(platform::Clock& clock);

  // Writes every K-th shown picture into the folder, showing every frame the engine draws;
  // false (with Error()) when the folder cannot be made.
  bool RecordFrames(const std::filesystem::path& folder, int every);
  // Opens the window and starts the display at the game's screen size; false when the
  // display refuses the size.
  bool Start(int width, int height);
  // Pictures shown from now on belong to this tick.
  void SetTick(int tick);
  // Shows the back buffer as the frame of the current tick.
  bool Present();

  platform::NullWindow& Window() { return window_; }
  TDDDD7& DDraw() { return ddraw_; }
  std::vector<RecordedFrame> Frames() const;
  // Empty while every picture was written.
  std::string Error() const;

 private:
  platform::NullWindow window_;
  TDDDD7 ddraw_;
  std::unique_ptr<FrameRecorder> recorder_;
};

}  // namespace kel
