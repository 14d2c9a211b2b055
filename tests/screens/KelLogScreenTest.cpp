// The engine's backlog screen over a small game: where the history opens, the keys that
// move through it and those that leave, the empty log, the speakers' actors and name
// prefixes, and the voice a click on a line plays again.

#include "screens/KelLogScreen.h"

#include <gtest/gtest.h>

#include "foundation/SystemData.h"
#include "graphics/ARGB8888.h"
#include "graphics/KelGraphic.h"
#include "engine/interpreter/StateBlock.h"
#include "platform/VirtualKeys.h"
#include "platform/Window.h"
#include "scene/KelLogData.h"
#include "scene/ImageScrollBar.h"
#include "scene/MessageLib.h"
#include "tests/engine/ScriptHarness.h"
#include "tests/support/RectAnimation.h"
#include "tests/support/SceneFiles.h"
#include "tests/support/SolidBmp.h"

namespace kel {
namespace {

// The last stream channel's requests, which is where the screen replays a voice.
class LastChannel : public TSSound {
 public:
  // The channel index is kept only by the first group of fields; position, skip and agc record
  // calls on any channel.
  std::string name;
  int loads = 0, plays = 0, clears = 0, volume = -1, fade = -1, position = 0, skip = 0, agc = 0;
  // With four channels the last one is index 3, which is the only channel that Load accepts.
  int GetCount() const override { return 4; }
  int GetStatus(int) const override { return 0; }
  int GetBufferedStatus(int) const override { return 0; }
  double GetPosition(int) const override { return 0; }
  int GetVolumeGroup(int) const override { return 0; }
  void SwapChannels(int, int) override {}
  bool Load(int c, std::string_view file, int32_t, bool, int32_t) override {
    if (c != 3) return false;
    name = file;
    ++loads;
    return true;
  }
  // The comparison adds 1 only for channel 3.
  void Play(int c, bool) override { plays += c == 3; }
  void ClearChannel(int c) override { clears += c == 3; }
  void SetVolume(int c, int32_t v, int32_t f) override {
    if (c == 3) volume = v, fade = f;
  }
  void SetPosition(int, int32_t ms) override { position = ms; }
  void SetSkipSilence(int, int32_t t) override { skip = t; }
  // Only the third of the four values is kept, the one the entry's last number should reach.
  void SetAGC(int, int32_t, int32_t, int32_t limit, int32_t) override { agc = limit; }
};

// A sound service whose streams are LastChannel and whose four effect channels do nothing; saving
// and loading report success without touching the stream.
class LastChannelSound : public TSound {
 public:
  LastChannel streams;
  NullEffectChannels effects{4};
  TSSound& Streams() override { return streams; }
  TDSound& Effects() override { return effects; }
  void SetActive(bool) override {}
  void Clear() override {}
  void ReplayRequests() override {}
  bool SaveToStream(Stream&) override { return true; }
  bool LoadFromStream(Stream&) override { return true; }
};

// 32-pixel lines in a 64 x 96 list: three entries fit.
constexpr const char* kLayout =
    "DefaultViewCount=4\r\nBeginMuteTime=100\r\nEmptyText=(none)\r\nBGColor=$80000000\r\n"
    "msg.position=0,0\r\nmsg.HitSize=0,0,64,96\r\nmsg.TextSize=0,0,64,96\r\nFont.Size=8,8\r\nFont.Pitch=0,24\r\n"
    "DivideNameText=/\r\nDivideNameIndex=1\r\nDivideNameFormat=[c%%%ACTCOLOR]%%%name:\r\n"
    "no[0]=$FF102030,$FFFF0000,,,Aki,Mei\r\nno[2]=0,$FF00FF00,,,*\r\n"
    "BorderLineColor=$FF00FF00\r\nVoiceIconImage=Icon.bmp\r\nVoiceIconImagePosition=56,4\r\n";

class KelLogScreenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitSystemConfig();
    SystemConfig().ScreenWidth = 64;
    SystemConfig().ScreenHeight = 96;
    // Actor 0's volume of 200 is scaled later by the entry's own volume.
    SystemConfig().ActorVolume[0] = 200;
    // The sound must be in place before the script starts, so that the screen and its objects use
    // these channels.
    h.services.sound = &sound_;
    test::ServeSceneFiles(h, lookup_);
    h.inputDevice.SetClientSize(64, 96);
    h.AddScript("System\\Log\\Layout.dat", kLayout);
    h.dir.Write("white.bmp", test::SolidBmp(64, 96, 0xFFFFFFFF));
    h.dir.Write("voice/v1.ogg", "voice");
    h.dir.Write("System/Log/icon.bmp", test::SolidBmp(4, 4, 0xFFFF0000));
    // The script shows white.bmp as the background and then waits at @@idle, so the screen draws
    // over a known picture and the script does nothing in the meantime.
    ASSERT_TRUE(h.RunScript("@@top\n\\gvar,img,bg\n\\scp,bg\n\\l,\"white.bmp\"\n\\e,0\n"
                            "\\stop,@@idle,9999999\n@@idle\n\\ret\n",
                            1));
    h.Run(3, 100);  // past the input's mute
  }
  void TearDown() override {
    InstallDataFiles(nullptr);
    InitSystemConfig();
  }

