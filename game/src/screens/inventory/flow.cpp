// The inventory's own steps (the ring, its commands and drawing) are not
// built yet; an ending's results page, its steps 21 to 25, is.
#include "game/src/screens/inventory/flow.hpp"

#include "game/src/screens/results.hpp"
#include "game/src/world.hpp"

namespace game::screens::inventory::flow {

void update(world::World& world, StepIo& io) {
  // After an ending the screen opens as the results page.
  if (world.steps[0] == 0 && (world.save.stats.ending_reached & 31) != 0) world.steps[0] = 21;
  if (world.steps[0] >= 21 && world.steps[0] <= 25) results::update(world, io);
}

void prepare(world::World&, StepIo&) {}

}  // namespace game::screens::inventory::flow
