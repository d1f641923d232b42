#pragma once
// Test support: what a player does to a window through the X server (its
// close button, a key, a click) and a top window found by its title.
// Xlib's macros clash with other headers: include this last.

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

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

// A key pressed and let go in the window.
inline void send_key(Display* display, ::Window window, KeySym sym) {
  for (const int type : {KeyPress, KeyRelease}) {
    XEvent event{};
    event.xkey.type = type;
    event.xkey.display = display;
    event.xkey.window = window;
    event.xkey.root = DefaultRootWindow(display);
    event.xkey.time = CurrentTime;
    event.xkey.keycode = XKeysymToKeycode(display, sym);
    event.xkey.same_screen = True;
    XSendEvent(display, window, True, type == KeyPress ? KeyPressMask : KeyReleaseMask, &event);
  }
  XFlush(display);
}

// The first button pressed and let go at (x, y) in the window.
inline void send_click(Display* display, ::Window window, int x, int y) {
  for (const int type : {ButtonPress, ButtonRelease}) {
    XEvent event{};
    event.xbutton.type = type;
    event.xbutton.display = display;
    event.xbutton.window = window;
    event.xbutton.root = DefaultRootWindow(display);
    event.xbutton.time = CurrentTime;
    event.xbutton.x = x;
    event.xbutton.y = y;
    event.xbutton.button = Button1;
    event.xbutton.same_screen = True;
    XSendEvent(display, window, True, type == ButtonPress ? ButtonPressMask : ButtonReleaseMask, &event);
  }
  XFlush(display);
}

// A window that went between the listing and its reading (another
// program's, on a display shared with other tests) is passed over.
inline int windows_gone_passed(Display*, XErrorEvent*) { return 0; }

// Whether the window's program takes the events of `mask` yet: a window may
// be made, and named, before its program asks for them, and an event sent
// meanwhile reaches no one.
inline bool takes(Display* display, ::Window window, long mask) {
  const XErrorHandler before = XSetErrorHandler(windows_gone_passed);
  XWindowAttributes attributes{};
  const bool listened = XGetWindowAttributes(display, window, &attributes) && (attributes.all_event_masks & mask);
  XSync(display, False);
  XSetErrorHandler(before);
  return listened;
}

// The top window named `title` on the display, looked for until `within`
// has passed (or `given_up` is set); 0 when none showed. It is looked for
// once at least, however short `within` and however late this thread runs:
// a window still there is never taken for gone.
inline ::Window window_named(Display* display, const std::string& title, std::chrono::milliseconds within,
                             const std::atomic<bool>* given_up = nullptr) {
  const XErrorHandler before = XSetErrorHandler(windows_gone_passed);
  const Atom net_name = XInternAtom(display, "_NET_WM_NAME", False);
  const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
  const auto until = std::chrono::steady_clock::now() + within;
  ::Window found = 0;
  for (bool first = true; !found && (first || (std::chrono::steady_clock::now() < until && !(given_up && *given_up)));
       first = false) {
    ::Window root = 0, parent = 0;
    ::Window* children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) {
      for (unsigned int i = 0; i < count && !found; ++i) {
        char* name = nullptr;
        if (XFetchName(display, children[i], &name) && name) {
          if (title == name) found = children[i];
          XFree(name);
        }
        Atom type = 0;
        int format = 0;
        unsigned long items = 0, after = 0;
        unsigned char* value = nullptr;
        if (!found && XGetWindowProperty(display, children[i], net_name, 0, 1024, False, utf8, &type, &format, &items,
                                         &after, &value) == Success && value) {
          if (title == reinterpret_cast<const char*>(value)) found = children[i];
          XFree(value);
        }
      }
      if (children) XFree(children);
    }
    if (!found) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  XSync(display, False);
  XSetErrorHandler(before);
  return found;
}

// Presses the middle one of an alert's buttons (the window library lays
// them out in a row of equal widths centred in the alert): clicks down the
// alert's middle column from its bottom until the alert is gone; only that
// button lies in the column. False when it never went.
inline bool press_middle_button(Display* display, ::Window alert, const std::string& title,
                                std::chrono::milliseconds within) {
  const auto until = std::chrono::steady_clock::now() + within;
  while (!takes(display, alert, ButtonPressMask) && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  const XErrorHandler before = XSetErrorHandler(windows_gone_passed);
  XWindowAttributes shape{};
  bool gone = !XGetWindowAttributes(display, alert, &shape);
  for (int y = shape.height - 1; !gone && y >= 0; y -= 2) {
    send_click(display, alert, shape.width / 2, y);
    XSync(display, False);
    gone = window_named(display, title, std::chrono::milliseconds(1)) != alert;
  }
  while (!gone && std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    gone = window_named(display, title, std::chrono::milliseconds(1)) != alert;
  }
  XSync(display, False);
  XSetErrorHandler(before);
  return gone;
}

}  // namespace platform::testing_events
