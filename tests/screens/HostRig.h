#pragma once
// A dialog host over a window without a screen and the virtual clock, for the tests of the
// host and its forms: a fixed picture under the forms, events scheduled by frame, and
// every picture shown kept.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/GlyphRasterizer.h"
#include "platform/headless/NullWindow.h"
#include "platform/headless/VirtualClock.h"
#include "screens/dialogs/DialogHost.h"

namespace kel::test {

class HostRig : public DialogFrameSource {
 public:
  explicit HostRig(int width = 640, int height = 480);

  // Frames count across every form from 0 (the first frame of the first form); events
  // given for frame N reach the window before frame N is built.
  bool NextFrame() override;
  bool InputPending() const override { return !scheduled_.empty(); }
  void At(int frame, const platform::Event& event);
  void Click(int frame, int x, int y);
  void Key(int frame, uint16_t key);
  void Type(int frame, std::string utf8);

  // The pictures on the window, each tightly packed: one for each frame of a form (a frame
  // that drew what the window showed already, and so was not shown again, repeats the
  // picture before it) and one for each picture put back as a form closes.
  std::vector<std::vector<uint32_t>> shown;
  // The pictures the host actually showed.
  int presents = 0;
  std::vector<uint32_t> backdrop;
  int width, height;
  int frame = 0;
  int frameLimit = 500;

  platform::NullWindow window;
  platform::VirtualClock clock;
  DialogHost host{window, clock, platform::kPinnedFontFile};

 private:
  void Deliver();
  std::multimap<int, platform::Event> scheduled_;
  bool presented_ = false;  // since the last frame began
};

// Hex SHA-256 of a picture's pixels as the frame recorder stores them (RGBA).
std::string PictureDigest(const std::vector<uint32_t>& pixels);

}  // namespace kel::test
