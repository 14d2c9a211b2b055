/*
 * Pairs a screenless NullWindow with a TDDDD7 built over it and the clock. window_ is declared
 * before ddraw_, so the window already exists when ddraw_'s constructor gets it. RecordFrames
 * optionally connects the window's frame sink to a FrameRecorder.
 */
#include "app/HeadlessDisplay.h"

namespace kel {

HeadlessDisplay::HeadlessDisplay(platform::Clock& clock) : ddraw_(window_, clock) {}

// Replaces any earlier recorder. If Prepare fails, the recorder is kept so Error() can report why,
// and no sink is installed.
bool HeadlessDisplay::RecordFrames(const std::filesystem::path& folder, int every) {
  recorder_ = std::make_unique<FrameRecorder>(folder, every);
  if (!recorder_->Prepare()) return false;
  // The recording lists a picture for every frame the engine draws, unchanged ones included.
  ddraw_.SetShowEveryFrame(true);
  window_.SetFrameSink([this](const uint32_t* pixels, int width, int height) {
    recorder_->Record(pixels, width, height);
  });
  return true;
}

bool HeadlessDisplay::Start(int width, int height) {
  // The window is opened at the game's size before the display initializes.
  window_.Open(width, height);
  ddraw_.InitialScreenWidth = width;
  ddraw_.InitialScreenHeight = height;
  return ddraw_.TryInitialize();
}

void HeadlessDisplay::SetTick(int tick) {
  if (recorder_) recorder_->SetTick(tick);
}

bool HeadlessDisplay::Present() { return ddraw_.Present(); }

std::vector<RecordedFrame> HeadlessDisplay::Frames() const {
  return recorder_ ? recorder_->Frames() : std::vector<RecordedFrame>{};
}

std::string HeadlessDisplay::Error() const { return recorder_ ? recorder_->Error() : std::string(); }

}  // namespace kel
