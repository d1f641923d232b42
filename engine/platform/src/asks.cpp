/*
 * Widens the window to make room for side bars beside a picture of at most 4:3, and says how wide
 * that picture is to be. BarsBook::look decides whether a look is due and SideBars::look_at does
 * the measuring, choosing the screen nearest the middle of the window. look_at returns true when
 * nothing is left to do and false after a resize or when it has to look again; look uses this to
 * settle or to wait. Geometry and asks.picture are in pixels, while the window and the bars are
 * reckoned in points.
 */
#include "engine/platform/src/asks.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/src/log.hpp"

namespace platform::asks {
namespace {

// Taken off before rounding up, so a product a hair above a whole number, such as 120.0000000001,
// stays 120 and does not become 121.
constexpr double NUDGE = 0.000001;

// The squared distance from a point to a frame; 0 inside it.
double distance2(const ScreenFrame& f, double x, double y) {
  const double dx = x < f.x ? f.x - x : (x > f.x + f.width ? x - (f.x + f.width) : 0);
  const double dy = y < f.y ? f.y - y : (y > f.y + f.height ? y - (f.y + f.height) : 0);
  return dx * dx + dy * dy;
}

std::int64_t near(double x) { return static_cast<std::int64_t>(std::round(x)); }

// Width of both bars together: the wanted share of the picture less the room already free on one
// side, rounded up to a whole point and doubled so the sides match.
double bar_pair(double share, double picture, double spare) {
  return 2 * std::max(std::ceil(share * picture - spare - NUDGE), 0.0);
}

void resize(BarsWindow& window, const Geometry& g, double w, double h, double change) {
  window.resize(w + change, h);
  // Moving left by half the change keeps the middle of the window in place.
  if (g.x != 0 || g.y != 0) window.move(g.x / g.scale - change / 2, g.y / g.scale);
  engine::log::line("window", "{} points {} for the side bars: {} x {} points", std::abs(change),
                    change > 0 ? "wider" : "narrower", w + change, h);
}

}  // namespace

double screen_share(const ScreenFrame& s) {
  // The room beside a full-height 4:3 picture, on one side, as a share of its width. 1920 × 1080
  // without inset gives 5760 / 8640 - 0.5 = 0.167; a 4:3 or narrower screen gives 0.
  return std::max(3 * s.width / (8 * std::max(s.height - s.inset, 1.0)) - 0.5, 0.0);
}

bool SideBars::look_at(bool wanted, const Geometry& g, BarsWindow& window, WindowAsks& asks) {
  const double scale = g.scale > 0 ? g.scale : 1;
  const double w = g.width / scale;
  const double h = g.height / scale;
  if (!wanted) {
    if (!active) return true;
    // Takes the bars away again but leaves the window at least 1 point wide.
    const double change = -std::max(std::min(bars, w - 1), 0.0);
    active = false;
    bars = 0;
    asks.picture.reset();
    if (change == 0) return true;
    resize(window, g, w, h, change);
    return false;
  }

  const auto screens = window.screens();
  if (screens.empty()) return false;
  const ScreenFrame frame = window.frame();
  const double cx = frame.x + frame.width / 2, cy = frame.y + frame.height / 2;
  const ScreenFrame* nearest = &screens.front();
  for (const auto& s : screens)
    if (distance2(s, cx, cy) < distance2(*nearest, cx, cy)) nearest = &s;
  const double s = screen_share(*nearest);

  double base = 0, compare = 0;
  if (active && share == s) {
    base = std::max(w - bars, 1.0);
    compare = w;
  } else {
    const double base0 = std::max(w - std::max(bars, 0.0), 1.0);
    const double pic0 = std::min(4 * h / 3, base0);
    const double half = (base0 - pic0) / 2;
    // On a first look or a changed share, the old share's pair is swapped for the new one's, and
    // width beyond that need is kept.
    const double adjusted = std::max(bars + bar_pair(s, pic0, half) - bar_pair(share, pic0, half), 0.0);
    base = std::max(base0, 1.0);
    compare = base0 + adjusted;
  }
  const double pic = std::min(4 * h / 3, base);
  // An 800 × 600 window without bars on that 1920 × 1080 screen: the picture is 800, a bar is
  // 133.3 rounded up to 134, and the window grows by 268.
  const double needed = bar_pair(s, pic, (base - pic) / 2);
  double change = std::max(compare, base + needed) - w;

  if (change >= 0.5) {
    const bool live = window.live_resize();
    // While the user resizes the window, or holds the mouse as the share changes, only the picture
    // is updated. Returning false gets the window looked at again later.
    if ((active && live) || (active && s != share && window.mouse_held()) || (!active && live)) {
      if (!active) {
        active = true;
        bars = 0;
        share = s;
        asks.picture = Picture{g.width, g.height, g.width};
        return false;
      }
      const auto whole = static_cast<std::uint32_t>(std::max<std::int64_t>(near(scale * w), 0));
      const auto bar_px = static_cast<std::int64_t>(near(scale * bars / 2));
      asks.picture = Picture{whole, g.height,
                             static_cast<std::uint32_t>(std::max<std::int64_t>(std::max<std::int64_t>(whole - 2 * bar_px, 0), 1))};
      return false;
    }
  }
  // Less than half a point is no change, and neither is a negative one: the window is not narrowed
  // here, and the extra width goes to the bars.
  if (change < 0.5) change = 0;
  const double total = w + change;
  active = true;
  bars = total - base;
  share = s;
  const std::int64_t whole = near(scale * total);
  // One bar is rounded and then doubled, so both sides have the same number of pixels.
  const std::int64_t inner = std::max<std::int64_t>(whole - 2 * near(scale * bars / 2), 0);
  asks.picture = Picture{static_cast<std::uint32_t>(std::max<std::int64_t>(whole, 0)), g.height,
                         static_cast<std::uint32_t>(std::max<std::int64_t>(inner, 1))};
  if (change == 0) return true;
  resize(window, g, w, h, change);
  return false;
}

void BarsBook::look(const Geometry& g, std::chrono::nanoseconds now, BarsWindow& window, WindowAsks& asks) {
  const bool wanted = asks.side_bars;
  if (!wanted && !bars.active) return;
  if (wanted && bars.active && settled && g == settled_geometry) return;
  if (seen_at) {
    // After a resize was asked for, the same geometry may just mean it has not happened yet, so it
    // is left alone for 500 ms. A new geometry ends the wait at once.
    if (g == seen_geometry && now - *seen_at < std::chrono::milliseconds(500)) return;
    seen_at.reset();
  }
  const SideBars before = bars;
  const bool answer = bars.look_at(wanted, g, window, asks);
  if (!wanted) {
    settled = false;
    return;
  }
  if (answer) {
    settled = true;
    settled_geometry = g;
    return;
  }
  settled = false;
  // Only a look that changed the bars starts the wait; after one that changed nothing, such as
  // with no screens, the next call tries again.
  if (before.active != bars.active || (bars.active && (before.bars != bars.bars || before.share != bars.share))) {
    seen_geometry = g;
    seen_at = now;
  }
}

}  // namespace platform::asks
