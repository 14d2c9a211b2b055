/*
 * Maps POSIX locale names to Windows language ids through a fixed table, and finds the user's
 * special folders from environment variables, the text of user-dirs.dirs and default names under
 * the home folder. Neither function reads the environment or a file itself: variables arrive only
 * through the lookup callback, and the user-dirs.dirs text comes in as an argument.
 */
#include "platform/Desktop.h"

#include <array>

#include "platform/AsciiLower.h"

namespace kel::platform {

namespace {

struct LanguageEntry {
  std::string_view language, region;  // region "" is the language's default
  uint16_t id;
};

// A language's first region-less entry is its fallback, and an exact language-and-region entry
// anywhere in the table wins over it, so ("ko","kr") still matches although it is listed late.
constexpr std::array<LanguageEntry, 36> kLanguages = {{
    {"ja", "", 0x0411},   {"en", "", 0x0409},   {"en", "gb", 0x0809}, {"en", "au", 0x0C09}, {"en", "ca", 0x1009},
    {"zh", "", 0x0804},   {"zh", "tw", 0x0404}, {"zh", "hk", 0x0C04}, {"zh", "sg", 0x1004}, {"ko", "", 0x0412},
    {"de", "", 0x0407},   {"de", "at", 0x0C07}, {"de", "ch", 0x0807}, {"fr", "", 0x040C},   {"fr", "ca", 0x0C0C},
    {"fr", "be", 0x080C}, {"es", "", 0x0C0A},   {"es", "mx", 0x080A}, {"it", "", 0x0410},   {"pt", "", 0x0816},
    {"pt", "br", 0x0416}, {"ru", "", 0x0419},   {"nl", "", 0x0413},   {"sv", "", 0x041D},   {"pl", "", 0x0415},
    {"fi", "", 0x040B},   {"da", "", 0x0406},   {"nb", "", 0x0414},   {"no", "", 0x0414},   {"cs", "", 0x0405},
    {"hu", "", 0x040E},   {"tr", "", 0x041F},   {"el", "", 0x0408},   {"th", "", 0x041E},   {"ko", "kr", 0x0412},
    {"uk", "", 0x0422},
}};

constexpr uint16_t kEnglishUS = 0x0409;

// The user folders of user-dirs.dirs ("XDG_DOCUMENTS_DIR") and where they are by default.
struct UserFolder {
  const char* key;
  const char* fallback;  // under the home folder
};

// Two numbers lead to each of the desktop and documents folders; any number not listed has no user
// folder.
std::optional<UserFolder> UserFolderOf(int id) {
  switch (id) {
    case 0x00:  // the desktop
    case 0x10: return UserFolder{"XDG_DESKTOP_DIR", "Desktop"};
    case 0x05:  // my documents
    case 0x2E: return UserFolder{"XDG_DOCUMENTS_DIR", "Documents"};
    case 0x0D: return UserFolder{"XDG_MUSIC_DIR", "Music"};
    case 0x0E: return UserFolder{"XDG_VIDEOS_DIR", "Videos"};
    case 0x15: return UserFolder{"XDG_TEMPLATES_DIR", "Templates"};
    case 0x27: return UserFolder{"XDG_PICTURES_DIR", "Pictures"};
    default: return std::nullopt;
  }
}

// The value of a KEY="$HOME/x" line of user-dirs.dirs, with $HOME filled in; empty when absent.
std::string UserDirsValue(std::string_view text, std::string_view key, const std::string& home) {
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    start = end + 1;
    // Only the first line naming the key counts, even when its value is neither $HOME-based nor
    // absolute; a key not followed directly by '=' is a different key and is skipped.
    if (!line.starts_with(key) || line.substr(key.size(), 1) != "=") continue;
    std::string_view value = line.substr(key.size() + 1);
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
    // With home "/home/u", the value "$HOME/Music" gives "/home/u/Music".
    if (value.starts_with("$HOME")) return home + std::string(value.substr(5));
    if (value.starts_with("/")) return std::string(value);
    return {};
  }
  return {};
}

}  // namespace

uint16_t LanguageIdOfLocale(std::string_view locale) {
  // language[_REGION][.codeset][@modifier]
  locale = locale.substr(0, locale.find_first_of(".@"));
  const size_t underscore = locale.find('_');
  const std::string language = AsciiLower(locale.substr(0, underscore));
  const std::string region = underscore == std::string_view::npos ? "" : AsciiLower(locale.substr(underscore + 1));
  // "en_NZ.UTF-8" is cut to "en" and "nz"; with no ("en","nz") entry the ("en","") entry answers,
  // while "C" matches no language at all and gets English (United States).
  uint16_t fallback = kEnglishUS;
  bool known = false;
  for (const LanguageEntry& e : kLanguages) {
    if (e.language != language) continue;
    if (e.region == region) return e.id;
    if (e.region.empty() && !known) fallback = e.id, known = true;
  }
  return fallback;
}

std::optional<std::filesystem::path> SpecialFolderOf(int id, const std::function<std::string(const char*)>& lookup,
                                                     std::string_view userDirs) {
  const std::string home = lookup("HOME");
  // Without an absolute HOME no folder is given, not even one that has its own absolute variable.
  if (home.empty() || home[0] != '/') return std::nullopt;
  // An XDG base folder: its variable when absolute, else its place under the home folder.
  auto base = [&](const char* variable, const char* fallback) {
    const std::string value = lookup(variable);
    return std::filesystem::path(!value.empty() && value[0] == '/' ? value : home + "/" + fallback);
  };
  switch (id) {
    case 0x28: return std::filesystem::path(home);                // the profile
    case 0x1A: return base("XDG_CONFIG_HOME", ".config");        // roaming application data
    case 0x1C: return base("XDG_DATA_HOME", ".local/share");     // local application data
    // The data folder's fonts subfolder: $XDG_DATA_HOME/fonts, or home/.local/share/fonts when
    // that variable is unset or relative.
    case 0x14: return base("XDG_DATA_HOME", ".local/share") / "fonts";
    case 0x20: return base("XDG_CACHE_HOME", ".cache");          // the internet cache
    default: break;
  }
  const std::optional<UserFolder> folder = UserFolderOf(id);
  if (!folder) return std::nullopt;
  // A user folder tries, in order, an absolute variable named by its key, then the user-dirs.dirs
  // entry, then its default name under home.
  if (std::string value = lookup(folder->key); !value.empty() && value[0] == '/') return std::filesystem::path(value);
  if (std::string value = UserDirsValue(userDirs, folder->key, home); !value.empty()) return std::filesystem::path(value);
  return std::filesystem::path(home) / folder->fallback;
}

}  // namespace kel::platform
