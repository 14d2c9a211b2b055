// Whole games saved and loaded by the engine: a save of a loaded game is the save it was
// loaded from (engine-made pictures kept as the JPEG bytes they came as), the thumbnail is
// the scene, and a loaded game shows the picture it showed when it was saved.

#include <gtest/gtest.h>

#include "engine/interpreter/KelScript.h"
#include "graphics/ARGB8888.h"
#include "graphics/BmpCodec.h"
#include "graphics/KelGraphic.h"
#include "screens/KelSaveFile.h"
#include "tests/engine/EngineRig.h"
#include "tests/support/SolidBmp.h"

namespace kel {
namespace {

using test::EngineRig;

// A grey block (exact under JPEG: flat 16-pixel blocks of a grey) on black, a capture of the
// scene shown beside it, and a move that is halfway when the game is saved.
constexpr const char* kSavedScene =
    "@@reset\r\n@@top\r\n\\gvar,img,plain,shot\r\n\\gvar,int,n\r\n"
    "\\scp,plain\r\n\\l,\"grey.bmp\"\r\n\\e,0\r\n"
    "\\scp,shot\r\n\\l,\"$$$gamethreadimage.bmp\"\r\n\\p,480,0,5,0\r\n\\e,0\r\n"
    "\\scp,plain\r\n\\p,160,240,0,2000\r\n\\cal,n=3\r\n\\wait,999999\r\n";

std::vector<tools::ArchiveEntry> Game() {
  return {{"StartUp.s", kSavedScene}, {"grey.bmp", test::SolidBmp(320, 240, 0xFF808080)}};
}

KelSaveFile Read(EngineRig& rig, std::string_view name) {
  KelSaveFile save(SystemConfig().CodeKey);
  EXPECT_TRUE(save.LoadFromFile(rig.files, "SaveData\\" + std::string(name), true, true)) << name;
  return save;
}

TEST(GameSave, ASaveOfALoadedGameIsTheSaveItCameFrom) {
  EngineRig rig(Game());
  rig.composing = true;
  ASSERT_TRUE(rig.Start());
  rig.Step(20);
  TKelScript& game = rig.Game();
  game.SaveInfo[0] = "first";
  ASSERT_TRUE(game.SaveGame("A.svd", true));
  ASSERT_TRUE(game.LoadGame("A.svd"));
  EXPECT_TRUE(ErrorLogLines().empty()) << ErrorLogLines().front();
  ASSERT_TRUE(game.SaveGame("B.svd", true));
  KelSaveFile a = Read(rig, "A.svd"), b = Read(rig, "B.svd");
  EXPECT_TRUE(a.Data() == b.Data()) << "the game state, byte for byte";
  EXPECT_EQ(a.ThumbnailBmp(), b.ThumbnailBmp());
  for (int i = 0; i < TKelSaveData::kInfoTexts; ++i) EXPECT_EQ(a.InfoText(i), b.InfoText(i));
  EXPECT_EQ(a.InfoText(0), "first");

  // The thumbnail is the scene at the configured size, as a 15-bit BMP.
  std::string error;
  auto thumbnail = DecodeBmp(a.ThumbnailBmp(), error);
  ASSERT_NE(thumbnail, nullptr) << error;
  EXPECT_EQ(thumbnail->Width, SystemConfig().ThumWidth);
  EXPECT_EQ(thumbnail->Height, SystemConfig().ThumHeight);
  // At a fifth of the size: the grey block, a quarter of its way from the top left, covers
  // the scene's (200, 200); the top left corner is already uncovered.
  EXPECT_EQ(*thumbnail->Pixel(40, 40) & 0xF8F8F8u, 0x808080u);
  EXPECT_EQ(*thumbnail->Pixel(1, 1) & 0xF8F8F8u, 0u);
}

TEST(GameSave, ALoadedGameShowsThePictureItSaved) {
  EngineRig rig(Game());
  rig.composing = true;
  ASSERT_TRUE(rig.Start());
  rig.Step(20);
  TKelScript& game = rig.Game();
  auto frame = [&] {
    game.DrawSceneDefault(0, true, 0x20000);
    return game.Graphic().GetBuffer()->GetHash();
  };
  const std::string saved = frame();
  ASSERT_TRUE(game.SaveGame("A.svd", true));
  rig.Step(30);  // the move ends, the variable changes
  game.ExecCommandText("\\cal,n=9");
  ASSERT_NE(frame(), saved);
  ASSERT_TRUE(game.LoadGame("A.svd"));
  EXPECT_EQ(frame(), saved);
  EXPECT_EQ(rig.Game().EvalParam("n").Int, 3);
}

}  // namespace
}  // namespace kel