  TKelLogData& Log() { return h.headless.logData; }
  // Each entry is "m0", "m1" and so on, spoken by "x/Aki", with no voice and full volume.
  void Fill(int count) {
    for (int i = 0; i < count; ++i) {
      std::string text = "m";
      text += std::to_string(i);
      Log().Add(text, "x/Aki", "", 0, 0, 255, 0);
    }
  }
  // The result of Update is whether the screen asked to close on this frame.
  bool Frame(int ms = 10) {
    h.clock.Advance(ms);
    h.input.Poll();
    return screen.Update(ms);
  }
  void Send(platform::EventKind kind, uint16_t key, int x = 0, int y = 0) {
    platform::Event e;
    e.kind = kind;
    e.key = key;
    e.x = x;
    e.y = y;
    h.input.HandleEvent(e);
  }
  // A key pressed for a frame and let go; whether the screen closed.
  bool Press(uint16_t key) {
    Send(platform::EventKind::KeyDown, key);
    const bool closed = Frame();
    Send(platform::EventKind::KeyUp, key);
    // A close on either the press frame or the release frame counts.
    return Frame() || closed;
  }
  void Click(int x, int y) {
    Send(platform::EventKind::MouseMove, 0, x, y);
    Frame();
    Send(platform::EventKind::MouseDown, 1, x, y);
    Frame();
    Send(platform::EventKind::MouseUp, 1, x, y);
    Frame();
  }
  // A line's logIndex counts back from the newest entry, so 0 is the last one added.
  std::vector<int> Shown() {
    std::vector<int> out;
    for (int k = 0; k < screen.LineCount(); ++k) out.push_back(screen.LineAt(k).logIndex);
    return out;
  }
  // Whether the list's text has letters in those rows.
  bool Ink(int from, int to) {
    const TARGB8888& text = screen.List()->TextImage();
    for (int y = from; y < to; ++y)
      for (int x = 0; x < text.GetWidth(); ++x)
        if (text.GetPixel(static_cast<float>(x), static_cast<float>(y)) >> 24) return true;
    return false;
  }
  // Opened, its mute time over and its lines filled.
  void OpenReady() {
    screen.Open();
    // 100 ms is exactly the layout's BeginMuteTime, so the next input is heard.
    Frame(100);
  }

  LastChannelSound sound_;
  test::ScriptHarness h;
  DataFileLookup lookup_{h.files};
  KelLogScreen screen{h.Script()};
};

