#pragma once
// Test support: the window manager's close of a window (its close button),
// sent through the X server. Xlib's macros clash with other headers: include
// this last.

#include <X11/Xlib.h>

namespace platform::testing_events {

inline void send_close(Display* display, ::Window window) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  XSendEvent(display, window, False, NoEventMask, &event);
  XFlush(display);
}

}  // namespace platform::testing_events
