#include "testing/src/road/drawn.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace testing::road::drawn {
namespace {

double dot(const Place& a, const Place& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

Place cross(const Place& a, const Place& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

Place unit(const Place& a) {
  const double l = std::sqrt(dot(a, a));
  return l > 0 ? Place{a[0] / l, a[1] / l, a[2] / l} : a;
}

double radians(double turn) { return turn * 2 * std::numbers::pi / 4096; }

// The console's screen is 4:3 with rows taller than its columns are wide:
// the share of a row its screen gives a column, in its own whole numbers.
double proportion(const Camera& c) {
  const auto w = static_cast<std::int64_t>(c.screen_width), h = static_cast<std::int64_t>(c.screen_height);
  return w < 1 ? 1.0 : static_cast<double>(h * 16384 / w / 3) / 4096.0;
}

// The picture's 4:3 area the screen is laid over: left, top, width, height.
struct Area {
  double left = 0, top = 0, width = 0, height = 0;
};
Area area_of(std::uint32_t width, std::uint32_t height) {
  const std::uint32_t h = std::min(width * 3 / 4, height);
  const std::uint32_t w = std::min(width, h * 4 / 3);
  return {static_cast<double>((width - w) / 2), static_cast<double>((height - h) / 2), static_cast<double>(w),
          static_cast<double>(h)};
}

// The lens: a view place's x and y over its depth, times these, spans -1 to
// 1 across the area.
std::array<double, 2> lens(const Camera& c) {
  const double fy = 2 * c.projection * proportion(c) / c.screen_height;
  return {0.75 * fy, fy};
}

// A world offset from the eye in the camera's own axes. World heights enter
// the console's sums scaled by its proportion, and the view's heights leave
// them divided by it again.
Place viewed(const Camera& c, const Place& place) {
  const double b = proportion(c);
  const Place o = {place[0] - c.eye[0], (place[1] - c.eye[1]) * b, place[2] - c.eye[2]};
  return {dot(c.axes[0], o), dot(c.axes[1], o) / b, dot(c.axes[2], o)};
}

// The way from the eye through a pixel, in world units per unit of depth.
Place way_through(const Camera& c, Point pixel, std::uint32_t width, std::uint32_t height) {
  const Area a = area_of(width, height);
  const auto [fx, fy] = lens(c);
  const double vx = (2 * (pixel.x - a.left) / a.width - 1) / fx;
  const double vy = (2 * (pixel.y - a.top) / a.height - 1) / fy;
  const double b = proportion(c);
  Place o{};
  for (std::size_t i = 0; i < 3; ++i) o[i] = c.axes[0][i] * vx + c.axes[1][i] * vy * b + c.axes[2][i];
  o[1] /= b;
  return o;
}

// The nearest of 5 cm ahead a place may lie and be drawn.
constexpr double NEAREST = 4096 * 0.05;

}  // namespace

Camera turned(const Place& eye, double heading, double pitch, double projection) {
  const double t = radians(heading), p = radians(pitch);
  Camera c;
  c.eye = eye;
  c.projection = projection;
  const Place ahead = {std::sin(t) * std::cos(p), std::sin(p), std::cos(t) * std::cos(p)};
  const Place right = {std::cos(t), 0, -std::sin(t)};
  c.axes = {right, cross(ahead, right), ahead};
  return c;
}

Camera looking(const Place& eye, const Place& at, double projection) {
  Camera c;
  c.eye = eye;
  c.projection = projection;
  const Place ahead = unit({at[0] - eye[0], at[1] - eye[1], at[2] - eye[2]});
  const Place right = unit({ahead[2], 0, -ahead[0]});
  c.axes = {right, cross(ahead, right), ahead};
  return c;
}

std::optional<Point> project(const Camera& camera, const Place& place, std::uint32_t width, std::uint32_t height) {
  const Place v = viewed(camera, place);
  if (v[2] < NEAREST) return std::nullopt;
  const Area a = area_of(width, height);
  const auto [fx, fy] = lens(camera);
  return Point{a.left + (1 + fx * v[0] / v[2]) / 2 * a.width, a.top + (1 + fy * v[1] / v[2]) / 2 * a.height};
}

Face face_at(const Camera& camera, const plan::Room& room, Point pixel, std::uint32_t width, std::uint32_t height) {
  const Place o = way_through(camera, pixel, width, height);
  const Place& e = camera.eye;
  const double x0 = 16.0 * room.x0, x1 = 16.0 * room.x1, z0 = 16.0 * room.z0, z1 = 16.0 * room.z1;
  const double top = -16.0 * plan::WALL_HEIGHT;
  std::optional<double> nearest;
  Face face = Face::none;
  // The floor, from above.
  if (e[1] < 0 && o[1] > 0) {
    const double t = -e[1] / o[1];
    const double x = e[0] + t * o[0], z = e[2] + t * o[2];
    if (x >= x0 && x <= x1 && z >= z0 && z <= z1) nearest = t, face = Face::floor;
  }
  // Each wall from the room's side of it.
  struct Wall {
    std::size_t across;  // the axis the wall stands across
    double at;
    bool inside;
  };
  const Wall walls[] = {{0, x0, e[0] > x0}, {0, x1, e[0] < x1}, {2, z0, e[2] > z0}, {2, z1, e[2] < z1}};
  for (const Wall& w : walls) {
    if (!w.inside || o[w.across] == 0) continue;
    const double t = (w.at - e[w.across]) / o[w.across];
    if (t <= 0 || (nearest && t >= *nearest)) continue;
    const std::size_t along = 2 - w.across;
    const double y = e[1] + t * o[1], s = e[along] + t * o[along];
    const double from = along == 0 ? x0 : z0, to = along == 0 ? x1 : z1;
    if (y >= top && y <= 0 && s >= from && s <= to) nearest = t, face = Face::wall;
  }
  return face;
}

namespace {

Face shown(const Pixels& picture, std::size_t i, plan::Code code) {
  const std::uint8_t* p = picture.bytes.data() + i * picture.channels;
  const auto hue = plan::hue_of(p[0], p[1], p[2]);
  if (hue == code.floor) return Face::floor;
  if (hue == code.wall) return Face::wall;
  return Face::none;
}

// The agreement over every `stride`-th pixel of every `stride`-th row.
double agreement_every(const Camera& camera, const plan::Room& room, plan::Code code, const Pixels& picture,
                       std::uint32_t stride) {
  if (picture.channels < 3 || picture.bytes.size() < std::size_t{picture.width} * picture.height * picture.channels)
    return 0;
  std::size_t agree = 0, either = 0;
  for (std::uint32_t y = stride / 2; y < picture.height; y += stride) {
    for (std::uint32_t x = stride / 2; x < picture.width; x += stride) {
      const std::uint8_t* p = picture.bytes.data() + (std::size_t{y} * picture.width + x) * picture.channels;
      // A figure before the room hides it there.
      if (figure_pixel(p[0], p[1], p[2])) continue;
      const Face seen = face_at(camera, room, {x + 0.5, y + 0.5}, picture.width, picture.height);
      const Face there = shown(picture, std::size_t{y} * picture.width + x, code);
      if (seen == Face::none && there == Face::none) continue;
      ++either;
      agree += seen == there;
    }
  }
  return either == 0 ? 0 : static_cast<double>(agree) / static_cast<double>(either);
}

}  // namespace

double agreement(const Camera& camera, const plan::Room& room, plan::Code code, const Pixels& picture) {
  return agreement_every(camera, room, code, picture, 1);
}

Fit fit(const Place& eye, double heading, double heading_reach, const plan::Room& room, plan::Code code,
        const Pixels& picture, double projection) {
  // A coarse search over a thousand pixels or so, then finer steps about
  // the best, the last over every pixel.
  const auto coarse = static_cast<std::uint32_t>(
      std::max(1.0, std::floor(std::sqrt(static_cast<double>(picture.width) * picture.height / 1000))));
  Fit best;
  best.agreement = -1;
  const auto tried = [&](double h, double p, std::uint32_t stride) {
    const Camera c = turned(eye, h, p, projection);
    const double a = agreement_every(c, room, code, picture, stride);
    if (a > best.agreement) best = {c, h, p, a};
  };
  for (double p = -256; p <= 1024; p += 16)
    for (double h = heading - heading_reach; h <= heading + heading_reach; h += 8) tried(h, p, coarse);
  struct Finer {
    double step, reach;
    std::uint32_t stride;
  };
  for (const Finer finer : {Finer{4, 16, std::max<std::uint32_t>(1, coarse / 2)}, Finer{1, 3, 1}}) {
    const Fit around = best;
    best.agreement = -1;
    const double reach = heading_reach > 0 ? finer.reach : 0;
    for (double p = around.pitch - finer.reach; p <= around.pitch + finer.reach; p += finer.step)
      for (double h = around.heading - reach; h <= around.heading + reach; h += finer.step) tried(h, p, finer.stride);
  }
  return best;
}

bool figure_pixel(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  // Grey, and brighter than the black about the rooms.
  return std::max({r, g, b}) >= 16 && plan::grey(r, g, b);
}

std::optional<Box> figure_box(const Camera& camera, const Place& feet, double height, double half_width, double margin,
                              std::uint32_t width, std::uint32_t height_pixels) {
  // The figure's middle line from its feet to its head and its sides to
  // the camera's left and right and toward and away from it, every
  // sixteenth of its height: the parts before the eye span its box, however
  // near the eye it stands (in the player's own view, under it).
  constexpr int STEPS = 16;
  const Place right = unit({camera.axes[0][0], 0, camera.axes[0][2]});
  const Place toward = {-right[2], 0, right[0]};
  std::optional<std::array<double, 4>> span;  // x0, y0, x1, y1
  for (int k = 0; k <= STEPS; ++k) {
    const Place at = {feet[0], feet[1] - height * k / STEPS, feet[2]};
    for (const auto& [way, side] : {std::pair{right, 0.0}, std::pair{right, half_width}, std::pair{right, -half_width},
                                    std::pair{toward, half_width}, std::pair{toward, -half_width}}) {
      const auto p = project(camera, {at[0] + way[0] * side, at[1], at[2] + way[2] * side}, width, height_pixels);
      if (!p) continue;
      if (!span) span = std::array<double, 4>{p->x, p->y, p->x, p->y};
      auto& s = *span;
      s = {std::min(s[0], p->x), std::min(s[1], p->y), std::max(s[2], p->x), std::max(s[3], p->y)};
    }
  }
  if (!span) return std::nullopt;
  const double x0 = (*span)[0] - margin, y0 = (*span)[1] - margin, x1 = (*span)[2] + margin, y1 = (*span)[3] + margin;
  if (x1 < 0 || y1 < 0 || x0 > width - 1.0 || y0 > height_pixels - 1.0) return std::nullopt;
  Box box{static_cast<std::int32_t>(std::floor(std::max(x0, 0.0))), static_cast<std::int32_t>(std::floor(std::max(y0, 0.0))),
          static_cast<std::int32_t>(std::floor(std::min(x1, width - 1.0))),
          static_cast<std::int32_t>(std::floor(std::min(y1, height_pixels - 1.0)))};
  if (box.area() == 0) return std::nullopt;
  return box;
}

bool in_view(const Camera& camera, const Place& feet, double height, double inset, std::uint32_t width,
             std::uint32_t height_pixels) {
  for (const Place& p : {feet, Place{feet[0], feet[1] - height, feet[2]}}) {
    const auto at = project(camera, p, width, height_pixels);
    if (!at || at->x < inset || at->y < inset || at->x > width - inset || at->y > height_pixels - inset) return false;
  }
  return true;
}

namespace {

template <class Each>
void each_figure_pixel(const Pixels& picture, Each&& each) {
  if (picture.channels < 3 || picture.bytes.size() < std::size_t{picture.width} * picture.height * picture.channels)
    return;
  for (std::uint32_t y = 0; y < picture.height; ++y) {
    for (std::uint32_t x = 0; x < picture.width; ++x) {
      const std::uint8_t* p = picture.bytes.data() + (std::size_t{y} * picture.width + x) * picture.channels;
      if (figure_pixel(p[0], p[1], p[2])) each(static_cast<std::int32_t>(x), static_cast<std::int32_t>(y));
    }
  }
}

bool inside(const Box& b, std::int32_t x, std::int32_t y) { return x >= b.x0 && x <= b.x1 && y >= b.y0 && y <= b.y1; }

}  // namespace

std::size_t figure_pixels(const Pixels& picture, const std::optional<Box>& box) {
  std::size_t n = 0;
  each_figure_pixel(picture, [&](std::int32_t x, std::int32_t y) { n += !box || inside(*box, x, y); });
  return n;
}

std::size_t figure_pixels_outside(const Pixels& picture, std::span<const Box> boxes) {
  std::size_t n = 0;
  each_figure_pixel(picture, [&](std::int32_t x, std::int32_t y) {
    n += std::none_of(boxes.begin(), boxes.end(), [&](const Box& b) { return inside(b, x, y); });
  });
  return n;
}

}  // namespace testing::road::drawn
