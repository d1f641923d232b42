#pragma once
// Not built yet here: the save screen's picture request belongs to the game
// records work.

namespace game::world { struct World; }
namespace game { struct StepIo; }

namespace game::saves::screen {

// Asks for the save screen's background picture and keeps its ticket.
void load_picture(world::World& world, StepIo& io);

}  // namespace game::saves::screen
