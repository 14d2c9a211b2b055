// The save and load screen over a small game: slot texts from the templates and the
// newest-save mark, thumbnails, pages, choosing a slot to save into or load from, the
// overwrite and delete questions, the two-step cancel, and slots exchanged in mode 0 (a
// failed exchange keeps both saves).

#include "screens/KelFileSelectScreen.h"

#include <gtest/gtest.h>

#include "commands/ObjectCommandSets.h"
#include "engine/core/MessageDialogs.h"
#include "foundation/DataFileLookup.h"
#include "foundation/SystemData.h"
#include "engine/interpreter/StateBlock.h"
#include "graphics/ARGB8888.h"
#include "graphics/ImageDrawing.h"
#include "graphics/KelGraphic.h"
#include "platform/Window.h"
#include "platform/headless/ScriptedMessageBoxes.h"
#include "scene/ButtonLib.h"
#include "screens/KelSaveFile.h"
#include "tests/engine/ScriptHarness.h"
#include "tests/support/SceneFiles.h"
#include "tests/support/RectAnimation.h"
#include "tests/support/SolidBmp.h"

namespace kel {
namespace {

using test::Rects;

constexpr uint32_t kBlue = 0x3060C0, kRed = 0xE02010;

// Buttons 8 x 8 in a row at y = 0: two slots, two pages, open, delete, cancel, the chosen
// slot's text and quick save; the first slot's thumbnail at (0, 20).
constexpr const char* kActions[] = {"data0", "data1",  "Page0",  "page1",    "open",
                                    "delete", "cancel", "select", "quicksave"};

std::string Layout(int mode) {
  std::string layout = "mode=" + std::to_string(mode) +
                       "\r\nButtonCount=9\r\nImageCount=1\r\nPageDataCount=2\r\nClickMuteTime=20\r\n"
                       "EndMuteTime=20\r\nFileExistsText=%%%NO %%%4y/%%%mm/%%%dd %%%text\r\n"
                       "FileEmptyExistsText=%%%no ----\r\nFileSelectText=Sel %%%no %%%text\r\n"
                       "FileEmptySelectText=Sel %%%no empty\r\nNoData=NoData.bmp\r\n"
                       "img[0].Action=data0\r\nimg[0].Filename=slot.bmp\r\nimg[0].Position=0,20,0\r\n"
                       "newimg.filename=mark.b\r\n";
  for (int i = 0; i < 9; ++i) {
    const std::string key = "btn[" + std::to_string(i) + "].";
    layout += key + "Action=" + kActions[i] + "\r\n" + key + "Filename=btn.b\r\n" + key +
              "Position=" + std::to_string(8 * i) + ",0,0\r\n";
  }
  return layout;
}

platform::ScriptedAnswer Answer(platform::ButtonRole role) {
  platform::ScriptedAnswer answer;
  answer.kind = platform::ScriptedAnswer::Kind::Button;
  answer.role = role;
  return answer;
}

class KelFileSelectScreenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitSystemConfig();
    SystemConfig().ScreenWidth = 80;
    SystemConfig().ScreenHeight = 48;
    SystemConfig().ThumWidth = 8;
    SystemConfig().ThumHeight = 6;
    test::ServeSceneFiles(h, lookup_);
    h.inputDevice.SetClientSize(80, 48);
    h.AddScript("System\\FileSelect\\SaveLayout.dat", Layout(0));
    h.AddScript("System\\FileSelect\\LoadLayout.dat", Layout(1));
    h.dir.Write("System/FileSelect/btn.b", Rects(8, 8, {{"*Enable", kBlue}}, true));
    h.dir.Write("System/FileSelect/mark.b", Rects(2, 2, {{"*Enable", kRed}}, false));
    h.dir.Write("System/FileSelect/slot.bmp", test::SolidBmp(8, 6, 0xFF000000));
    h.dir.Write("System/FileSelect/nodata.bmp", test::SolidBmp(8, 6, 0xFF808080));
    dialogs.SetMessageTable([](std::string_view key) { return std::string(key); });
    ASSERT_TRUE(h.RunScript("@@top\n\\stop,@@idle,9999999\n@@idle\n\\ret\n", 1));
    h.Run(3, 100);  // past the input's mute
    h.Script().State().SetLockFlags(0);
  }
  void TearDown() override {
    InstallDataFiles(nullptr);
    InitSystemConfig();
  }

