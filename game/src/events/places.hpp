#pragma once
// Placing the player character at a map entry point and setting him on the
// ground.

#include <cstdint>
#include <optional>

#include "game/src/events.hpp"

namespace game::world { struct World; }
namespace game { struct StepIo; }

namespace game::events::places {

// Puts the player at an entry point: heading 16·parameter_0, the point's
// (x, z), stepped 0.4 forward when parameter_1 is above 1; keeps its loading
// screen, selects its paper map, resets the player's motion and updates the
// room.
void place_corve(world::World& world, StepIo& io, const Point& entry);

// Runs the place's world-objects routine, then sets the player's y to the
// floor under him; answers the floor found, if any.
std::optional<std::int32_t> put_corve_on_ground(world::World& world, StepIo& io);

}  // namespace game::events::places
