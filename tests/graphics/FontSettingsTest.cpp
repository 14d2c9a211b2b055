#include "graphics/FontSettings.h"

#include <gtest/gtest.h>

#include <map>

#include "foundation/CaseFold.h"
#include "graphics/ARGB8888Font.h"
#include "tests/graphics/OfWriter.h"

namespace kel {
namespace {

TEST(FontSettingsTest, DecorationTableOfEveryStyleBit) {
  TFontLayers plain = DecorationLayers(0, 0x123456);
  EXPECT_EQ(plain.color[15], 0xFFFFFFFFu);
  EXPECT_EQ(plain.weight[15], 0);
  for (int i = 0; i < 15; ++i) EXPECT_EQ(plain.color[i], 0u) << i;

  TFontLayers outline = DecorationLayers(4, 0x123456);
  EXPECT_EQ(outline.color[2], 0xFF123456u);
  EXPECT_EQ(outline.offsetX[2], -1);
  EXPECT_EQ(outline.offsetY[5], -1);
  EXPECT_EQ(outline.color[6], 0u);

  TFontLayers all = DecorationLayers(15, 0x7F123456);  // bits above the RGB are dropped
  EXPECT_EQ(all.color[0], 0x66123456u);
  EXPECT_EQ(all.offsetX[0], 2);
  EXPECT_EQ(all.offsetY[0], 2);
  const int16_t thick[8][2] = {{-2, 0}, {2, 0}, {0, 2}, {0, -2}, {-1, -1}, {1, -1}, {-1, 1}, {1, 1}};
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(all.color[2 + i], 0xFF123456u) << i;
    EXPECT_EQ(all.offsetX[2 + i], thick[i][0]) << i;
    EXPECT_EQ(all.offsetY[2 + i], thick[i][1]) << i;
  }
  for (int i : {0, 2, 3, 4, 5, 6, 7, 8, 9, 15}) EXPECT_EQ(all.weight[i], 3) << i;
  for (int i : {0, 2, 9}) EXPECT_EQ(all.flags[i], 1) << i;
  for (int i : {1, 10, 11, 12, 13, 14}) EXPECT_EQ(all.color[i], 0u) << i;
  EXPECT_EQ(all.flags[15], 0);  // the text itself takes the text colour
}

TEST(FontSettingsTest, AntiAliasLevels) {
  const std::pair<int32_t, uint32_t> cases[] = {{0, 1}, {1, 2}, {2, 4}, {3, 8}, {4, 2}, {7, 2}, {-1, 2}};
  for (auto [setting, level] : cases) EXPECT_EQ(AntiAliasLevel(setting), level) << setting;
}

struct FontFiles {
  std::map<std::string, std::string> files;
  std::vector<std::string> asked;
  DataFileReader Reader() {
    return [this](std::string_view name, std::string& bytes) {
      asked.emplace_back(name);
      auto it = files.find(AnsiLowerCase(name));  // data names match without regard to case
      if (it == files.end()) return false;
      bytes = it->second;
      return true;
    };
  }
};

TEST(FontSettingsTest, NamesFallBackAndPickTheirKindOfFont) {
  const std::string gothic = "\x82l\x82r \x83S\x83V\x83" "b\x83N";
  test::OfFont of;
  of.pages.assign(1, std::vector<uint8_t>(64 * 64, 0));
  FontFiles data;
  data.files["system\\font\\round.of"] = of.Bytes();
  data.files["system\\font\\@tate.of"] = of.Bytes();

  TSystemData r = InitialSystemData();
  r.DefaultFont = gothic;
  // Slot 0: a name missing from a list of system families becomes the default font.
  r.FontList[0] = {"Other", gothic};
  r.FontListKind[0] = {"0", "0"};
  r.FontName[0] = "  Missing ";
  r.FontStyle[0] = 3;
  r.FontStyleColor[0] = 0x010203;
  r.FontAA[0] = 3;
  // Slot 1: missing from a list that begins with a bitmap font: that font.
  r.FontList[1] = {"round", "Other"};
  r.FontListKind[1] = {"1", "0"};
  r.FontName[1] = "nothere";
  // Slot 2: an empty list: the default font.
  r.FontName[2] = "round";
  // Slot 3: a listed name with only the vertical file.
  r.FontList[3] = {"tate"};
  r.FontListKind[3] = {"1"};
  r.FontName[3] = "TATE";
  // Slot 4: a listed bitmap name without files falls back to a system font of that name.
  r.FontList[4] = {"gone"};
  r.FontListKind[4] = {"1"};
  r.FontName[4] = "gone";

  LoadBitmapFonts(r, data.Reader());
  EXPECT_EQ(r.FontName[0], gothic);
  EXPECT_EQ(r.FontName[1], "round");
  EXPECT_EQ(r.FontName[2], gothic);
  EXPECT_EQ(r.FontName[3], "TATE");

  const TSystemFont* s0 = FontSlot(0).SystemFont();
  ASSERT_NE(s0, nullptr);
  EXPECT_EQ(s0->FaceName(), gothic);
  EXPECT_EQ(s0->Options(), 0);
  EXPECT_EQ(s0->Supersampling(), 8u);
  EXPECT_EQ(s0->Layers(), DecorationLayers(3, 0x010203));
  EXPECT_TRUE(FontSlot(1).HasBitmapFont());
  EXPECT_EQ(FontSlot(1).Name(), "round");
  EXPECT_FALSE(FontSlot(2).HasBitmapFont());
  ASSERT_TRUE(FontSlot(3).HasBitmapFont());
  EXPECT_EQ(FontSlot(3).BitmapFont()->HeaderOf(false).pageCount, 0);
  EXPECT_EQ(FontSlot(3).BitmapFont()->HeaderOf(true).pageCount, 1);
  EXPECT_FALSE(FontSlot(4).HasBitmapFont());
  EXPECT_EQ(FontSlot(4).Name(), "gone");
  EXPECT_NE(std::find(data.asked.begin(), data.asked.end(), "system\\font\\@gone.of"), data.asked.end());

  // Applied again: a bitmap font of the same name stays as it is; system fonts are set anew.
  const TBitmapFont* kept = FontSlot(1).BitmapFont();
  r.FontStyle[0] = 0;
  data.asked.clear();
  LoadBitmapFonts(r, data.Reader());
  EXPECT_EQ(FontSlot(1).BitmapFont(), kept);
  EXPECT_EQ(FontSlot(0).SystemFont()->Layers(), DecorationLayers(0, 0x010203));
  EXPECT_TRUE(data.asked.empty());
}

}  // namespace
}  // namespace kel
