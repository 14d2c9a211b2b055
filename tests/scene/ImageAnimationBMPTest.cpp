// Display objects over the real animation: what reaches the compositor's log from the
// object's settings, the object's own hit rectangle placed with the object, pictures shared
// through the decoded-image cache, engine-made picture names, sound entries played by
// sound events, and the effect channels behind the animation sounds.

#include "scene/ImageAnimationBMP.h"

#include <gtest/gtest.h>

#include <map>

#include "animation/ARGB8888Manager.h"
#include "animation/AnimationMedia.h"
#include "app/SoundRig.h"
#include "foundation/SystemData.h"
#include "graphics/ARGB8888.h"
#include "graphics/ARGB8888CellDraw.h"
#include "scene/AnimationSoundChannels.h"
#include "scene/ImageLib.h"
#include "scene/MessageLib.h"
#include "sound/WaveDataManager.h"
#include "tools/AnimationWriter.h"
#include "tests/support/SolidBmp.h"

namespace kel {
namespace {

std::string Bmp(int w, int h, uint32_t colour) { return test::SolidBmp(w, h, colour); }

std::string U16(uint16_t v) { return std::string{char(v & 0xFF), char(v >> 8)}; }
std::string U32(uint32_t v) { return U16(uint16_t(v & 0xFFFF)) + U16(uint16_t(v >> 16)); }

// A 44100 Hz 16-bit stereo WAVE of `frames` frames.
std::string Wave(uint32_t frames) {
  std::string data(frames * 4, '\x10');
  std::string fmt = "fmt " + U32(16) + U16(1) + U16(2) + U32(44100) + U32(176400) + U16(4) + U16(16);
  std::string body = "WAVE" + fmt + "data" + U32(uint32_t(data.size())) + data;
  return "RIFF" + U32(uint32_t(body.size())) + body;
}

struct PlayedSound {
  int32_t channel, volume;
  bool looped;
  std::string name;
};

class RecordingSound : public TAnimationSoundSystem {
 public:
  int32_t EffectChannelCount() const override { return 8; }
  bool LoadFromMemory(int32_t channel, const std::string& bytes, int32_t mode, std::string_view name) override {
    loaded = {channel, mode, bytes.size(), std::string(name)};
    return true;
  }
  void SetVolume(int32_t, int32_t volume) override { this->volume = volume; }
  void Play(int32_t channel, bool looped) override { played.push_back({channel, volume, looped, loaded.name}); }
  void Stop(int32_t) override {}
  float GetLevel(int32_t) override { return 0; }

  struct {
    int32_t channel = -1, mode = 0;
    size_t size = 0;
    std::string name;
  } loaded;
  int32_t volume = 0;
  std::vector<PlayedSound> played;
};

class ImageAnimationBMPTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitSystemConfig();
    SystemConfig().ScreenWidth = 64;
    SystemConfig().ScreenHeight = 48;
    target.SetSize(64, 48);
    files["blue.bmp"] = Bmp(4, 3, 0xFF3060C0);
    files["$$$shot,0.bmp"] = Bmp(5, 2, 0xFF808080);
    files["beep.wav"] = Wave(100);
  }
  void TearDown() override { InitSystemConfig(); }
  // The fixture's files, each read counted.
  ImageFiles Files() {
    ImageFiles f;
    f.resolve = [this](std::string_view n) { return files.count(std::string(n)) ? std::string(n) : std::string(); };
    f.read = [this](std::string_view n, std::string& bytes) {
      ++reads[std::string(n)];
      auto it = files.find(std::string(n));
      if (it == files.end()) return false;
      bytes = it->second;
      return true;
    };
    return f;
  }
  std::unique_ptr<TImageLib> Make(std::unique_ptr<TAnimationSoundSystem> sound = nullptr) {
    return std::make_unique<TImageLib>(nullptr, std::make_unique<TImageAnimationBMP>(std::move(sound)), Files());
  }

  std::map<std::string, std::string> files;
  std::map<std::string, int> reads;
  TARGB8888CellDraw target;
};

TEST_F(ImageAnimationBMPTest, TheObjectsSettingsReachTheLoggedRecord) {
  auto img = Make();
  ASSERT_TRUE(img->LoadImages("blue.bmp"));
  EXPECT_EQ(img->GetWidth(), 4);
  EXPECT_EQ(img->GetHeight(), 3);
  img->Show();
  img->MoveTo(10, 20, 7, 200, 100, 0, 0);
  img->SetAlpha(102, 0);
  img->BlendMode = 5;
  img->DrawFilter = 2;
  img->Update(&target, 255, 16);
  img->Draw(&target, 255);
  ASSERT_EQ(target.FrameLog().Count(), 1u);
  const TDrawCommand& r = target.FrameLog().Get(0);
  EXPECT_FLOAT_EQ(r.X[0], 10);
  EXPECT_FLOAT_EQ(r.Y[0], 20);
  EXPECT_FLOAT_EQ(r.X[2], 18);  // 4 pixels at 200 %
  EXPECT_FLOAT_EQ(r.Y[2], 23);
  EXPECT_EQ(r.Alpha, 102);
  EXPECT_FLOAT_EQ(r.Order1, 7);  // the object's z is the draw's priority base
  EXPECT_EQ(r.Mode, 7);          // blend mode 5 (multiply) overrides the layer's
  EXPECT_EQ(r.Filter, 2);
  // A null compositor (a context without graphics) draws nothing.
  img->Update(nullptr, 255, 16);
  img->Draw(nullptr, 255);
  EXPECT_EQ(target.FrameLog().Count(), 1u);
}

