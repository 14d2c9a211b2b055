// The input poller over an event-fed device on the virtual clock.

#include "scene/Input.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/EventInputDevice.h"
#include "platform/VirtualKeys.h"
#include "platform/Window.h"
#include "platform/headless/VirtualClock.h"

namespace kel {
namespace {

using platform::Event;
using platform::EventKind;

struct InputRig {
  InputRig() {
    Tick(16);   // the first poll sees the window active and mutes
    Tick(200);  // past the mute
  }
  void Tick(int ms = 16) {
    clock.Advance(static_cast<uint32_t>(ms));
    input.Poll();
  }
  void Send(EventKind kind, uint16_t key = 0, int x = 0, int y = 0) {
    Event e;
    e.kind = kind;
    e.key = key;
    e.x = x;
    e.y = y;
    input.HandleEvent(e);
  }
  void Key(uint16_t key, bool down) { Send(down ? EventKind::KeyDown : EventKind::KeyUp, key); }
  void Button(uint16_t key, bool down, int x, int y) {
    Send(down ? EventKind::MouseDown : EventKind::MouseUp, key, x, y);
  }
  void Move(int x, int y) { Send(EventKind::MouseMove, 0, x, y); }
  void Wheel(int steps) {
    Event e;
    e.kind = EventKind::Wheel;
    e.wheel = steps;
    input.HandleEvent(e);
  }

