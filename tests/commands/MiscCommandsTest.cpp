// The "misc" object through scripts on a fixed desktop: clock, date, language, arguments,
// file-name parts, folders, file existence, opening with the desktop, extracting a data
// file, checksums, the name cipher both ways, identifiers, system information and archives.

#include "commands/MiscCommands.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/Cp932.h"
#include "platform/headless/FixedDesktop.h"
#include "tests/commands/CommandRig.h"
#include "tests/support/TempDir.h"

namespace kel {
namespace {

using Objects = std::vector<std::pair<std::string, std::string>>;

struct MiscRig : test::CommandRig {
  explicit MiscRig(std::vector<std::string> arguments = {"-x", "demo"}, std::string userDirs = {})
      : test::CommandRig(Objects{{"misc", "m"}}, Objects{{"manual\\readme.txt", "read me\r\n"}}),
        desktop({std::move(arguments), "/games/kel", home.path(), {2024, 2, 29, 23, 5, 9}, "en_GB.UTF-8",
                 std::move(userDirs)}) {
    h.services.desktop = &desktop;
    h.services.querySystemInfo = [](std::string_view key) {
      return key == "MEM,TotalMemory" ? std::string("2047") : key == "OS,Name" ? std::string("Linux") : std::string();
    };
    h.services.packSlotMounted = [](int slot) { return slot == 0 || slot == 3; };
  }
  test::TempDir home;
  platform::FixedDesktop desktop;
};

TEST(MiscCommands, AnswersOfTheHost) {
  MiscRig rig;
  rig.Exec("m", "\\now");
  const int date[] = {2024, 2, 29, 23, 5, 9};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(rig.h.Int("ResultInt[" + std::to_string(i) + "]"), date[i]) << i;
  rig.Exec("m", "\\lng");
  EXPECT_EQ(rig.h.Int("ResultInt[0]"), 0x09);  // English
  EXPECT_EQ(rig.h.Int("ResultInt[1]"), 0x02);  // United Kingdom
  EXPECT_EQ(rig.h.Int("ResultInt[2]"), 0x09);
  EXPECT_EQ(rig.h.Int("ResultInt[3]"), 0x02);
  rig.Exec("m", "\\prm");
  EXPECT_EQ(rig.h.Int("ResultInt[0]"), 2);
  EXPECT_EQ(rig.h.Str("ResultStr[1]"), "demo");
  rig.Exec("m", "\\gcd");
  EXPECT_EQ(rig.h.Str("ResultStr[0]"), "/games/kel\\");
  rig.Exec("m", "\\gsf,5");
  EXPECT_EQ(rig.h.Str("ResultStr[0]"), (rig.home.path() / "Documents").string() + "\\");
  rig.Exec("m", "\\gsf,36");  // the Windows folder: none here
  EXPECT_EQ(rig.h.Str("ResultStr[0]"), "\\");
  rig.Exec("m", "\\info,\"MEM,TotalMemory\"");
  EXPECT_EQ(rig.h.Str("ResultStr[0]"), "2047");
  rig.Exec("m", "\\info,\"CPU,nothing\"");
  EXPECT_EQ(rig.h.Str("ResultStr[0]"), "");
  rig.h.clock.Advance(1234);
  const uint32_t now = rig.h.clock.NowMs();
  rig.Exec("m", "\\tgt");
  EXPECT_EQ(static_cast<uint32_t>(rig.h.Int("ResultInt[0]")), now);
  EXPECT_EQ(rig.h.FirstError(), "");
}

TEST(MiscCommands, TwentyArgumentsAnswerSixteen) {
  std::vector<std::string> arguments;
  for (int i = 0; i < 20; ++i) arguments.push_back(std::string(1, 'a').append(std::to_string(i)));
  MiscRig rig(arguments);
  rig.Exec("m", "\\prm");
  EXPECT_EQ(rig.h.Int("ResultInt[0]"), 20);
  EXPECT_EQ(rig.h.Str("ResultStr[15]"), "a15");
}

TEST(MiscCommands, TextAnswers) {
  const std::string doubleByte = platform::Utf8ToCp932("表\\ソ.txt");  // trail bytes 0x5C
  const std::string rows[][2] = {
      {"\\exp,\"C:\\games\\kel\\a.b.txt\"", "C:\\games\\kel\\"},
      {"\\exp,\"C:a.txt\"", "C:"},
      {"\\exp,\"a.txt\"", ""},
      {"\\efn,\"C:\\games\\kel\\a.b.txt\"", "a.b.txt"},
      {"\\efe,\"C:\\games\\kel\\a.b.txt\"", ".txt"},
      {"\\efe,\"C:\\games.d\\kel\"", ""},
      {"\\cfe,\"dir\\a.txt\",\".bak\"", "dir\\a.bak"},
      {"\\efn,\"" + doubleByte + "\"", platform::Utf8ToCp932("ソ.txt")},
      {"\\crc,\"\"", "0000"},
  };
  for (const auto& [line, expected] : rows) {
    MiscRig rig;
    rig.Exec("m", line);
    EXPECT_EQ(rig.h.FirstError(), "") << line;
    EXPECT_EQ(rig.h.Str("ResultStr[0]"), expected) << line;
  }
}

TEST(MiscCommands, CodeRoundTripsAndIdsAreNew) {
  MiscRig rig;
  const std::string text = platform::Utf8ToCp932("秘密のtext 123");
  rig.Exec("m", "\\code,\"" + text + "\"");
  const std::string coded = rig.h.Str("ResultStr[0]");
  EXPECT_EQ(coded.size(), text.size() * 2);
  EXPECT_EQ(coded.find_first_not_of("0123456789ABCDEF"), std::string::npos);
  rig.Exec("m", "\\code,\"" + coded + "\",1");
  EXPECT_EQ(rig.h.Str("ResultStr[0]"), text);
  rig.Exec("m", "\\id");
  const std::string first = rig.h.Str("ResultStr[0]");
  rig.Exec("m", "\\id");
  EXPECT_EQ(first.size(), 32u);
  EXPECT_NE(first, rig.h.Str("ResultStr[0]"));
}

TEST(MiscCommands, FilesOnDiskAndTheArchives) {
  MiscRig rig;
  rig.h.files.WriteFile("save\\a.dat", "x");
  const std::string home = rig.home.path().string();
  rig.home.Write("Documents/found.txt", "y");
  const std::string rows[][2] = {
      {"\\gfe,\"save\\A.DAT\"", "1"},
      {"\\gfe,\"save\\none.dat\"", "-"},  // results stay empty
      {"\\gfe,\"save\"", "-"},            // a folder is no file
      {"\\gfe,\"" + home + "\\Documents\\found.txt\"", "1"},
      {"\\glpk,0", "1"},
      {"\\glpk,1", "-"},
      {"\\glpk,16", "-"},
  };
  for (const auto& [line, expected] : rows) {
    rig.Exec("m", line);
    EXPECT_EQ(rig.h.Int("ResultInt[0]"), expected == "1" ? 1 : 0) << line;
  }
  EXPECT_EQ(rig.h.FirstError(), "");
}

TEST(MiscCommands, ExtractsDataFilesOnlyWhereTheyMayGo) {
  MiscRig rig;
  const std::string home = rig.home.path().string();
  rig.Exec("m", "\\ptof,\"manual\\readme.txt\",\"out\\readme.txt\"");
  std::string bytes;
  EXPECT_TRUE(rig.h.files.ReadFile("out\\readme.txt", bytes));
  EXPECT_EQ(bytes, "read me\r\n");
  rig.Exec("m", "\\ptof,\"manual\\readme.txt\",\"" + home + "\\Desktop\\readme.txt\"");
  EXPECT_EQ(rig.home.Read("Desktop/readme.txt"), "read me\r\n");
  // Not into the home folder itself, nor out of the game folder by "..".
  rig.Exec("m", "\\ptof,\"manual\\readme.txt\",\"" + home + "\\.profile\"");
  EXPECT_FALSE(std::filesystem::exists(rig.home.path() / ".profile"));
  rig.Exec("m", "\\ptof,\"manual\\readme.txt\",\"" + home + "\\Desktop\\..\\.profile\"");
  EXPECT_FALSE(std::filesystem::exists(rig.home.path() / ".profile"));
  rig.Exec("m", "\\ptof,\"manual\\readme.txt\",\"..\\..\\escaped.txt\"");
  EXPECT_FALSE(std::filesystem::exists(rig.h.files.Root().parent_path() / "escaped.txt"));
  EXPECT_EQ(rig.h.FirstError(), "");

  rig.Exec("m", "\\ptof,\"manual\\none.txt\",\"out\\none.txt\"");
  const std::string missing = "\\fout:" + platform::Utf8ToCp932("指定されたファイルが見つかりません");
  const std::vector<std::string> errors = rig.h.Errors();
  EXPECT_TRUE(std::any_of(errors.begin(), errors.end(), [&](const std::string& e) { return e.ends_with(":" + missing); }));
  EXPECT_FALSE(rig.h.files.Exists("out\\none.txt"));
}

// Copies out of the game go into the user's document folders only: never into the home folder
// when a user folder is set to it, never into a hidden file or folder, never through a link.
TEST(MiscCommands, CopiesOutOfTheGameStayInTheUserFolders) {
  // Templates has gone missing, so the desktop sets it to the home folder itself; Documents is
  // written with a final "/"; Pictures is the user's own link to a folder elsewhere.
  MiscRig rig({}, "XDG_TEMPLATES_DIR=\"$HOME/\"\nXDG_DOCUMENTS_DIR=\"$HOME/Documents/\"\nXDG_DESKTOP_DIR=\"/\"\n");
  test::TempDir elsewhere;
  const std::string home = rig.home.path().string();
  rig.home.Write("Documents/keep.txt", "kept");
  rig.home.Write(".config/autostart/keep", "kept");
  std::filesystem::create_directory_symlink(rig.home.path() / ".config", rig.home.path() / "Documents" / "out");
  std::filesystem::create_directory_symlink(elsewhere.path(), rig.home.path() / "Pictures");
  std::filesystem::create_symlink(rig.home.path() / ".profile", rig.home.path() / "Documents" / "profile.txt");
  const std::map<std::string, std::string> before = test::FolderTree(rig.home.path());
  const std::string refused[] = {
      home + "\\.bashrc",
      home + "\\.config\\autostart\\x.desktop",
      home + "\\.ssh\\authorized_keys",
      home + "\\Templates\\..\\.bashrc",
      home + "\\Documents\\..\\.profile",
      home + "\\Documents\\.hidden",
      home + "\\Documents\\.config\\autostart\\x.desktop",
      home + "\\Documents\\out\\autostart\\x.desktop",  // through a link in the folder
      home + "\\Documents\\profile.txt",                  // a link as the file itself
      home + "\\Documents",
      home + "\\Documents\\",
      elsewhere.path().string() + "\\..\\stray.txt",
      "/etc/kel-stray.txt",
  };
  for (const std::string& target : refused) {
    rig.Exec("m", "\\ptof,\"manual\\readme.txt\",\"" + target + "\"");
    EXPECT_EQ(test::FolderTree(rig.home.path()), before) << target;
  }
  EXPECT_FALSE(std::filesystem::exists(elsewhere.path().parent_path() / "stray.txt"));
  EXPECT_EQ(rig.h.FirstError(), "");

  // A file directly in Documents, one in folders made for it, and one in the user's linked Pictures.
  rig.Exec("m", "\\ptof,\"manual\\readme.txt\",\"" + home + "\\Documents\\readme.txt\"");
  rig.Exec("m", "\\ptof,\"manual\\readme.txt\",\"" + home + "/Documents/Game/Manual/readme.txt\"");
  rig.Exec("m", "\\ptof,\"manual\\readme.txt\",\"" + home + "\\Pictures\\readme.txt\"");
  EXPECT_EQ(rig.home.Read("Documents/readme.txt"), "read me\r\n");
  EXPECT_EQ(rig.home.Read("Documents/Game/Manual/readme.txt"), "read me\r\n");
  EXPECT_EQ(elsewhere.Read("readme.txt"), "read me\r\n");
  EXPECT_EQ(rig.h.FirstError(), "");
}

// A game opens its web page, a mail address or a file it ships; no other scheme, no program, no
// file outside the game folder (also through a link it holds), each refusal warned of.
TEST(MiscCommands, OpensOnlyWebAddressesAndFilesOfTheGame) {
  MiscRig rig;
  test::TempDir outside;
  outside.Write("secret.txt", "theirs");
  const std::string home = rig.home.path().string();
  const std::filesystem::path root = std::filesystem::canonical(rig.h.files.Root());
  ASSERT_TRUE(rig.h.files.WriteFile("manual\\readme.txt", "on disk"));
  std::filesystem::create_directory_symlink(outside.path(), root / "linked");
  std::filesystem::create_symlink(outside / "secret.txt", root / "manual" / "secret.txt");
  rig.home.Write("Documents/notes.txt", "the user's");
  // What the opener would run rather than show: no manual of the game is one of these.
  for (const char* program : {"manual\\run.txt", "manual\\start.desktop", "manual\\setup.EXE", "manual\\go.bat"})
    ASSERT_TRUE(rig.h.files.WriteFile(program, "#!/bin/sh\n"));
  std::filesystem::permissions(root / "manual" / "run.txt", std::filesystem::perms::owner_exec,
                               std::filesystem::perm_options::add);
  const std::string opened[][2] = {
      {"https://example.org/kel", "https://example.org/kel"},
      {"HTTP://example.org/", "HTTP://example.org/"},
      {"mailto:team@example.org", "mailto:team@example.org"},
      {"manual\\README.TXT\",\"-flag", (root / "manual" / "readme.txt").string()},
      {root.string() + "\\manual\\readme.txt", (root / "manual" / "readme.txt").string()},
  };
  const std::string refused[] = {
      "/usr/bin/xterm", "file:///etc/passwd", "steam://run/1", "javascript:alert(1)", "https://a.org/\x7F",
      home + "\\Documents\\notes.txt", home + "\\Documents", "manual", "manual\\none.txt", "..\\..\\etc\\passwd",
      root.string() + "\\..\\x.txt", "linked\\secret.txt", "manual\\secret.txt", "C:\\Windows\\notepad.exe",
      "manual\\run.txt", "manual\\start.desktop", "manual\\setup.EXE", "manual\\go.bat",
  };
  for (const auto& [line, expected] : opened) rig.Exec("m", "\\exct,\"" + line + "\"");
  for (const std::string& target : refused) rig.Exec("m", "\\exct,\"" + target + "\"");
  rig.Exec("m", "\\exct,\"\"");
  const std::vector<std::string> lines = rig.h.Errors();
  const auto warnings = std::count_if(lines.begin(), lines.end(), [](const std::string& line) {
    return line.starts_with("[WARNING]:\\exct: ") && line.ends_with(": not opened");
  });
  EXPECT_EQ(warnings, static_cast<std::ptrdiff_t>(std::size(refused)));
  ASSERT_EQ(rig.desktop.Opened().size(), std::size(opened));
  for (size_t i = 0; i < std::size(opened); ++i) EXPECT_EQ(rig.desktop.Opened()[i], opened[i][1]) << opened[i][0];
  EXPECT_EQ(rig.h.FirstError(), "");
}

}  // namespace
}  // namespace kel
