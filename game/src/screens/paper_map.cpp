// Not built yet: the paper map screen (screens subsystem); these do nothing until it lands.
#include "game/src/screens/paper_map.hpp"

namespace game::screens::paper_map {
void read_markings(world::World&, StepIo&, std::int32_t) {}
void update(world::World&, StepIo&) {}
}  // namespace game::screens::paper_map
