#pragma once
// The last fight's two light beams: cones from a start point to an end
// ring, bright at the start and fading toward the end, drawn on the 2D
// canvas as halo quads. An aim picks one of eighteen constant pairs; every
// frame both beams glide toward it. Also the fight's sparks: small bolts
// toward random points round the creature in slot 4.

#include <array>
#include <cstdint>

#include "game/src/maps/places/last_fight.hpp"

namespace engine::draw2d { struct Canvas; }
namespace game::world { struct World; }

namespace game::maps::places::map7_s03::beams {

// One beam's half of a table entry. Point kinds: 0 the stored point, 1 the
// fight's boss point, 2 character slot 2.
struct Half {
  std::uint32_t start_kind = 0;
  Point start{};
  std::uint32_t end_kind = 0;
  Point end{};
  std::int32_t start_lift = 0, end_lift = 0;
  std::int16_t width = 0, brightness = 0, cap = 0, rate = 0, width_limit = 0;
  std::uint16_t end_limit = 0, start_limit = 0;
  std::uint8_t kind = 0;
};

struct Entry {
  bool both = false;  // the beams jump to it
  std::array<Half, 2> halves{};
};

inline constexpr std::size_t ENTRIES = 18;
extern const std::array<Entry, ENTRIES> TABLE;
inline constexpr std::array<std::int32_t, 9> PROFILE{5324, 3686, 3072, 2129, 1515, 860, 532, 204, 0};
inline constexpr std::size_t QUADS = 75;  // a drawn beam

// Both beams pointed at entry n (0..17).
void aim(world::World& world, std::size_t n);
// Both beams moved toward their entry by one frame.
void step(world::World& world);
// One end's motion toward its target; `progress` runs 0..4096 from `from`.
void move_end(Point& out, std::int32_t& out_lift, std::int16_t& progress, std::int16_t& speed, const Point& target,
              std::int32_t target_lift, const Point& from, std::int32_t from_lift, std::uint16_t limit,
              std::int32_t dt);
// Both beams drawn on the canvas; answers the quads added.
std::size_t draw(const world::World& world, engine::draw2d::Canvas& canvas);
// The colour strength of ring j (0..5) of the profile.
std::int32_t ring_level(std::size_t j);
// One spark of `size` from `place`, when its chance (out of 4096) comes up.
void spark(world::World& world, std::uint16_t size, std::uint16_t chance, const Point& place);

}  // namespace game::maps::places::map7_s03::beams
