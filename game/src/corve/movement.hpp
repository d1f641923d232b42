#pragma once
// The player's movement against the map: the walk vector, the free step
// with floor, slope, sweep and ledge falls, and the scripted step.

#include <cstdint>
#include <string_view>

namespace game::world { struct World; }

namespace game::corve::movement {

struct Walk {
  std::int32_t dx = 0, dy = 0, dz = 0;
};

// The walk vector of speed v along heading h over step d, with the floor's
// tilts when colliding; writes the slope-corrected speed back into `speed`.
Walk walk_vector(const world::World& world, std::int32_t& speed, std::int32_t h, std::int32_t fall_speed,
                 bool colliding, std::int16_t tilt_x, std::int16_t tilt_z);

// The unscripted step.
void move(world::World& world);
// The scripted step.
void move_scripted(world::World& world);
// Sets `turn` from the turn amount (the right one when present): (s x k x
// dt x t) >> 6, s = +1 right, -1 left, reversed walking backward unless the
// retreat turn option is set.
void turn(world::World& world, std::int32_t k);

// What lies ahead along `move_heading`: 0 clear, 1 a wall, 2 a low obstacle;
// sets `wall_distance` and `wall_kind` when both feelers meet something.
std::int32_t wall_ahead(world::World& world);

// Whether the scripted control state collides in that place.
bool scripted_collides(std::string_view place, std::int32_t state, std::int32_t map);

}  // namespace game::corve::movement
