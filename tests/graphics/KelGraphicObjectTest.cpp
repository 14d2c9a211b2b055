/*
 * Tests a graphic object that captures the scene, fades or wipes between the capture and the live
 * scene, and saves and loads its state. Fixture builds one object from settings whose file opener
 * serves only the test's rule bytes. It installs a scene callback that records the limit it
 * receives and redraws through Frame, which fills the whole object with sceneColor and calls Draw.
 * Tests change sceneColor, call Frame, Capture or a fade, and advance time with Update. They then
 * compare pixels, buffer hashes and encoded state, or corrupt saved streams byte by byte.
 */
#include "graphics/KelGraphicObject.h"

#include <gtest/gtest.h>

#include "foundation/StreamString.h"

namespace kel {
namespace {

constexpr int kObjectW = 64, kObjectH = 48;

// A graphic over a one-fill scene whose colour the test changes.
struct Fixture {
  uint32_t sceneColor = 0xFFFFFFFFu;
  std::vector<int> drawLimits;
  std::string rule;  // bytes of "rule.bmp" when set
  // The settings are built in a lambda so that the member initializer can capture this for the
  // file opener.
  KelGraphicObject g{[this] {
    KelGraphicSettings s;
    s.width = kObjectW;
    s.height = kObjectH;
    s.effectChannels = 16;
    s.streamChannels = 8;
    s.openDataFile = [this](std::string_view name, std::string& bytes) {
      // Any other name, or a rule not yet set, reports failure as a missing file would.
      if (name != "rule.bmp" || rule.empty()) return false;
      bytes = rule;
      return true;
    };
    return s;
  }()};