TEST_F(KelLogScreenTest, OpensOnTheNewestEntriesAndMovesThroughTheHistory) {
  ASSERT_TRUE(screen.LayoutExists());
  Fill(10);
  OpenReady();
  // Ten entries make positions 0 to 9; opening at 6 leaves the newest four, 10 minus
  // DefaultViewCount.
  EXPECT_EQ(screen.MaxPosition(), 9);
  EXPECT_EQ(screen.Position(), 6) << "the newest four from the top";
  // The list's 96 pixels hold three 32-pixel lines; at position 6 the top line shows index 9 − 6 =
  // 3, which is "m6".
  EXPECT_EQ(Shown(), (std::vector<int>{3, 2, 1})) << "as many as the list holds, older above";
  EXPECT_NE(screen.ListText().find("Aki:m6"), std::string::npos) << screen.ListText();

  struct Move {
    uint16_t key;
    int position;
  };
  // Position stays between 0 and 9: Up at 0 and Down, Next or End at 9 leave it where it is, and a
  // wheel notch up from 9 gives 8.
  const Move moves[] = {{vk::Home, 0},  {vk::Down, 1}, {vk::Next, 6}, {vk::Prior, 1}, {vk::Up, 0},
                        {vk::Up, 0},    {vk::End, 9},  {vk::Down, 9}, {vk::Next, 9}, {TInput::kWheelUp, 8}};
  for (const Move& move : moves) {
    if (move.key == TInput::kWheelUp) {
      platform::Event e;
      e.kind = platform::EventKind::Wheel;
      e.wheel = 1;
      h.input.HandleEvent(e);
      // The wheel is sent as an event, not a key, and needs a second frame before the position is
      // checked.
      EXPECT_FALSE(Frame());
      Frame();
    } else {
      EXPECT_FALSE(Press(move.key)) << "key " << move.key << ": without WheelDownReturnGame nothing leaves";
    }
    EXPECT_EQ(screen.Position(), move.position) << "key " << move.key;
    ASSERT_GT(screen.LineCount(), 0) << "refilled";
    EXPECT_EQ(screen.LineAt(0).logIndex, 9 - move.position);
  }
  // Moving through the history never reads the layout again.
  EXPECT_EQ(screen.LayoutReads(), 1);
}

TEST_F(KelLogScreenTest, LeavesByKeyRightClickOrPastTheNewestEnd) {
  Fill(3);
  screen.Open();
  Send(platform::EventKind::KeyDown, vk::Escape);
  // Escape comes 50 ms after opening, inside the 100 ms mute, and is ignored; the next 60 ms take
  // the screen past the mute.
  EXPECT_FALSE(Frame(50)) << "input is ignored for BeginMuteTime";
  Send(platform::EventKind::KeyUp, vk::Escape);
  Frame(60);
  for (uint16_t key : {vk::Escape, vk::Back, vk::Return}) {
    OpenReady();
    EXPECT_TRUE(Press(key)) << key;
    screen.Close();
  }
  OpenReady();
  Send(platform::EventKind::MouseDown, 2);
  Frame();
  Send(platform::EventKind::MouseUp, 2);
  EXPECT_FALSE(Frame()) << "the right click asks; the next frame leaves";
  EXPECT_TRUE(Frame());
  screen.Close();
  EXPECT_FALSE(screen.Shown());

  h.AddScript("System\\Log\\Wheel.dat", std::string(kLayout) + "WheelDownReturnGame=1\r\n");
  // The name stored in the state block chooses Wheel.dat over Layout.dat the next time the screen
  // opens.
  h.Script().State().SetShortString(StateBlock::kLogLayoutName, 128, "Wheel.dat");
  OpenReady();
  EXPECT_EQ(screen.LayoutReads(), 2) << "the chosen layout replaces the fallback";
  // Three entries give positions 0 to 2, so Up from the opening position 0 stays, End moves to 2,
  // and only then does Down leave.
  EXPECT_FALSE(Press(vk::Up));
  EXPECT_EQ(screen.Position(), 0);
  EXPECT_FALSE(Press(vk::End)) << "not yet at the newest end";
  EXPECT_EQ(screen.Position(), 2);
  EXPECT_TRUE(Press(vk::Down));
}

TEST_F(KelLogScreenTest, AnEmptyLogShowsEmptyTextOnce) {
  OpenReady();
  Frame();
  // With nothing logged, the screen shows a single line with EmptyText and no voice.
  EXPECT_EQ(screen.ListText(), "(none)\n");
  EXPECT_EQ(Shown(), (std::vector<int>{0}));
  EXPECT_EQ(screen.LineAt(0).voice, "");
}

TEST_F(KelLogScreenTest, SpeakersTakeTheirActorsColoursAndNames) {
  OpenReady();
  struct Case {
    const char* name;
    int actor;
    const char* prefix;
  };
  // "/" with DivideNameIndex 1 shows the piece after the slash, while the actor is matched on the
  // whole name; "x/Aki" therefore misses no[0] and falls to no[2]'s "*", whose second value gives
  // the colour.
  const Case cases[] = {
      {"x/Aki", 2, "[c$FF00FF00]Aki:"},  // the whole name is compared, so only "*" holds it
      {"aki", 0, "[c$FFFF0000]aki:"},    // case does not matter
      {"Mei", 0, "[c$FFFF0000]Mei:"},    // no second piece: the whole name
      {"x/", 2, ""},                     // an empty shown name: no prefix
  };
  for (const Case& c : cases) {
    EXPECT_EQ(screen.ActorOf(c.name), c.actor) << c.name;
    EXPECT_EQ(screen.NamePrefix(c.name), c.prefix) << c.name;
  }
}