TEST_F(ImageAnimationBMPTest, TheHitRectangleGoesWithTheObject) {
  auto img = Make();
  ASSERT_TRUE(img->LoadImages("blue.bmp"));
  img->Show();
  img->MoveTo(100, 50, 0, 100, 100, 0, 0);
  img->Update(&target, 255, 16);
  EXPECT_FALSE(img->HitTest(1, 101, 51));  // a picture layer declares no area
  img->SetHitSize(0, 0, 10, 20);
  img->Update(&target, 255, 16);
  const struct {
    int x, y;
    bool hit;
  } cases[] = {{101, 51, true}, {109, 69, true}, {111, 51, false}, {5, 5, false}, {101, 71, false}};
  for (const auto& c : cases) EXPECT_EQ(img->HitTest(1, c.x, c.y), c.hit) << c.x << "," << c.y;
}

TEST_F(ImageAnimationBMPTest, DecodedPicturesAreSharedAndEngineImagesKeepTheirDecoder) {
  CreateARGB8888Manager(1 << 20);
  {
    auto a = Make(), b = Make();
    ASSERT_TRUE(a->LoadImages("blue.bmp"));
    ASSERT_TRUE(b->LoadImages("blue.bmp"));
    EXPECT_EQ(reads["blue.bmp"], 1);  // the second finds it decoded
    auto* pa = static_cast<TImageAnimationBMP*>(a->Animation());
    auto* pb = static_cast<TImageAnimationBMP*>(b->Animation());
    EXPECT_EQ(pa->Animation().Images().Entry(0)->GetImage(), pb->Animation().Images().Entry(0)->GetImage());
    EXPECT_EQ(b->GetWidth(), 4);
    // An engine-made picture is private: read each time, and loaded by its extension.
    ASSERT_TRUE(a->LoadImages("$$$shot,0.bmp"));
    EXPECT_EQ(a->GetWidth(), 5);
    ASSERT_TRUE(a->LoadImageEntry(1, "$$$shot,0.bmp", false));
    int w = 0, h = 0;
    ASSERT_TRUE(a->Animation()->ImageSize(1, w, h));
    EXPECT_EQ(w, 5);
    EXPECT_EQ(h, 2);
  }
  CreateARGB8888Manager(0);
}

TEST_F(ImageAnimationBMPTest, SoundEventsPlayTheObjectsSoundEntries) {
  TABMPData10 data;
  data.Width = data.Height = 8;
  TABMPLayer10& layer = data.Motion(0).Layer(0);
  layer.Version = 17;  // keys with the wide event arguments
  layer.Keys.resize(2);
  layer.Keys[0].Kind = 1;
  layer.Keys[0].Event = 8;
  layer.Keys[0].EventArgs = {0, 0, 1, 2};  // entry 0, full volume, looped, channel + 2
  layer.Keys[1].Time = 100000;
  files["sound.b"] = WriteAnimationFile(data, {});
  auto sound = std::make_unique<RecordingSound>();
  RecordingSound& played = *sound;
  auto img = Make(std::move(sound));
  ASSERT_TRUE(img->LoadImages("sound.b"));
  ASSERT_TRUE(img->LoadSoundEntry(0, "beep.wav", false));
  EXPECT_FALSE(img->LoadSoundEntry(1, "missing.wav", false));
  img->SetEffectChannel(3);
  img->SetVolume(128);
  img->SetVolumeType(5);
  img->Show();
  img->Update(&target, 255, 16);
  ASSERT_EQ(played.played.size(), 1u);
  EXPECT_EQ(played.played[0].channel, 5);
  EXPECT_EQ(played.played[0].volume, 128);
  EXPECT_TRUE(played.played[0].looped);
  EXPECT_EQ(played.loaded.mode, 5);
  EXPECT_EQ(played.loaded.size, files["beep.wav"].size());
}

