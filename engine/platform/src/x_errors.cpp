#include "engine/platform/src/x_errors.hpp"

#include <SDL.h>
#include <X11/Xlib.h>
#include <X11/Xproto.h>

#include <cstring>
#include <mutex>

namespace platform::x_errors {
namespace {

XErrorHandler previous = nullptr;

int on_error(Display* display, XErrorEvent* error) {
  if (error->error_code == BadWindow && error->request_code == X_SendEvent) return 0;
  // A picture on its way to a window that has just been destroyed.
  if ((error->error_code == BadDrawable || error->error_code == BadWindow) && error->request_code == X_PutImage)
    return 0;
  return previous ? previous(display, error) : 0;
}

}  // namespace

void quiet_lost_window_sends() {
  static std::once_flag once;
  const char* driver = SDL_GetCurrentVideoDriver();
  if (!driver || std::strcmp(driver, "x11") != 0) return;
  std::call_once(once, [] { previous = XSetErrorHandler(on_error); });
}

}  // namespace platform::x_errors
