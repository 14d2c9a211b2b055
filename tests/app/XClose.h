#pragma once
// Asks an X window to close, as a window manager's close button does (WM_DELETE_WINDOW).

#include <string>

namespace kel::test {

// False when the display cannot be opened or the message not sent.
bool SendCloseRequest(const std::string& display, unsigned long window);

}  // namespace kel::test
