// kelplayer [GAME_DIR]: plays the game in GAME_DIR (default: the current folder) in a window.

#include <cstdio>
#include <filesystem>

#include "engine/core/Form1.h"
#include "engine/core/NullEngine.h"
#include "engine/core/SingleInstance.h"
#include "foundation/ErrorLog.h"
#include "graphics/SystemFontCache.h"
#include "platform/GlyphRasterizer.h"
#include "platform/InstanceLock.h"
#include "platform/posix/SystemClock.h"
#include "platform/sdl/SdlWindow.h"

int main(int argc, char** argv) {
  namespace fs = std::filesystem;
  auto lock = kel::platform::MakeFileInstanceLock();
  if (!kel::AcquireSingleInstance(*lock, argc > 0 ? argv[0] : "kelplayer")) return 0;  // another copy runs

  std::error_code ec;
  fs::path root = argc > 1 ? fs::path(argv[1]) : fs::current_path(ec);
  if (!fs::is_directory(root, ec)) {
    std::fprintf(stderr, "kelplayer: %s is not a folder\n", root.c_str());
    return 2;
  }
  kel::SetErrorLogFolder(root);

  kel::platform::SystemClock clock;
  kel::platform::SdlWindow window;
  if (!window.Open(640, 480)) {
    if (window.NoDisplay()) {
      std::fprintf(stderr, "kelplayer: no display: set DISPLAY or WAYLAND_DISPLAY, or use kelrun for headless runs\n");
    } else {
      std::fprintf(stderr, "kelplayer: cannot open a window\n");
    }
    return 1;
  }
  kel::GlyphCache().SetRasterizer(kel::platform::MakeFontconfigRasterizer());
  kel::TForm1 form(window, clock, std::make_unique<kel::NullEngine>(window, clock));
  return form.Run();
}
