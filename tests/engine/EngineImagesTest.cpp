// The engine-made pictures ("$$$" names) as every data-file reader sees them: which names
// exist, and what each one holds.

#include <gtest/gtest.h>

#include "foundation/DataFileLookup.h"
#include "graphics/BmpCodec.h"
#include "graphics/KelGraphic.h"
#include "screens/KelSaveFile.h"
#include "tests/engine/EngineRig.h"

namespace kel {
namespace {

using test::EngineRig;
using Files = std::vector<tools::ArchiveEntry>;

// A red square from (0, 0) to (100, 100) at depth 10 on a black screen.
constexpr const char* kScene =
    "@@reset\r\n@@top\r\n\\gvar,img,red\r\n\\scp,red\r\n\\fr,0,0,100,100,$FFFF0000\r\n"
    "\\p,0,0,10,0\r\n\\e,0\r\n\\wait,999999\r\n";

constexpr uint32_t kRed = 0xFF0000, kBlack = 0;

TEST(EngineImages, TheTableOfEngineMadeNames) {
  EngineRig rig(Files{{"StartUp.s", kScene}});
  rig.composing = true;
  ASSERT_TRUE(rig.Start());
  rig.Step(5);
  ASSERT_TRUE(rig.Game().SaveGame("A.svd", true));
  std::string saved;
  ASSERT_TRUE(rig.files.ReadFile("SaveData\\A.svd", saved));
  KelSaveFile save(SystemConfig().CodeKey);
  ASSERT_TRUE(save.LoadFromFile(rig.files, "SaveData\\A.svd", true, false));
  const std::string thumbnail = save.ThumbnailBmp();
  ASSERT_FALSE(thumbnail.empty());
  ASSERT_TRUE(rig.headless.stackSave.Put("Snap", saved));
  rig.files.WriteFile("import\\note.txt", "imported bytes");

  struct Probe {
    int x, y;
    uint32_t rgb;
  };
  struct Row {
    const char* name;
    bool exists;
    std::vector<Probe> picture;  // a 640 x 480 BMP with these pixels
    std::string bytes = {};      // else exactly these bytes (none: no content)
  };
  const Row rows[] = {
      // The game thread's scene, with or without the system images, at the frame's limit.
      {"$$$gamethreadimage,0.bmp", true, {{50, 50, kRed}, {150, 50, kBlack}}},
      {"$$$GameThreadImage.BMP", true, {{50, 50, kRed}}},
      // The system thread draws nothing of the game's.
      {"$$$systemthreadimage,1.bmp", true, {{50, 50, kBlack}}},
      // A draw limit at or below the square's depth leaves it out; one that does not parse
      // is 65535.
      {"$$$gamethreadimagez,10.bmp", true, {{50, 50, kBlack}}},
      {"$$$gamethreadimagez,11.bmp", true, {{50, 50, kRed}}},
      {"$$$gamethreadimagez,many.bmp", true, {{50, 50, kRed}}},
      {"$$$systemthreadimagez,11.bmp", true, {{50, 50, kBlack}}},
      // Through a camera placed 50 pixels right of the centre: the scene moves left.
      {"$$$gamethreadimagecam,370,240,100,100,65535,0.bmp", true, {{20, 50, kRed}, {60, 50, kBlack}}},
      // Double size about the centre: the square's corner (0, 0) lands at (-320, -240).
      {"$$$gamethreadimagecam,320,240,200,200.bmp", true, {{0, 0, kBlack}}},
      {"$$$gamethreadimagecam.bmp", true, {{50, 50, kRed}}},
      // Thumbnails of a save file and of a snapshot.
      {"$$$saveimage,A.svd.bmp", true, {}, thumbnail},
      {"$$$saveimage,B.svd.bmp", false, {}},
      {"$$$memsaveimage,snap.bmp", true, {}, thumbnail},
      {"$$$memsaveimage,other.bmp", false, {}},
      // Files on disk, any extension.
      {"$$$fileimport,import\\note.txt", true, {}, "imported bytes"},
      {"$$$fileimport,import\\none.txt", false, {}},
      // The prefix must open the name, the captures need ".bmp", and other names are none.
      {"x$$$saveimage,A.svd.bmp", false, {}},
      {"$$$gamethreadimage,0.png", false, {}},
      {"$$$gamethreadimagex,0.bmp", false, {}},
      {"$$$unknown.bmp", false, {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(!ResolveDataName(row.name).empty(), row.exists);
    rig.Step(1);  // a present: no full repaint pending
    TKelGraphic& graphic = (std::string_view(row.name).find("system") != std::string_view::npos
                                ? rig.System().SystemThread()
                                : rig.Game())
                               .Graphic();
    std::unique_ptr<MemoryStream> content = OpenDataFile(row.name);
    if (!row.exists) {
      EXPECT_EQ(content, nullptr);
      continue;
    }
    ASSERT_NE(content, nullptr);
    EXPECT_EQ(content->Position(), 0);
    if (row.picture.empty()) {
      EXPECT_TRUE(content->Bytes() == row.bytes);
      continue;
    }
    std::string error;
    auto picture = DecodeBmp(content->Bytes(), error);
    ASSERT_NE(picture, nullptr) << error;
    EXPECT_EQ(picture->Width, 640);
    EXPECT_EQ(picture->Height, 480);
    for (const Probe& p : row.picture)
      EXPECT_EQ(*picture->Pixel(p.x, p.y) & 0xFFFFFF, p.rgb) << p.x << "," << p.y;
    // A capture repaints the whole window at the next present.
    EXPECT_TRUE(graphic.NeedsFullRedraw());
  }
  // The captures leave the game's own camera in force, and a capture is never kept: after
  // the square moved, the next one shows it where it is.
  rig.Game().ExecCommandText("\\scp,red\\p,200,0,10,0");
  rig.Step(1);
  const std::unique_ptr<MemoryStream> after = OpenDataFile("$$$gamethreadimage,0.bmp");
  ASSERT_NE(after, nullptr);
  std::string error;
  auto picture = DecodeBmp(after->Bytes(), error);
  ASSERT_NE(picture, nullptr) << error;
  EXPECT_EQ(*picture->Pixel(50, 50) & 0xFFFFFF, kBlack);
  EXPECT_EQ(*picture->Pixel(250, 50) & 0xFFFFFF, kRed);
}

}  // namespace
}  // namespace kel
