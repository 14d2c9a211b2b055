/*
 * Sets up a dialog host that needs no real screen or clock, for tests to drive frame by frame and
 * inspect. The constructor fills a backdrop picture and hands it to the host whenever the host
 * asks what lies under its forms. It also registers the rig as the host's frame source and puts a
 * sink on the headless window that keeps a copy of every presented picture. NextFrame moves the
 * virtual clock on by one host frame and delivers the events scheduled up to that frame; At,
 * Click, Key and Type schedule those events. PictureDigest hashes a picture for comparison.
 */
#include "tests/screens/HostRig.h"

#include "foundation/Sha256.h"

namespace kel::test {

HostRig::HostRig(int w, int h) : width(w), height(h) {
  window.Open(w, h);
  // A picture with a different colour at every pixel, so that any pixel out of place shows.
  backdrop.resize(static_cast<size_t>(w) * h);
  // Red comes from x, green from y and blue from x XOR y, each cut to its low byte; for example,
  // pixel (3, 5) becomes 0xFF030506.
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      backdrop[static_cast<size_t>(y) * w + x] = 0xFF000000u | static_cast<uint32_t>(x & 0xFF) << 16 |
                                                  static_cast<uint32_t>(y & 0xFF) << 8 | static_cast<uint32_t>((x ^ y) & 0xFF);
  // Each time the host asks, the whole backdrop is copied out at the rig's size, and the request
  // always succeeds.
  host.SetBackdrop([this](std::vector<uint32_t>& pixels, int& pw, int& ph) {
    pixels = backdrop;
    pw = width;
    ph = height;
    return true;
  });
  host.SetFrameSource(this);
  window.SetFrameSink([this](const uint32_t* pixels, int pw, int ph) {
    shown.emplace_back(pixels, pixels + static_cast<size_t>(pw) * ph);
    ++presents;
    presented_ = true;
  });
}

bool HostRig::NextFrame() {
  // When a frame ends without a present, the last picture is repeated, so that shown keeps one
  // entry for each frame; nothing is repeated before the first picture arrives.
  if (!presented_ && !shown.empty()) shown.push_back(shown.back());
  presented_ = false;
  // The repeat above runs before the limit check, so the final call still accounts for its frame;
  // frame never passes frameLimit.
  if (frame >= frameLimit) return false;
  ++frame;
  // The clock moves before events are delivered, so the events for frame N find the clock already
  // at frame N's time.
  clock.Advance(DialogHost::kFrameMs);
  Deliver();
  return true;
}

void HostRig::Deliver() {
  // scheduled_ is ordered by frame, and events for the same frame keep the order they were added
  // in, so a move, press and release reach the window in that order.
  while (!scheduled_.empty() && scheduled_.begin()->first <= frame) {
    window.Push(scheduled_.begin()->second);
    scheduled_.erase(scheduled_.begin());
  }
}

void HostRig::At(int at, const platform::Event& event) {
  // An event for a frame already reached, or one in the past, goes to the window at once instead
  // of waiting forever.
  if (at <= frame) {
    window.Push(event);
  } else {
    scheduled_.emplace(at, event);
  }
}

void HostRig::Click(int at, int x, int y) {
  platform::Event e;
  e.kind = platform::EventKind::MouseMove;
  e.x = x;
  e.y = y;
  At(at, e);
  e.kind = platform::EventKind::MouseDown;
  e.key = 1;
  At(at, e);
  e.kind = platform::EventKind::MouseUp;
  // The release comes one frame after the press, so the form sees the button held for a whole
  // frame; e keeps key 1 from the press.
  At(at + 1, e);
}

void HostRig::Key(int at, uint16_t key) {
  platform::Event e;
  e.kind = platform::EventKind::KeyDown;
  e.key = key;
  At(at, e);
  e.kind = platform::EventKind::KeyUp;
  // The same rule as for clicks: the key is down for exactly one frame.
  At(at + 1, e);
}

void HostRig::Type(int at, std::string utf8) {
  platform::Event e;
  e.kind = platform::EventKind::TextInput;
  e.text = std::move(utf8);
  At(at, e);
}

// Each 0xAARRGGBB pixel becomes the bytes R, G, B and 255, whatever its alpha; for example,
// 0x80112233 becomes 11 22 33 FF.
std::string PictureDigest(const std::vector<uint32_t>& pixels) {
  std::vector<uint8_t> rgba;
  rgba.reserve(pixels.size() * 4);
  for (uint32_t p : pixels) {
    rgba.push_back(static_cast<uint8_t>(p >> 16));
    rgba.push_back(static_cast<uint8_t>(p >> 8));
    rgba.push_back(static_cast<uint8_t>(p));
    rgba.push_back(255);
  }
  return Sha256Hex(rgba.data(), rgba.size());
}

}  // namespace kel::test
