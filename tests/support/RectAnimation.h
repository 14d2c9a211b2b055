#pragma once
// Animations of plain rectangles for tests: one motion per state name, each a coloured
// rectangle and, when asked, a hit area over it.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "animation/ABMPData.h"
#include "tools/AnimationWriter.h"

namespace kel::test {

inline TABMPKey RectKey(uint8_t kind, uint32_t colour, int16_t w, int16_t h, uint32_t time) {
  TABMPKey k;
  k.Time = time;
  k.Kind = kind;
  k.Blend = 1;
  k.SizeX = w;
  k.SizeY = h;
  k.MulColor = colour;
  k.Opacity = 255;
  k.PlaceCurve = 1;
  return k;
}

// One motion per (name, colour): a w x h rectangle and, when `hit`, a hit area over it.
// With `grow` the rectangle widens from nothing over the 1000 ms length.
inline std::string Rects(int w, int h, std::vector<std::pair<const char*, uint32_t>> motions, bool hit,
                         bool grow = false) {
  TABMPData10 data;
  data.Width = w;
  data.Height = h;
  data.Length = 1000;
  data.SetCount(motions.size());
  for (size_t m = 0; m < motions.size(); ++m) {
    TABMPMotion10& motion = data.Motion(m);
    motion.MotionName = motions[m].first;
    motion.SetCount(hit ? 2 : 1);
    const auto w16 = static_cast<int16_t>(w), h16 = static_cast<int16_t>(h);
    motion.Layer(0).Keys = {RectKey(1, motions[m].second, grow ? int16_t{0} : w16, h16, 0),
                            RectKey(1, motions[m].second, w16, h16, 1000)};
    if (hit) motion.Layer(1).Keys = {RectKey(6, 0, w16, h16, 0), RectKey(6, 0, w16, h16, 100000)};
  }
  return WriteAnimationFile(data, {});
}

}  // namespace kel::test