TEST_F(KelLogScreenTest, ClickingALineReplaysItsVoice) {
  // Naming actor 0 "Aki" makes that actor's volume of 200 apply to the voiced entry.
  SystemConfig().ActorNames[0] = {"Aki"};
  // The numbers after the voice file are a start of 1500 ms, a skip of 7, a volume of 128 and an
  // AGC limit of 3, and the checks below expect each one on the channel.
  Log().Add("with voice", "Aki", "voice\\v1.ogg", 1500, 7, 128, 3);
  Log().Add("without", "Aki", "", 0, 0, 255, 0);
  OpenReady();
  // The newest entry, without voice, is index 0 and sits below the older voiced one.
  ASSERT_EQ(Shown(), (std::vector<int>{1, 0}));
  EXPECT_FALSE(screen.LineAt(0).voice.empty());
  EXPECT_TRUE(screen.LineAt(1).voice.empty());

  const LastChannel& channel = sound_.streams;
  // A click at the vertical middle of a line picks that line.
  Click(10, (screen.LineAt(1).top + screen.LineAt(1).bottom) / 2);
  EXPECT_EQ(channel.loads, 0) << "a line without voice plays nothing";
  EXPECT_EQ(channel.clears, 1) << "but stops what played";

  Click(10, (screen.LineAt(0).top + screen.LineAt(0).bottom) / 2);
  EXPECT_EQ(channel.loads, 1);
  EXPECT_EQ(channel.plays, 1);
  // 200 × 128 / 255 = 100.39 in whole numbers gives 100.
  EXPECT_EQ(channel.volume, 200 * 128 / 255) << "the actor's volume scaled by the entry's";
  EXPECT_EQ(channel.fade, 0);
  EXPECT_EQ(channel.position, 1500);
  EXPECT_EQ(channel.skip, 7);
  EXPECT_EQ(channel.agc, 3);

  screen.Close();
  EXPECT_EQ(channel.volume, 0);
  EXPECT_EQ(channel.fade, 500) << "the voice fades out as the screen closes";
}

TEST_F(KelLogScreenTest, LinesShowTheirBandBorderAndVoiceIcon) {
  Log().Add("a", "Mei", "voice\\v1.ogg", 0, 0, 255, 0);
  Log().Add("b", "x/Aki", "", 0, 0, 255, 0);
  OpenReady();
  ASSERT_EQ(Shown(), (std::vector<int>{1, 0}));
  for (int i = 0; i < 20; ++i) screen.Draw();
  const auto pixel = [&](int x, int y) { return h.Script().Graphic().GetBuffer()->GetPixel(x, y) & 0xFFFFFF; };
  const KelLogScreen::Line& first = screen.LineAt(0);
  const KelLogScreen::Line& second = screen.LineAt(1);
  // Mei is actor 0, whose first value $FF102030 is drawn as a band behind the line.
  EXPECT_EQ(pixel(40, first.top + 2), 0x102030u) << "Mei's actor band";
  EXPECT_EQ(pixel(40, first.bottom - 1), 0x00FF00u) << "the border under the line";
  // The 4 × 4 icon sits at (56, 4) inside the line, so (57, top + 5) falls on it.
  EXPECT_EQ(pixel(57, first.top + 5), 0xFF0000u) << "the voice icon";
  // "x/Aki" is actor 2, whose band value is 0, so nothing is drawn there.
  EXPECT_NE(pixel(40, second.top + 2), 0x102030u) << "the other actor has no band";
  EXPECT_NE(pixel(57, second.top + 5), 0xFF0000u) << "nor a voice";
}

