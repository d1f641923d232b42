#include "engine/platform/src/x_errors.hpp"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/platform/tests/events.hpp"

// Xlib's macros (None, Bool, Status) clash with other headers: it comes last.
#include <X11/Xlib.h>
#include <X11/Xproto.h>

namespace platform::x_errors {
namespace {

std::vector<int> passed_on;

int recording(Display*, XErrorEvent* error) {
  passed_on.push_back(error->request_code);
  return 0;
}

// A window id no client has made: the server answers BadWindow.
constexpr Window NO_WINDOW = 0x1ffffe;

TEST(XErrors, ASendOrAPictureToAGoneWindowPassesAndOtherErrorsReachTheHandlerBefore) {
  if (!platform::testing_events::video_up()) GTEST_SKIP() << "no display";
  if (std::strcmp(SDL_GetCurrentVideoDriver(), "x11") != 0) GTEST_SKIP() << "not X11";
  XSetErrorHandler(recording);
  quiet_lost_window_sends();
  quiet_lost_window_sends();  // a second call keeps the first's handler

  Display* display = XOpenDisplay(nullptr);
  ASSERT_NE(display, nullptr);
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = NO_WINDOW;
  event.xclient.format = 32;
  XSendEvent(display, NO_WINDOW, False, NoEventMask, &event);
  XSync(display, False);
  EXPECT_TRUE(passed_on.empty());

  // A picture put to a gone window passes too.
  char pixel[4] = {};
  XImage* image = XCreateImage(display, DefaultVisual(display, DefaultScreen(display)),
                               static_cast<unsigned>(DefaultDepth(display, DefaultScreen(display))), ZPixmap, 0, pixel,
                               1, 1, 32, 0);
  ASSERT_NE(image, nullptr);
  XPutImage(display, NO_WINDOW, DefaultGC(display, DefaultScreen(display)), image, 0, 0, 0, 0, 1, 1);
  XSync(display, False);
  EXPECT_TRUE(passed_on.empty());
  XFree(image);  // the image's own struct: its pixel is not its to free

  XMapWindow(display, NO_WINDOW);
  XSync(display, False);
  EXPECT_EQ(passed_on, std::vector<int>{X_MapWindow});
  XCloseDisplay(display);
}

}  // namespace
}  // namespace platform::x_errors
