// Not built yet: map entry's set-up for a new game, a continue and a load,
// and its step machine; they do nothing until map entry lands, declared in
// the map's header.
#include "game/src/map.hpp"

#include "game/src/world.hpp"

namespace game::map::enter {

void new_save(world::World&, std::int32_t) {}
void init_world(world::World&, StepIo&) {}
void take_over_map(world::World&, std::int32_t) {}

// Of the step machine only the demo road's first step: it moves on to the
// wait for a demo, which never ends here, so the idle title stays up.
void start_up(world::World& world, StepIo&) {
  if (world.entry_mode == 32 && world.steps[0] == 0) world.steps[0] = 1;
}

}  // namespace game::map::enter
