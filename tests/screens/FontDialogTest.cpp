// The font chooser on the dialog host: its preview, its controls writing the slot's
// settings at once, Cancel putting the slot back exactly, and the script colour choice.

#include "screens/dialogs/KelFontDialog.h"

#include <gtest/gtest.h>

#include "engine/core/MessageDialogs.h"
#include "foundation/ErrorLog.h"
#include "foundation/SystemData.h"
#include "graphics/ALSGBitmap.h"
#include "graphics/SystemFontCache.h"
#include "platform/GlyphRasterizer.h"
#include "screens/dialogs/HostedScriptDialogs.h"
#include "screens/dialogs/MessageBoxForm.h"
#include "tests/screens/HostRig.h"
#include "tests/support/FontTableReset.h"
#include "tests/support/TempDir.h"

namespace kel {
namespace {

using platform::ScriptedMessageBoxes;

class FontDialogTest : public ::testing::Test {
 protected:
  FontDialogTest() : saved_(SystemConfig()) {
    // The preview draws with slot 2 as it stands: as at the start, whatever ran before.
    test::ResetFontTable();
    SetErrorLogFolder(dir_.path());
    GlyphCache().SetRasterizer(platform::MakePinnedFontRasterizer(platform::kPinnedFontFile));
    TSystemData& c = SystemConfig();
    c.FontList[2] = {"Gothic", "Mincho"};
    c.FontName[2] = "Gothic";
    c.FontStyle[2] = 0;
    c.FontStyleColor[2] = 0x102030;
    c.FontAA[2] = 1;
    dialogs_.SetMessageDialogs(&boxes_);
    dialogs_.SetApplyFonts([this] {
      ++applied_;
      seen_.push_back(SystemConfig().FontStyle[2]);
    });
  }
  ~FontDialogTest() override {
    SystemConfig() = saved_;
    test::ResetFontTable();
    GlyphCache().SetRasterizer(nullptr);
    SetErrorLogFolder(".");
    ClearErrorLog();
    SetErrorFlag(false);
  }
  void Answer(const char* list) {
    rig_.host.SetAnswered(true);
    rig_.host.QueueAnswers(*ScriptedMessageBoxes::ParseAnswers(list));
  }
  // Client pixels of the 400 x 300 form, centred under its title bar, to picture pixels.
  static int X(int x) { return 120 + x; }
  static int Y(int y) { return 81 + 18 + y; }

  TSystemData saved_;
  test::TempDir dir_;
  test::HostRig rig_;
  HostedMessageBoxes hosted_{rig_.host};
  MessageDialogs boxes_{hosted_};
  HostedScriptDialogs dialogs_{rig_.host, nullptr};
  int applied_ = 0;
  std::vector<int32_t> seen_;
};

TEST_F(FontDialogTest, ControlsWriteTheSlotAndCancelPutsItBack) {
  ScriptDialogs::FontRequest request;
  request.slot = 2;
  request.sample = "\x82\xA0\x82\xA2";
  // Bold, outline, outline strong, the second face; then Cancel.
  const int f = rig_.frame;
  // A list's items can be clicked from the third frame after it opened (it sizes itself
  // unseen first).
  rig_.Click(f + 1, X(14), Y(100));
  rig_.Click(f + 3, X(202), Y(100));
  rig_.Click(f + 5, X(340), Y(98));    // the strength list opens
  rig_.Click(f + 8, X(340), Y(130));   // "強い"
  rig_.Click(f + 11, X(100), Y(66));   // the face list opens
  rig_.Click(f + 14, X(100), Y(98));   // "Mincho"
  rig_.Key(f + 17, 0x1B);
  Answer("input");
  EXPECT_FALSE(dialogs_.Font(request));
  EXPECT_EQ(seen_, (std::vector<int32_t>{1, 5, 13, 13, 0}));
  // Everything as it was, and the fonts set from it again.
  const TSystemData& c = SystemConfig();
  EXPECT_EQ(c.FontName[2], "Gothic");
  EXPECT_EQ(c.FontStyle[2], 0);
  EXPECT_EQ(c.FontStyleColor[2], 0x102030);
  EXPECT_EQ(c.FontAA[2], 1);
  EXPECT_EQ(applied_, 5);
}

TEST_F(FontDialogTest, OkKeepsTheChangesAndTheColourChoiceIsStoredWithoutAlpha) {
  ScriptDialogs::FontRequest request;
  request.slot = 2;
  // Shadow, then the colour choice (confirmed as it opened), then OK.
  const int f = rig_.frame;
  rig_.Click(f + 1, X(96), Y(100));
  rig_.Click(f + 3, X(90), Y(138));
  Answer("input,ok,ok");
  EXPECT_TRUE(dialogs_.Font(request));
  const TSystemData& c = SystemConfig();
  EXPECT_EQ(c.FontStyle[2], 2);
  EXPECT_EQ(c.FontStyleColor[2], 0x102030);
  EXPECT_EQ(rig_.host.Transcript().back().kind, "font");
  EXPECT_EQ(rig_.host.Transcript()[0].kind, "colour");

  // The script colour dialog takes and gives 0xBBGGRR.
  uint32_t colour = 0x123456;
  Answer("ok");
  EXPECT_TRUE(dialogs_.Colour(colour));
  EXPECT_EQ(colour, 0x123456u);
  Answer("cancel");
  EXPECT_FALSE(dialogs_.Colour(colour));
}

TEST_F(FontDialogTest, ThePreviewDrawsTheSampleInItsColours) {
  struct Case {
    uint32_t colour1, colour2;
    uint32_t first, last;  // the darkest pixel of the first and of the last character
  };
  const Case cases[] = {
      {0x1000000, 0x888888, 0xFF000000u, 0xFFFFFFFFu},  // the grey ramp over grey
      {0x00FF0000, 0x000000, 0xFFFF0000u, 0xFFFF0000u},  // red over black
  };
  for (const Case& c : cases) {
    TARGB8888 image;
    DrawFontSample(image, 120, 40, 0, "\x81\xA1\x81\xA1\x81\xA1", 32, 32, c.colour1, c.colour2);
    const TALSGBitmap& b = *image.Bitmap();
    ASSERT_EQ(b.Width, 120);
    ASSERT_EQ(b.Height, 40);
    EXPECT_EQ(*b.Pixel(0, 0), 0xFF000000u);
    EXPECT_EQ(*b.Pixel(119, 39), 0xFF000000u);
    EXPECT_EQ(*b.Pixel(5, 20), 0xFF000000u | c.colour2);
    // "■" fills its cell's middle: the middle of the first and of the third cell.
    EXPECT_EQ(*b.Pixel(10 + 16, 20), c.first);
    EXPECT_EQ(*b.Pixel(10 + 64 + 16, 20), c.last);
  }
}

// The dialog's first picture: its label and text, the slot's settings and the preview.
TEST_F(FontDialogTest, AsDrawn) {
  ScriptDialogs::FontRequest request;
  request.slot = 2;
  request.caption = "Font";
  request.label = "Label";
  request.text = "Text";
  request.sample = "\x82\x60\x82\xA0\x88\x9F";
  Answer("close");
  dialogs_.Font(request);
  ASSERT_FALSE(rig_.shown.empty());
  EXPECT_EQ(test::PictureDigest(rig_.shown[0]), "8CE450053CE6C5488F1CFF002F07576EAB4AF8AF869F7C4C142EE7B749577A58");
}

}  // namespace
}  // namespace kel
