// The "eff" object over the real graphic object (transitions as they start and show, the
// channel checks, the stored values) and the "cam" object (degrees and percent to the
// camera's turns and thousandths and back).

#include "commands/EffectCommands.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/interpreter/KelScript.h"
#include "foundation/SystemData.h"
#include "graphics/ALSGBitmap.h"
#include "graphics/ARGB8888.h"
#include "graphics/KelGraphicObject.h"
#include "scene/Camera.h"
#include "tests/commands/CommandRig.h"

namespace kel {
namespace {

using test::CommandRig;
using test::CommandRow;

constexpr int kWidth = 64, kHeight = 48;

// A rig whose script draws through a real graphic object of 64 x 48 over the null sound
// (16 streamed and 16 effect channels); "rule.png" is a data file the paths find.
std::unique_ptr<CommandRig> MakeEffectRig() {
  InitSystemConfig();
  auto makeGraphic = [](TSound*) {
    KelGraphicSettings s;
    s.width = kWidth;
    s.height = kHeight;
    s.effectChannels = 16;
    s.streamChannels = 16;
    s.openDataFile = [](std::string_view, std::string&) { return false; };
    return std::make_unique<KelGraphicObject>(std::move(s));
  };
  return std::make_unique<CommandRig>(std::vector<std::pair<std::string, std::string>>{{"eff", "e"}, {"cam", "c"}},
                                      std::vector<std::pair<std::string, std::string>>{{"rule.png", "x"}}, nullptr,
                                      makeGraphic);
}

KelGraphicObject& Graphic(CommandRig& rig) { return dynamic_cast<KelGraphicObject&>(rig.Script().Graphic()); }

// The frame's centre pixel after the scene is drawn with the transition over it.
uint32_t Centre(CommandRig& rig) {
  KelGraphicObject& g = Graphic(rig);
  g.Draw(0, 0x20000, 1.0, 1.0, 0, 0);
  return *g.GetBuffer()->Bitmap()->Pixel(kWidth / 2, kHeight / 2) & 0xFFFFFF;
}

const char* const kStreamRange = effect_messages::kStreamChannelOutOfRange;
const char* const kEffectRange = effect_messages::kEffectChannelOutOfRange;

TEST(EffectCommands, StoredValuesAndTheirQueries) {
  const CommandRow rows[] = {
      {"\\?bg", {static_cast<int32_t>(0xFF000000)}, {}},
      {"\\bg,$123456\\?bg", {static_cast<int32_t>(0xFF123456)}, {}},
      {"\\?c", {0, 65535}, {}},
      {"\\c\\?c", {1, 60000}, {}},
      {"\\c,500\\?c", {1, 500}, {}},
      {"\\c,500\\i\\?c", {0, 65535}, {}},
      {"\\mb,1\\?mb", {1}, {}},
      {"\\mb,1\\mb,0\\?mb", {0}, {}},
      // Channels: the defaults sit below the ends; a channel out of range keeps the old one.
      {"\\?sc", {14}, {}},
      {"\\?dc", {12}, {}},
      {"\\sc,3\\?sc", {3}, {}},
      {"\\sc,3\\sc,16\\?sc", {3}, {}, kStreamRange},
      {"\\sc,-1", {}, {}, kStreamRange},
      {"\\dc,15\\?dc", {15}, {}},
      {"\\dc,16\\?dc", {12}, {}, kEffectRange},
      // Volume and group, held to what a saved state carries.
      {"\\?v", {255}, {}},
      {"\\v,100\\?v", {100}, {}},
      {"\\v,300\\?v", {255}, {}},
      {"\\?vtn", {2}, {}},
      {"\\vtn,5\\?vtn", {5}, {}},
  };
  CheckRows(MakeEffectRig, "e", rows);
}

struct TransitionRow {
  const char* line;
  uint8_t kind;
  int32_t duration, layerOrder;
  uint32_t startColor, color;
  const char* name;
  int32_t sharpness;
};

TEST(EffectCommands, TransitionsStartWithTheirParameters) {
  using K = KelGraphicObject;
  const TransitionRow rows[] = {
      // Colour: into the scene from the colour, out of it to the colour.
      {"\\fdi,2,500,$FF000000", K::kColorFade, 500, 60000, 0xFF000000, 0x00000000, "", 0},
      {"\\fdi,2,500,$FF102030,1,70", K::kColorFade, 500, 70, 0xFF102030, 0x00102030, "", 0},
      {"\\fdo,2,300,$80FF0000", K::kColorFade, 300, 60000, 0x00FF0000, 0x80FF0000, "", 0},
      // Plain fades and rule wipes; a sharpness outside 0..7 is 3.
      {"\\fdi,0,400", K::kFadeFromCapture, 400, 60000, 0, 0, "", 0},
      {"\\fdi,1,400,,90", K::kFadeFromCapture, 400, 90, 0, 0, "", 0},
      {"\\fdi,3,400,\"rule.png\",80,9", K::kRuleToScene, 400, 80, 0, 0, "rule.png", 3},
      {"\\fdi,0,400,\"rule.png\",,5", K::kRuleToScene, 400, 60000, 0, 0, "rule.png", 5},
      {"\\fdo,3,250", K::kFadeToCapture, 250, 60000, 0, 0, "", 0},
      {"\\fdo,-1,250,\"rule.png\"", K::kRuleToCapture, 250, 60000, 0, 0, "rule.png", 3},
      // Kinds above 3 do nothing.
      {"\\fdi,4,500", K::kLive, 0, 65535, 0, 0, "", 0},
      {"\\fdo,9,500", K::kLive, 0, 65535, 0, 0, "", 0},
  };
  for (const TransitionRow& row : rows) {
    auto rig = MakeEffectRig();
    rig->Exec("e", row.line);
    const GraphicState& s = Graphic(*rig).State();
    EXPECT_EQ(rig->h.FirstError(), "") << row.line;
    EXPECT_EQ(s.Kind, row.kind) << row.line;
    EXPECT_EQ(s.Duration, row.duration) << row.line;
    EXPECT_EQ(s.LayerOrder, row.layerOrder) << row.line;
    if (row.kind == K::kColorFade) {
      EXPECT_EQ(s.StartColor, row.startColor) << row.line;
      EXPECT_EQ(s.Color, row.color) << row.line;
    }
    EXPECT_EQ(s.Name, row.name) << row.line;
    if (*row.name) {
      EXPECT_EQ(s.Sharpness, row.sharpness) << row.line;
    }
  }
}

// An opaque black fade into a white scene shows black at once and white after 500 ms,
// half-way grey in between; then the transition is over.
TEST(EffectCommands, ColourFadeIntoTheSceneShowsTheColourThenClears) {
  auto rig = MakeEffectRig();
  rig->Exec("e", "\\bg,$FFFFFF\\fdi,2,500,$FF000000");
  EXPECT_EQ(Centre(*rig), 0x000000u);
  Graphic(*rig).Update(250);
  const uint32_t mid = Centre(*rig);
  EXPECT_NEAR(static_cast<int>(mid & 0xFF), 128, 2);
  EXPECT_EQ(mid, (mid & 0xFF) * 0x010101u);
  Graphic(*rig).Update(250);
  EXPECT_EQ(Centre(*rig), 0xFFFFFFu);
  EXPECT_EQ(Graphic(*rig).State().Kind, KelGraphicObject::kLive);
}

// Starting a transition drops the next frame's time (the game's compatibility switch on).
TEST(EffectCommands, StartingATransitionDropsTheNextFrameTime) {
  for (const bool on : {true, false}) {
    auto rig = MakeEffectRig();
    SystemConfig().OldLoadTimeInvalidity = on;
    rig->Exec("e", "\\fdi,0,400");
    rig->h.Run(1, 16);
    EXPECT_EQ(rig->Script().LastElapsed, on ? 0 : 16);
    rig->h.Run(1, 16);
    EXPECT_EQ(rig->Script().LastElapsed, 16);
  }
  InitSystemConfig();
}

TEST(EffectCommands, CameraSpeaksDegreesAndPercent) {
  const CommandRow rows[] = {
      {"\\?p3", {0, 0, 100, 100, 0}, {}},
      {"\\p,10,-20,0\\?p", {10, -20}, {}},
      {"\\p2,10,20,50,200,0\\?p2", {10, 20, 50, 200, 0}, {}},
      {"\\p2,0,0,33,0,0\\?p2", {0, 0, 33, 0, 0}, {}},  // a zoom is at least 1 thousandth
      {"\\p3,0,0,100,100,90,0\\?p3", {0, 0, 100, 100, 90}, {}},
      {"\\p3,1,2,100,100,-90,0\\?p3", {1, 2, 100, 100, -90}, {}},
      {"\\p3,5,5,150,150,45,0\\p,7,8,0\\?p3", {7, 8, 100, 100, 0}, {}},  // "p" is scale 1, angle 0
      {"\\p,5,5,0\\i\\?p", {0, 0}, {}},
      {"\\?mm", {1}, {}},
      {"\\mm,3\\?mm", {3}, {}},
  };
  CheckRows(MakeEffectRig, "c", rows);
}

// A quarter turn over a second: half-way at 500 ms, there at 1000 ms.
TEST(EffectCommands, CameraTurnsOverItsTime) {
  auto rig = MakeEffectRig();
  rig->Exec("c", "\\p3,0,0,100,100,90,1000");
  auto angle = [&] {
    rig->Exec("c", "\\?p3");
    return rig->h.Int("ResultInt[4]");
  };
  EXPECT_EQ(angle(), 0);
  rig->h.Run(5, 100);
  EXPECT_EQ(angle(), 45);
  rig->h.Run(6, 100);
  EXPECT_EQ(angle(), 90);
  EXPECT_EQ(rig->Script().Camera().Angle(), 250);
}

}  // namespace
}  // namespace kel