  // A readable save of slot n, made on that day of January 2024, its thumbnail one colour.
  void Save(int n, int day, std::string_view text, uint32_t colour = 0xFF20C040) {
    KelSaveFile save(SystemConfig().CodeKey);
    save.Now = [=] { return SaveDateTime{2024, 1, day, 10, 0, 0, 0}; };
    TKelSaveData::InfoTexts texts{};
    texts[4] = std::string(text);
    save.SetHeader(texts);
    TARGB8888 thumbnail;
    thumbnail.SetSize(8, 6);
    FillRect(thumbnail, 0, 0, 8, 6, colour);
    save.SetThumbnail(thumbnail);
    save.SetData("state " + std::string(text));
    ASSERT_TRUE(save.SaveToFile(h.files, "SaveData\\" + KelFileSelectScreen::SlotFileName(n), true, true));
  }
  std::string Bytes(int n) {
    std::string bytes;
    h.files.ReadFile("SaveData\\" + KelFileSelectScreen::SlotFileName(n), bytes);
    return bytes;
  }
  int Frame(int ms = 10) {
    h.clock.Advance(ms);
    h.input.Poll();
    return screen.Update(ms);
  }
  void Mouse(platform::EventKind kind, int x, int y, uint16_t key = 1) {
    platform::Event e;
    e.kind = kind;
    e.x = x;
    e.y = y;
    e.key = key;
    h.input.HandleEvent(e);
  }
  int Click(int i) {
    const int x = 8 * i + 4;
    Mouse(platform::EventKind::MouseMove, x, 4);
    int r = Frame();
    Mouse(platform::EventKind::MouseDown, x, 4);
    r |= Frame();
    Mouse(platform::EventKind::MouseUp, x, 4);
    return r | Frame();
  }
  int Await(int frames = 5) {
    for (int i = 0; i < frames; ++i)
      if (const int r = Frame()) return r;
    return 0;
  }
  int RightClick() {
    Mouse(platform::EventKind::MouseDown, 70, 40, 2);
    Frame();
    Mouse(platform::EventKind::MouseUp, 70, 40, 2);
    Frame();
    return Await();
  }
  void Draw() {
    for (int i = 0; i < 20; ++i) screen.Draw();
  }
  // Thumbnails keep five bits a channel.
  uint32_t Pixel(int x, int y) { return h.Script().Graphic().GetBuffer()->GetPixel(x, y) & 0xFFFFFF; }
  std::vector<std::string> Asked() {
    std::vector<std::string> texts;
    for (const platform::MessageBoxRecord& box : boxes.Transcript()) texts.push_back(box.text);
    return texts;
  }

  test::ScriptHarness h;
  DataFileLookup lookup_{h.files};
  platform::ScriptedMessageBoxes boxes;
  MessageDialogs dialogs{boxes};
  KelFileSelectScreen screen{h.Script(), dialogs};
};

