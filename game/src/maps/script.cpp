#include "game/src/maps/script.hpp"

#include <utility>

#include "game/src/maps/shared.hpp"
#include "game/src/step.hpp"
#include "game/src/world.hpp"

namespace game::maps::script {

bool waits_for_loads(const world::World& world) { return world.track.waiting != 0; }

std::int32_t begin_wait(world::World& world, StepIo& io, std::uint32_t step) {
  world.track.waiting = 1;
  world.track.step = step;
  if (!shared::loads_done(world, io)) return 0;
  world.track.waiting = 0;
  return 1;
}

void take_track(world::World& world, engine::loads::Loads& loads) {
  const auto requested = std::exchange(world.track.requested, std::nullopt);
  if (!requested) return;
  world.track.track = loads.take<records::anims::Cutscene>(requested->load);
}

}  // namespace game::maps::script
