#pragma once
// Stepping the effect slot list once per game step, the ground probe the
// stepping and the blood starters use, and handing the slots to the frame.

#include <cstdint>

#include "engine/core/src/scene.hpp"
#include "game/src/effects.hpp"
#include "game/src/physics.hpp"

namespace game::world { struct World; }

namespace game::effects::slots {

// The ground under world (x, z) over the held chunks, every character and the player.
physics::Ground ground(world::World& world, std::int32_t x, std::int32_t z);
// Whether blood may lie on that ground.
inline bool bare(const physics::Ground& g) { return g.ground == 0 || g.ground == 7 || g.ground == 12; }

// Advances every slot by one step and fills the side lists.
void step_on(world::World& world, const StepContext& context);

// Appends the slots' items to the frame; the World is only read.
void hand_over(const world::World& world, engine::scene::Frame& frame);

}  // namespace game::effects::slots

namespace game::effects::view {
// A point's view depth (world units in) by the kept step context.
std::int32_t depth(const StepContext& c, std::int32_t x, std::int32_t y, std::int32_t z);
// A point's view depth from scene-unit differences to the reference point.
std::int32_t depth_scene(const StepContext& c, std::int32_t x, std::int32_t y, std::int32_t z);
// Whether view-space differences (scene units, 16-bit) at depth z project within ±200, ±160.
bool on_screen(const StepContext& c, std::int32_t dx, std::int32_t dy, std::int32_t dz, std::int32_t z);
// Whether a point with depth z (held to 1..0xFFFF) projects within ±200, ±160.
bool in_view(const StepContext& c, std::int32_t x, std::int32_t y, std::int32_t z, std::int32_t depth);
// The room light's lit level at a point in scene units.
std::int32_t lit_level(const world::World& world, std::int32_t x, std::int32_t y, std::int32_t z);
// Near the camera, for blood: |dx| + |dz| ≤ 81920.
inline bool near(const StepContext& c, std::int32_t x, std::int32_t z) {
  const std::int64_t d = std::int64_t{c.camera_x} - x, e = std::int64_t{c.camera_z} - z;
  return (d < 0 ? -d : d) + (e < 0 ? -e : e) <= 81920;
}
}  // namespace game::effects::view
