/*
 * Reports display and sound device facts from SDL and converts the names to CP932. Each query
 * brings up the SDL subsystem it needs only for its own duration, through a scoped guard. CPU,
 * memory and drive facts still come from PosixSystemInfo.
 */
#include "platform/sdl/SdlSystemInfo.h"

#include <SDL.h>

#include "platform/Cp932.h"

namespace kel::platform {

namespace {

// Holds an SDL subsystem for the length of one query (SDL counts the holders).
class SubsystemHold {
 public:
  // ok_ records whether the init succeeded, so the destructor releases only a subsystem this guard
  // actually took.
  explicit SubsystemHold(Uint32 flags) : flags_(flags), ok_(SDL_InitSubSystem(flags) == 0) {}
  ~SubsystemHold() {
    if (ok_) SDL_QuitSubSystem(flags_);
  }
  // Copying is deleted so that one successful init cannot be released twice.
  SubsystemHold(const SubsystemHold&) = delete;
  SubsystemHold& operator=(const SubsystemHold&) = delete;
  bool ok() const { return ok_; }

 private:
  Uint32 flags_;
  bool ok_;
};

}  // namespace

std::optional<DisplayFacts> SdlSystemInfo::Display(int index) {
  SubsystemHold video(SDL_INIT_VIDEO);
  // The index is checked after video is up, because SDL can only count displays then.
  if (!video.ok() || index < 0 || index >= SDL_GetNumVideoDisplays()) return std::nullopt;
  DisplayFacts display;
  if (const char* name = SDL_GetDisplayName(index)) display.name = Utf8ToCp932(name);
  SDL_DisplayMode mode{};
  if (SDL_GetDesktopDisplayMode(index, &mode) == 0) {
    display.width = mode.w;
    display.height = mode.h;
    display.bitsPerPixel = static_cast<int>(SDL_BITSPERPIXEL(mode.format));
    // SDL gives 0 for an unknown refresh rate; that is reported as -1. If the desktop mode cannot
    // be read, all mode fields keep their defaults.
    display.refresh = mode.refresh_rate > 0 ? mode.refresh_rate : -1;
  }
  return display;
}

std::optional<std::string> SdlSystemInfo::SoundDevice(int index) {
  SubsystemHold audio(SDL_INIT_AUDIO);
  if (!audio.ok() || index < 0) return std::nullopt;
  // The 0 argument selects output devices, not capture devices.
  int count = SDL_GetNumAudioDevices(0);
  if (index < count) {
    if (const char* name = SDL_GetAudioDeviceName(index, 0)) return Utf8ToCp932(name);
  }
  // Some back ends cannot list their devices; the driver stands for the default one.
  if (index == 0 && count <= 0) {
    // Past this point, any index above 0 gives nullopt when SDL lists no devices.
    if (const char* driver = SDL_GetCurrentAudioDriver()) return Utf8ToCp932(driver);
  }
  return std::nullopt;
}

}  // namespace kel::platform
