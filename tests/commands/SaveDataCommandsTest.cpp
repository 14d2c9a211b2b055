// The "dat", "mdat" and "sdat" objects driven by script lines: save, load, exists, header
// edit, delete, copy and date parts of save files and snapshots; the system-data file kept
// inside the save folder; and snapshots that grow in step with their count.

#include "commands/SaveDataCommands.h"

#include <gtest/gtest.h>

#include "engine/interpreter/KelCalculation.h"
#include "engine/interpreter/KelScript.h"
#include "foundation/SystemData.h"
#include "screens/KelSaveFile.h"
#include "screens/KelStackSaveData.h"
#include "tests/commands/CommandRig.h"

namespace kel {
namespace {

using test::CommandRig;

struct SaveRig : CommandRig {
  SaveRig() : CommandRig({{"dat", "d"}, {"dat", "d2"}, {"mdat", "m"}, {"sdat", "sd"}}) {
    h.Script().ExecCommandText("\\gvar,int,n\\cal,n=1");
  }
  int32_t Result() { return h.Int("ResultInt[0]"); }
  std::string Error() { return h.FirstError(); }
  KelStackSaveData& Snapshots() { return h.headless.stackSave; }
  // A save file written here with a known date and texts.
  void PlaceSave(std::string_view name, bool encipher, bool compress) {
    KelSaveFile save(SystemConfig().CodeKey);
    save.Now = [] { return SaveDateTime{2023, 7, 4, 9, 5, 3, 0}; };
    save.SetHeader({"名前", "b", "c", "d", "e", "f", "g"});
    MemoryStream state;
    ASSERT_TRUE(h.Script().WriteGameState(state));
    save.SetData(state.TakeBytes());
    std::string path = "SaveData\\";
    path += name;
    ASSERT_TRUE(save.SaveToFile(h.files, path, encipher, compress));
  }
};

TEST(SaveDataCommands, SaveFilesFromScripts) {
  SaveRig r;
  r.Exec("d", "\\?g,\"Slot.svd\"");
  EXPECT_EQ(r.Result(), 0) << "a missing save";
  EXPECT_EQ(r.Error(), "") << "is not an error";
  r.Exec("d", "\\s,\"Slot.svd\"");
  EXPECT_EQ(r.Result(), 1);
  r.Exec("d", "\\g,\"Slot.svd\"");
  EXPECT_EQ(r.Result(), 1);
  r.h.Script().ExecCommandText("\\cal,n=5");
  r.Exec("d", "\\l,\"Slot.svd\"");
  EXPECT_EQ(r.Result(), 1);
  EXPECT_EQ(r.h.Int("n"), 1) << "the saved value";
  r.Exec("d", "\\cp,\"Slot.svd\",\"Copy.svd\"");
  EXPECT_EQ(r.Result(), 1);
  r.Exec("d", "\\d,\"Slot.svd\"");
  EXPECT_EQ(r.Result(), 1);
  r.Exec("d", "\\g,\"Slot.svd\"");
  EXPECT_EQ(r.Result(), 0);
  r.Exec("d", "\\l,\"Copy.svd\"");
  EXPECT_EQ(r.Result(), 1) << "the copy loads";
  r.Exec("d", "\\d,\"Slot.svd\"");
  EXPECT_EQ(r.Result(), 0);
  r.Exec("d", "\\s,\"..\\outside.svd\"");
  EXPECT_EQ(r.Result(), 0) << "no save leaves the save folder";
  EXPECT_FALSE(r.h.files.Exists("outside.svd"));
  EXPECT_EQ(r.Error(), "");
  r.Exec("d", "\\cp,\"Copy.svd\",\"\"");
  EXPECT_EQ(r.Result(), 0);
  EXPECT_TRUE(r.Error().ends_with(save_messages::kCopyNamesMissing)) << r.Error();
}

TEST(SaveDataCommands, DatePartsAndHeaderEdits) {
  SaveRig r;
  r.PlaceSave("Dated.svd", true, false);
  r.Exec("d", "\\gd,\"Dated.svd\"");
  const int32_t parts[6] = {2023, 7, 4, 9, 5, 3};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(r.h.Int("ResultInt[" + std::to_string(i) + "]"), parts[i]) << i;
  EXPECT_EQ(r.h.Str("ResultStr[0]"), "名前");
  EXPECT_EQ(r.h.Str("ResultStr[3]"), "d");
  r.Exec("d", "\\?gd,\"Missing.svd\"");
  EXPECT_EQ(r.h.Int("ResultInt[0]"), 0);

  // The seven texts are replaced; flags, date and game state stay.
  r.Exec("d", "\\c,\"Dated.svd\",\"t0\",\"t1\",\"t2\",\"t3\",\"t4\",\"t5\",\"t6\"");
  EXPECT_EQ(r.Result(), 1);
  KelSaveFile save(SystemConfig().CodeKey);
  ASSERT_TRUE(save.LoadFromFile(r.h.files, "SaveData\\Dated.svd", true, true));
  for (int i = 0; i < 7; ++i) EXPECT_EQ(save.InfoText(i), std::string(1, 't') + std::to_string(i));
  EXPECT_TRUE(save.Enciphered());
  EXPECT_FALSE(save.Compressed());
  EXPECT_EQ(DecodeSaveTime(save.SaveTime()).year, 2023);
  r.Exec("d", "\\l,\"Dated.svd\"");
  EXPECT_EQ(r.Result(), 1);
  r.Exec("d", "\\c,\"Missing.svd\",\"x\"");
  EXPECT_EQ(r.Result(), 0);
  EXPECT_FALSE(r.h.files.Exists("SaveData\\Missing.svd"));
}

TEST(SaveDataCommands, SnapshotsFromScripts) {
  SaveRig r;
  r.Exec("m", "\\s,\"Keep\"");
  EXPECT_EQ(r.Result(), 1);
  r.h.Script().ExecCommandText("\\cal,n=2");
  r.Exec("m", "\\s,\"KEEP\"");  // the same name: one snapshot, holding the second state
  EXPECT_EQ(r.Snapshots().Count(), 1);
  EXPECT_EQ(r.Snapshots().Name(0), "KEEP");
  r.h.Script().ExecCommandText("\\cal,n=3");
  r.Exec("m", "\\l,\"keep\"");
  EXPECT_EQ(r.Result(), 1);
  EXPECT_EQ(r.h.Int("n"), 2);
  r.Exec("m", "\\?g,\"keep\"");
  EXPECT_EQ(r.Result(), 1);
  r.Exec("m", "\\g,\"none\"");
  EXPECT_EQ(r.Result(), 0);
  r.Exec("m", "\\l,\"none\"");
  EXPECT_EQ(r.Result(), 0);
  r.Exec("m", "\\cp,\"keep\",\"other\"");
  EXPECT_EQ(r.Result(), 1);
  r.Exec("m", "\\c,\"other\",\"renamed\"");
  EXPECT_EQ(r.Result(), 1);
  r.Exec("m", "\\gd,\"other\"");
  EXPECT_GE(r.h.Int("ResultInt[0]"), 2024);
  EXPECT_EQ(r.h.Str("ResultStr[0]"), "renamed");
  r.Exec("m", "\\d,\"keep\"");
  EXPECT_EQ(r.Result(), 1);
  EXPECT_EQ(r.Snapshots().Count(), 1);
  r.Exec("m", "\\i");
  EXPECT_EQ(r.Snapshots().Count(), 0);
  EXPECT_EQ(r.Error(), "");
}

// Each snapshot holds a whole save; were the earlier snapshots inside it, k names would take
// about 2^k times the room of one.
TEST(SaveDataCommands, SnapshotsGrowInStepWithTheirCount) {
  SaveRig r;
  r.Exec("m", "\\s,\"s0\"");
  const size_t one = r.Snapshots().Data(0)->size();
  for (int k = 1; k < 12; ++k) {
    std::string line = "\\s,\"s";
    line += std::to_string(k) + "\"";
    r.Exec("m", line);
  }
  ASSERT_EQ(r.Snapshots().Count(), 12);
  size_t total = 0;
  for (int i = 0; i < 12; ++i) total += r.Snapshots().Data(i)->size();
  EXPECT_LT(total, 12 * one * 3 / 2) << "one snapshot " << one << " bytes, twelve " << total;
  // Loading one keeps the set as it is; a save file still carries the whole set.
  r.Exec("m", "\\l,\"s3\"");
  EXPECT_EQ(r.Result(), 1);
  EXPECT_EQ(r.Snapshots().Count(), 12);
  r.Exec("d", "\\s,\"WithSnapshots.svd\"");
  r.Exec("m", "\\i");
  r.Exec("d", "\\l,\"WithSnapshots.svd\"");
  EXPECT_EQ(r.Result(), 1);
  EXPECT_EQ(r.Snapshots().Count(), 12);
}

TEST(SaveDataCommands, ALoadEndsTheLineItRanIn) {
  SaveRig r;
  r.Exec("d", "\\s,\"Slot.svd\"");
  // Two objects in scope: the load replaces the routine whose scope the line walks.
  r.h.Script().ExecCommandText("\\scp,d,d2\\l,\"Slot.svd\"");
  EXPECT_EQ(r.Result(), 1);
  EXPECT_EQ(r.Error(), "");
}

TEST(SaveDataCommands, SystemDataStaysInTheSaveFolder) {
  SaveRig r;
  r.h.Script().ExecCommandText("\\svar,int,sv\\cal,sv=4");
  r.Exec("sd", "\\s,\"Mine.dat\"");
  r.Exec("sd", "\\g,\"Mine.dat\"");
  EXPECT_EQ(r.Result(), 1);
  r.Exec("sd", "\\i");
  EXPECT_EQ(r.h.Int("sv"), 0);
  r.Exec("sd", "\\l,\"Mine.dat\"");
  EXPECT_EQ(r.h.Int("sv"), 4);
  r.Exec("sd", "\\?g");
  EXPECT_EQ(r.Result(), 0);
  r.Exec("sd", "\\s");
  r.Exec("sd", "\\?g");
  EXPECT_EQ(r.Result(), 1) << "\"SystemData.dat\" by default";
  EXPECT_TRUE(r.h.files.IsFile("SaveData\\SystemData.dat"));
  // Nothing outside "SaveData\" is written, read or deleted.
  ASSERT_TRUE(r.h.files.WriteFile("keep.txt", "precious"));
  for (const char* line : {"\\d,\"..\\keep.txt\"", "\\d,\"\\keep.txt\"", "\\g,\"..\\keep.txt\""}) {
    r.Exec("sd", line);
    EXPECT_EQ(r.Result(), 0) << line;
  }
  r.Exec("sd", "\\s,\"..\\keep.txt\"");
  std::string bytes;
  ASSERT_TRUE(r.h.files.ReadFile("keep.txt", bytes));
  EXPECT_EQ(bytes, "precious");
  r.Exec("sd", "\\d,\"Mine.dat\"");
  EXPECT_EQ(r.Result(), 1);
  EXPECT_FALSE(r.h.files.Exists("SaveData\\Mine.dat"));
  EXPECT_EQ(r.Error(), "");
}

}  // namespace
}  // namespace kel
