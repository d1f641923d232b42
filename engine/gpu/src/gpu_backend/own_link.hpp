#pragma once
// A window's own link to the X server. A software card's pictures are sent
// whole to the X server; on the window's own link (the one its events come
// by) a starved server holds that link, and every flush of the window's own
// requests, behind them. The pictures go by a link of their own instead.

#include <SDL2/SDL.h>

#include <cstdint>
#include <optional>

struct xcb_connection_t;

namespace gpu_backend::own_link {

struct Link {
  xcb_connection_t* connection = nullptr;
  std::uint32_t window = 0;
};

// A new link to the window's X server and the window's X id; none when the
// window is not on an X server or the link cannot be made.
std::optional<Link> open(SDL_Window* window);
void close(xcb_connection_t* connection);

}  // namespace gpu_backend::own_link