  Fixture() {
    g.SetSceneDrawCallback([this](int flag, int, int limit) {
      drawLimits.push_back(limit);
      Frame(flag, limit);
      return 0;
    });
  }
  void LogScene() { g.CellDraw()->FillRect(sceneColor, 0, 0, 0, kObjectW, kObjectH, 10, 0); }
  void Frame(int flag = 0, int limit = 0x20000) {
    LogScene();
    g.Draw(flag, limit, 1.0, 1.0, 0, 0);
  }
  uint32_t Pixel(int x, int y) { return *g.GetBuffer()->Bitmap()->Pixel(x, y); }
};

TEST(KelGraphicObjectTest, CaptureLimits) {
  struct Case {
    int limit, drawn;
  } cases[] = {{60000, 90000}, {59999, 59999}, {0x20000, 90000}, {100, 100}};
  for (const auto& c : cases) {
    Fixture f;
    f.g.Capture(c.limit);
    ASSERT_EQ(f.drawLimits.size(), 1u);
    EXPECT_EQ(f.drawLimits[0], c.drawn);
    EXPECT_EQ(f.g.State().Kind, KelGraphicObject::kHeld);
    EXPECT_EQ(f.g.State().LayerOrder, c.limit);
    f.g.Capture(c.limit);  // held: nothing happens
    EXPECT_EQ(f.drawLimits.size(), 1u);
  }
}

TEST(KelGraphicObjectTest, FadeFromCaptureOnTheClock) {
  Fixture f;
  f.sceneColor = 0xFF808080u;
  f.Frame();
  f.g.Capture(60000);
  f.sceneColor = 0xFFFFFFFFu;
  f.g.FadeToScene(160, 1000, "", 0);
  std::vector<std::string> hashes;
  for (int tick = 0; tick <= 10; ++tick) {
    f.Frame();
    hashes.push_back(f.g.GetBuffer()->GetHash());
    if (tick == 0) {
      EXPECT_EQ(f.Pixel(5, 5), 0xFF808080u);
    }
    if (tick == 5) {  // progress 127: grey at alpha 128 over white, half-way
      EXPECT_EQ(f.Pixel(5, 5) & 0xFFFFFF, 0xC0C0C0u);
    }
    // Each update adds 16 ms, so ten of them reach the 160 ms length. At tick 5, 80/160 × 255 =
    // 127.5 gives progress 127.
    f.g.Update(16);
  }
  EXPECT_EQ(f.g.State().Kind, KelGraphicObject::kLive);
  EXPECT_EQ(f.Pixel(5, 5), 0xFFFFFFFFu);
  // Every step shows a different picture between the two.
  for (size_t i = 1; i < hashes.size(); ++i) EXPECT_NE(hashes[i], hashes[i - 1]) << i;
  // The fixed hash of the half-way frame, so any change to the blend shows up.
  EXPECT_EQ(hashes[5], "DE8D7413588386BD81DE2E2936143256AC45327F9CA1EE4C86B3AD5E725842E7");
}

TEST(KelGraphicObjectTest, TransitionEnds) {
  struct Case {
    const char* name;
    std::function<void(KelGraphicObject&)> start;
    uint8_t kindAfter;
  } cases[] = {
      {"fade to scene", [](KelGraphicObject& g) { g.FadeToScene(100, 1000, "", 0); }, 0},
      {"fade to capture", [](KelGraphicObject& g) { g.FadeToCapture(100, 1000, "", 0); }, 1},
      {"rule to scene, no file", [](KelGraphicObject& g) { g.FadeToScene(100, 1000, "rule.bmp", 9); }, 0},
      {"rule to capture", [](KelGraphicObject& g) { g.FadeToCapture(100, 1000, "rule.bmp", 2); }, 1},
      {"colour fade, clear target", [](KelGraphicObject& g) { g.FadeColor(100, 1000, 0x00FF0000u, 0); }, 0},
      {"colour fade, solid target", [](KelGraphicObject& g) { g.FadeColor(100, 1000, 0x80FF0000u, 2); }, 8},
      {"animation without a player", [](KelGraphicObject& g) { g.FadeToScene(100, 1000, "a.B", 0); }, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture f;
    c.start(f.g);
    // Two 60 ms steps pass the 100 ms length, so every transition has ended.
    f.g.Update(60);
    f.g.Update(60);
    EXPECT_EQ(f.g.State().Kind, c.kindAfter);
  }
  Fixture f;
  f.g.FadeToScene(100, 1000, "rule.bmp", 9);
  // Even with rule.bmp missing, argument 9 is stored as sharpness 3.
  EXPECT_EQ(f.g.State().Sharpness, 3);
  f.g.Capture(5);
  const GraphicState::Block before = f.g.State().Encode();
  f.g.FadeToCapture(100, 7, "x.b", 0);
  // While held, this FadeToCapture call leaves the encoded state unchanged byte for byte.
  EXPECT_EQ(f.g.State().Encode(), before);
}

TEST(KelGraphicObjectTest, ProgressOfLongTransitions) {
  Fixture f;
  f.g.FadeToScene(10 * 3600 * 1000, 1000, "", 0);
  // 9 × 3,600,000 ms × 255 is about 8.26e9, beyond 32 bits. 9/10 of 255 is 229.5, truncated to
  // 229.
  for (int i = 0; i < 9; ++i) f.g.Update(3600 * 1000);
  EXPECT_EQ(f.g.Progress(), 229);  // 9 h of 10 h: no overflow of elapsed x 255
}

TEST(KelGraphicObjectTest, RuleWipeTakesTheRuleFromTheBlueByte) {
  Fixture f;
  TARGB8888 rule;
  rule.SetSize(kObjectW, kObjectH);
  // Left half rule 0, right half 255.
  rule.Bitmap()->FillRect(0, 0, kObjectW, kObjectH, 0xFF0000FFu);
  rule.Bitmap()->FillRect(0, 0, kObjectW / 2, kObjectH, 0xFF000000u);
  MemoryStream bmp;
  // The rule reaches the object as saved bitmap bytes, served through openDataFile.
  ASSERT_TRUE(rule.SaveToStream(&bmp));
  f.rule = bmp.Bytes();
  f.sceneColor = 0xFF000000u;
  f.Frame();
  f.g.Capture(60000);
  f.sceneColor = 0xFFFFFFFFu;
  f.g.FadeToScene(100, 1000, "rule.bmp", 0);
  f.g.Update(50);
  f.Frame();
  // Halfway the high rule values already show the scene (within the blend's 127/128), the
  // low ones still the capture.
  EXPECT_EQ(f.Pixel(2, 2) & 0xFFFFFF, 0x000000u);
  // Far right, 255 × 127 / 128 = 253 = 0xFD.
  EXPECT_EQ(f.Pixel(kObjectW - 4, 2) & 0xFFFFFF, 0xFDFDFDu);
}

// A save in the middle of a rule wipe writes the pictures without touching them: the rule
// lives in the capture's alpha, and the wipe goes on as if nothing was saved.
TEST(KelGraphicObjectTest, SavingDuringARuleWipeLeavesItPlaying) {
  TARGB8888 rule;
  rule.SetSize(kObjectW, kObjectH);
  // Column x gets rule value x × 4 in the blue byte, from 0 to 252.
  for (int x = 0; x < kObjectW; ++x) rule.Bitmap()->FillRect(x, 0, x + 1, kObjectH, 0xFF000000u | uint32_t(x * 4));
  MemoryStream bmp;
  ASSERT_TRUE(rule.SaveToStream(&bmp));
  for (bool toCapture : {false, true}) {
    SCOPED_TRACE(toCapture ? "rule to capture" : "rule to scene");
    Fixture plain, saved;
    std::vector<std::string> frames[2];
    for (Fixture* f : {&plain, &saved}) {
      f->rule = bmp.Bytes();
      f->sceneColor = 0xFF202020u;
      f->Frame();
      f->g.Capture(60000);
      f->sceneColor = 0xFFE0E0E0u;
      if (toCapture)
        f->g.FadeToCapture(200, 1000, "rule.bmp", 0);
      else
        f->g.FadeToScene(200, 1000, "rule.bmp", 0);
      // 80 ms into the 200 ms wipe, followed by one frame, before the save.
      f->g.Update(80);
      f->Frame();
    }
    const std::string captureBefore = saved.g.CaptureImage().GetHash();
    MemoryStream stream;
    ASSERT_TRUE(saved.g.SaveToStream(stream));
    // Saving must not change the capture picture.
    EXPECT_EQ(saved.g.CaptureImage().GetHash(), captureBefore);
    for (int step = 0; step < 3; ++step) {
      int i = 0;
      for (Fixture* f : {&plain, &saved}) {
        f->g.Update(30);
        f->Frame();
        frames[i++].push_back(f->g.GetBuffer()->GetHash());
      }
    }
    // After the save, frames match those of the unsaved twin step for step.
    EXPECT_EQ(frames[1], frames[0]);
  }
}

// Skips the fixed-size state block, then reads name and length pairs and jumps over each entry's
// bytes until a read fails.
std::vector<std::string> EntryNames(const std::string& bytes) {
  MemoryStream s(bytes);
  s.Seek(GraphicState::kBlockSize, SeekOrigin::Begin);
  std::vector<std::string> names;
  std::string name;
  uint32_t count = 0;
  while (ReadStreamString(s, name) && s.ReadU32(count)) {
    names.push_back(name);
    s.Seek(count, SeekOrigin::Current);
  }
  return names;
}

TEST(KelGraphicObjectTest, SavedEntries) {
  Fixture f;
  f.Frame();
  MemoryStream live;
  ASSERT_TRUE(f.g.SaveToStream(live));
  // A live object saves only its buffer; a held one writes the capture before it.
  EXPECT_EQ(EntryNames(live.Bytes()), std::vector<std::string>{"Buffer.jpg"});
  f.g.Capture(60000);
  MemoryStream held;
  ASSERT_TRUE(f.g.SaveToStream(held));
  EXPECT_EQ(EntryNames(held.Bytes()), (std::vector<std::string>{"Capture.jpg", "Buffer.jpg"}));
}

TEST(KelGraphicObjectTest, SaveLoadGivesTheSameStateAndFrame) {
  Fixture a;
  a.sceneColor = 0xFF808080u;  // flat greys survive JPEG exactly
  a.Frame();
  a.g.Capture(60000);
  a.sceneColor = 0xFFFFFFFFu;
  a.g.FadeToScene(100, 1000, "", 0);
  a.g.SetBackColor(0x123456);
  a.g.Update(40);
  MemoryStream saved;
  ASSERT_TRUE(a.g.SaveToStream(saved));

  Fixture b;
  // Rewinds first because saving leaves the position at the end.
  saved.Seek(0, SeekOrigin::Begin);
  ASSERT_TRUE(b.g.LoadFromStream(saved));
  EXPECT_EQ(b.g.State().Encode(), a.g.State().Encode());
  EXPECT_EQ(b.g.CaptureImage().GetHash(), a.g.CaptureImage().GetHash());
  a.Frame();
  b.Frame();
  // Both objects then draw the same frame.
  EXPECT_EQ(b.g.GetBuffer()->GetHash(), a.g.GetBuffer()->GetHash());
}

TEST(KelGraphicObjectTest, BadBlocksFailTheLoad) {
  Fixture a;
  a.Frame();
  MemoryStream saved;
  ASSERT_TRUE(a.g.SaveToStream(saved));
  const std::string good = saved.Bytes();
  struct Case {
    const char* name;
    size_t offset;
    uint8_t value;
  } cases[] = {
      {"kind 10", 133, 10},       {"name too long", 5, 128}, {"flag 2", 158, 2},
      {"sharpness 8", 161, 8},    {"alpha 300", 166, 1},     {"entry count past the end", 2209 + 2 + 10 + 3, 0x7F},
  };
  // Each case corrupts one byte of a good save, and every load must fail and leave Kind at 0.
  for (const auto& c : cases) {
    std::string bytes = good;
    bytes[c.offset] = char(c.value);
    MemoryStream s(bytes);
    Fixture b;
    EXPECT_FALSE(b.g.LoadFromStream(s)) << c.name;
    EXPECT_EQ(b.g.State().Kind, 0) << c.name;
  }
  // A stream cut to 100 bytes fails too.
  MemoryStream shortStream(good.substr(0, 100));
  Fixture b;
  EXPECT_FALSE(b.g.LoadFromStream(shortStream));
  // The same object still loads the full save afterwards.
  MemoryStream ok(good);
  EXPECT_TRUE(b.g.LoadFromStream(ok));
}

}  // namespace
}  // namespace kel
