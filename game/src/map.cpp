// Map entry and rooms do nothing until they land; the chunk and object drawing are built.
#include "game/src/map.hpp"

#include "game/src/step.hpp"
#include "game/src/world.hpp"

namespace game::map {

// Map entry's take-over fills the characters' animation tables here:
// chars::tables::take_map_anims(world.chars, world.data->map(<the map's name>)).
void enter_step(world::World&, StepIo&) {}
void draw_world_chunks(world::World& world, StepIo&) { draw_world_chunks(world); }

void draw_world_chunks(world::World& world) {
  const chunks::Chunks& c = world.map.chunks;
  const bool global_missing = !c.global && (c.global_asked.refused() || c.global_asked.waiting());
  const bool global_open = c.global_asked.waiting() && !c.global_asked.finished(world.files);
  std::vector<chunks::ShownChunk> list;
  if (!global_missing && !global_open) list = chunks::shown_chunks(c, world.files);
  world.map.shown_list.emplace(static_cast<std::uint32_t>(world.clock.ticks), std::move(list));
}
void draw_world_objects(world::World& world, StepIo&) { draw_world_objects(world); }

}  // namespace game::map

namespace game::map::chunks {
// The in-game step's entry; kept with the map's step entries.
void choose_chunks(world::World& world, StepIo& io) { choose_chunks(world, io.loads); }
}  // namespace game::map::chunks

namespace game::map::rooms {
void update_room(world::World&) {}
}  // namespace game::map::rooms

namespace game::map::enter {
void start_map_read(world::World&, StepIo&, std::int32_t) {}
}  // namespace game::map::enter
