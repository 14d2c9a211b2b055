// kelpack: writes the archives the player reads and reads them back through the player's
// own reader.
//   kelpack create [--format 1|2|3] [--compress] [--cipher MODE] [--hash] [--fold mbcs|ansi] OUT.pack SRC_DIR
//   kelpack create-id [--compress] OUT SRC_DIR        (identifier archive, IDs = entry names)
//   kelpack list [--fold mbcs|ansi] ARCHIVE
//   kelpack extract [--fold mbcs|ansi] ARCHIVE NAME [OUT]
// Entry names are the paths under SRC_DIR with "\" separators, in CP932 inside the archive
// and UTF-8 on the command line and in listings. Names are found by their folded form, so
// they fold as the game will fold them: "mbcs" lowers ASCII only, "ansi" also full-width,
// Greek and Cyrillic capitals. create takes the mode from the game's own settings
// ("System\etc\Game.dat" under SRC_DIR, "OldFilePackMBCSMode") unless --fold gives it.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <exception>
#include <string>
#include <vector>

#include "foundation/CaseFold.h"
#include "foundation/FilePack.h"
#include "foundation/HashFilePack.h"
#include "foundation/SystemData.h"
#include "platform/AsciiLower.h"
#include "platform/Cp932.h"
#include "platform/GameFileSystem.h"
#include "tools/ArchiveWriter.h"
#include "tools/ScriptCheck.h"
#include "tools/ToolOutput.h"

