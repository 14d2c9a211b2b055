// The demo's own data as the engine reads them: the window's caption and the title from its
// game settings, a Japanese text for every key of the message table, and the player's
// settings it ships ("GameData\System\config.txt": 60 frames a second, smoothed fonts),
// which a run paces itself by and keeps.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "foundation/DataFileLookup.h"
#include "foundation/MessageTable.h"
#include "foundation/SystemData.h"
#include "foundation/TextRoutines.h"
#include "platform/Cp932.h"
#include "platform/GameFileSystem.h"
#include "tests/support/TempDir.h"

namespace kel {
namespace {

// The demo's archives mounted as the engine mounts them, for the length of a test.
class DemoData : public ::testing::Test {
 protected:
  void SetUp() override {
    InitSystemConfig();
    ASSERT_TRUE(lookup_.MountPacks(nullptr, "GameData\\"));
    InstallDataFiles(&lookup_);
  }
  void TearDown() override {
    InstallDataFiles(nullptr);
    InitSystemConfig();
  }
  std::string Read(const std::string& name) {
    std::string bytes;
    EXPECT_TRUE(lookup_.ReadDataFile(name, bytes)) << name;
    return bytes;
  }

  platform::GameFileSystem files_{DEMO_GAME_DIR};
  DataFileLookup lookup_{files_};
};

TEST_F(DemoData, TheWindowReadsTheGamesName) {
  MemoryStream game(Read("System\\etc\\Game.dat"));
  ReadGameSettings(SystemConfig(), &game);
  EXPECT_EQ(SystemConfig().FormCaption, platform::Utf8ToCp932("夕焼けの丘"));
  EXPECT_EQ(SystemConfig().GameTitle, platform::Utf8ToCp932("夕焼けの丘"));
}

// Every key the engine looks up in the message table has a text in Japanese (a double-byte
// character in it; "OK" reads as it is).
TEST_F(DemoData, EveryMessageHasAJapaneseText) {
  MemoryStream table(Read("System\\etc\\Message.txt"));
  LoadMessageText(MessageTable(), &table);
  for (std::string_view key :
       {"EngineSetupERROR", "DirectSoundERROR", "DirectDrawERROR", "BREGEXPDLLERROR", "OggVorbisDLLERROR",
        "SystemInfoDLLERROR", "FullScreenError", "FullScreenSmallSizeError", "BackBufferResetERROR", "CRCCHECKERROR",
        "SaveDirectoryERROR", "ReadSaveFileError", "WriteSaveFileError", "DeleteSaveFileError", "SwapSaveFileError",
        "APPCLOSE_Text", "APPCLOSE_Exit", "APPCLOSE_Cancel", "APPCLOSE_Reset", "EXIT_Text", "EXIT_Yes", "EXIT_no",
        "RESET_Text", "RESET_Yes", "RESET_no", "SelectLoad_Text", "SelectLoad_Yes", "SelectLoad_no",
        "CONFIGRESET_Text", "CONFIGRESET_Yes", "CONFIGRESET_No", "OVERSAVE_Text", "OVERSAVE_Yes", "OVERSAVE_No",
        "DELETE_Text", "DELETE_Yes", "DELETE_No", "NOSELECT_Text", "NOFILEOPEN_Text", "NOFILEDELETE_Text"}) {
    const std::string text = MessageText(key);
    bool japanese = false;
    for (size_t i = 0; i < text.size() && !japanese; ++i) japanese = IsSJISLeadByte(text[i]);
    EXPECT_TRUE(japanese) << key << "=" << text;
  }
  EXPECT_EQ(MessageText("OK"), "OK");
}

// The player's settings the demo ships are read from the loose file where the engine looks
// for them, and the game's defaults (the settings dialog's reset) say the same.
TEST_F(DemoData, ThePlayersSettingsAndTheirDefaults) {
  MemoryStream defaults(Read("System\\etc\\Config.txt"));
  LoadUserConfig(DefaultConfig(), &defaults);
  ASSERT_TRUE(LoadUserConfigFile(SystemConfig(), files_, "GameData\\System\\config.txt"));
  for (const TSystemData* record : {&SystemConfig(), &DefaultConfig()}) {
    EXPECT_EQ(record->FPSLimit, 60);
    EXPECT_EQ(record->ScriptFrameSkip, 1);
    EXPECT_EQ(record->MessageSpeed, 10);
    for (int32_t aa : record->FontAA) EXPECT_EQ(aa, 2) << "every font smoothed at the best quality";
  }
}

// Played as it ships, the demo runs at 60 frames a second: kelrun's ticks are 16 ms apart,
// and the settings written back at the end still say so.
TEST(DemoSettings, TheDemoPlaysAtSixtyFramesASecond) {
  test::TempDir game, out;
  std::filesystem::copy(DEMO_GAME_DIR, game.path(), std::filesystem::copy_options::recursive);
  const std::string command = std::string(KELRUN_PATH) + " " + game.path().string() + " --ticks 60 --dump-state " +
                              (out / "state.json").string() + " >/dev/null 2>&1";
  const int raw = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0);
  const std::string state = out.Read("state.json");
  EXPECT_NE(state.find("\"clockMs\": 960,"), std::string::npos) << state.substr(0, 200);
  const std::string settings = game.Read("GameData/System/config.txt");
  EXPECT_NE(settings.find("FPSLimit=60\r\n"), std::string::npos) << settings;
  EXPECT_NE(settings.find("Font[0].AA=2\r\n"), std::string::npos) << settings;
}

}  // namespace
}  // namespace kel