TEST_F(KelFileSelectScreenTest, SlotsPagesAndTheNewestSave) {
  Save(1, 3, "first");
  Save(3, 9, "later");
  Save(2, 9, "same day, lower slot", 0xFFE02010);
  ASSERT_TRUE(screen.LayoutExists(0));
  screen.Open(0);
  ASSERT_EQ(screen.ButtonCount(), 9);
  EXPECT_EQ(screen.ButtonText(0), "1 ----");
  EXPECT_EQ(screen.ButtonText(1), "2 2024/01/03 first") << "placeholders in any case";
  EXPECT_TRUE(screen.Button(2).IsLocked()) << "the page shown";
  EXPECT_FALSE(screen.Button(3).IsLocked());
  EXPECT_TRUE(screen.Button(4).IsLocked()) << "nothing chosen to open";
  EXPECT_EQ(screen.NewestFile(), "SaveData\\SaveData3.svd") << "of two as new, the later slot";
  EXPECT_FALSE(screen.NewImage()->GetEnabled()) << "the newest save is on the next page";
  Draw();
  EXPECT_EQ(Pixel(4, 22), 0x808080u) << "an empty slot shows the no-data picture";

  Click(3);
  EXPECT_EQ(screen.Page(), 1);
  EXPECT_EQ(screen.ButtonText(0), "3 2024/01/09 same day, lower slot");
  EXPECT_EQ(screen.ButtonText(1), "4 2024/01/09 later");
  EXPECT_TRUE(screen.NewImage()->GetEnabled());
  EXPECT_EQ(screen.NewImage()->CurrentX(), 8) << "on the newest slot's button";
  Draw();
  EXPECT_EQ(Pixel(9, 1), kRed);
  EXPECT_EQ(Pixel(4, 22) & 0xF8F8F8, kRed & 0xF8F8F8) << "slot 2's thumbnail";
}

TEST_F(KelFileSelectScreenTest, AReopenedScreenShowsEachSlotsThumbnailAsItsFileNowHoldsIt) {
  Save(2, 3, "green");
  screen.Open(0);
  Click(3);
  Draw();
  ASSERT_EQ(Pixel(4, 22) & 0xF8F8F8, 0x20C040u & 0xF8F8F8);
  screen.Close();
  // Replaced behind the closed screen, then gone: the pictures kept from the last opening
  // must not stand in for them.
  Save(2, 4, "red", kRed);
  screen.Open(0);
  Draw();
  EXPECT_EQ(Pixel(4, 22) & 0xF8F8F8, kRed & 0xF8F8F8) << "the new save's thumbnail";
  screen.Close();
  ASSERT_TRUE(h.files.Remove("SaveData\\" + KelFileSelectScreen::SlotFileName(2)));
  screen.Open(0);
  Draw();
  EXPECT_EQ(Pixel(4, 22), 0x808080u) << "an emptied slot shows the no-data picture";
}

TEST_F(KelFileSelectScreenTest, SavingIntoASlot) {
  Save(0, 3, "first");
  screen.Open(0);
  Click(1);
  EXPECT_EQ(screen.SelectedNumber(), 1);
  EXPECT_EQ(screen.ButtonText(7), "Sel 2 empty") << "the chosen slot's line";
  EXPECT_FALSE(screen.Button(4).IsLocked());
  EXPECT_EQ(Click(4), 0);
  EXPECT_EQ(Await(), 1);
  EXPECT_EQ(screen.ChosenFile(), "SaveData1.svd");
  EXPECT_EQ(screen.ChosenState(), "*OnSave");
  EXPECT_TRUE(boxes.Transcript().empty()) << "an empty slot is not asked about";

  // A slot with a save asks first; "no" keeps it and lets go of the choice.
  screen.Close();
  screen.Open(0);
  boxes.Queue(Answer(platform::ButtonRole::No));
  Click(0);
  Click(0);  // the chosen slot again: open it
  EXPECT_EQ(Asked(), std::vector<std::string>{"OVERSAVE_Text"});
  EXPECT_EQ(screen.SelectedNumber(), -1);
  EXPECT_EQ(Await(), 0);
  boxes.Queue(Answer(platform::ButtonRole::Yes));
  Click(0);
  Click(4);
  EXPECT_EQ(Await(), 1);
  EXPECT_EQ(screen.ChosenFile(), "SaveData0.svd");
}