TEST_F(KelLogScreenTest, TheScrollBarFollowsAndMovesTheHistory) {
  h.AddScript("System\\Log\\Bar.dat", std::string(kLayout) +
                                           "scrollbar.button.filename=Thumb.b\r\nscrollbar.bar.filename=Track.b\r\n"
                                           "scrollbar.type=1\r\nScrollBar.Position=56,0,0\r\n");
  h.Script().State().SetShortString(StateBlock::kLogLayoutName, 128, "Bar.dat");
  h.dir.Write("System/Log/thumb.b", test::Rects(8, 8, {{"*Enable", 0xE0E000}}, false));
  h.dir.Write("System/Log/track.b", test::Rects(8, 96, {{"*Enable", 0x3060C0}}, true));
  Fill(10);
  OpenReady();
  TImageScrollBar* bar = screen.ScrollBar();
  ASSERT_NE(bar, nullptr);
  // Ten entries give the bar the same range as the history, 0 to 9.
  EXPECT_EQ(bar->Max(), 9);
  EXPECT_EQ(bar->Value(), 6) << "the bar stands where the history opened";
  Press(vk::Home);
  EXPECT_EQ(bar->Value(), 0) << "and follows the keys";
  bar->SetPosition(3, false);  // as a drag sets it
  EXPECT_EQ(screen.Position(), 3);
  Frame();
  ASSERT_GT(screen.LineCount(), 0);
  // Position 3 puts index 9 − 3 = 6 at the top once the next frame refills the lines.
  EXPECT_EQ(screen.LineAt(0).logIndex, 6) << "refilled from the bar's place";

  // Pressed at the middle of the track: its thumb runs from 4 to 92, so 44 of 88 is 4.5,
  // rounded to the even 4.
  Send(platform::EventKind::MouseMove, 0, 60, 48);
  Send(platform::EventKind::MouseDown, 1, 60, 48);
  Frame();
  EXPECT_EQ(bar->Value(), 4);
  EXPECT_EQ(screen.Position(), 4);
  Send(platform::EventKind::MouseUp, 1, 60, 48);
  Frame();
}

TEST_F(KelLogScreenTest, LockedTagsLeaveTheLayoutsOwnStyle) {
  // The entry asks for a larger size; the locked list keeps the layout's 8 x 8.
  Log().Add("[s,16,16]big", "", "", 0, 0, 255, 0);
  OpenReady();
  ASSERT_EQ(screen.LineCount(), 1);
  // The height a size tag gives when nothing locks it, to compare with the locked case below.
  const int32_t free = screen.LineAt(0).bottom;
  screen.Close();

  h.AddScript("System\\Log\\Locked.dat", std::string(kLayout) + "LockSize=true\r\n");
  h.Script().State().SetShortString(StateBlock::kLogLayoutName, 128, "Locked.dat");
  Log().Clear();
  Log().Add("big", "", "", 0, 0, 255, 0);
  OpenReady();
  // An untagged entry under the locked layout sets the height that a tagged one must match.
  const int32_t plain = screen.LineAt(0).bottom;
  Log().Clear();
  Log().Add("[s,16,16]big", "", "", 0, 0, 255, 0);
  OpenReady();
  EXPECT_EQ(screen.LineAt(0).bottom, plain) << "the size tag is ignored, the layout's size is not";
  EXPECT_GT(free, plain) << "without the lock the tag makes the line taller";
}

TEST_F(KelLogScreenTest, TheSpaceAfterAnEntryMovesTheNextDown) {
  h.AddScript("System\\Log\\Space.dat", std::string(kLayout) + "msg.Space=8\r\n");
  Log().Add("ab", "", "", 0, 0, 255, 0);
  Log().Add("cd", "", "", 0, 0, 255, 0);
  // 8-pixel letters each 32 pixels (the first 24 below the top), and the space after each entry.
  struct Case {
    const char* layout;
    int second;  // where the second entry's line and its letters begin
  };
  // An empty name falls back to Layout.dat: 24 + 32 puts the second entry at 56, and msg.Space=8
  // adds 8 to make 64.
  for (const Case c : {Case{"", 56}, Case{"Space.dat", 64}}) {
    h.Script().State().SetShortString(StateBlock::kLogLayoutName, 128, c.layout);
    OpenReady();
    ASSERT_EQ(screen.LineCount(), 2) << c.layout;
    EXPECT_EQ(screen.LineAt(0).bottom, c.second) << c.layout;
    EXPECT_EQ(screen.LineAt(1).top, c.second) << c.layout;
    // Rows 24 to 31 hold the first entry's letters, and nothing is drawn between that line's end
    // and the second entry.
    EXPECT_TRUE(Ink(24, 32)) << c.layout;
    EXPECT_FALSE(Ink(32, c.second)) << c.layout;
    EXPECT_TRUE(Ink(c.second, c.second + 8)) << c.layout << ": the letters stand in their line";
    screen.Close();
  }
}

