#pragma once
// Test support: what the road expects drawn where. Its own projection of a
// world place through a camera onto a picture, worked out from the console's
// camera (its eye, its axes, its projection plane distance and its screen of
// 320 x 224 pixels laid over the picture's 4:3 area, the screen's rows
// taller than its columns are wide by 4096 / 3822); the faces of a place's
// room a camera sees at each pixel; and the road's own tally of a picture:
// which pixels show a figure (the casts' grey, no place's hue) and where.
// Nothing here asks the game or the renderer where anything lies.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "testing/src/road/plan.hpp"
#include "testing/src/road/reading.hpp"

namespace testing::road::drawn {

using Pixels = reading::Pixels;
// A place or a way in world units: 4096 to a metre, y down.
using Place = std::array<double, 3>;

// The game's screen in play and the projection plane distance its camera
// takes there: the screen's height.
inline constexpr double SCREEN_WIDTH = 320, SCREEN_HEIGHT = 224;

// A camera: its eye, its axes in the world (unit length: x right, y down,
// z ahead), the projection plane distance and the screen it draws on, both
// in the screen's pixels.
struct Camera {
  Place eye{};
  std::array<Place, 3> axes{Place{1, 0, 0}, Place{0, 1, 0}, Place{0, 0, 1}};
  double projection = SCREEN_HEIGHT;
  double screen_width = SCREEN_WIDTH, screen_height = SCREEN_HEIGHT;
};

// A camera at `eye` looking along `heading` (4096ths of a turn, 0 along +z,
// 1024 along +x) and down by `pitch` (4096ths of a turn), level across.
Camera turned(const Place& eye, double heading, double pitch, double projection = SCREEN_HEIGHT);
// A camera at `eye` looking at `at`, level across.
Camera looking(const Place& eye, const Place& at, double projection);

// A point of a picture, in its pixels from its top left corner.
struct Point {
  double x = 0, y = 0;
};

// Where `place` falls in a picture of `width` x `height` seen through the
// camera; none when it lies behind the eye or within 5 cm before it.
std::optional<Point> project(const Camera& camera, const Place& place, std::uint32_t width, std::uint32_t height);

// ---- the room seen --------------------------------------------------------

// What the camera sees of a place's room through a pixel: its floor, one of
// its walls from inside, or neither. A wall is seen from inside the room
// only, as its faces turn.
enum class Face : std::uint8_t { none, floor, wall };
Face face_at(const Camera& camera, const plan::Room& room, Point pixel, std::uint32_t width, std::uint32_t height);

// How a picture shows the room: of its pixels where the camera sees the
// room's floor or a wall, or the picture shows the code's floor or wall
// hue, the share where both agree (a figure's pixel hides the room, and
// counts for neither).
double agreement(const Camera& camera, const plan::Room& room, plan::Code code, const Pixels& picture);

// The camera at `heading` (or within `heading_reach` of it) and a pitch
// from a sixteenth of a turn up to a quarter down with which the room seen
// agrees best with the picture, and that agreement. The eye and projection
// stay.
struct Fit {
  Camera camera;
  double heading = 0, pitch = 0, agreement = 0;
};
Fit fit(const Place& eye, double heading, double heading_reach, const plan::Room& room, plan::Code code,
        const Pixels& picture, double projection = SCREEN_HEIGHT);

// ---- the figures ----------------------------------------------------------

// Whether a pixel shows a figure: the casts' pictures are grey (the plan's
// greys), lit or dimmed, where the rooms show a hue and the world outside
// them is black.
bool figure_pixel(std::uint8_t r, std::uint8_t g, std::uint8_t b);

// A rectangle of a picture, its pixels x0 to x1 and y0 to y1 (whole pixels,
// ends within), held to the picture.
struct Box {
  std::int32_t x0 = 0, y0 = 0, x1 = -1, y1 = -1;
  std::int64_t area() const { return x1 < x0 || y1 < y0 ? 0 : std::int64_t{x1 - x0 + 1} * (y1 - y0 + 1); }
};

// Where a figure standing with its feet at `feet`, `height` world units
// tall and `half_width` to each side, lies in the picture: the box round
// the projections of its parts before the eye (its middle line and its
// four sides from its feet to its head), widened by `margin` pixels; none when
// no part lies before the eye or the box lies wholly outside the picture.
std::optional<Box> figure_box(const Camera& camera, const Place& feet, double height, double half_width, double margin,
                              std::uint32_t width, std::uint32_t height_pixels);

// Whether a figure's feet and head both fall inside the picture, `inset`
// pixels in from its edges: it stands in view.
bool in_view(const Camera& camera, const Place& feet, double height, double inset, std::uint32_t width,
             std::uint32_t height_pixels);

// The figure pixels of a picture inside `box` (all of them without one).
std::size_t figure_pixels(const Pixels& picture, const std::optional<Box>& box = std::nullopt);

// The figure pixels of a picture lying in none of `boxes`.
std::size_t figure_pixels_outside(const Pixels& picture, std::span<const Box> boxes);

}  // namespace testing::road::drawn
