// The demo game copied for a headless run (a run writes its saves, system data and settings
// into the game's folder). The demo ships the player's settings at 60 frames a second; the
// scenario tests count their input and pictures in ticks of 25 ms, so their copy plays at
// 40 (DemoSettingsTest plays the demo as it ships).
#pragma once

#include <filesystem>
#include <fstream>
#include <sstream>

namespace kel::test {

inline void CopyDemoGame(const std::filesystem::path& to) {
  std::filesystem::copy(DEMO_GAME_DIR, to, std::filesystem::copy_options::recursive);
  const std::filesystem::path settings = to / "GameData" / "System" / "config.txt";
  std::stringstream shipped;
  shipped << std::ifstream(settings, std::ios::binary).rdbuf();
  // The first line of a key is the one read.
  std::ofstream(settings, std::ios::binary | std::ios::trunc) << "FPSLimit=40\r\n" << shipped.str();
}

}  // namespace kel::test
