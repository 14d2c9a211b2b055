/*
 * Fills a 640×480 frame with opaque black and shows it at start-up; afterwards each step only
 * sleeps the shortest frame interval and answers 0.
 */
#include "engine/core/NullEngine.h"

namespace kel {

namespace {
constexpr int kWidth = 640, kHeight = 480;
constexpr uint32_t kFrameIntervalMs = 10;
}  // namespace

bool NullEngine::StartUp() {
  frame_.assign(static_cast<size_t>(kWidth) * kHeight, 0xFF000000u);
  window_.SetClientSize(kWidth, kHeight);
  Repaint();
  return true;
}

int NullEngine::Step() {
  clock_.SleepMs(kFrameIntervalMs);
  return 0;
}

void NullEngine::Repaint() {
  // A repaint before StartUp finds the frame empty and presents nothing.
  if (!frame_.empty()) window_.Present(frame_.data(), kWidth, kHeight, kWidth);
}

}  // namespace kel
