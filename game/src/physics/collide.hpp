#pragma once
// One run of the collision machine: a circle with a vertical span that
// starts at a point and sweeps along a move, tested against the walls,
// corners, posts and floors of the held chunks and against bodies. Each
// answer is switched on by the caller: the first contact along the move,
// the free directions left by what overlaps, and the floor under the start.
// Grid units (world >> 4) inside; angles measured from +x towards +z.

#include <array>
#include <cstdint>
#include <vector>

#include "game/src/physics.hpp"

namespace game::physics::collide {

// What a contact was made with.
struct Who {
  enum class Kind : std::uint8_t { None, Element, Body, Extra };
  Kind kind = Kind::None;
  std::uint32_t owner = 0;  // the placed chunk, or the body
  std::uint32_t index = 0;  // the element, or the extra shape row
  friend bool operator==(const Who&, const Who&) = default;
};

// An arc of free directions, from start up to end (12-bit angles).
struct Arc {
  std::uint32_t count = 0;  // blockers merged in; 0: no contact
  std::int32_t start = 0, end = 0;
};

// The best floor candidate of a surface slot (0 … 3).
struct SlotEntry {
  std::uint8_t tag = 0;  // 1: the surface is a floor candidate
  std::uint32_t surface = 0;
  std::uint8_t region = 0;  // 0 none, 1 beside, 2 beyond an end
  std::int32_t distance = 0x7FFFFFFF;
  std::int32_t offset = 0;
};

struct Hit {
  bool found = false;
  Who who;
  std::uint8_t kind = 0;  // 1 wall, post or body; 2 corner
  std::int32_t fraction = 0;  // Q12 of the move
  std::int32_t key = 0;  // the move's length · fraction >> 8
  std::int32_t contact_x = 0, contact_z = 0;  // outward normal of a wall, else from the thing to the circle
};

// The body under test by `collide_with_cylinder`.
struct Cylinder {
  Who who;
  std::int32_t x = 0, z = 0, top = 0, bottom = 0;
  std::int32_t radius = 0;  // already the sum of both radii
  std::int8_t kind = 0;
};

// The edge under test, in the frame of the side being tested.
struct EdgeScratch {
  Who who;
  std::int32_t ox = 0, oz = 0, oy = 0;  // the origin corner, chunk-local, with its wall top
  std::int32_t fx = 0, fz = 0, fy = 0;  // the far corner
  std::int32_t dir_x = 0, dir_z = 0;  // Q12
  std::int32_t length = 0;
  std::int32_t along = 0, across = 0;  // of the start
  std::int32_t move_along = 0, move_across = 0;
  std::uint8_t region = 0;
  std::int32_t distance = 0, offset = 0;
};

struct Query {
  // The space's parts it reads.
  maths::Sines sines;
  std::span<const map::chunks::PlacedChunk> placed;
  std::vector<Check>* checks = nullptr;
  std::uint16_t mask = 0;

  // The circle, grid units.
  bool tall = false;  // walls over open or no floor stand taller
  std::int32_t length = 0;
  std::int32_t start_x = 0, start_z = 0, end_x = 0, end_z = 0;
  std::int32_t move_x = 0, move_y = 0, move_z = 0;
  std::int32_t cos = 4096, sin = 0;  // the move's unit direction
  std::int32_t radius = 0, top = 0, bottom = 0;

  // In-cell state of the chunk under test.
  bool in_cell = false;
  std::uint32_t cell = 0;
  bool post_floor = false;
  std::uint32_t post_index = 0;
  std::int32_t post_y = 0;

  Hit hit;
  Cylinder body;
  std::vector<Who> near;  // up to eight near contacts
  Arc hard, near_arc, bodies;
  std::int32_t hard_depth = 0, body_depth = 0;
  std::array<SlotEntry, 4> slots{};
  std::vector<std::uint8_t> body_marks;
  std::vector<std::vector<std::uint8_t>> extra_marks;
  EdgeScratch edge;
  std::int32_t local_x = 0, local_z = 0;  // the start, local to the chunk under test

  // The floor found.
  std::int32_t best_y = 7680;
  std::int32_t floor_x = 0, floor_z = 0;  // where it was measured
  std::int32_t tilt_x = 0, tilt_z = 0;
  std::uint8_t no_height = 1;
  std::uint8_t ground = 0;

  // Switches, set by the caller.
  bool keep_stamp = false, sweep = false, push_out = false, floor = false;

  // A query with every result empty, for a body at (x, y, z) world units
  // with its offsets and radius moving by (dx, dy, dz) world units.
  static Query make(const Space& space, std::vector<Check>& checks, std::uint16_t mask, std::int32_t dx,
                    std::int32_t dy, std::int32_t dz, std::int32_t x, std::int32_t y, std::int32_t z,
                    std::int32_t bottom, std::int32_t top, std::int32_t radius, std::int8_t kind, bool tall,
                    std::span<const Body> bodies);

  // Adds one to the touched thing's mark.
  void bump(const Who& who);
  // The floor's height at (x, z) grid units, from where it was measured.
  std::int32_t floor_at(std::int32_t x, std::int32_t z) const;
};

// Runs the switched-on tests against placed chunk i.
void collide_with_chunk(Query& q, std::size_t i);

// The quarter turn of a Q12 direction (c, s), as the console forms it.
inline std::array<std::int32_t, 2> perpendicular(std::int32_t c, std::int32_t s) {
  return c != 0 ? std::array<std::int32_t, 2>{-s - 1, c} : std::array<std::int32_t, 2>{-s, c};
}

}  // namespace game::physics::collide

namespace game::physics::cells {
// Tests the query's current body.
void collide_with_cylinder(collide::Query& q);
// Narrows the free arc of that kind (0 hard, 1 near, 2 bodies) by a push.
void add_blocker(collide::Query& q, const collide::Who& who, std::uint8_t kind, std::int32_t px, std::int32_t pz,
                 std::int32_t depth);
// The fraction of the move at which a circle of radius r first touches a
// point at (dx, dz) from its start; 0xFFFF when it never does.
std::int32_t sweep_circle_to_point(std::int32_t cos, std::int32_t sin, std::int32_t length, std::int32_t dx,
                                   std::int32_t dz, std::int32_t r);
// Merges the arc g … h into `a`: the directions free in both.
void merge(collide::Arc& a, std::int32_t g, std::int32_t h);
// The edge's wall where it overlaps the circle: a free-direction blocker
// (near: within 8 units rather than overlapping).
void touch_rim(collide::Query& q, bool near);
// The first touch of the edge's wall along the move.
void sweep_to_rim(collide::Query& q);
// The first touch of one of the edge's corners (0 origin, 1 far) along the move.
void sweep_to_corner(collide::Query& q, int corner);
}  // namespace game::physics::cells
