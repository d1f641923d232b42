#pragma once
// Test support for the shell's own windows: an X display that survives tests
// which unset it, and events pushed into SDL's queue as the player's.

#include <SDL.h>

#include <cstdint>
#include <cstdlib>
#include <string>

namespace platform::testing_events {

// The display the test program started with (the alert's tests unset it).
inline const std::string& first_display() {
  static const std::string display = [] {
    const char* d = std::getenv("DISPLAY");
    return std::string(d ? d : "");
  }();
  return display;
}
// Read at start-up, before any test runs.
inline const bool display_read = (first_display(), true);

// Brings SDL's video up on the first display; false when there is none.
inline bool video_up() {
  if (SDL_WasInit(SDL_INIT_VIDEO)) return true;
  if (first_display().empty()) return false;
  ::setenv("DISPLAY", first_display().c_str(), 1);
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
  // The pointer goes to a corner, so windows that open under it see no
  // motion the tests did not push.
  SDL_WarpMouseGlobal(0, 0);
  return true;
}

inline void drain() {
  SDL_PumpEvents();
  SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
}

inline void key(SDL_Keycode sym, std::uint32_t window = 0, std::uint16_t mods = 0) {
  SDL_Event event{};
  event.type = SDL_KEYDOWN;
  event.key.windowID = window;
  event.key.state = SDL_PRESSED;
  event.key.keysym.sym = sym;
  event.key.keysym.scancode = SDL_GetScancodeFromKey(sym);
  event.key.keysym.mod = mods;
  SDL_PushEvent(&event);
  event.type = SDL_KEYUP;
  event.key.state = SDL_RELEASED;
  SDL_PushEvent(&event);
}

inline void mouse(std::uint32_t type, std::uint32_t window, int x, int y, std::uint8_t clicks = 1) {
  SDL_Event event{};
  event.type = type;
  event.button.windowID = window;
  event.button.button = SDL_BUTTON_LEFT;
  event.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
  event.button.clicks = clicks;
  event.button.x = x;
  event.button.y = y;
  SDL_PushEvent(&event);
}

// A press and a release at the centre of `rect`.
inline void click(std::uint32_t window, const SDL_Rect& rect, std::uint8_t clicks = 1) {
  mouse(SDL_MOUSEBUTTONDOWN, window, rect.x + rect.w / 2, rect.y + rect.h / 2, clicks);
  mouse(SDL_MOUSEBUTTONUP, window, rect.x + rect.w / 2, rect.y + rect.h / 2, clicks);
}

// Typed text comes in pieces, as SDL hands long input (ASCII here).
inline void typed(const std::string& text, std::uint32_t window = 0) {
  const std::size_t piece = SDL_TEXTINPUTEVENT_TEXT_SIZE - 1;
  for (std::size_t at = 0; at < text.size(); at += piece) {
    SDL_Event event{};
    event.type = SDL_TEXTINPUT;
    event.text.windowID = window;
    SDL_strlcpy(event.text.text, text.substr(at, piece).c_str(), sizeof event.text.text);
    SDL_PushEvent(&event);
  }
}

inline void window_closed(std::uint32_t window) {
  SDL_Event event{};
  event.type = SDL_WINDOWEVENT;
  event.window.windowID = window;
  event.window.event = SDL_WINDOWEVENT_CLOSE;
  SDL_PushEvent(&event);
}

inline void quit() {
  SDL_Event event{};
  event.type = SDL_QUIT;
  SDL_PushEvent(&event);
}

// Whether SDL's quit event waits in the queue (it is taken out).
inline bool quit_waiting() {
  SDL_PumpEvents();
  const bool waiting = SDL_HasEvent(SDL_QUIT);
  SDL_FlushEvent(SDL_QUIT);
  return waiting;
}

}  // namespace platform::testing_events

namespace platform::testing_events {

inline void drop(std::uint32_t type, std::uint32_t window, const std::string& path = {}) {
  SDL_Event event{};
  event.type = type;
  event.drop.windowID = window;
  event.drop.file = type == SDL_DROPFILE ? SDL_strdup(path.c_str()) : nullptr;
  SDL_PushEvent(&event);
}

}  // namespace platform::testing_events
