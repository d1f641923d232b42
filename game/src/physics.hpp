#pragma once
// The map's collision state and the questions asked of it: the floor under
// a point and a character's safe step, answered over the held chunks and
// the characters' bodies. Every question is asked with a `Space`, a view of
// the held chunks and the bodies made for it by the caller.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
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

// What a cast met: the nearest wall, post or body along the ray, world units.
struct RayHit {
  std::optional<std::size_t> body;  // the body met, by its index in the space's bodies
  std::int32_t x = 0, y = 0, z = 0;  // the hit point; without a hit the ray's end
  std::int32_t distance = 0;  // flat distance to the hit; without a hit the ray's flat length
  std::int32_t height = 7680;  // top of what was met there
  std::int16_t facing = 0;  // heading of the normal at the hit
  bool hit = false;
  std::uint8_t ground = 0;  // ground kind beside the edge, or the post's
  friend bool operator==(const RayHit&, const RayHit&) = default;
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

  // ---- rays and sight ----
  // What the segment from `start` along `vector` (world units) meets first,
  // over the held chunks and the listed bodies (indices into the space's
  // bodies). A walls ray meets what stops movement, a sight ray what stops
  // sight and shots; posts thinner than min_post_radius (grid units) are passed.
  static void cast(RayHit& out, Physics& physics, const Space& space, bool walls, std::int16_t min_post_radius,
                   const std::array<std::int32_t, 3>& start, const std::array<std::int32_t, 3>& vector,
                   std::vector<std::size_t> bodies);
  // A clear heading for body i among twelve random ones, one per twelfth of a
  // turn: the one whose clear ray ends nearest the target (toward) or
  // farthest from it; 4096 when every ray is blocked. Draws twelve times.
  static std::int16_t clear_heading(Physics& physics, const Space& space, std::uint32_t& random, std::size_t i,
                                    std::int32_t reach, std::int32_t target_x, std::int32_t target_z, bool toward);
  // The clear heading nearest `wanted` among fifteen widening tries; 4096
  // when none is clear. Draws fifteen times.
  static std::int16_t clear_heading_near(Physics& physics, const Space& space, std::uint32_t& random, std::size_t i,
                                         std::int32_t reach, std::int32_t wanted);
  // Whether a walls ray from body i along heading h for `reach` meets anything.
  static bool blocked_along(Physics& physics, const Space& space, std::size_t i, std::int32_t reach, std::int32_t h);
  // Whether a wall or post is the first thing met from body a towards body b.
  static bool wall_between(Physics& physics, const Space& space, std::size_t a, std::size_t b);
  // Whether body i sees the player: within a reach that falls off away from
  // its facing, and the sight ray meets no wall first.
  static bool sees_corve(Physics& physics, const Space& space, std::size_t i, std::int32_t falloff, std::int32_t near,
                         std::int32_t far, std::uint8_t mode);
  // How far a move of (dx, dz) from (x, z) goes before it enters a solid box,
  // and that box's ceiling: (0x20000, -0x10000) when none is met.
  static std::pair<std::int32_t, std::int32_t> trigger_ahead(std::span<const Box> boxes, std::int32_t x, std::int32_t z,
                                                             std::int32_t dx, std::int32_t dz);
};

// Keeps the map's solid boxes whose box, widened by 0xFFFF world units each
// side, holds (x, z).
void fill_boxes(Physics& physics, std::span<const records::maps::Trigger> boxes, std::int32_t x, std::int32_t z);

// The bodies list of the world: every character slot, then the player. It
// points into the slots: made again after anything that adds slots.
std::vector<Body> bodies(const world::World& world);

// The floor under (x, z) over the world's held chunks and every body.
Ground ground_among_bodies(world::World& world, std::int32_t x, std::int32_t z);

// The floor height under (x, z) over the world's held chunks; nothing where none is known.
std::optional<std::int32_t> ground_at(world::World& world, std::int32_t x, std::int32_t z);

}  // namespace game::physics

namespace game::physics::collide {
// The bodies that body i meets, group 0 first, then group 1.
std::vector<std::size_t> collidable(std::span<const Body> bodies, std::size_t i, bool exclude_light);
}  // namespace game::physics::collide
