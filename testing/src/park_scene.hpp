#pragma once
// Test support: the park's artefact scene at its busiest, set up alike for
// the test that counts its warm frames' allocations and for the benchmark
// that times it: the beam's sparks and the artefact's glow stamped into the
// glow grid, the ribbon handed over, the smoke cloud stepped, spread and
// drawn over a hot grid, and two heat blasts stepped and handed over.

#include "engine/core/src/draw2d.hpp"
#include "engine/core/src/scene.hpp"
#include "game/src/records/maps.hpp"

namespace game::world { struct World; }

namespace testing::park {

// The park's record with its two ramps: byte v is (v, v/2, 255 - v) in the
// glow and (v, v/3, v/4) in the heat.
game::records::maps::Map record();

// The park current with its view and the artefact's places; `busy` starts
// the glow, the beam, the cloud and both blasts.
void artefact_scene(game::world::World& world, bool busy);
// The cloud and the blasts kept hot, as at the scene's height.
void refill(game::world::World& world);
// One frame of the scene: the blasts, the glow pass, the cloud and the
// hand-over.
void step(game::world::World& world, engine::scene::Frame& frame, engine::draw2d::Canvas& canvas);

}  // namespace testing::park
