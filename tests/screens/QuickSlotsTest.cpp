// The quick-save slots: which file the next quick save overwrites (missing first, then an
// unreadable one, then the oldest), and the quick-load form's list, newest first, filled
// from its layout's templates.

#include <gtest/gtest.h>

#include "engine/core/SaveSlots.h"
#include "foundation/SystemData.h"
#include "screens/KelSaveFile.h"
#include "screens/dialogs/QuickLoadForm.h"
#include "tests/engine/ScriptHarness.h"

namespace kel {
namespace {

// Each test runs with three quick-save slots and a started harness; TearDown resets the system
// config so the slot count set here or in a test does not carry over.
class QuickSlots : public ::testing::Test {
 protected:
  void SetUp() override {
    InitSystemConfig();
    SystemConfig().QuickSaveCount = 3;
    h.AddScript("StartUp.s", "@@top\r\n");
    ASSERT_TRUE(h.Start());
  }
  void TearDown() override { InitSystemConfig(); }

  // A readable quick save of slot n, saved on that day of January 2024 at that hour.
  void Save(int n, int day, int hour, std::string_view text = "scene") {
    KelSaveFile save(SystemConfig().CodeKey);
    // The clock is pinned so each file's time stamp is the given day and hour, always at 05:09,
    // which is the time the form's lines show below.
    save.Now = [=] { return SaveDateTime{2024, 1, day, hour, 5, 9, 0}; };
    TKelSaveData::InfoTexts texts{};
    // Text index 4 is what the form's %%%text shows, as "old" and "new" below.
    texts[4] = std::string(text);
    save.SetHeader(texts);
    save.SetData("state");
    ASSERT_TRUE(save.SaveToFile(h.files, "SaveData\\" + QuickSaveFileName(n), true, true));
  }
  // The file starts like a save but has nothing after it, so the slot counts as unreadable.
  void Damage(int n) { h.dir.Write("SaveData/" + QuickSaveFileName(n), "KELSAVE110 but nothing after it"); }

  test::ScriptHarness h;
};

TEST_F(QuickSlots, TheNextQuickSave) {
  TKelScript& game = h.Script();
  EXPECT_FALSE(AnyQuickSaveExists(game));
  EXPECT_EQ(GetNextQuickSaveFileName(game), "QuickSaveData0.svd");
  Save(0, 3, 12);
  EXPECT_TRUE(AnyQuickSaveExists(game));
  EXPECT_EQ(GetNextQuickSaveFileName(game), "QuickSaveData1.svd") << "the first missing slot";
  Save(1, 2, 12);
  Save(2, 4, 12);
  // Slot days are now 3, 2 and 4, so slot 1, saved on the 2nd, is the oldest.
  EXPECT_EQ(GetNextQuickSaveFileName(game), "QuickSaveData1.svd") << "all full: the oldest";
  Save(2, 2, 12);
  // Slots 1 and 2 now both hold the 2nd at 12:00; the tie goes to the lower slot.
  EXPECT_EQ(GetNextQuickSaveFileName(game), "QuickSaveData1.svd") << "two as old: the lower number";
  Damage(2);
  EXPECT_EQ(GetNextQuickSaveFileName(game), "QuickSaveData2.svd") << "an unreadable slot goes first";
  Damage(0);
  // Slots 0 and 2 are both unreadable now, and the lower one is taken.
  EXPECT_EQ(GetNextQuickSaveFileName(game), "QuickSaveData0.svd");
  SystemConfig().QuickSaveCount = 0;
  EXPECT_EQ(GetNextQuickSaveFileName(game), "") << "no quick slots: no name, and no save";
  EXPECT_FALSE(AnyQuickSaveExists(game));
}

TEST_F(QuickSlots, TheFormListsTheNewestFirst) {
  h.AddScript(TQuickLoadForm::kLayoutName,
              "FormCaption=Quick load\r\nOkButton=Load\r\nCancelButton=Back\r\n"
              "FileExistsText=%%%NO: %%%4y/%%%mm/%%%dd %%%hh:%%%nn:%%%ss %%%text (%%%yy)\r\n"
              "FileEmptyText=%%%no: ---\r\n");
  Save(0, 3, 12, "old");
  Save(2, 5, 8, "new");
  Damage(1);
  TQuickLoadForm form(h.Script());
  EXPECT_EQ(form.Caption(), "Quick load");
  ASSERT_EQ(form.Entries().size(), 3u);
  // Slot 2 (the 5th) comes before slot 0 (the 3rd); the number shown is the line's place in the
  // list, not the slot.
  EXPECT_EQ(form.Entries()[0].text, "1: 2024/01/05 08:05:09 new (24)");
  EXPECT_EQ(form.Entries()[0].fileName, "QuickSaveData2.svd");
  EXPECT_EQ(form.Entries()[1].text, "2: 2024/01/03 12:05:09 old (24)");
  EXPECT_EQ(form.Entries()[2].text, "3: ---") << "an unreadable slot is an empty line";
  EXPECT_EQ(form.Entries()[2].fileName, "");

  // An empty line cannot be chosen; a line with a save can.
  form.Select(2);
  EXPECT_FALSE(form.Confirm());
  EXPECT_EQ(form.ChosenFile(), "");
  // An index outside the list confirms nothing either.
  form.Select(-1);
  EXPECT_FALSE(form.Confirm());
  form.Select(1);
  EXPECT_TRUE(form.Confirm());
  EXPECT_EQ(form.ChosenFile(), "QuickSaveData0.svd");
}

TEST_F(QuickSlots, WithoutItsLayoutTheFormIsEmpty) {
  Save(0, 3, 12);
  TQuickLoadForm form(h.Script());
  // A save exists, yet without the layout script no lines are built.
  EXPECT_TRUE(form.Entries().empty());
  form.Select(0);
  EXPECT_FALSE(form.Confirm());
}

}  // namespace
}  // namespace kel
