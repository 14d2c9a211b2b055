// The demo game's feature scene as kelrun writes its pictures (reached by a click on the
// title's "おまけ"), with the pointer brought onto the scene's button, pressed and let go: recorded hashes of chosen frames, and pixel checks that say what those
// frames show, so that a changed hash can be read.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <regex>
#include <string>

#include "foundation/MiscMath.h"
#include "scene/ImageLib.h"
#include "tests/app/DemoGame.h"
#include "tests/app/DemoTitle.h"
#include "tests/app/PngRead.h"
#include "tests/support/TempDir.h"

namespace kel {
namespace {

// The scripted input: onto the button, press, let go over it. A tick is 25 ms; the scripts
// run and read the input every second tick ("ScriptFrameSkip" 1), so these show a tick later.
// Every tick counts from the title's click, kT0 ticks into the run.
constexpr int kT0 = test::kExtrasTicks;
constexpr int kHoverTick = kT0 + 100, kPressTick = kT0 + 106, kReleaseTick = kT0 + 110;
// Before that, onto the choice "はい", press, let go: a click, with the binding of a left
// click let go to the game's click.
constexpr int kChoiceHoverTick = kT0 + 60, kChoicePressTick = kT0 + 62, kChoiceReleaseTick = kT0 + 64;
constexpr int kTicks = kT0 + 130;
constexpr int kTickMs = 25;

// The button's centre, a point of its face left of its caption, and a point of sky that
// nothing covers.
constexpr int kButtonX = 320, kButtonY = 400, kFaceX = 256;
constexpr int kSkyX = 600, kSkyY = 20;
// A point of each choice button's face left of its caption.
constexpr int kChoiceX = 45, kYesY = 356, kNoY = 400;

struct Rgb {
  int r, g, b;
};

// One headless run with the scripted input; its frames by the tick they were shown in
// (the last of a tick).
struct DemoRun {
  DemoRun() {
    test::CopyDemoGame(game.path());
    std::string input = test::ExtrasInput() + "move:100,370@" + std::to_string(kChoiceHoverTick) + " down:0x01@" +
                        std::to_string(kChoicePressTick) + " up:0x01@" + std::to_string(kChoiceReleaseTick) + " ";
    input += "move:" + std::to_string(kButtonX) + "," + std::to_string(kButtonY) + "@" + std::to_string(kHoverTick) +
             " down:0x01@" + std::to_string(kPressTick) + " up:0x01@" + std::to_string(kReleaseTick);
    const std::string command = std::string(KELRUN_PATH) + " " + game.path().string() + " --ticks " +
                                std::to_string(kTicks) + " --seed 1 --frames " + (out / "frames").string() +
                                " --input \"" + input + "\" --dump-state " + (out / "state.json").string() +
                                " >/dev/null 2>&1";
    const int raw = std::system(command.c_str());
    status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    state = out.Read("state.json");
    static const std::regex entry(R"re(\{"tick":(\d+),"file":"([^"]+)","sha256":"([0-9a-f]+)"\})re");
    for (std::sregex_iterator i(state.begin(), state.end(), entry), end; i != end; ++i)
      frames[std::stoi((*i)[1])] = {(*i)[2], (*i)[3]};
  }
  std::string Sha256(int tick) const {
    const auto found = frames.find(tick);
    return found == frames.end() ? std::string() : found->second.second;
  }
  test::RgbaImage Picture(int tick) const {
    test::RgbaImage image;
    const auto found = frames.find(tick);
    EXPECT_TRUE(found != frames.end() && test::ReadPng(out / "frames" / found->second.first, image))
        << "no frame of tick " << tick;
    return image;
  }

  test::TempDir game, out;
  int status = -1;
  std::string state;
  std::map<int, std::pair<std::string, std::string>> frames;  // file, SHA-256
};

Rgb Pixel(const test::RgbaImage& image, int x, int y) {
  if (x < 0 || y < 0 || x >= image.width || y >= image.height) return {-1, -1, -1};
  const size_t at = (static_cast<size_t>(y) * static_cast<size_t>(image.width) + static_cast<size_t>(x)) * 4;
  return {image.rgba[at], image.rgba[at + 1], image.rgba[at + 2]};
}

// The backdrop as kelimage draws it: a dusk gradient.
Rgb Sky(int x, int y) {
  const int band = y > 330 && y < 336 ? 60 : 0;
  return {40 + y * 150 / 480 + band, 60 + y * 80 / 480 + band, 160 - y * 100 / 480 + x * 20 / 640};
}

bool operator==(Rgb a, Rgb b) { return a.r == b.r && a.g == b.g && a.b == b.b; }

void PrintTo(Rgb c, std::ostream* os) { *os << "(" << c.r << ", " << c.g << ", " << c.b << ")"; }

// The badge's glide as the script sets it: ease-in-out (mode 8), the fade linear.
struct Glide {
  int setTick;  // the last tick before its first step
  int fromX, toX, fromAlpha, toAlpha, ms;
  int Progress(int tick) const {
    const int left = std::max(0, ms - (tick - setTick) * kTickMs);
    return 1024 - left * 1024 / ms;
  }
  int X(int tick) const {
    return static_cast<int>(RoundHalfAway(TImageLib::Interpolate(static_cast<float>(fromX), static_cast<float>(toX),
                                                                  Progress(tick), 8, 100, true)));
  }
  int Alpha(int tick) const {
    return static_cast<int>(RoundHalfAway(TImageLib::Interpolate(static_cast<float>(fromAlpha),
                                                                  static_cast<float>(toAlpha), Progress(tick), 1, 100,
                                                                  false)));
  }
};
// Out from behind the left edge while fading, set up by the game's first script frame;
// then back on the click, seen in the script frame after the release, fading in again from
// the last fade's target.
constexpr Glide kOut{kT0 + 2, -32, 576, 255, 96, 2400};
constexpr Glide kBack{kReleaseTick + 1, 576, 64, 96, 255, 1500};
constexpr int kBadgeY = 120;

void ExpectCleanRun(const DemoRun& run) {
  EXPECT_EQ(run.status, 0);
  EXPECT_NE(run.state.find("\"errors\": []"), std::string::npos) << run.state;
  EXPECT_NE(run.state.find("\"label\":\"@@idle\""), std::string::npos) << run.state;
  EXPECT_NE(run.state.find("{\"name\":\"demo_clicks\",\"type\":\"\",\"kind\":\"int\",\"key\":0,\"flags\":255,"
                             "\"dims\":[1,1,1,1],\"values\":[1]}"),
            std::string::npos)
      << run.state;
  EXPECT_NE(run.state.find("{\"name\":\"demo_yes\",\"type\":\"\",\"kind\":\"int\",\"key\":0,\"flags\":255,"
                             "\"dims\":[1,1,1,1],\"values\":[1]}"),
            std::string::npos)
      << run.state;
}

// The choice buttons' faces over the sky (RGB at an opacity): "はい" plain (60, 76, 120) at
// 230, lit (90, 120, 192) at 240 under the pointer, pressed (38, 50, 78) at 240; once
// clicked it is locked, grey (96, 96, 96) at 170 under the pointer, and "いいえ", locked
// ((80, 80, 80) at 170) until then, turns plain.
void ExpectChoice(const DemoRun& run) {
  struct Row {
    int tick, y;
    Rgb face;
    int alpha;
    const char* look;
  };
  const Rgb plain{60, 76, 120}, lit{90, 120, 192}, pressed{38, 50, 78}, lockedLit{96, 96, 96}, locked{80, 80, 80};
  const Row rows[] = {
      {kT0 + 50, kYesY, plain, 230, "yes *Enable"},
      {kT0 + 50, kNoY, locked, 170, "no *OnLock"},
      {kChoiceHoverTick + 1, kYesY, lit, 240, "yes *OnMouse"},
      {kChoicePressTick + 1, kYesY, pressed, 240, "yes *OnMouseDown"},
      {kChoiceReleaseTick + 1, kYesY, lockedLit, 170, "yes *OnLockOnMouse"},
      {kChoiceReleaseTick + 1, kNoY, plain, 230, "no *OffLock"},
      {kTicks, kNoY, plain, 230, "no *OffLock"},
  };
  for (const Row& r : rows) {
    const Rgb s = Sky(kChoiceX, r.y), p = Pixel(run.Picture(r.tick), kChoiceX, r.y);
    const int a = r.alpha;
    const Rgb expected{(r.face.r * a + s.r * (255 - a)) / 255, (r.face.g * a + s.g * (255 - a)) / 255,
                       (r.face.b * a + s.b * (255 - a)) / 255};
    EXPECT_NEAR(p.r, expected.r, 2) << r.look << " at tick " << r.tick;
    EXPECT_NEAR(p.g, expected.g, 2) << r.look << " at tick " << r.tick;
    EXPECT_NEAR(p.b, expected.b, 2) << r.look << " at tick " << r.tick;
  }
}

void ExpectSky(const DemoRun& run) {
  for (int tick : {kT0 + 3, kT0 + 50, kTicks}) {
    const test::RgbaImage image = run.Picture(tick);
    EXPECT_EQ(Pixel(image, kSkyX, kSkyY), Sky(kSkyX, kSkyY)) << "tick " << tick;
    EXPECT_EQ(Pixel(image, 5, 470), Sky(5, 470)) << "tick " << tick;
  }
}

// The turning gem at the top left: its crown, turned to the light, is lit blue whichever facet
// faces the viewer; its lower facets, turned from the light, show the ambient part alone, the
// same for both materials: 0.6 x the scene's (0.45, 0.45, 0.5).
void ExpectGem(const DemoRun& run) {
  for (int tick : {kT0 + 5, kT0 + 50, kTicks}) {
    const test::RgbaImage image = run.Picture(tick);
    const Rgb crown = Pixel(image, 80, 45);
    EXPECT_EQ(crown.b, 255) << "tick " << tick;
    EXPECT_LT(crown.r, crown.g) << "tick " << tick;
    EXPECT_EQ(Pixel(image, 80, 75), (Rgb{69, 69, 77})) << "tick " << tick;
  }
}

// The badge (a 64 x 64 ring, centred on its position) found on its middle row: where it
// stands, and how opaque it is, read from a ring pixel over the sky.
void ExpectBadge(const DemoRun& run) {
  struct Row {
    int tick;
    const Glide& glide;
  };
  for (const Row& r : {Row{kT0 + 30, kOut}, Row{kT0 + 50, kOut}, Row{kT0 + 103, kOut}, Row{kT0 + 118, kBack}, Row{kTicks, kBack}}) {
    SCOPED_TRACE(r.tick);
    const test::RgbaImage image = run.Picture(r.tick);
    int left = -1, right = -1;
    for (int x = 0; x < image.width; ++x) {
      const Rgb p = Pixel(image, x, kBadgeY), s = Sky(x, kBadgeY);
      if (std::abs(p.r - s.r) + std::abs(p.g - s.g) + std::abs(p.b - s.b) <= 6) continue;
      if (left < 0) left = x;
      right = x;
    }
    const int x = r.glide.X(r.tick);
    // The ring spans x - 30 .. x + 29; its soft rim may show a pixel more or less.
    EXPECT_NEAR(left, x - 30, 1);
    EXPECT_NEAR(right, x + 29, 1);
    // At x + 22 the ring is solid, coloured (250, 92, 124): its red over the sky's gives the
    // opacity, within the few levels that the mask (stored as JPEG) and the blend lose.
    const Rgb p = Pixel(image, x + 22, kBadgeY), s = Sky(x + 22, kBadgeY);
    const int alpha = (p.r - s.r) * 255 / (250 - s.r);
    EXPECT_NEAR(alpha, r.glide.Alpha(r.tick), 8);
  }
}

// The button's face on its middle row in its four looks: the picture (130, 150, 200) at
// 220/255 over the sky; lit by 0x38 under the pointer; two rows lower and at 0xB0/0xFF while
// pressed.
void ExpectButton(const DemoRun& run) {
  auto over = [](Rgb c, int alpha) {
    const Rgb s = Sky(kFaceX, kButtonY);
    return Rgb{(c.r * alpha + s.r * (255 - alpha)) / 255, (c.g * alpha + s.g * (255 - alpha)) / 255,
               (c.b * alpha + s.b * (255 - alpha)) / 255};
  };
  const Rgb plain = over({130, 150, 200}, 220);
  const Rgb lit = over({130 + 0x38, 150 + 0x38, 255}, 220);
  const Rgb pressed = over({124 * 0xB0 / 255, 146 * 0xB0 / 255, 200 * 0xB0 / 255}, 220);
  struct Row {
    int tick;
    Rgb expected;
    const char* look;
  };
  for (const Row& r : {Row{kT0 + 50, plain, "*Enable"}, Row{kHoverTick - 1, plain, "*Enable"},
                       Row{kHoverTick + 3, lit, "*OnMouse"}, Row{kPressTick + 2, pressed, "*OnMouseDown"},
                       Row{kReleaseTick + 2, lit, "*OnMouse"}}) {
    const Rgb p = Pixel(run.Picture(r.tick), kFaceX, kButtonY);
    EXPECT_NEAR(p.r, r.expected.r, 2) << r.look << " at tick " << r.tick;
    EXPECT_NEAR(p.g, r.expected.g, 2) << r.look << " at tick " << r.tick;
    EXPECT_NEAR(p.b, r.expected.b, 2) << r.look << " at tick " << r.tick;
  }
}

// The volume slider at full: its grey thumb at the track's right end (604..619, 440..463)
// and the gauge lit along the whole groove (y 448..455) before it.
void ExpectSlider(const DemoRun& run) {
  for (int tick : {kT0 + 5, kT0 + 50, kTicks}) {
    const test::RgbaImage image = run.Picture(tick);
    EXPECT_EQ(Pixel(image, 612, 441), (Rgb{0xC8, 0xC8, 0xC8})) << "tick " << tick;
    EXPECT_EQ(Pixel(image, 421, 452), (Rgb{0x60, 0xB0, 0xF0})) << "tick " << tick;
    EXPECT_EQ(Pixel(image, 600, 452), (Rgb{0x60, 0xB0, 0xF0})) << "tick " << tick;
    EXPECT_EQ(Pixel(image, 500, 444), Sky(500, 444)) << "tick " << tick;
  }
}

// The message window: its text starts at (56, 224) on a dark panel (40..599, 222..345,
// colour 0x101830 at 0xC0/0xFF: the player's opacity is full); the first line at y 238 opens
// with the speaker's name in gold, typed before the line's wait; the second (y 276) holds a
// green word, typed after it. A full window waits for a click with a mark blinking at its
// corner (580..591, 328..339).
void ExpectMessage(const DemoRun& run) {
  auto count = [](const test::RgbaImage& image, int x1, int y1, int x2, int y2, Rgb c) {
    int n = 0;
    for (int y = y1; y < y2; ++y)
      for (int x = x1; x < x2; ++x) n += Pixel(image, x, y) == c;
    return n;
  };
  const test::RgbaImage early = run.Picture(kT0 + 5), late = run.Picture(kTicks);
  EXPECT_GT(count(early, 56, 238, 104, 262, Rgb{0xFF, 0xD0, 0x70}), 30);
  EXPECT_EQ(count(early, 56, 276, 580, 300, Rgb{0x80, 0xFF, 0x80}), 0);
  EXPECT_GT(count(late, 56, 276, 580, 300, Rgb{0x80, 0xFF, 0x80}), 10);
  auto panel = [](int x, int y) {
    const Rgb s = Sky(x, y);
    return Rgb{(0x10 * 0xC0 + s.r * 0x3F) / 255, (0x18 * 0xC0 + s.g * 0x3F) / 255, (0x30 * 0xC0 + s.b * 0x3F) / 255};
  };
  for (const test::RgbaImage* image : {&early, &late}) {
    const Rgb p = Pixel(*image, 45, 340), expected = panel(45, 340);
    EXPECT_NEAR(p.r, expected.r, 2);
    EXPECT_NEAR(p.g, expected.g, 2);
    EXPECT_NEAR(p.b, expected.b, 2);
  }
  // The mark: none while the first page types; over the panel, lit or dimmed, once it waits.
  const Rgb typing = Pixel(early, 585, 333), waiting = Pixel(late, 585, 333), under = panel(585, 333);
  EXPECT_NEAR(typing.r, under.r, 2);
  EXPECT_GT(waiting.r, under.r + 20);
}

// Recorded hashes of chosen frames; the checks above say what each shows.
void ExpectHashes(const DemoRun& run) {
  struct Row {
    int tick;
    const char* sha256;
    const char* shows;
  };
  const Row rows[] = {
      // Every frame shows the volume slider at full at the bottom right, the message window
      // typing its first page in the middle (full and waiting, its mark blinking, from about
      // tick kT0 + 53 on), the gem turning at the top left, the button with its caption "おしてね",
      // and the two choice buttons left of it:
      // "いいえ" locked until "はい" is clicked (tick kT0 + 64), then the other way round. The click
      // starts the Theora clip, whose picture waits for its sound's first mixed block (after
      // these ticks).
      {kT0 + 5, "886a8cd77d7bca5f41d4b985804e967ad0a1b95c14d231de4fd155bf55ec988b",
       "the button fading in, the badge still behind the left edge, the speaker's name typed"},
      {kT0 + 50, "532a1a62e1ed0cc868b79d3a14ec5cf4f63413d5d6a6b078602cfdafcffa9dc6",
       "the badge half way, the button plain, the first line typed and the second under way"},
      {kHoverTick + 3, "9c734bd969b14fa52a3d345ebe9d5f66b75b0b591d2a8bf6862a9eab9a66a7bc",
       "the badge at rest, faded; the button lit under the pointer"},
      {kPressTick + 2, "ca9d0721f6c47032995eef09fe51e9fe48235bea0da339ad1429e988c1dfdbe2",
       "the button pressed"},
      {kTicks, "7960ddc1b476288899e092741324cacff5e9d3e782c87d02caf77a9191efee60",
       "the badge on its way back after the click"},
  };
  for (const Row& r : rows) EXPECT_EQ(run.Sha256(r.tick), r.sha256) << "tick " << r.tick << ": " << r.shows;
}

TEST(DemoFrames, HoverPressAndClickShowFrameByFrame) {
  const DemoRun run;
  ExpectCleanRun(run);
  {
    SCOPED_TRACE("the sky");
    ExpectSky(run);
  }
  {
    SCOPED_TRACE("the gem");
    ExpectGem(run);
  }
  {
    SCOPED_TRACE("the badge");
    ExpectBadge(run);
  }
  {
    SCOPED_TRACE("the button");
    ExpectButton(run);
  }
  {
    SCOPED_TRACE("the choice buttons");
    ExpectChoice(run);
  }
  {
    SCOPED_TRACE("the volume slider");
    ExpectSlider(run);
  }
  {
    SCOPED_TRACE("the message window");
    ExpectMessage(run);
  }
  ExpectHashes(run);
}

}  // namespace
}  // namespace kel