  platform::VirtualClock clock{5000};
  platform::EventInputDevice device{800, 600};
  TInput input{device, clock};
};

TEST(Input, KindsOfAKeyHeldAcrossPolls) {
  InputRig r;
  r.input.SetRepeatThreshold(100);
  const uint32_t A = 'A';
  r.Key(A, true);
  struct Row {
    int ms;
    bool pressed, released, pressedOrRepeating, repeating, down;
  };
  // Down at poll 1 (t = 0); repeating once 100 ms have passed since then.
  const Row rows[] = {
      {16, true, false, true, false, true},   {40, false, false, false, false, true},
      {44, false, false, false, false, true}, {16, false, false, true, true, true},
      {16, false, false, true, true, true},
  };
  for (const Row& row : rows) {
    r.Tick(row.ms);
    SCOPED_TRACE(r.clock.NowMs());
    EXPECT_EQ(r.input.GetKeyState(TInput::kPressed | A), row.pressed);
    EXPECT_EQ(r.input.GetKeyState(TInput::kReleased | A), row.released);
    EXPECT_EQ(r.input.GetKeyState(TInput::kPressedOrRepeating | A), row.pressedOrRepeating);
    EXPECT_EQ(r.input.GetKeyState(TInput::kRepeating | A), row.repeating);
    EXPECT_EQ(r.input.GetKeyState(TInput::kDown | A), row.down);
  }
  r.Key(A, false);
  r.Tick();
  EXPECT_TRUE(r.input.GetKeyState(TInput::kReleased | A));
  EXPECT_FALSE(r.input.GetKeyState(TInput::kDown | A));
  r.Tick();
  EXPECT_FALSE(r.input.GetKeyState(TInput::kReleased | A));
}

TEST(Input, ModifiersMatchExactly) {
  InputRig r;
  r.Key(0xA0, true);  // left Shift
  r.Key('A', true);
  r.Tick();
  struct Row {
    uint32_t code;
    bool holds;
  };
  const Row shiftHeld[] = {
      {'A', false},                    // no modifier bits while Shift is held
      {0x4000 | 'A', true},            //
      {0x5000 | 'A', false},           // Ctrl is not held
      {0x1000 | 'A', false},           //
      {0xC000 | 'A', false},           // 0x8000 never matches
      {16, true},                      // modifier keys match without bits
      {0x4000 | 16, true},             //
      {0xA0, true},                    // the sided key
      {0xA1, false},                   //
      {0x50000 | 'A', false},          // no such kind
      {0x4000 | 0x70000 | 'A', false}, //
      {0x4000 | 0x100000 | 'A', false}, // no kind above bit 19
      {0x4000 | 300, false},           // beyond the table
      {0x4000 | 0xFFF, false},         //
  };
  for (const Row& row : shiftHeld) EXPECT_EQ(r.input.GetKeyState(row.code), row.holds) << std::hex << row.code;

  r.Key(0xA0, false);
  r.Key(0xA3, true);  // right Ctrl
  r.Key(0xA4, true);  // left Alt
  r.Tick();
  EXPECT_TRUE(r.input.GetKeyState(0x3000 | TInput::kDown | 'A'));
  EXPECT_FALSE(r.input.GetKeyState(0x1000 | TInput::kDown | 'A'));
  EXPECT_FALSE(r.input.GetKeyState(0x7000 | TInput::kDown | 'A'));
  EXPECT_TRUE(r.input.GetKeyState(TInput::kDown | 17));
  EXPECT_TRUE(r.input.GetKeyState(TInput::kDown | 18));
  EXPECT_FALSE(r.input.GetKeyState(TInput::kDown | 16));
}

TEST(Input, SidedModifiersDriveTheCommonKey) {
  platform::EventInputDevice d;
  auto key = [&](uint16_t k, bool down) {
    Event e;
    e.kind = down ? EventKind::KeyDown : EventKind::KeyUp;
    e.key = k;
    d.HandleEvent(e);
  };
  key(0xA0, true);
  key(0xA1, true);
  key(0xA0, false);
  EXPECT_TRUE(d.IsKeyDown(16));
  key(0xA1, false);
  EXPECT_FALSE(d.IsKeyDown(16));
  key(0xA5, true);
  EXPECT_TRUE(d.IsKeyDown(18));
  EXPECT_FALSE(d.IsKeyDown(17));
}

TEST(Input, ClickNeedsTheReleaseNearThePress) {
  struct Row {
    int releaseX, releaseY;
    bool click;
  };
  const Row rows[] = {{100, 100, true}, {115, 85, true}, {116, 100, false}, {100, 84, false}};
  for (const Row& row : rows) {
    InputRig r;
    r.Button(1, true, 100, 100);
    r.Tick();
    EXPECT_TRUE(r.input.GetKeyState(1));
    EXPECT_EQ(r.input.ClickCount(), 1);
    r.Button(1, false, row.releaseX, row.releaseY);
    r.Tick();
    EXPECT_EQ(r.input.GetKeyState(TInput::kReleased | 1), row.click) << row.releaseX << "," << row.releaseY;
    // Listing ignores the distance.
    EXPECT_EQ(r.input.ListKeys(TInput::kReleased), std::vector<std::string>{"65537"});
  }
}

TEST(Input, ListKeysPrefixesTheHeldModifiers) {
  InputRig r;
  r.Key(0xA2, true);  // left Ctrl
  r.Tick();
  // The sided key passes (a modifier key); the common keys are never listed.
  EXPECT_EQ(r.input.ListKeys(TInput::kPressed), std::vector<std::string>{std::to_string(0x1000 | 0xA2)});
  r.Key('B', true);
  r.Tick();
  // A plain key does not match while Ctrl is held; Ctrl itself stands in.
  EXPECT_EQ(r.input.ListKeys(TInput::kPressed), std::vector<std::string>{"17"});
  EXPECT_EQ(r.input.ListKeys(TInput::kDown), std::vector<std::string>{std::to_string(0x41000 | 0xA2)});
  EXPECT_TRUE(r.input.ListKeys(0x50000).size() == 1);  // nothing passes: Ctrl stands in
}

TEST(Input, WheelIsOnePollOfTheLastDelta) {
  InputRig r;
  r.Wheel(1);
  r.Wheel(2);
  r.Tick();
  EXPECT_TRUE(r.input.GetKeyState(TInput::kWheelUp));
  EXPECT_FALSE(r.input.GetKeyState(TInput::kWheelDown));
  EXPECT_EQ(r.input.WheelDelta(), 240);
  r.Tick();
  EXPECT_FALSE(r.input.GetKeyState(TInput::kDown | TInput::kWheelUp));
  EXPECT_EQ(r.input.WheelDelta(), 0);
  r.Wheel(-1);
  r.Tick();
  EXPECT_TRUE(r.input.GetKeyState(TInput::kWheelDown));
  EXPECT_EQ(r.input.WheelDelta(), -120);
}

TEST(Input, ClipRectBoundsThePointer) {
  InputRig r;
  r.input.SetClipRect(10, 20, 810, 620);
  struct Row {
    int x, y, gx, gy;
  };
  // The client is 800 x 600: the client edge comes first.
  const Row rows[] = {{0, 0, 10, 20}, {5000, 5000, 799, 599}, {-5, 300, 10, 300}, {400, 19, 400, 20}};
  for (const Row& row : rows) {
    r.Move(row.x, row.y);
    r.Tick();
    EXPECT_EQ(r.input.MouseX(), row.gx);
    EXPECT_EQ(r.input.MouseY(), row.gy);
  }
  r.device.SetClientSize(1000, 1000);
  r.Move(5000, 5000);
  r.Tick();
  EXPECT_EQ(r.input.MouseX(), 809);
  EXPECT_EQ(r.input.MouseY(), 619);

  const Row placed[] = {{-100, -100, 11, 21}, {10, 20, 11, 21}, {2000, 2000, 809, 619}, {500, 300, 500, 300}};
  for (const Row& row : placed) {
    r.input.SetMousePos(row.x, row.y);
    int x = 0, y = 0;
    r.device.GetPointer(x, y);
    EXPECT_EQ(x, row.gx);
    EXPECT_EQ(y, row.gy);
  }
}

TEST(Input, TransformMapsClientToGame) {
  InputRig r;
  r.device.SetClientSize(1600, 1000);
  // A 640 x 480 game scaled by 2 and centred: offsets 160, 20.
  r.input.SetTransform(-160, -20, 2.0f);
  r.input.SetClipRect(160, 20, 1440, 980);
  r.Move(161, 21);
  r.Tick();
  EXPECT_EQ(r.input.MouseX(), 1);  // 0.5 rounds up
  EXPECT_EQ(r.input.MouseY(), 1);
  r.Move(1439, 979);
  r.Tick();
  EXPECT_EQ(r.input.MouseX(), 640);
  EXPECT_EQ(r.input.MouseY(), 480);
  // Keyboard navigation reads back where it put the pointer.
  r.input.SetMousePos(100, 200);
  r.Tick();
  EXPECT_EQ(r.input.MouseX(), 100);
  EXPECT_EQ(r.input.MouseY(), 200);
  int x = 0, y = 0;
  r.device.GetPointer(x, y);
  EXPECT_EQ(x, 360);
  EXPECT_EQ(y, 420);
  // Nonsense scales give numbers, not undefined behaviour.
  r.input.SetTransform(0, 0, 0.0f);
  r.Tick();
  r.input.SetTransform(0, 0, -1.0f);
  r.Tick();
}

TEST(Input, ResetAndActivityChangesMute) {
  InputRig r;
  r.Key('K', true);
  r.Tick();
  EXPECT_TRUE(r.input.GetKeyState('K'));
  r.input.Reset();
  for (int t = 0; t < 9; ++t) {
    r.Tick(16);  // 144 ms: still muted
    EXPECT_FALSE(r.input.GetKeyState(TInput::kDown | 'K'));
  }
  r.Tick(16);
  EXPECT_TRUE(r.input.GetKeyState('K'));  // pressed again after the mute

  // Minimised: the next poll resets; the mouse goes on being tracked during the mute.
  r.Send(EventKind::Minimized);
  r.Tick();
  r.Send(EventKind::Restored);
  r.Move(33, 44);
  r.Tick();
  EXPECT_FALSE(r.input.GetKeyState(TInput::kDown | 'K'));
  EXPECT_EQ(r.input.MouseX(), 33);
  r.Tick(200);
  EXPECT_TRUE(r.input.GetKeyState(TInput::kDown | 'K'));

  // Losing the focus forgets the keys held.
  r.Send(EventKind::Deactivated);
  r.Send(EventKind::Activated);
  r.Tick(200);
  r.Tick(200);
  EXPECT_FALSE(r.input.GetKeyState(TInput::kDown | 'K'));
}

// Changes between two polls that end where they began are seen all the same: a tap reads
// as down for one poll, a short let-go of a held key as up for one poll.
TEST(Input, ChangesBetweenTwoPollsAreSeenOnce) {
  struct Row {
    const char* name;
    bool heldBefore;
    std::vector<bool> changes;  // key events between two polls, down or up
    std::vector<bool> polls;    // the key as the following polls read it
  };
  const Row rows[] = {
      {"a tap", false, {true, false}, {true, false, false}},
      {"two taps are one press", false, {true, false, true, false}, {true, false}},
      {"a tap and a press", false, {true, false, true}, {true, true}},
      {"a let-go of a held key", true, {false, true}, {false, true, true}},
      {"a press", false, {true}, {true, true}},
      {"a release", true, {false}, {false, false}},
      {"repeats of a held key change nothing", true, {true, true}, {true, true}},
  };
  for (const Row& row : rows) {
    InputRig r;
    if (row.heldBefore) {
      r.Key('A', true);
      r.Tick();
    }
    for (bool down : row.changes) r.Key('A', down);
    bool before = row.heldBefore;
    for (size_t i = 0; i < row.polls.size(); ++i) {
      r.Tick();
      const bool now = row.polls[i];
      EXPECT_EQ(r.input.GetKeyState(TInput::kDown | 'A'), now) << row.name << " poll " << i;
      EXPECT_EQ(r.input.GetKeyState(TInput::kPressed | 'A'), now && !before) << row.name << " poll " << i;
      EXPECT_EQ(r.input.GetKeyState(TInput::kReleased | 'A'), !now && before) << row.name << " poll " << i;
      before = now;
    }
  }
}

// A click shorter than a frame is a press at one poll and a click at the next; a tapped
// Ctrl+S reads with Ctrl held, as it was pressed.
TEST(Input, ATappedClickAndATappedChordReadWhole) {
  InputRig r;
  r.Button(1, true, 40, 50);
  r.Button(1, false, 41, 50);
  r.Tick();
  EXPECT_TRUE(r.input.GetKeyState(TInput::kPressed | 1));
  EXPECT_EQ(r.input.ClickCount(), 1);
  r.Tick();
  EXPECT_TRUE(r.input.GetKeyState(TInput::kReleased | 1));

  r.Key(vk::LControl, true);
  r.Key('S', true);
  r.Key('S', false);
  r.Key(vk::LControl, false);
  r.Tick();
  EXPECT_TRUE(r.input.GetKeyState(0x1000 | 'S'));
  EXPECT_FALSE(r.input.GetKeyState('S'));
  r.Tick();
  EXPECT_TRUE(r.input.GetKeyState(TInput::kReleased | 17));
  EXPECT_FALSE(r.input.GetKeyState(TInput::kDown | 17));
}

// A tap made while the input is muted is never seen, after the mute neither.
TEST(Input, TapsWhileMutedAreDropped) {
  InputRig r;
  r.input.Reset();
  r.Tick();
  r.Key('A', true);
  r.Key('A', false);
  r.Tick();
  r.Tick(200);
  EXPECT_FALSE(r.input.GetKeyState(TInput::kDown | 'A'));
  r.Tick();
  EXPECT_FALSE(r.input.GetKeyState(TInput::kDown | 'A'));
  EXPECT_FALSE(r.input.GetKeyState(TInput::kReleased | 'A'));
}

TEST(Input, CursorHidesWhenIdle) {
  InputRig r;
  r.input.SetCursorHideTime(3000);
  r.Tick(2700);  // 2916 ms since the pointer last moved
  EXPECT_TRUE(r.device.PointerShown());
  r.Tick(100);
  EXPECT_FALSE(r.device.PointerShown());
  r.Move(5, 5);
  r.Tick();
  EXPECT_TRUE(r.device.PointerShown());
  r.Tick(3000);
  EXPECT_FALSE(r.device.PointerShown());
  // Always shown while the window is not active.
  r.Send(EventKind::Deactivated);
  r.Tick();
  EXPECT_TRUE(r.device.PointerShown());
  r.Send(EventKind::Activated);
  r.input.SetCursorHideTime(0);
  r.Tick(100000);
  EXPECT_TRUE(r.device.PointerShown());
  r.input.SetCursorVisible(0);
  EXPECT_FALSE(r.device.PointerShown());
  r.input.SetCursorHideTime(-5);  // ignored
  r.input.SetCursorVisible(1);
  EXPECT_TRUE(r.device.PointerShown());
}

TEST(Input, SentKeysReachTheNextPolls) {
  InputRig r;
  // A press and release sent together show as a press, then a release.
  r.input.SendKey(TInput::kPressedOrRepeating | 0x4000 | 'S');
  r.Tick();
  EXPECT_TRUE(r.input.GetKeyState(0x4000 | 'S'));
  r.Tick();
  EXPECT_TRUE(r.input.GetKeyState(TInput::kReleased | 0x4000 | 'S'));
  // The modifiers go up with the key.
  r.Tick();
  EXPECT_FALSE(r.input.GetKeyState(TInput::kDown | 16));
  EXPECT_TRUE(r.input.GetKeyState(TInput::kReleased | 16));

  // A press alone holds its modifiers until its release is sent.
  r.input.SendKey(TInput::kPressed | 0x4000 | 'T');
  r.Tick();
  r.Tick();
  EXPECT_TRUE(r.input.GetKeyState(TInput::kDown | 0x4000 | 'T'));
  r.input.SendKey(TInput::kReleased | 0x4000 | 'T');
  r.Tick();
  EXPECT_TRUE(r.input.GetKeyState(TInput::kReleased | 0x4000 | 'T'));
  r.Tick();
  EXPECT_FALSE(r.input.GetKeyState(TInput::kDown | 16));
  EXPECT_FALSE(r.input.GetKeyState(TInput::kDown | 'T'));

  r.input.SendKey(TInput::kWheelDown);
  r.Tick();
  EXPECT_EQ(r.input.WheelDelta(), -1);
  r.input.SendKey(0x90000 | 'U');  // no such kind: nothing
  r.Tick();
  EXPECT_FALSE(r.input.GetKeyState(TInput::kDown | 0x4000 | 'U'));
  for (int i = 0; i < 5000; ++i) r.input.SendKey('V');  // the queue stays bounded
  r.Tick();
}

}  // namespace
}  // namespace kel