TEST_F(KelFileSelectScreenTest, LoadingDeletingAndCancelling) {
  Save(0, 3, "first");
  screen.Open(1);
  Click(1);
  Click(4);  // open is locked: the slot is empty
  EXPECT_EQ(Await(), 0);
  Click(1);  // the chosen one again: nothing there to load
  EXPECT_EQ(Asked(), std::vector<std::string>{"NOFILEOPEN_Text"});
  EXPECT_EQ(screen.SelectedNumber(), -1);

  // Delete asks; "yes" removes the save.
  Click(0);
  boxes.Queue(Answer(platform::ButtonRole::Yes));
  Click(5);
  EXPECT_EQ(Asked().back(), "DELETE_Text");
  EXPECT_FALSE(h.files.IsFile("SaveData\\SaveData0.svd"));
  EXPECT_EQ(screen.ButtonText(0), "1 ----");
  EXPECT_EQ(screen.NewestFile(), "");

  // The first cancel lets go of the choice, the second leaves.
  Click(1);
  EXPECT_EQ(RightClick(), 0);
  EXPECT_EQ(screen.SelectedNumber(), -1);
  EXPECT_EQ(RightClick(), -1);
}

TEST_F(KelFileSelectScreenTest, TheScriptsChooseEachScreensLayout) {
  h.AddScript("System\\FileSelect\\Plain.dat",
              "ButtonCount=1\r\nPageDataCount=2\r\nFileEmptyExistsText=plain %%%no\r\nbtn[0].Action=data0\r\n");
  struct Case {
    size_t field;  // where the scripts keep the name
    const char* chosen;
    int mode;
    const char* text;  // of the first slot
  };
  const Case cases[] = {
      {StateBlock::kSaveLayoutName, "Plain.dat", 0, "plain 1"},
      {StateBlock::kSaveLayoutName, "Plain.dat", 1, "1 ----"},  // the load screen keeps its own
      {StateBlock::kLoadLayoutName, "Plain.dat", 1, "plain 1"},
      {StateBlock::kLoadLayoutName, "Missing.dat", 1, "1 ----"},
  };
  for (const Case& c : cases) {
    h.Script().State().SetShortString(StateBlock::kSaveLayoutName, 128, "");
    h.Script().State().SetShortString(StateBlock::kLoadLayoutName, 128, "");
    h.Script().State().SetShortString(c.field, 128, c.chosen);
    EXPECT_TRUE(screen.LayoutExists(c.mode));
    screen.Open(c.mode);
    EXPECT_EQ(screen.ButtonText(0), c.text) << c.chosen << " in mode " << c.mode;
    screen.Close();
  }
}

TEST_F(KelFileSelectScreenTest, ExchangingTwoSlots) {
  Save(0, 3, "first");
  Save(1, 4, "second");
  const std::string first = Bytes(0), second = Bytes(1);
  // A failure midway: both saves stay, and the player is told.
  screen.Open(0);
  SaveFileStore real = screen.Store;
  int renames = 0;
  screen.Store.rename = [&](std::string_view from, std::string_view to) {
    return ++renames == 2 ? false : real.rename(from, to);
  };
  Click(0);
  Click(1);
  EXPECT_EQ(Asked(), std::vector<std::string>{"SwapSaveFileError"});
  EXPECT_EQ(boxes.Transcript().back().caption.find("%%%app"), std::string::npos);
  EXPECT_EQ(Bytes(0), first);
  EXPECT_EQ(Bytes(1), second);

  screen.Store = real;
  Click(0);
  Click(1);
  EXPECT_EQ(Bytes(0), second);
  EXPECT_EQ(Bytes(1), first);
  EXPECT_EQ(screen.ButtonText(0), "1 2024/01/04 second");
  EXPECT_EQ(screen.SelectedNumber(), -1);

  // Across pages too; the load screen's mode 1 only moves the choice.
  Click(0);
  Click(3);
  Click(1);
  EXPECT_EQ(Bytes(3), second);
  EXPECT_FALSE(h.files.IsFile("SaveData\\SaveData0.svd")) << "a save moved to an empty slot";
  screen.Close();
  screen.Open(1);
  Click(3);
  Click(1);
  Click(0);
  EXPECT_EQ(screen.SelectedNumber(), 2);
  EXPECT_TRUE(h.files.IsFile("SaveData\\SaveData3.svd"));
}

}  // namespace
}  // namespace kel
