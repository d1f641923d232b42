#pragma once
// The requests and screen facts the game window's shell and the
// application's objects share. Made once by the window's start and shared by
// reference counting; every user is on the main thread, so there is no lock.

#include <cstdint>
#include <memory>
#include <optional>

namespace platform::asks {

// The window content's size and the width of the 4:3 picture inside it.
struct Picture {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint32_t picture_width = 0;
  bool operator==(const Picture&) const = default;
};

struct WindowAsks {
  // True while the window shows on no screen and no full-screen change is
  // under way; its own cell, because the sound output keeps it.
  std::shared_ptr<bool> off_screen = std::make_shared<bool>(false);
  std::optional<std::uint32_t> frame_rate;  // the most pictures a second; none: the screen's rate
  std::optional<Picture> picture;           // none while there are no side bars
  double scale = 0;                         // the backing scale factor
  std::uint32_t screen_hz = 0;              // 0 when the screen gives no rate
  std::optional<bool> full_screen_ask;      // taken and cleared by the shell
  bool quit = false;
  bool full_screen_now = false;
  bool rate_changed = false;  // set with a new `frame_rate`
  bool side_bars = false;

  // From the window options: the frame-rate ceiling and the side-bar wish.
  static WindowAsks from(std::optional<std::uint32_t> frame_rate, bool side_bars) {
    WindowAsks asks;
    asks.frame_rate = frame_rate;
    asks.side_bars = side_bars;
    return asks;
  }
};

}  // namespace platform::asks