TEST_F(KelLogScreenTest, AnEntryPastTheWindowsBottomHangsNothingBelowIt) {
  // A 64-pixel list on the 96-pixel screen: a second row of letters starts at 56, a third
  // would at 88.
  std::string layout = kLayout;
  const std::string full = "msg.HitSize=0,0,64,96\r\nmsg.TextSize=0,0,64,96";
  layout.replace(layout.find(full), full.size(), "msg.HitSize=0,0,64,64\r\nmsg.TextSize=0,0,64,64");
  h.AddScript("System\\Log\\Short.dat", layout);
  h.Script().State().SetShortString(StateBlock::kLogLayoutName, 128, "Short.dat");
  const auto pixel = [&](int x, int y) { return h.Script().Graphic().GetBuffer()->GetPixel(x, y) & 0xFFFFFF; };
  constexpr uint32_t kBand = 0x102030, kBorder = 0x00FF00;
  struct Case {
    const char* second;  // the newer entry: one row, or two (seven letters fill a row)
    int lines;
  };
  // One "b" fits in the first row and gets a second line. Ten letters need a second row of
  // letters, which would start at 88, past the 64-pixel list, so that line is dropped.
  for (const Case c : {Case{"b", 2}, Case{"bbbbbbbbbb", 1}}) {
    Log().Clear();
    Log().Add("a", "Mei", "", 0, 0, 255, 0);
    Log().Add(c.second, "Mei", "", 0, 0, 255, 0);
    OpenReady();
    EXPECT_EQ(screen.LineCount(), c.lines) << c.second;
    EXPECT_NE(screen.ListText().find(std::string("a\n") + "[c$FFFF0000]Mei:" + c.second + "\n"), std::string::npos)
        << "both are typed: " << screen.ListText();
    EXPECT_TRUE(Ink(56, 64)) << c.second << ": the text stays where it was typed";
    for (int i = 0; i < 20; ++i) screen.Draw();
    // y 30 lies in the first line's band and y 55 is its border, the last pixel before the second
    // line starts at 56.
    EXPECT_EQ(pixel(40, 30), kBand);
    EXPECT_EQ(pixel(40, 55), kBorder);
    EXPECT_EQ(pixel(40, 60) == kBand, c.lines == 2) << c.second << ": a line's band inside the window";
    // Below the list's 64 pixels no band or border may be drawn, whichever case is run.
    for (int y = 64; y < 96; ++y) {
      EXPECT_NE(pixel(40, y), kBand) << c.second << " at " << y;
      EXPECT_NE(pixel(40, y), kBorder) << c.second << " at " << y;
    }
    screen.Close();
  }
}

TEST_F(KelLogScreenTest, TheBarAndThePictureSoundOnTheLastEffectChannel) {
  h.AddScript("System\\Log\\Bar.dat", std::string(kLayout) +
                                           "scrollbar.button.filename=Thumb.b\r\nscrollbar.bar.filename=Track.b\r\n"
                                           "scrollbar.type=1\r\nScrollBar.Position=56,0,0\r\nBGImage=Bg.b\r\n");
  h.Script().State().SetShortString(StateBlock::kLogLayoutName, 128, "Bar.dat");
  const std::vector<std::pair<const char*, uint32_t>> motions = {{"*Enable", 0xE0E000}, {"*OnMouse", 0x3060C0}};
  h.dir.Write("System/Log/thumb.b", test::Rects(8, 8, motions, false));
  h.dir.Write("System/Log/track.b", test::Rects(8, 96, motions, true));
  // The same two motions on all three pictures let the test move each one out of *Enable and check
  // that reopening brings it back.
  h.dir.Write("System/Log/bg.b", test::Rects(64, 96, motions, false));
  OpenReady();
  ASSERT_NE(screen.ScrollBar(), nullptr);
  ASSERT_NE(screen.BGImage(), nullptr);
  TImageLib* const objects[] = {&screen.ScrollBar()->Thumb(), &screen.ScrollBar()->Track(), screen.BGImage()};
  for (TImageLib* object : objects) {
    // The layout's objects play their sounds on effect channel 3, the last of the four
    // NullEffectChannels.
    EXPECT_EQ(object->EffectChannel(), 3) << "the last of the four";
    EXPECT_EQ(object->Volume(), 255);
    object->SetState("*OnMouse", false);
  }
  screen.Close();
  OpenReady();
  for (TImageLib* object : objects)
    EXPECT_EQ(object->GetMotionIndex(), object->FindMotion("*Enable")) << "each opening enables them";
}

}  // namespace
}  // namespace kel
