// The desktop's language ids from locale names and its special folders from the XDG
// variables, user-dirs.dirs and the defaults under the home folder.

#include "platform/Desktop.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace kel::platform {
namespace {

// The country picks the variant (en_GB, pt_PT, de_AT). A known language with an unknown country
// falls back to its base id, as en_NZ does. The character set, the @ part and letter case are
// ignored, and C, POSIX, empty and unknown locales give 0x0409.
TEST(Desktop, LanguageIdsOfLocales) {
  const std::pair<const char*, uint16_t> cases[] = {
      {"ja_JP.UTF-8", 0x0411}, {"ja", 0x0411},       {"en_US.UTF-8", 0x0409}, {"en_GB.UTF-8@euro", 0x0809},
      {"en_NZ", 0x0409},       {"zh_TW.Big5", 0x0404}, {"zh_CN.GB18030", 0x0804}, {"pt_BR", 0x0416},
      {"pt_PT", 0x0816},       {"de_AT", 0x0C07},    {"C", 0x0409},           {"POSIX", 0x0409},
      {"", 0x0409},            {"xx_YY", 0x0409},    {"KO_kr.utf8", 0x0412},
  };
  for (auto [locale, id] : cases) EXPECT_EQ(LanguageIdOfLocale(locale), id) << locale;
}

TEST(Desktop, SpecialFoldersFollowXdg) {
  std::map<std::string, std::string> env = {{"HOME", "/home/u"}, {"XDG_CONFIG_HOME", "/cfg"},
                                            {"XDG_DATA_HOME", "relative/ignored"}, {"XDG_MUSIC_DIR", "/media/music"}};
  // An unset variable reads as an empty string.
  auto lookup = [&env](const char* name) { return env.count(name) ? env[name] : std::string(); };
  // $HOME is expanded, the absolute entry is used as written, and the relative XDG_PICTURES_DIR is
  // ignored in favour of the default under HOME.
  const std::string userDirs =
      "# written by xdg-user-dirs-update\n"
      "XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n"
      "XDG_DOCUMENTS_DIR=\"/data/docs\"\n"
      "XDG_PICTURES_DIR=\"relative\"\n";
  // The relative XDG_DATA_HOME is likewise ignored, so its id gets the default .local/share.
  const std::pair<int, const char*> cases[] = {
      {0x00, "/home/u/Schreibtisch"}, {0x10, "/home/u/Schreibtisch"}, {0x05, "/data/docs"},
      {0x0D, "/media/music"},         {0x27, "/home/u/Pictures"},     {0x0E, "/home/u/Videos"},
      {0x1A, "/cfg"},                 {0x1C, "/home/u/.local/share"}, {0x14, "/home/u/.local/share/fonts"},
      {0x28, "/home/u"},              {0x20, "/home/u/.cache"},
  };
  for (auto [id, path] : cases) {
    const auto folder = SpecialFolderOf(id, lookup, userDirs);
    ASSERT_TRUE(folder) << id;
    EXPECT_EQ(folder->string(), path) << id;
  }
  // These ids, a negative one and one out of range give no folder.
  for (int id : {0x24, 0x25, 0x26, -1, 9999}) EXPECT_FALSE(SpecialFolderOf(id, lookup, userDirs)) << id;
  // Without HOME no folder is given, not even one whose user-dirs entry is absolute.
  env.erase("HOME");
  EXPECT_FALSE(SpecialFolderOf(0x05, lookup, userDirs));
}

}  // namespace
}  // namespace kel::platform
