/*
 * Answers the desktop queries from the process environment and the C library, and opens targets by
 * starting xdg-open as a child process. Each child started by Open is kept in openers_ until Reap
 * collects it, which happens before each new Open and once more, without waiting, when the object
 * is destroyed.
 */
#include "platform/posix/PosixDesktop.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>

#include "platform/GameFileSystem.h"

extern char** environ;

namespace kel::platform {

namespace {

std::string Env(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

// The locale messages are shown in: LC_ALL, else LC_MESSAGES, else LANG.
std::string MessagesLocale() {
  // Empty variables count as unset; with none set the "C" locale is used.
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"})
    if (std::string value = Env(name); !value.empty()) return value;
  return "C";
}

}  // namespace

PosixDesktop::~PosixDesktop() { Reap(false); }

std::filesystem::path PosixDesktop::CurrentFolder() {
  std::error_code error;
  return std::filesystem::current_path(error);
}

LocalTime PosixDesktop::Now() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  // tm_year counts from 1900 and tm_mon from zero, so both are shifted to calendar numbers.
  return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec};
}

uint16_t PosixDesktop::SystemLanguage() {
  // The system's default: the locale the session was started with.
  const std::string lang = Env("LANG");
  return LanguageIdOfLocale(lang.empty() ? MessagesLocale() : lang);
}

uint16_t PosixDesktop::UserLanguage() { return LanguageIdOfLocale(MessagesLocale()); }

std::optional<std::filesystem::path> PosixDesktop::SpecialFolder(int id) {
  std::string config = Env("XDG_CONFIG_HOME");
  // XDG_CONFIG_HOME is used only when absolute; a missing user-dirs.dirs, or one over 64 KiB,
  // leaves the text empty for SpecialFolderOf.
  if (config.empty() || config[0] != '/') config = Env("HOME") + "/.config";
  std::string userDirs;
  ReadHostFile(std::filesystem::path(config) / "user-dirs.dirs", userDirs, uint64_t{1} << 16);
  return SpecialFolderOf(id, [](const char* name) { return Env(name); }, userDirs);
}

bool PosixDesktop::Open(std::string_view target) {
  Reap(false);
  if (target.empty()) return false;
  std::string program = "xdg-open", argument(target);
  char* argv[] = {program.data(), argument.data(), nullptr};
  pid_t pid = 0;
  // posix_spawnp searches PATH and passes the target as one argument, so no shell ever reads it.
  if (posix_spawnp(&pid, "xdg-open", nullptr, nullptr, argv, environ) != 0) return false;
  openers_.push_back(pid);
  return true;
}

void PosixDesktop::Reap(bool wait) {
  // Under WNOHANG waitpid answers 0 for a child still running, so only those stay; an ended child
  // or an error drops the pid.
  std::erase_if(openers_, [wait](pid_t pid) { return waitpid(pid, nullptr, wait ? 0 : WNOHANG) != 0; });
}

}  // namespace kel::platform
