#pragma once
// The camera's entry point in every in-game step: it gathers the followed
// player, the live characters, the floor and the inputs, runs the camera,
// and publishes its view to the World. Also the camera's set-up at map start.

#include <cstdint>

#include "game/src/camera.hpp"

namespace game::world { struct World; }

namespace game::camera::follow {

// One camera step. `at_entry` is 1 from map entry (the chest point and the
// floor then do not depend on the chunks), 0 from the game loop.
void follow(world::World& world, std::int32_t at_entry);

// Sets the camera up for the running map behind the player.
void start_corve_in_map(world::World& world);

// Publishes a camera view to the World: the view and its console-layout
// copy, marked in force or not.
void publish(View& out, const ViewRecord& view, bool in_force);

}  // namespace game::camera::follow
