#pragma once
// Target choice for aiming: the best visible character around the player by
// one of six orderings, a nearer character in the line toward the chosen
// one, and whether a straight line from the aim origin reaches a character
// first.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace game::world { struct World; }
namespace game::chars { struct Character; }

namespace game::corve::aim {

using Point = std::array<std::int32_t, 3>;

// A target found: its character's id.
struct Found {
  bool found = false;
  std::int32_t id = 0;
  friend bool operator==(const Found&, const Found&) = default;
};

// A nearer target in the line of aim, with its elevation and heading.
struct Closer {
  bool found = false;
  std::int32_t id = 0;
  std::int16_t pitch = -1;
  std::int16_t heading = -1;
  friend bool operator==(const Closer&, const Closer&) = default;
};

// A character's aim point: its position raised to its sight offsets.
Point aim_point(const chars::Character& c);
// The live character slot with that id, when there is one.
std::optional<std::size_t> slot_with(const world::World& world, std::int32_t id);

// The best visible character from `origin` by ordering t (0 to 5): 0 to 2
// within reach r and an angle v of the heading (0 nearest the heading, 1
// and 2 the next to either side of the aim), 3 to 5 within reach of a point
// v ahead (3 nearest the heading, 4 by distance and angle, 5 nearest).
// Keeps the held target while it still counts. Sets the aim's pitch.
Found pick_target(world::World& world, const Point& origin, std::uint16_t v, std::uint32_t r, std::int32_t t);

// A character nearer than target `id` in the line toward it that the line
// of aim reaches (present must be 1); the target itself when none.
Closer closer_target(world::World& world, const Point& origin, std::int32_t present, std::int32_t id);

// Whether the line from `origin` along `vector` meets character slot n first.
bool ray_reaches(world::World& world, const Point& origin, const Point& vector, std::size_t n);

}  // namespace game::corve::aim
