#include "commands/MiscCommands.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "commands/CommandFields.h"
#include "commands/TextDialogCommands.h"
#include "engine/interpreter/CommandCode.h"
#include "engine/interpreter/KelScript.h"
#include "engine/interpreter/ScriptServices.h"
#include "foundation/CaseFold.h"
#include "foundation/Checksum.h"
#include "foundation/ErrorLog.h"
#include "foundation/KelPath.h"
#include "foundation/Scrambler.h"
#include "foundation/TextRoutines.h"
#include "platform/Clock.h"
#include "platform/ConfinedWrites.h"
#include "platform/Cp932.h"
#include "platform/Desktop.h"
#include "platform/GameFileSystem.h"

namespace kel {

namespace {

using namespace misc_messages;

// The special folders "ptof" may write into besides the game's own: the user's documents,
// not the home folder or the programs' settings.
constexpr int kWritableFolders[] = {0x00, 0x05, 0x0D, 0x0E, 0x10, 0x15, 0x27, 0x2E};

// A host path as scripts see it: CP932, with the "\" they join names with.
std::string FolderText(const std::filesystem::path& path) { return platform::Utf8ToCp932(path.string()) + "\\"; }

// A host path from script text that begins with "/" (from "gcd" or "gsf"); nullopt for a
// name of the game's own folder.
std::optional<std::filesystem::path> HostPath(std::string_view text) {
  std::string utf8 = platform::Cp932ToUtf8(text);
  std::replace(utf8.begin(), utf8.end(), '\\', '/');
  if (utf8.empty() || utf8[0] != '/') return std::nullopt;
  return std::filesystem::path(utf8).lexically_normal();
}

// The path without the separators that end it ("/home/me/" names the folder "/home/me").
std::filesystem::path WithoutTrailingSeparator(std::filesystem::path path) {
  while (!path.has_filename() && path.has_relative_path()) path = path.parent_path();
  return path;
}

// Whether path lies strictly below folder (both absolute).
bool IsUnder(const std::filesystem::path& path, const std::filesystem::path& folder) {
  const std::filesystem::path below = WithoutTrailingSeparator(path.lexically_normal())
                                          .lexically_relative(WithoutTrailingSeparator(folder.lexically_normal()));
  return !below.empty() && below != "." && *below.begin() != "..";
}

// Where a copy out of the game may land: a user folder, resolved, and the target's parts below it.
struct UserFolderTarget {
  std::filesystem::path folder;
  std::vector<std::string> parts;
};

// The user folder the host path lies in, compared as resolved folders (made when missing);
// nullopt when none takes it. A folder that is the home folder or holds it is none (a user folder that has gone missing
// is set to the home folder itself), and nothing whose name begins with "." is written below one:
// those are the programs' own files and settings.
std::optional<UserFolderTarget> UserFolderOf(platform::Desktop& desktop, const std::filesystem::path& target) {
  std::error_code error;
  const std::optional<std::filesystem::path> profile = desktop.SpecialFolder(0x28);
  if (!profile) return std::nullopt;
  const std::filesystem::path home = std::filesystem::canonical(*profile, error);
  if (error) return std::nullopt;
  for (int id : kWritableFolders) {
    const std::optional<std::filesystem::path> folder = desktop.SpecialFolder(id);
    if (!folder) continue;
    // Resolved as far as it exists: a user folder not made yet is made for the copy.
    const std::filesystem::path resolved = std::filesystem::weakly_canonical(*folder, error);
    if (error || resolved == home || IsUnder(home, resolved)) continue;
    for (const std::filesystem::path& base : {*folder, resolved}) {
      if (!IsUnder(target, base)) continue;
      UserFolderTarget chosen{resolved, {}};
      const std::filesystem::path below =
          target.lexically_normal().lexically_relative(WithoutTrailingSeparator(base.lexically_normal()));
      for (const std::filesystem::path& part : below) {
        std::string name = part.string();
        if (name.empty() || name[0] == '.') return std::nullopt;  // a folder's name, or a hidden one
        chosen.parts.push_back(std::move(name));
      }
      std::filesystem::create_directories(resolved, error);
      return chosen;
    }
  }
  return std::nullopt;
}

// A web page or a mail address: the desktop hands these to a browser or a mail program. Any
// other scheme ("file:", "steam:", ...) may start programs, so it is none.
bool IsWebAddress(std::string_view text) {
  const std::string lower = AnsiLowerCase(text.substr(0, 8));
  const bool web = lower.starts_with("http://") || lower.starts_with("https://") || lower.starts_with("mailto:");
  return web && std::none_of(text.begin(), text.end(), [](char c) {
           const auto b = static_cast<unsigned char>(c);
           return b < 0x20 || b == 0x7F;
         });
}

// A file the desktop's opener would run rather than show: marked executable, a launcher, or a
// Windows program (run by whatever the user set up for them). A game ships manuals, not these.
bool IsProgramFile(const std::filesystem::path& path) {
  std::error_code error;
  const auto exec = std::filesystem::perms::owner_exec | std::filesystem::perms::group_exec |
                    std::filesystem::perms::others_exec;
  if ((std::filesystem::status(path, error).permissions() & exec) != std::filesystem::perms::none) return true;
  static constexpr std::string_view kRun[] = {".desktop", ".exe", ".com", ".bat", ".cmd", ".msi",
                                              ".scr", ".pif", ".lnk", ".jar", ".appimage"};
  const std::string extension = AnsiLowerCase(path.extension().string());
  return std::find(std::begin(kRun), std::end(kRun), extension) != std::end(kRun);
}

// The file of the game a name or host path stands for, with every link resolved; nullopt when it
// is no regular file inside the game folder, or one the opener would run.
std::optional<std::filesystem::path> GameFileOf(const platform::GameFileSystem* files, std::string_view target) {
  if (!files) return std::nullopt;
  std::optional<std::filesystem::path> path = HostPath(target);
  if (!path) path = files->Resolve(target);
  if (!path) return std::nullopt;
  std::error_code error;
  const std::filesystem::path resolved = std::filesystem::canonical(*path, error);
  if (error || !std::filesystem::is_regular_file(resolved, error)) return std::nullopt;
  const std::filesystem::path root = std::filesystem::canonical(files->Root(), error);
  if (error || !IsUnder(resolved, root) || IsProgramFile(resolved)) return std::nullopt;
  return resolved;
}

}  // namespace

bool MiscObjectCommand(TKelScript& script, uint32_t code, ScriptParams& params, TKelObjectDataCustom&) {
  CommandFields f(script, params);
  const ScriptServices* services = script.Services();
  platform::Desktop* desktop = services ? services->desktop : nullptr;
  platform::GameFileSystem* files = script.Files();
  auto clear = [&script] { script.ClearResults(); };
  auto answerInt = [&script](int index, int32_t value) { script.SetVarInt("ResultInt", index, value); };
  auto answerText = [&script](std::string_view text) { script.SetVarStr("ResultStr", 0, text); };
  switch (code) {
    case Cmd("tgt"):
      clear();
      answerInt(0, services && services->clock ? static_cast<int32_t>(services->clock->NowMs()) : 0);
      return true;
    case Cmd("now"):
    case Cmd("?now"): {
      clear();
      if (!desktop) return true;
      const platform::LocalTime t = desktop->Now();
      const int parts[] = {t.year, t.month, t.day, t.hour, t.minute, t.second};
      for (int i = 0; i < 6; ++i) answerInt(i, parts[i]);
      return true;
    }
    case Cmd("lng"):
    case Cmd("?lng"): {
      // These keep the results they find.
      const uint16_t system = desktop ? desktop->SystemLanguage() : 0x0409;
      const uint16_t user = desktop ? desktop->UserLanguage() : 0x0409;
      answerInt(0, system & 0x3FF);
      answerInt(1, system >> 10);
      answerInt(2, user & 0x3FF);
      answerInt(3, user >> 10);
      return true;
    }
    case Cmd("prm"): {
      clear();
      const std::vector<std::string> arguments = desktop ? desktop->Arguments() : std::vector<std::string>{};
      answerInt(0, static_cast<int32_t>(arguments.size()));
      for (size_t i = 0; i < arguments.size() && i < 16; ++i)
        script.SetVarStr("ResultStr", static_cast<int>(i), platform::Utf8ToCp932(arguments[i]));
      return true;
    }
    case Cmd("gcd"):
      clear();
      answerText(desktop ? FolderText(desktop->CurrentFolder()) : "\\");
      return true;
    case Cmd("exp"):
    case Cmd("efn"):
    case Cmd("efe"): {
      const std::string path = f.Text(1);
      if (f.Failed()) return true;
      clear();
      answerText(code == Cmd("exp") ? ExtractFilePath(path) : code == Cmd("efn") ? ExtractFileName(path) : ExtractFileExt(path));
      return true;
    }
    case Cmd("cfe"): {
      const std::string path = f.Text(1), ext = f.Text(2);
      if (f.Failed()) return true;
      clear();
      answerText(ChangeFileExt(path, ext));
      return true;
    }
    case Cmd("gsf"): {
      const int32_t id = f.Int(1);
      if (f.Failed()) return true;
      clear();
      const std::optional<std::filesystem::path> folder = desktop ? desktop->SpecialFolder(id) : std::nullopt;
      answerText(folder ? FolderText(*folder) : "\\");
      return true;
    }
    case Cmd("gfe"): {
      const std::string name = f.Text(1);
      if (f.Failed()) return true;
      clear();
      std::error_code error;
      bool found = false;
      if (const std::optional<std::filesystem::path> host = HostPath(name)) found = std::filesystem::is_regular_file(*host, error);
      else found = files && !name.empty() && files->IsFile(name);
      if (found) answerInt(0, 1);
      return true;
    }
    case Cmd("exct"): {
      const std::string target = f.Text(1);
      f.Text(2);  // the desktop's opener takes no parameters
      if (f.Failed() || !desktop || target.empty()) return true;
      // A game opens its web page or a file it ships (a manual), nothing else.
      if (IsWebAddress(target)) {
        desktop->Open(platform::Cp932ToUtf8(target));
      } else if (const std::optional<std::filesystem::path> file = GameFileOf(files, target)) {
        desktop->Open(file->string());
      } else {
        LogWarning("\\exct: " + target + " is neither a web address nor a file of the game: not opened");
      }
      return true;
    }
    case Cmd("ptof"): {
      const std::string name = f.Text(1), target = f.Text(2);
      if (f.Failed()) return true;
      TKelScript& root = script.GetRootScript();
      const std::string found = name.empty() ? std::string() : root.SearchPath().FindFile(name, false, true);
      std::string bytes;
      if (found.empty() || !root.ReadDataFile(found, bytes)) {
        LogError(kDataFileMissing);
        return true;
      }
      platform::WriteOutcome outcome = platform::WriteOutcome::kFailed;
      std::string why;
      if (const std::optional<std::filesystem::path> host = HostPath(target)) {
        // Outside the game folder only the user's document folders take files.
        const std::optional<UserFolderTarget> chosen = desktop ? UserFolderOf(*desktop, *host) : std::nullopt;
        outcome = chosen ? platform::WriteFileBelow(chosen->folder, chosen->parts, bytes, &why)
                         : platform::WriteOutcome::kRefused;
      } else if (files && !target.empty()) {
        // The game folder's own writes log why they failed: one warning is enough.
        files->WriteFile(target, bytes);
        return true;
      }
      if (outcome == platform::WriteOutcome::kRefused)
        LogWarning("\\ptof: " + target + " is outside the folders a game may write to: not written");
      else if (outcome == platform::WriteOutcome::kFailed)
        LogWarning("\\ptof: " + target + " could not be written" + (why.empty() ? "" : ": " + why));
      return true;
    }
    case Cmd("crc"): {
      const std::string text = f.Text(1);
      if (f.Failed()) return true;
      clear();
      answerText(Crc16Hex(text.data(), text.size()));
      return true;
    }
    case Cmd("code"): {
      const std::string text = f.Text(1);
      const bool decode = !f.Empty(2) && f.Int(2) != 0;
      if (f.Failed()) return true;
      clear();
      answerText(decode ? CipherName(HexTextConvert(text, true), true, kMiscCipherKey)
                        : HexTextConvert(CipherName(text, false, kMiscCipherKey), false));
      return true;
    }
    case Cmd("id"):
      clear();
      answerText(MakeUniqueId());
      return true;
    case Cmd("info"): {
      const std::string key = f.Text(1);
      if (f.Failed()) return true;
      clear();
      // The built-in library already answers the memory and drive sizes in whole
      // megabytes, which is what scripts get.
      answerText(services && services->querySystemInfo ? services->querySystemInfo(key) : std::string());
      return true;
    }
    case Cmd("glpk"): {
      const int32_t slot = f.Int(1);
      if (f.Failed()) return true;
      clear();
      if (slot >= 0 && slot < 16 && services && services->packSlotMounted && services->packSlotMounted(slot)) answerInt(0, 1);
      return true;
    }
    default: return false;
  }
}

}  // namespace kel