// A message window with a picture shows its text through the picture's "*messurface" entry and
// draws no text of its own.
TEST_F(ImageAnimationBMPTest, AMessageWindowsTextIsItsPicturesMessageSurface) {
  TABMPData10 data;
  data.Width = data.Height = 8;
  TABMPLayer10& layer = data.Motion(0).Layer(0);
  layer.Keys.resize(2);
  layer.Keys[0].Kind = 2;  // the layer shows image entry 0
  layer.Keys[0].Blend = 1;
  layer.Keys[1] = layer.Keys[0];
  layer.Keys[1].Time = 100000;
  AnimationFileDesc desc;
  AnimationImageDesc image;
  image.Name = "*messurface";
  image.Kind = 0;
  image.FileName = "slot.bmp";
  image.Data = Bmp(2, 2, 0xFF000000);
  desc.Images.push_back(image);
  files["window.b"] = WriteAnimationFile(data, desc);
  TMessageLib window(nullptr, nullptr, std::make_unique<TImageAnimationBMP>(), Files());
  ASSERT_TRUE(window.LoadImages("window.b"));
  window.SetWindowRect(0, 0, 40, 20);
  window.Show();
  window.Update(&target, 255, 16);
  window.Draw(&target, 255);
  ASSERT_EQ(target.FrameLog().Count(), 1u);
  EXPECT_EQ(target.FrameLog().Get(0).Image, &window.TextImage());
}

// A window skin whose pictures arrive as layer pictures 1 and 2: the entries keep the names
// the skin gave them, so the frame follows the player's opacity and the slot shows the text.
TEST_F(ImageAnimationBMPTest, LayerPicturesKeepTheEntryNamesOfTheSkin) {
  TABMPData10 data;
  data.Width = data.Height = 8;
  data.Motion(0).SetCount(2);
  for (uint8_t l = 0; l < 2; ++l) {
    TABMPLayer10& layer = data.Motion(0).Layer(l);
    layer.Keys.resize(2);
    layer.Keys[0].Kind = 2;
    layer.Keys[0].Blend = 1;
    layer.Keys[0].ImageA = l;
    layer.Keys[1] = layer.Keys[0];
    layer.Keys[1].Time = 100000;
  }
  AnimationFileDesc desc;
  for (const char* name : {"*mesalpha frame", "*messurface"}) {
    AnimationImageDesc image;
    image.Name = name;
    image.Kind = 0;
    image.FileName = "own.bmp";
    image.Data = Bmp(2, 2, 0xFF000000);
    desc.Images.push_back(image);
  }
  files["skin.b"] = WriteAnimationFile(data, desc);
  files["frame.bmp"] = Bmp(6, 6, 0xFF4080C0);
  TMessageLib window(nullptr, nullptr, std::make_unique<TImageAnimationBMP>(), Files());
  ASSERT_TRUE(window.LoadImages(TImageLib::LayerNames{"skin.b", "frame.bmp", "blue.bmp"}, true, false));
  window.SetWindowRect(0, 0, 40, 20);
  window.Show();
  SetMessageWindowOpacity(128);
  window.Update(&target, 255, 16);
  window.Draw(&target, 255);
  SetMessageWindowOpacity(255);
  const TDrawLogStack& log = target.FrameLog();
  ASSERT_EQ(log.Count(), 2u);
  ASSERT_NE(log.Get(0).Image, nullptr);
  EXPECT_EQ(log.Get(0).Image->GetWidth(), 6) << "the layer picture is shown";
  EXPECT_EQ(log.Get(0).Alpha, 128) << "and follows the player's opacity";
  EXPECT_EQ(log.Get(1).Image, &window.TextImage());
}

TEST(AnimationSoundChannels, PlaysDecodedSoundsOnTheEffectChannels) {
  InitSystemConfig();
  CreateWaveDataManager(1 << 20);  // sounds stay decoded after their last play
  SoundRig rig(1000);
  ASSERT_TRUE(rig.Open());
  ASSERT_NE(rig.Make(), nullptr);
  TDSoundChannels& effects = rig.Sound()->Effects();
  TAnimationSoundChannels channels(rig.Sound());
  EXPECT_EQ(channels.EffectChannelCount(), effects.GetCount());
  ASSERT_TRUE(channels.LoadFromMemory(1, Wave(300), 2, "animSndDat0"));
  EXPECT_EQ(effects.GetDataSize(1), 1200u);
  // Another animation's sound under the same name is its own sound.
  ASSERT_TRUE(channels.LoadFromMemory(2, Wave(500), 2, "animSndDat0"));
  EXPECT_EQ(effects.GetDataSize(2), 2000u);
  EXPECT_FALSE(channels.LoadFromMemory(1, "not a sound", 2, "animSndDat1"));
  EXPECT_FALSE(channels.LoadFromMemory(effects.GetCount(), Wave(300), 2, "animSndDat0"));
  channels.SetVolume(1, 200);
  EXPECT_EQ(effects.GetVolume(1), 200);
  channels.Play(1, true);
  EXPECT_NE(effects.GetStatus(1), 0);
  channels.Stop(1);
  EXPECT_EQ(channels.GetLevel(0), 0.0f);
  // Without a sound system: nothing to play on.
  TAnimationSoundChannels none(nullptr);
  EXPECT_EQ(none.EffectChannelCount(), 0);
  EXPECT_FALSE(none.LoadFromMemory(0, Wave(300), 2, "x"));
  CreateWaveDataManager(0);
}

}  // namespace
}  // namespace kel
