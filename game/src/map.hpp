#pragma once
// Not built yet: the map world and its chunks (map subsystem). The least the game loop needs of it, under its
// real names; the owning work fills it in without changing callers.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "game/src/files.hpp"

namespace game::world { struct World; }
namespace game { struct StepIo; }

namespace game::map {

// The map world's state.
struct Map {
  std::string name;  // the current map's name, such as "map4_s03"
  std::int32_t chunk_x = 0, chunk_z = 0;  // the chunk-choice point (world position >> 4)
  std::int32_t cell_x = 0, cell_z = 0;  // the chunk-choice cell
  bool neighbours = false;  // admits the neighbouring cells
  std::optional<files::Asked> global_library;  // the global model library's request
  bool dark[2] = {false, false};  // the place's two darkness flags
  bool light_on = false;  // the player's carried light is on
  std::uint32_t light_stamp = 0;  // the tick the light record was last changed at
  bool light_changed = false;
};

// The LoadScreen state's work for one step; it makes its own transition to InGame.
void enter_step(world::World& world, StepIo& io);
// Hands the loaded chunks' models to the scene.
void draw_world_chunks(world::World& world, StepIo& io);
// Hands the world objects to the scene.
void draw_world_objects(world::World& world, StepIo& io);

}  // namespace game::map

namespace game::map::rooms {
// Finds the room the player character stands in.
void update_room(world::World& world);
}  // namespace game::map::rooms

namespace game::map::enter {
// Starts the reads that a map needs on entry.
void start_map_read(world::World& world, StepIo& io, std::int32_t map);
}  // namespace game::map::enter

namespace game::map::chunks {
// Chooses which chunks to keep loaded and asks for them.
void choose_chunks(world::World& world, StepIo& io);
// True once the map's chunks and files are ready.
bool chunks_loaded(world::World& world);
}  // namespace game::map::chunks
