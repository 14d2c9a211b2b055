#pragma once
// The exit question of the window's close: Exit, Reset and Cancel, with Cancel focused so
// that a stray Return or a close of the box never ends or resets a game.

#include <cstdint>
#include <string_view>

namespace kel {

class MessageDialogs;

enum ExitDialogAnswer : int32_t {
  kExitDialogCancel = -1,  // also a close of the box
  kExitDialogReset = 0,
  kExitDialogExit = 1,
};

// Shows the question with the dialogs' device: caption (empty: "%%%app"), message and the
// button captions with "%%%app" (the application title) and "%%%n" (line feed, carriage
// return) filled in, any letter case; yes (empty: "Yes") answers Exit, no (empty: "No")
// Reset, cancel (empty: "Cancel") Cancel. A key equal to the character after the first "(" of a
// caption presses that button, tried in the order Cancel, Yes, No. An empty message shows
// nothing and answers Exit.
int32_t ShowExitDialog(MessageDialogs& dialogs, std::string_view caption, std::string_view message,
                       std::string_view yes, std::string_view no, std::string_view cancel);

}  // namespace kel
