#pragma once
// What the desktop session offers the scripts' "misc" object: the program's arguments,
// the working folder, the local time, the language, the user's special folders, and
// opening a file or address with the desktop's own handler.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kel::platform {

struct LocalTime {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
};

class Desktop {
 public:
  virtual ~Desktop() = default;
  // The program's arguments after its name, as given.
  virtual std::vector<std::string> Arguments() = 0;
  virtual std::filesystem::path CurrentFolder() = 0;
  virtual LocalTime Now() = 0;
  // Windows language ids (primary language in the low 10 bits, sub-language above) of the
  // system's and the user's locale.
  virtual uint16_t SystemLanguage() = 0;
  virtual uint16_t UserLanguage() = 0;
  // The folder of a shell special-folder number; nullopt for one this desktop has not.
  virtual std::optional<std::filesystem::path> SpecialFolder(int id) = 0;
  // Hands a host path or an address to the desktop's opener, with no shell between;
  // false when it cannot be started.
  virtual bool Open(std::string_view target) = 0;
};

// The language id of a POSIX locale name ("ja_JP.UTF-8", "en_GB", "C"); English (United
// States) for "C", "POSIX" and any locale the table does not know.
uint16_t LanguageIdOfLocale(std::string_view locale);

// The XDG user folder of a special-folder number: `lookup` answers environment variables
// ("HOME", "XDG_CONFIG_HOME", ...); userDirs is the text of user-dirs.dirs (may be empty).
std::optional<std::filesystem::path> SpecialFolderOf(int id, const std::function<std::string(const char*)>& lookup,
                                                     std::string_view userDirs);

}  // namespace kel::platform
