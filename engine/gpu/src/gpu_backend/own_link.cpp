// A window's own link to the X server for showing its pictures. It defines
// a macro so that it compiles alone: Xlib's macros reach no other file.
#define QM_OWN_LINK_ALONE 1
#include "engine/gpu/src/gpu_backend/own_link.hpp"

#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>
#include <xcb/xcb.h>

// Xlib's macros (None, Bool, Status) clash with other headers: it comes last.
#include <X11/Xlib.h>

namespace gpu_backend::own_link {

std::optional<Link> open(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return std::nullopt;
  const char* name = XDisplayString(info.info.x11.display);
  xcb_connection_t* connection = xcb_connect(name, nullptr);
  if (!connection || xcb_connection_has_error(connection)) {
    if (connection) xcb_disconnect(connection);
    return std::nullopt;
  }
  return Link{connection, static_cast<std::uint32_t>(info.info.x11.window)};
}

void close(xcb_connection_t* connection) {
  if (connection) xcb_disconnect(connection);
}

}  // namespace gpu_backend::own_link
