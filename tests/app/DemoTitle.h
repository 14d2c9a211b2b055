// The demo opens on its title screen; the scene of the engine's features lies behind its
// "おまけ" button. The tests of that scene click the button first (the pointer onto it at
// tick 7, once the input's start-up mute has passed, then a click), and the scene then
// stands kExtrasTicks ticks later than it would stand if the game began with it.
#pragma once

#include <string>

namespace kel::test {

constexpr int kExtrasTicks = 10;
constexpr int kExtrasX = 320, kExtrasY = 360;

inline std::string ExtrasInput() {
  const std::string at = std::to_string(kExtrasX) + "," + std::to_string(kExtrasY);
  return "move:" + at + "@7 click:" + at + "@8 ";
}

}  // namespace kel::test
