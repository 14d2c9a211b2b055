#pragma once
// The desktop of a Linux session: arguments as the program got them, the locale of the
// environment, the XDG user folders, and xdg-open started directly (no shell).

#include <sys/types.h>

#include <string>
#include <vector>

#include "platform/Desktop.h"

namespace kel::platform {

class PosixDesktop : public Desktop {
 public:
  explicit PosixDesktop(std::vector<std::string> arguments) : arguments_(std::move(arguments)) {}
  ~PosixDesktop() override;

  std::vector<std::string> Arguments() override { return arguments_; }
  std::filesystem::path CurrentFolder() override;
  LocalTime Now() override;
  uint16_t SystemLanguage() override;
  uint16_t UserLanguage() override;
  std::optional<std::filesystem::path> SpecialFolder(int id) override;
  bool Open(std::string_view target) override;

 private:
  // Collects the openers that have ended.
  void Reap(bool wait);

  std::vector<std::string> arguments_;
  std::vector<pid_t> openers_;
};

}  // namespace kel::platform
