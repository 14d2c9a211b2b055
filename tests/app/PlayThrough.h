// The demo played through as a player plays it, for the play-through test and its benchmark:
// the scripted input and answers of each path from the title to an ending and back to the
// title, on kelrun's virtual clock (25 ms a tick; the scripts run every second tick).
#pragma once

#include <string>
#include <vector>

namespace kel::test {

struct PlayPath {
  std::string input, answers;
  int ticks;
};

// Points of the engine's screens (the layouts under demo/data/System): the menu's save, load,
// back and backlog buttons, the first slot and "open" of the save and load screens, a point of
// sky that no button covers, and the first page's line in the backlog once it is scrolled up.
constexpr int kMenuSaveX = 320, kMenuSaveY = 170, kMenuLoadX = 320, kMenuLoadY = 230;
constexpr int kMenuLogX = 320, kMenuLogY = 350;
constexpr int kSlotX = 340, kSlotY = 110, kOpenX = 540, kOpenY = 450, kSkyX = 600, kSkyY = 20;
constexpr int kLogLineX = 320, kLogLineY = 70;

// The ticks of a detour through the engine's screens, counted from its right click: the menu
// and the screens take no input for 200 ms (8 ticks) after they open and answer a click 150
// ms (6 ticks) after it, and the game stands still meanwhile.
constexpr int kMenuButtonAfter = 12, kSlotAfter = 30, kOpenAfter = 36;
// The save or load is made at tick kOpenAfter + 7 and the game shows its picture again from
// the next tick on.
constexpr int kGameAgainAfter = 44;
// The backlog: scrolled up one line, the first page's line clicked (its voice again), left
// with the right button.
constexpr int kWheelAfter = 30, kLogShownAfter = 30, kLogLineAfter = 36, kLogLeaveAfter = 44;

inline std::string At(const char* kind, int x, int y, int tick) {
  return std::string(kind) + ":" + std::to_string(x) + "," + std::to_string(y) + "@" + std::to_string(tick) + " ";
}

// Through the menu into the save (or load) screen, the first slot chosen and opened.
inline std::string SlotDetour(bool save, int tick) {
  return At("rclick", kSkyX, kSkyY, tick) +
         At("click", save ? kMenuSaveX : kMenuLoadX, save ? kMenuSaveY : kMenuLoadY, tick + kMenuButtonAfter) +
         At("click", kSlotX, kSlotY, tick + kSlotAfter) + At("click", kOpenX, kOpenY, tick + kOpenAfter);
}

inline std::string LogDetour(int tick) {
  return At("rclick", kSkyX, kSkyY, tick) + At("click", kMenuLogX, kMenuLogY, tick + kMenuButtonAfter) +
         "wheel:1@" + std::to_string(tick + kWheelAfter) + " " + At("click", kLogLineX, kLogLineY, tick + kLogLineAfter) +
         At("rclick", kSkyX, kSkyY, tick + kLogLeaveAfter);
}

// The title's buttons "はじめから" and "つづきから" ("おまけ" is DemoTitle.h's, "おわる" below it).
constexpr int kTitleX = 320, kStartY = 260, kContinueY = 310;

// "はじめから" on the title (tick 10), the opening movie skipped with a click (tick 40), then
// the pages clicked on at the given ticks (the message window spans 20..619 x 340..467; a click
// while a page types finishes it, one while the scene changes is lost), the name typed into
// its dialog after the third, the choice made at choiceTick, and the ending and its score
// clicked through, below the title's buttons, until the title comes back.
inline std::string PlayInput(const std::vector<int>& pageTicks, int choiceX, int choiceTick) {
  std::string input = At("move", kTitleX, kStartY, 8) + At("click", kTitleX, kStartY, 10) + "click:320,240@40 ";
  for (int tick : pageTicks) input += At("click", 320, 400, tick);
  input += At("move", choiceX, 240, choiceTick - 5) + At("click", choiceX, 240, choiceTick);
  for (int tick = choiceTick + 40; tick <= choiceTick + 200; tick += 40) input += At("click", 320, 455, tick);
  return input;
}

// To the sea: the first page, once it waits, saved through the menu and the save screen into
// the first slot; the second page loaded back from it through the load screen (so the first
// page is shown again, and both are clicked on once more); "アキ" typed for the name; at the
// choice the backlog opened, scrolled up, the voice of the first line played again.
constexpr int kSaveDetourTick = 150, kLoadDetourTick = 255, kLogDetourTick = 575, kSeaChoiceTick = 640;
inline PlayPath SeaPath() {
  std::string input = PlayInput({210, 310, 350, 390, 430, 520}, 200, kSeaChoiceTick);
  input += SlotDetour(true, kSaveDetourTick) + SlotDetour(false, kLoadDetourTick) + LogDetour(kLogDetourTick);
  return {input, "text:\xE3\x82\xA2\xE3\x82\xAD,ok", kSeaChoiceTick + 310};
}

// Continuing: the first page saved through the menu and the save screen into the first slot
// (as on the way to the sea), the window closed and its question answered "タイトルへ"; on
// the title "つづきから" opens the load screen, whose first slot is chosen and opened: the
// screen answers as the menu's screens do, and the game shows its picture again
// kContinueGameAfter ticks after the click on "つづきから".
constexpr int kCloseTick = 210, kContinueTick = 238;
constexpr int kContinueSlotAfter = 18, kContinueOpenAfter = 24, kContinueGameAfter = 32;
inline PlayPath ContinuePath() {
  std::string input = At("move", kTitleX, kStartY, 8) + At("click", kTitleX, kStartY, 10) + "click:320,240@40 ";
  input += SlotDetour(true, kSaveDetourTick) + "close@" + std::to_string(kCloseTick) + " ";
  input += At("move", kTitleX, kContinueY, kContinueTick - 3) + At("click", kTitleX, kContinueY, kContinueTick) +
           At("click", kSlotX, kSlotY, kContinueTick + kContinueSlotAfter) +
           At("click", kOpenX, kOpenY, kContinueTick + kContinueOpenAfter);
  return {input, "no", kContinueTick + kContinueGameAfter + 8};
}

// Home: S saves the game to slot 1 as the second page types (tick 200) and L loads it back
// on the third (tick 224), which types the second page again; the name's dialog confirmed as
// it opens ("ハル"); the window closed on the second scene and the exit question answered
// "キャンセル"; F5 saves to a quick slot, F9 opens the quick load, whose newest line is loaded;
// back on the title, O opens the settings, where the "音量" tab and a click half way along the
// music's slider set its volume to half, confirmed with "設定"; the pointer then leaves the
// title's buttons.
constexpr int kHomeChoiceTick = 480;
inline PlayPath HomePath() {
  std::string input = PlayInput({150, 190, 230, 270, 360}, 440, kHomeChoiceTick);
  input += "down:S@200 up:S@202 down:L@224 up:L@226 close@330 key:F5@420 key:F9@430 ";
  const int title = kHomeChoiceTick + 300;
  input += "key:O@" + std::to_string(title) + " " + At("click", 178, 78, title + 8) + At("click", 360, 112, title + 20) +
           At("click", 394, 414, title + 35) + At("move", kSkyX, kSkyY, title + 40);
  return {input, "ok,cancel,key:1,ok,input", title + 60};
}

}  // namespace kel::test