namespace {

using namespace kel;

const char kUsage[] =
    "usage: kelpack create [--format 1|2|3] [--compress] [--cipher MODE] [--hash] [--fold mbcs|ansi] OUT.pack "
    "SRC_DIR\n"
    "       kelpack create-id [--compress] OUT SRC_DIR\n"
    "       kelpack list [--fold mbcs|ansi] ARCHIVE\n"
    "       kelpack extract [--fold mbcs|ansi] ARCHIVE NAME [OUT]\n"
    "\n"
    "create packs every file under SRC_DIR; an entry's name is its path under SRC_DIR with \"\\\"\n"
    "separators (\"System\\etc\\Game.dat\", \"StartUp.s\"), CP932 inside the archive. The player\n"
    "mounts GameData/data0.pack ... data15.pack of the game folder (a higher number wins) and\n"
    "reads its scripts (\".s\", CP932 text with CR LF line ends) only from them; create warns of\n"
    "another archive name and of a script that is not CP932, and writes the archive all the same.\n"
    "  --format    archive version (default 3)\n"
    "  --compress  byte-pair compress each entry\n"
    "  --cipher    0 none (default), 2 or 3 the generator ciphers, any other the block scrambler\n"
    "  --hash      also write the \".hash\" companion that lists the names\n"
    "  --fold      how names compare: mbcs lowers ASCII only, ansi also full-width, Greek and\n"
    "              Cyrillic capitals (default: as SRC_DIR's System\\etc\\Game.dat says by\n"
    "              OldFilePackMBCSMode)\n"
    "create-id writes an identifier archive whose IDs are the entry names. list prints each entry\n"
    "and its size; extract writes one entry (NAME in either separator) to OUT or standard output.\n";

int Usage(std::FILE* to = stderr, int status = 2) {
  std::fputs(kUsage, to);
  return status;
}

int Fail(const std::string& message) {
  std::fprintf(stderr, "kelpack: %s\n", message.c_str());
  return 1;
}

bool ParseNumber(const char* text, long max, long& out) {
  char* end = nullptr;
  out = std::strtol(text, &end, 10);
  return *text && !*end && out >= 0 && out <= max;
}

// "--fold MODE" at args[i]: sets the folding mode and steps over the value.
bool TakeFold(const std::vector<std::string>& args, size_t& i, bool& given) {
  if (args[i] != "--fold" || i + 1 >= args.size()) return false;
  if (args[i + 1] == "mbcs") {
    SetMultiByteNames(true);
  } else if (args[i + 1] == "ansi") {
    SetMultiByteNames(false);
  } else {
    return false;
  }
  given = true;
  ++i;
  return true;
}

// The game's folding mode from its settings under the source folder, when it has them.
void FoldLikeTheGame(const std::string& src) {
  platform::GameFileSystem files(src);
  std::string bytes;
  if (!files.ReadFile(kGameSettingsFile, bytes)) return;
  TSystemData settings;
  MemoryStream stream(std::move(bytes));
  ReadGameSettings(settings, &stream);
  SetMultiByteNames(!settings.OldFilePackMBCSMode);
}

// What would make the game fail quietly later: a name the player does not mount, and
// scripts it would read as garbage. Warnings only; the archive is written all the same.
void WarnAuthor(const std::string& out, const std::vector<tools::ArchiveEntry>& entries) {
  const std::string name = platform::AsciiLower(std::filesystem::path(out).filename().string());
  bool mounted = false;
  for (int n = 0; n < 16 && !mounted; ++n) mounted = name == "data" + std::to_string(n) + ".pack";
  if (!mounted) {
    std::fprintf(stderr,
                 "kelpack: warning: the player mounts only GameData/data0.pack ... data15.pack; it will not "
                 "mount %s\n",
                 out.c_str());
  }
  for (const tools::ArchiveEntry& e : entries) {
    if (e.name.size() < 2 || platform::AsciiLower(e.name.substr(e.name.size() - 2)) != ".s") continue;
    const std::string fault = tools::Cp932ScriptFault(e.data);
    if (!fault.empty()) {
      std::fprintf(stderr, "kelpack: warning: %s: %s\n", platform::Cp932ToUtf8(e.name).c_str(), fault.c_str());
    }
  }
}

int Create(std::vector<std::string> args, bool idArchive) {
  tools::ArchiveOptions options;
  bool foldGiven = false;
  size_t i = 0;
  for (; i < args.size() && args[i].rfind("--", 0) == 0; ++i) {
    long n = 0;
    if (!idArchive && TakeFold(args, i, foldGiven)) {
      continue;
    } else if (args[i] == "--compress") {
      options.compress = true;
    } else if (!idArchive && args[i] == "--hash") {
      options.hashCompanion = true;
    } else if (!idArchive && args[i] == "--format" && i + 1 < args.size() && ParseNumber(args[i + 1].c_str(), 3, n) && n >= 1) {
      options.version = static_cast<int>(n);
      ++i;
    } else if (!idArchive && args[i] == "--cipher" && i + 1 < args.size() &&
               ParseNumber(args[i + 1].c_str(), 0xFFFFFFFFL, n)) {
      options.cipherMode = static_cast<uint32_t>(n);
      ++i;
    } else {
      return Usage();
    }
  }
  if (args.size() - i != 2) return Usage();
  const std::string out = args[i], src = args[i + 1];
  if (!idArchive && !foldGiven) FoldLikeTheGame(src);
  auto entries = tools::CollectEntries(src);
  if (!idArchive) WarnAuthor(out, entries);
  if (idArchive) {
    if (!platform::WriteHostFileAtomic(out, tools::BuildIdArchive(entries, options.compress))) {
      return Fail(tools::CannotWrite(out));
    }
  } else {
    tools::WriteArchiveFiles(out, entries, options);
  }
  return 0;
}

// Through the hash companion as the player reads it, so that a broken one is refused here too.
int List(const std::string& archive) {
  THashFilePack hashed(archive, true);
  TFilePack* pack = hashed.Pack();
  if (!pack || hashed.Failed() || pack->Failed() || pack->Version() == 0) {
    return Fail("not a readable archive: " + archive);
  }
  for (uint32_t i = 0; i < pack->Count(); ++i) {
    std::printf("%s\t%u\n", platform::Cp932ToUtf8(pack->Names()[i]).c_str(), pack->Entries()[i].size);
  }
  return 0;
}

int Extract(const std::string& archive, const std::string& name, const char* out) {
  THashFilePack pack(archive, true);
  if (!pack.Pack() || pack.Failed()) return Fail("not a readable archive: " + archive);
  pack.Pack()->ChecksumErrorProc = [](const std::string& entry) {
    std::fprintf(stderr, "kelpack: checksum mismatch in %s\n", platform::Cp932ToUtf8(entry).c_str());
  };
  // "/" is taken for "\\" (no CP932 trail byte is a "/").
  std::string entryName = platform::Utf8ToCp932(name);
  std::replace(entryName.begin(), entryName.end(), '/', '\\');
  if (!pack.Exists(entryName)) return Fail("no entry " + name);
  auto stream = pack.OpenEntry(entryName);
  if (!stream) return Fail("entry cannot be read: " + name);
  const std::string& bytes = stream->Bytes();
  if (out) {
    if (!platform::WriteHostFileAtomic(out, bytes)) return Fail(tools::CannotWrite(out));
  } else if (std::fwrite(bytes.data(), 1, bytes.size(), stdout) != bytes.size()) {
    return Fail("cannot write the entry");
  }
  return 0;
}

int Run(int argc, char** argv) {
  if (argc < 2) return Usage();
  const std::string command = argv[1];
  if (command == "--help" || command == "-h") return Usage(stdout, 0);
  std::vector<std::string> args(argv + 2, argv + argc);
  if (command == "create") return Create(args, false);
  if (command == "create-id") return Create(args, true);
  if (command == "list" || command == "extract") {
    bool given = false;
    for (size_t i = 0; i < args.size(); ++i) {
      if (args[i] != "--fold") continue;
      size_t at = i;
      if (!TakeFold(args, at, given)) return Usage();
      args.erase(args.begin() + static_cast<std::ptrdiff_t>(i), args.begin() + static_cast<std::ptrdiff_t>(i) + 2);
      break;
    }
  }
  if (command == "list" && args.size() == 1) return List(args[0]);
  if (command == "extract" && (args.size() == 2 || args.size() == 3)) {
    return Extract(args[0], args[1], args.size() == 3 ? args[2].c_str() : nullptr);
  }
  return Usage();
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return Run(argc, argv);
  } catch (const tools::ArchiveWriteError& e) {
    return Fail(e.what());
  } catch (const std::filesystem::filesystem_error& e) {
    return Fail(e.what());
  } catch (const std::exception& e) {
    // Messages of the reader are CP932 texts of the system.
    return Fail(platform::Cp932ToUtf8(e.what()));
  }
}
