// The engine's own screens in a running game: a right click opens the menu over the game,
// its save button the save screen, where the first slot is chosen and the game saved into
// it with its thumbnail; the next menu's load button shows that slot with the thumbnail
// and its text, and loads the game back.

#include <gtest/gtest.h>

#include "engine/core/MessageDialogs.h"
#include "graphics/ARGB8888.h"
#include "graphics/KelGraphic.h"
#include "platform/Window.h"
#include "scene/ButtonLib.h"
#include "screens/KelFileSelectScreen.h"
#include "screens/KelMenuScreen.h"
#include "screens/KelSaveFile.h"
#include "tests/engine/EngineRig.h"
#include "tests/support/RectAnimation.h"
#include "tests/support/SolidBmp.h"

namespace kel {
namespace {

using test::EngineRig;
using test::Rects;

constexpr uint32_t kSky = 0xFF4070C0;

constexpr const char* kGame =
    "@@reset\r\n@@top\r\n\\gvar,int,n\r\n\\cal,n=1\r\n\\gvar,img,bg\r\n\\scp,bg\r\n\\l,\"sky.bmp\"\r\n\\e,0\r\n"
    "\\gvar,skey,keys\r\n\\scp,keys\r\n\\a,65538,\"menu\"\r\n\\wait,999999\r\n";

// The menu: save at (0, 0), load at (100, 0). The screens: the first slot's button at
// (0, 100), "open" at (200, 100), the slot's picture at (300, 200).
constexpr const char* kMenu =
    "ButtonCount=2\r\nBlendColor=$80000000\r\n"
    "btn[0].Action=save\r\nbtn[0].Filename=btn.b\r\nbtn[0].Position=0,0,0\r\n"
    "btn[1].Action=load\r\nbtn[1].Filename=btn.b\r\nbtn[1].Position=100,0,0\r\n";
constexpr const char* kFiles =
    "mode=1\r\nButtonCount=2\r\nImageCount=1\r\nPageDataCount=1\r\nNoData=nodata.bmp\r\n"
    "FileExistsText=No.%%%no %%%text\r\nFileEmptyExistsText=No.%%%no ----\r\n"
    "btn[0].Action=data0\r\nbtn[0].Filename=btn.b\r\nbtn[0].Position=0,100,0\r\n"
    "btn[1].Action=open\r\nbtn[1].Filename=btn.b\r\nbtn[1].Position=200,100,0\r\n"
    "img[0].Action=data0\r\nimg[0].Filename=slot.bmp\r\nimg[0].Position=300,200,0\r\n";

class EngineScreens : public ::testing::Test {
 protected:
  EngineScreens()
      : rig({{"StartUp.s", kGame},
             {"sky.bmp", test::SolidBmp(640, 480, kSky)},
             {"System\\Menu\\Layout.dat", kMenu},
             {"System\\Menu\\btn.b", Rects(80, 30, {{"*Enable", 0xE0E0E0}}, true)},
             {"System\\FileSelect\\SaveLayout.dat", kFiles},
             {"System\\FileSelect\\LoadLayout.dat", kFiles},
             {"System\\FileSelect\\btn.b", Rects(80, 30, {{"*Enable", 0xE0E0E0}}, true)},
             {"System\\FileSelect\\slot.bmp", test::SolidBmp(128, 96, 0xFF000000)},
             {"System\\FileSelect\\nodata.bmp", test::SolidBmp(128, 96, 0xFF808080)}}) {
    rig.composing = true;
    rig.makeScreens.menu = [this](TKelScript& game, MessageDialogs&) {
      auto made = std::make_unique<KelMenuScreen>(game);
      menu = made.get();
      return made;
    };
    rig.makeScreens.fileSelect = [this](TKelScript& game, MessageDialogs& dialogs) {
      auto made = std::make_unique<KelFileSelectScreen>(game, dialogs);
      files = made.get();
      return made;
    };
  }

  // The engine leaves its settings behind in the process; the next tests start from none.
  void TearDown() override {
    if (rig.engine) rig.engine->Shutdown();
    rig.engine.reset();
    InitSystemConfig();
  }

  void Mouse(platform::EventKind kind, int x, int y, uint16_t key = 1) {
    platform::Event e;
    e.kind = kind;
    e.x = x;
    e.y = y;
    e.key = key;
    rig.headless.input.HandleEvent(e);
  }
  // Over the point, pressed and let go, a few frames each.
  void Click(int x, int y, uint16_t key = 1) {
    Mouse(platform::EventKind::MouseMove, x, y);
    rig.Step(3);
    Mouse(platform::EventKind::MouseDown, x, y, key);
    rig.Step(3);
    Mouse(platform::EventKind::MouseUp, x, y, key);
    rig.Step(6);
  }
  uint32_t Pixel(int x, int y) { return rig.Game().Graphic().GetBuffer()->GetPixel(x, y) & 0xFFFFFF; }

  EngineRig rig;
  KelMenuScreen* menu = nullptr;
  KelFileSelectScreen* files = nullptr;
};

TEST_F(EngineScreens, SaveIntoASlotAndLoadItBack) {
  ASSERT_TRUE(rig.Start());
  ASSERT_NE(menu, nullptr);
  ASSERT_NE(files, nullptr);
  rig.Step(10);
  rig.Game().State().SetLockFlags(0);
  rig.Game().SaveInfo[4] = "the sky";

  Click(600, 400, 2);
  ASSERT_EQ(rig.System().State, kStateMenu);
  EXPECT_EQ(Pixel(600, 400), (kSky & 0xFEFEFE) >> 1) << "the game under half black";
  Click(40, 15);
  ASSERT_EQ(rig.System().State, kStateSave);
  EXPECT_EQ(files->ButtonText(0), "No.1 ----");
  EXPECT_EQ(Pixel(340, 240), 0x808080u) << "no save yet";
  Click(40, 115);
  Click(240, 115);
  EXPECT_EQ(rig.System().State, kStateGame);
  KelSaveFile save(SystemConfig().CodeKey);
  ASSERT_TRUE(save.LoadFromFile(rig.files, "SaveData\\SaveData0.svd", true, false));
  EXPECT_FALSE(save.ThumbnailBmp().empty());

  rig.Game().ExecCommandText("\\cal,n=9");
  Click(600, 400, 2);
  Click(140, 15);
  ASSERT_EQ(rig.System().State, kStateLoad);
  EXPECT_EQ(files->ButtonText(0), "No.1 the sky");
  EXPECT_EQ(Pixel(340, 240) & 0xF8F8F8, kSky & 0xF8F8F8) << "the thumbnail of the game";
  Click(40, 115);
  Click(240, 115);
  EXPECT_EQ(rig.System().State, kStateGame);
  EXPECT_EQ(rig.Game().EvalParam("n").Int, 1) << "the saved game is back";
  EXPECT_TRUE(ErrorLogLines().empty()) << ErrorLogLines().front();
}

}  // namespace
}  // namespace kel
