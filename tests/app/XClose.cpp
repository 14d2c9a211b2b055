#include "tests/app/XClose.h"

#include <X11/Xlib.h>

#include <cstring>

namespace kel::test {

namespace {

// Xlib's own handler ends the process on an error, leaving the test's children running: a
// window that went away while the request was on its way is a failed send instead.
bool failed = false;
int NoteError(Display*, XErrorEvent*) {
  failed = true;
  return 0;
}

}  // namespace

bool SendCloseRequest(const std::string& display, unsigned long window) {
  Display* x = XOpenDisplay(display.c_str());
  if (!x) return false;
  failed = false;
  const auto previous = XSetErrorHandler(NoteError);
  XEvent event;
  std::memset(&event, 0, sizeof event);
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(x, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(x, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  const bool sent = XSendEvent(x, window, False, NoEventMask, &event) != 0;
  XSync(x, False);
  XCloseDisplay(x);
  XSetErrorHandler(previous);
  return sent && !failed;
}

}  // namespace kel::test
