#pragma once
// The map world's state. Its chunks, collision and world objects are built;
// map entry and rooms are not yet: those stand-ins keep their real names and
// the owning work fills them in without changing callers.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "game/src/files.hpp"
#include "game/src/map/chunks.hpp"
#include "game/src/map/objects.hpp"
#include "game/src/physics.hpp"

namespace game::world { struct World; }
namespace game { struct StepIo; }

namespace game::map {

// The map world's state.
struct Map {
  std::string name;  // the current map's name, such as "map4_s03"
  chunks::Chunks chunks;
  physics::Physics physics;
  std::string items_name;  // the record name of the items' model library
  std::optional<chunks::Library> items;  // the items' model library once taken
  chunks::Asked items_asked;  // asked by place scripts
  // What the chunk drawing made, with the frame number it belongs to.
  std::optional<std::pair<std::uint32_t, std::vector<chunks::ShownChunk>>> shown_list;
  bool ready_tested = false;  // the ready test ran this step (the demo playback reads and clears it)
  std::optional<files::Asked> global_library;  // the global model library's request
  bool dark[2] = {false, false};  // the place's two darkness flags
  bool light_on = false;  // the player's carried light is on
  std::uint32_t light_stamp = 0;  // the tick the light record was last changed at
  bool light_changed = false;
  objects::Objects objects;  // the places' separate models
};

// The LoadScreen state's work for one step; it makes its own transition to InGame.
void enter_step(world::World& world, StepIo& io);
// Stores this frame's shown chunks.
void draw_world_chunks(world::World& world, StepIo& io);
void draw_world_chunks(world::World& world);
// Turns the step's registered world objects into the drawn-objects slot.
void draw_world_objects(world::World& world, StepIo& io);
void draw_world_objects(world::World& world);

}  // namespace game::map

namespace game::map::rooms {
// Finds the room the player character stands in.
void update_room(world::World& world);
}  // namespace game::map::rooms

namespace game::map::enter {
// Starts the reads that a map needs on entry.
void start_map_read(world::World& world, StepIo& io, std::int32_t map);
// Resets the save to a new game at a difficulty choice (0, 1 or 2).
void new_save(world::World& world, std::int32_t difficulty);
// Builds the parts of the in-game world that do not depend on the map.
void init_world(world::World& world, StepIo& io);
// Makes a map the current one.
void take_over_map(world::World& world, std::int32_t map);
// The entry's step machine, one step a call (the idle title runs it for a demo).
void start_up(world::World& world, StepIo& io);
}  // namespace game::map::enter
