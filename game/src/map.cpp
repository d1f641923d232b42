// Not built yet: the map world and its chunks (map subsystem); these do nothing until it lands.
#include "game/src/map.hpp"

namespace game::map {

void enter_step(world::World&, StepIo&) {}
void draw_world_chunks(world::World&, StepIo&) {}
void draw_world_objects(world::World&, StepIo&) {}

}  // namespace game::map

namespace game::map::rooms {
void update_room(world::World&) {}
}  // namespace game::map::rooms

namespace game::map::enter {
void start_map_read(world::World&, StepIo&, std::int32_t) {}
}  // namespace game::map::enter

namespace game::map::chunks {
void choose_chunks(world::World&, StepIo&) {}
// Nothing is loaded while the map world is not built.
bool chunks_loaded(world::World&) { return false; }
}  // namespace game::map::chunks
