#pragma once
// The requests and screen facts the game window's shell and the
// application's objects share. Made once by the window's start and shared by
// reference counting; every user is on the main thread, so there is no lock
// (the off-screen cell, which the sound output reads, is atomic).

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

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
  // under way; its own cell, because the sound output keeps it and reads it
  // on the audio thread.
  std::shared_ptr<std::atomic<bool>> off_screen = std::make_shared<std::atomic<bool>>(false);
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

// ---- Side bars around the 4:3 picture ----

// The window's content size in pixels, its scale and its outer position in
// pixels (both 0 when the window cannot tell it).
struct Geometry {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  double scale = 1;
  std::int32_t x = 0;
  std::int32_t y = 0;
  bool operator==(const Geometry&) const = default;
};

// A screen's frame in points and the top inset that is not usable.
struct ScreenFrame {
  double x = 0, y = 0, width = 0, height = 0;
  double inset = 0;
};

// The width of one side bar as a fraction of a 4:3 picture filling the
// screen's usable height: 0 for 4:3, 1/6 for 16:9.
double screen_share(const ScreenFrame& screen);

// What the bars need of the window.
class BarsWindow {
 public:
  virtual ~BarsWindow() = default;
  virtual bool mouse_held() = 0;   // the primary button is held now
  virtual bool live_resize() = 0;  // the player is resizing the window now
  virtual std::vector<ScreenFrame> screens() = 0;
  // The window's frame (origin and size) in screen points.
  virtual ScreenFrame frame() = 0;
  virtual void resize(double width, double height) = 0;  // content size in points
  virtual void move(double x, double y) = 0;             // outer position in points
};

struct SideBars {
  bool active = false;
  double bars = 0;   // both bars' width in points
  double share = 0;  // the screen share the bars were sized for

  // One look; true: settled (nothing changed), false: the window was
  // resized or the look was put off.
  bool look_at(bool wanted, const Geometry& geometry, BarsWindow& window, WindowAsks& asks);
};

// The shell's bookkeeping around the looks, one per wait of its loop.
struct BarsBook {
  SideBars bars;
  bool settled = false;
  Geometry settled_geometry;
  Geometry seen_geometry;
  std::optional<std::chrono::nanoseconds> seen_at;

  void look(const Geometry& geometry, std::chrono::nanoseconds now, BarsWindow& window, WindowAsks& asks);
};

}  // namespace platform::asks
