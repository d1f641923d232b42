#pragma once
// The map's collision state and the questions asked of it: the floor under
// a point and a character's safe step, answered over the held chunks and
// the characters' bodies. Every question is asked with a `Space`, a view of
// the held chunks and the bodies made for it by the caller.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "game/src/chars.hpp"
#include "game/src/map/chunks.hpp"
#include "game/src/maths.hpp"
#include "game/src/records/maps.hpp"

namespace game::world { struct World; }

namespace game::physics {

// A solid box of the map near the player, in units of 4096 world units.
struct Box {
  std::int32_t x = 0, z = 0, width = 0, depth = 0, height = 0;
  friend bool operator==(const Box&, const Box&) = default;
};

// The per-chunk marks that let a question test each element once.
struct Check {
  std::string name;
  std::vector<std::uint8_t> marks;  // one per edge and post
  std::uint8_t stamp = 0;
  std::int32_t origin_x = 0, origin_z = 0;
};

// A floor answer: the height in world units (0x8000 none), its tilts and ground kind.
struct Ground {
  std::int32_t height = 0x8000;
  std::int16_t tilt_x = 0, tilt_z = 0;
  std::uint8_t ground = 0;
  friend bool operator==(const Ground&, const Ground&) = default;
};

inline constexpr std::int32_t NO_FLOOR = 0x8000;
inline constexpr std::int32_t NO_CEILING = -0x10000;

// One body of the bodies list: every character slot in slot order, then the player.
struct Body {
  const chars::Shape* shape = nullptr;
  std::int32_t kind = 0;  // character kind; 0 a free slot; the player is 1
  std::int32_t health = 0;
  std::int32_t x = 0, y = 0, z = 0;
  std::int16_t facing = 0;
  std::uint8_t group = 0;  // 0 character slots, 1 the player
};

// The view of the world one question is asked over; it owns nothing.
struct Space {
  maths::Sines sines;
  std::span<const map::chunks::PlacedChunk> placed;
  const map::chunks::Chunks* heights = nullptr;  // answers like `Chunks::under`; none: no chunk anywhere
  std::span<const Body> bodies;

  map::chunks::Under under(std::int32_t x, std::int32_t z) const {
    return heights ? heights->under(x, z) : map::chunks::Under{};
  }
};

// What `collide_character` answers.
struct Collided {
  std::int32_t status = 0;  // 0 free move, 1 contacts resolved, -1 no free direction
  std::int32_t dx = 0, dy = 0, dz = 0;
  std::int32_t floor = NO_FLOOR;
  std::int16_t tilt_x = 0, tilt_z = 0;
  std::uint8_t ground = 0;
  std::int32_t ceiling = NO_CEILING;
  friend bool operator==(const Collided&, const Collided&) = default;
};

// The map's collision state, kept across questions.
struct Physics {
  std::vector<Box> boxes;  // near the player, refilled each step
  std::vector<Check> checks;  // one per placed chunk
  std::int32_t memo_x = 0, memo_z = 0;  // a one-point floor memo for repeated tests
  Ground memo_answer;
  std::uint16_t flags = 0;  // the active element flag bits

  // The checks list for the placed chunks, kept when it already matches.
  static std::vector<Check>& checks_for(Physics& physics, std::span<const map::chunks::PlacedChunk> placed);
  // The floor under (x, z) in world units.
  static void ground_at(Ground& out, Physics& physics, const Space& space, std::int32_t x, std::int32_t z);
  // Turns body i's move into a safe displacement with the floor under its new place.
  static void collide_character(Collided& out, Physics& physics, const Space& space, std::size_t i, std::int32_t dx,
                                std::int32_t dy, std::int32_t dz);
};

// Keeps the map's solid boxes whose box, widened by 0xFFFF world units each
// side, holds (x, z).
void fill_boxes(Physics& physics, std::span<const records::maps::Trigger> boxes, std::int32_t x, std::int32_t z);

// The bodies list of the world: every character slot, then the player. It
// points into the slots: made again after anything that adds slots.
std::vector<Body> bodies(const world::World& world);

// The floor height under (x, z) over the world's held chunks; nothing where none is known.
std::optional<std::int32_t> ground_at(world::World& world, std::int32_t x, std::int32_t z);

}  // namespace game::physics

namespace game::physics::collide {
// The bodies that body i meets, group 0 first, then group 1.
std::vector<std::size_t> collidable(std::span<const Body> bodies, std::size_t i, bool exclude_light);
}  // namespace game::physics::collide
