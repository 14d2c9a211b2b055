// The animated screen transition: a ".b" animation played by a display object over the
// captured picture, stretched to the transition's duration, ending with the animation, and
// kept in the graphic object's saved state.

#include "scene/ImageTransition.h"

#include <gtest/gtest.h>

#include <map>

#include "foundation/CaseFold.h"
#include "foundation/SystemData.h"
#include "graphics/KelGraphicObject.h"
#include "scene/ImageAnimationBMP.h"
#include "scene/ImageLib.h"
#include "tests/support/SolidBmp.h"
#include "tools/AnimationWriter.h"

namespace kel {
namespace {

constexpr int kW = 64, kH = 48;
constexpr uint32_t kRed = 0xFFFF0000u, kBlue = 0xFF0000FFu;

// One layer that shows image entry 0 over the whole screen and fades it out over 1000
// units, then stands at its last key.
std::string FadeOutAnimation() {
  TABMPData10 data;
  data.Width = kW;
  data.Height = kH;
  data.Length = 1000;
  TABMPLayer10& layer = data.Motion(0).Layer(0);
  layer.Keys.resize(2);
  for (TABMPKey& key : layer.Keys) {
    key.Kind = 2;
    key.Blend = 1;
    key.RectA = {0, 0, kW, kH};
    key.ColorCurve = 1;
  }
  layer.Keys[1].Time = 1000;
  layer.Keys[1].Opacity = 0;
  AnimationFileDesc desc;
  desc.Images.push_back({});
  desc.Images[0].Name = "picture";
  desc.Images[0].FileName = "picture.bmp";
  desc.Images[0].Data = test::SolidBmp(kW, kH, 0xFF00FF00u);  // shown only if the capture is not given
  return WriteAnimationFile(data, desc);
}

class ImageTransitionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitSystemConfig();
    SystemConfig().ScreenWidth = kW;
    SystemConfig().ScreenHeight = kH;
    files["fade.b"] = FadeOutAnimation();
  }
  void TearDown() override { InitSystemConfig(); }

  // Names are found whatever their letter case, as the data-file lookup finds them.
  ImageFiles Files() {
    ImageFiles f;
    f.resolve = [this](std::string_view n) { return files.count(CaseFold(n)) ? std::string(n) : std::string(); };
    f.read = [this](std::string_view n, std::string& bytes) {
      auto it = files.find(CaseFold(n));
      if (it == files.end()) return false;
      bytes = it->second;
      return true;
    };
    return f;
  }
  std::unique_ptr<KelGraphicObject> MakeGraphic() {
    KelGraphicSettings s;
    s.width = kW;
    s.height = kH;
    s.effectChannels = 16;
    s.streamChannels = 8;
    auto image = std::make_unique<TImageLib>(nullptr, std::make_unique<TImageAnimationBMP>(), Files());
    auto g = std::make_unique<KelGraphicObject>(s, std::make_unique<TImageTransition>(std::move(image)));
    g->SetSceneDrawCallback([this, raw = g.get()](int flag, int, int limit) {
      Scene(*raw);
      raw->Draw(flag, limit, 1.0, 1.0, 0, 0);
      return 0;
    });
    return g;
  }
  // The scene: one fill.
  void Scene(KelGraphicObject& g) { g.CellDraw()->FillRect(sceneColor, 0, 0, 0, kW, kH, 10, 0); }
  // The scene and the transition layer over it, rendered: the pixel at the centre.
  uint32_t Frame(KelGraphicObject& g) {
    Scene(g);
    g.Draw(0, 0x20000, 1.0, 1.0, 0, 0);
    return *g.GetBuffer()->Bitmap()->Pixel(kW / 2, kH / 2);
  }
  // The red scene captured, the blue one live, and the animation started over 400 ms.
  void Start(KelGraphicObject& g) {
    sceneColor = kRed;
    g.Capture(1000);
    sceneColor = kBlue;
    g.FadeToScene(400, 1000, "Fade.B", 0);
  }

  std::map<std::string, std::string> files;
  uint32_t sceneColor = kBlue;
};

uint32_t RedOf(uint32_t pixel) { return pixel >> 16 & 0xFF; }

// 1000 units over 400 ms: the captured picture is three quarters there after 100 ms, half
// after 200, and the transition ends with the animation at 400 ms, on the live scene.
TEST_F(ImageTransitionTest, TheAnimationSpansTheDuration) {
  auto g = MakeGraphic();
  Start(*g);
  EXPECT_EQ(g->State().Kind, KelGraphicObject::kAnimation);
  EXPECT_EQ(g->State().Name, "Fade.B");
  EXPECT_EQ(Frame(*g), kRed);
  struct Step {
    int elapsed;
    uint32_t red;  // the red byte at the centre, within the blend's rounding
    uint8_t kind;
  };
  const Step steps[] = {{100, 191, 9}, {100, 128, 9}, {150, 32, 9}, {50, 0, 0}};
  for (const Step& s : steps) {
    g->Update(s.elapsed);
    const uint32_t pixel = Frame(*g);
    EXPECT_NEAR(static_cast<int>(RedOf(pixel)), static_cast<int>(s.red), 4) << std::hex << pixel;
    EXPECT_EQ(pixel & 0xFF00, 0u) << std::hex << pixel;  // never the animation's own green picture
    EXPECT_EQ(g->State().Kind, s.kind);
  }
  EXPECT_EQ(Frame(*g), kBlue);

  // A missing animation ends at the first update.
  auto missing = MakeGraphic();
  missing->FadeToScene(400, 1000, "none.b", 0);
  missing->Update(16);
  EXPECT_EQ(missing->State().Kind, KelGraphicObject::kLive);
}

// A game saved half way carries the display object's state: loaded into a fresh graphic
// object, the transition goes on from where it was, frame for frame.
TEST_F(ImageTransitionTest, ASavedTransitionGoesOnAfterALoad) {
  auto g = MakeGraphic();
  Start(*g);
  g->Update(200);
  Frame(*g);
  MemoryStream saved;
  ASSERT_TRUE(g->SaveToStream(saved));

  auto loaded = MakeGraphic();
  saved.Seek(0, SeekOrigin::Begin);
  ASSERT_TRUE(loaded->LoadFromStream(saved));
  EXPECT_EQ(loaded->State().Kind, KelGraphicObject::kAnimation);
  for (int elapsed : {100, 50, 50}) {
    g->Update(elapsed);
    loaded->Update(elapsed);
    EXPECT_EQ(Frame(*loaded), Frame(*g)) << elapsed;
    EXPECT_EQ(loaded->State().Kind, g->State().Kind);
  }
  EXPECT_EQ(loaded->State().Kind, KelGraphicObject::kLive);

  // The stream holds what the display object writes, after the state block.
  saved.Seek(GraphicState::kBlockSize, SeekOrigin::Begin);
  TImageLib reader(nullptr, std::make_unique<TImageAnimationBMP>(), Files());
  ASSERT_TRUE(reader.LoadFromStream(saved));
  EXPECT_EQ(reader.Names()[0], "Fade.B");
  EXPECT_TRUE(reader.Visible());
  EXPECT_EQ(reader.GetZ(), 1000);
}

}  // namespace
}  // namespace kel
