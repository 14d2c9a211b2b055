// The demo played through as a player plays it, for the play-through test and its benchmark:
// the scripted input and answers of each path from the title to an ending and back to the
// title, on kelrun's virtual clock (25 ms a tick; the scripts run every second tick).
#pragma once

#include <string>

namespace kel::test {

struct PlayPath {
  std::string input, answers;
  int ticks;
};

// Both paths: "はじめから" on the title (tick 10), the opening movie skipped with a click
// (tick 40), the pages clicked on one a second (the message window spans 20..619 x
// 340..467; a click while a page types finishes it, one while the scene changes is lost),
// the name typed into its dialog, the choice made at tick 400, and the ending clicked
// through until the title comes back.
inline std::string PlayInput(int choiceX, const std::string& extra) {
  std::string input = "move:320,300@8 click:320,300@10 click:320,240@40 " + extra;
  for (int tick = 150; tick <= 350; tick += 40) input += " click:320,400@" + std::to_string(tick);
  const std::string at = std::to_string(choiceX) + ",240@";
  input += " move:" + at + "395 click:" + at + "400";
  for (int tick = 440; tick <= 600; tick += 40) input += " click:320,400@" + std::to_string(tick);
  return input;
}

// To the sea: "アキ" typed for the name; S saves to slot 1 on the second page (tick 200) and
// L loads it back on the third (tick 224), which shows the second page again.
constexpr int kSaveKeyTick = 200, kLoadKeyTick = 224;
inline PlayPath SeaPath() {
  return {PlayInput(200, "down:S@200 up:S@202 down:L@224 up:L@226"), "text:\xE3\x82\xA2\xE3\x82\xAD,ok", 700};
}

// Home: the name's dialog confirmed as it opens ("ハル"); back on the title, O opens the
// settings (tick 700), where the "音量" tab and a click half way along the music's slider
// set its volume to half, confirmed with "設定".
inline PlayPath HomePath() {
  return {PlayInput(440, "key:O@700 click:178,78@708 click:360,112@720 click:394,414@735"), "ok,input", 760};
}

}  // namespace kel::test
