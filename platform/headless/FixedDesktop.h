#pragma once
// A desktop with fixed answers for headless runs and tests: given arguments, folder,
// time and locale; special folders under a given home; openings recorded, never started.

#include <string>
#include <vector>

#include "platform/Desktop.h"

namespace kel::platform {

class FixedDesktop : public Desktop {
 public:
  struct Facts {
    std::vector<std::string> arguments;
    std::filesystem::path currentFolder;
    std::filesystem::path home;  // special folders go under it; empty: none
    LocalTime now{2000, 1, 1, 0, 0, 0};
    std::string locale = "ja_JP.UTF-8";
    std::string userDirs;  // the text of a user-dirs.dirs that places the user folders
  };
  explicit FixedDesktop(Facts facts) : facts_(std::move(facts)) {}

  std::vector<std::string> Arguments() override { return facts_.arguments; }
  std::filesystem::path CurrentFolder() override { return facts_.currentFolder; }
  LocalTime Now() override { return facts_.now; }
  uint16_t SystemLanguage() override { return LanguageIdOfLocale(facts_.locale); }
  uint16_t UserLanguage() override { return LanguageIdOfLocale(facts_.locale); }
  std::optional<std::filesystem::path> SpecialFolder(int id) override;
  bool Open(std::string_view target) override;

  // Every target handed to Open, in order.
  const std::vector<std::string>& Opened() const { return opened_; }

 private:
  Facts facts_;
  std::vector<std::string> opened_;
};

}  // namespace kel::platform
