// The open and save dialogs over a game folder: filters, the checks of OK, overwriting,
// and that no name reaches outside the game's folder.

#include "screens/dialogs/FileDialogForm.h"

#include <gtest/gtest.h>

#include "engine/core/MessageDialogs.h"
#include "foundation/ErrorLog.h"
#include "platform/GameFileSystem.h"
#include "screens/dialogs/HostedScriptDialogs.h"
#include "screens/dialogs/MessageBoxForm.h"
#include "tests/screens/HostRig.h"
#include "tests/support/TempDir.h"

namespace kel {
namespace {

using platform::ScriptedMessageBoxes;

TEST(FileDialog, FiltersAndPatterns) {
  const auto filters = ParseFileFilter("Text (*.txt)|*.txt;*.TEX|All|*.*|broken");
  ASSERT_EQ(filters.size(), 2u);
  EXPECT_EQ(filters[0].first, "Text (*.txt)");
  EXPECT_EQ(filters[0].second, (std::vector<std::string>{"*.txt", "*.TEX"}));
  EXPECT_EQ(filters[1].second, (std::vector<std::string>{"*.*"}));
  EXPECT_TRUE(ParseFileFilter("").empty());

  struct Case {
    const char* name;
    const char* pattern;
    bool matches;
  };
  const Case cases[] = {
      {"a.txt", "*.txt", true},     {"A.TXT", "*.txt", true},   {"a.txt.bak", "*.txt", false},
      {"readme", "*.*", true},      {"a.b", "?.?", true},       {"ab.b", "?.?", false},
      {"save01.svd", "save??.svd", true}, {"", "*", true},      {"x", "", false},
      {"aaaaaaaaaaaaaaaaaaaaaaaab", "*a*a*a*a*a*a*c", false},
  };
  for (const Case& c : cases) EXPECT_EQ(MatchesPattern(c.name, c.pattern), c.matches) << c.name << " " << c.pattern;
}

class FileDialogTest : public ::testing::Test {
 protected:
  FileDialogTest() : files_(game_.path()) {
    SetErrorLogFolder(log_.path());
    files_.CreateFolder("SaveData");
    files_.WriteFile("SaveData\\one.txt", "1");
    files_.WriteFile("SaveData\\two.dat", "2");
    files_.WriteFile("top.txt", "t");
    dialogs_.SetMessageDialogs(&boxes_);
    dialogs_.SetFiles(&files_);
    rig_.host.SetAnswered(true);
  }
  ~FileDialogTest() override {
    SetErrorLogFolder(".");
    ClearErrorLog();
  }
  void Answer(const char* list) { rig_.host.QueueAnswers(*ScriptedMessageBoxes::ParseAnswers(list)); }
  // The dialog's result and the file it chose.
  std::pair<bool, std::string> Ask(bool save, const char* name, const char* folder = "", const char* ext = "") {
    ScriptDialogs::FileRequest request;
    request.save = save;
    request.fileName = name;
    request.folder = folder;
    request.extension = ext;
    request.filter = "Text|*.txt|All|*.*";
    const bool ok = dialogs_.File(request);
    return {ok, request.fileName};
  }

  test::TempDir game_, log_;
  platform::GameFileSystem files_;
  test::HostRig rig_;
  HostedMessageBoxes hosted_{rig_.host};
  MessageDialogs boxes_{hosted_};
  HostedScriptDialogs dialogs_{rig_.host, nullptr};
};

TEST_F(FileDialogTest, OpenWantsAnExistingFileInTheGameFolder) {
  Answer("ok");
  EXPECT_EQ(Ask(false, "SaveData\\one.txt"), std::make_pair(true, std::string("SaveData\\one.txt")));
  // A name from the folder the dialog opened in; a name from the game's folder.
  Answer("text:two.dat,ok");
  EXPECT_EQ(Ask(false, "", "SaveData"), std::make_pair(true, std::string("SaveData\\two.dat")));
  Answer("text:\\top.txt,ok");
  EXPECT_EQ(Ask(false, "", "SaveData"), std::make_pair(true, std::string("top.txt")));
  // A folder's name goes into it.
  Answer("text:savedata,ok,text:one.txt,ok");
  EXPECT_EQ(Ask(false, ""), std::make_pair(true, std::string("savedata\\one.txt")));
  // Missing files, and names that would leave the game's folder, are refused with a box.
  for (const char* name : {"none.txt", "..\\outside.txt", "SaveData\\..\\..\\x.txt"}) {
    Answer((std::string("text:") + name + ",ok,ok,cancel").c_str());
    EXPECT_EQ(Ask(false, ""), std::make_pair(false, std::string(""))) << name;
    EXPECT_EQ(rig_.host.Transcript().back().answer, "cancel");
  }
}

TEST_F(FileDialogTest, SaveAddsTheExtensionAndAsksBeforeOverwriting) {
  Answer("text:new,ok");
  EXPECT_EQ(Ask(true, "", "SaveData", "txt"), std::make_pair(true, std::string("SaveData\\new.txt")));
  // An existing file: No keeps the dialog open, Yes takes it.
  Answer("text:one,ok,no,ok,yes");
  EXPECT_EQ(Ask(true, "", "SaveData", "txt"), std::make_pair(true, std::string("SaveData\\one.txt")));
  // A folder that does not exist.
  Answer("text:nowhere\\a.txt,ok,ok,cancel");
  EXPECT_FALSE(Ask(true, "", "", "txt").first);
  EXPECT_EQ(rig_.host.Transcript().back().kind, "save");
}

// The dialog's first picture, opened in a folder with a file chosen.
TEST_F(FileDialogTest, AsDrawn) {
  Answer("close");
  Ask(false, "one.txt", "SaveData");
  ASSERT_FALSE(rig_.shown.empty());
  EXPECT_EQ(test::PictureDigest(rig_.shown[0]), "5250DD5BBBCC0AD55AE989E16C5B68D3B2AC9306F63ECE584987E82E69C2AA50");
}

}  // namespace
}  // namespace kel
