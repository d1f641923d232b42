#pragma once
// The map world's state: its chunks, collision, world objects, rooms and
// the map entry's own record.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "game/src/anim/playback.hpp"
#include "game/src/files.hpp"
#include "game/src/map/chunks.hpp"
#include "game/src/map/objects.hpp"
#include "game/src/map/rooms.hpp"
#include "game/src/physics.hpp"

namespace game::world { struct World; }
namespace game { struct StepIo; }

namespace game::map {

// Map entry's own words; the door code's (entry point, transition flags,
// sound pair, door-sound count) are the events'.
struct Entry {
  std::uint8_t show_player_while_loading = 0;
  std::uint8_t player_shown = 0;  // the shown player was set up this entry
  std::uint8_t entered = 0;  // the map or room was entered this entry
  std::uint8_t load_screen = 0;  // the load screen's word
  anim::playback::StatusRow start_row = idle_row();  // the player's lower body while entering
  std::int32_t demo_tries = 0;
  std::uint8_t item_files = 0;  // bit 0: the item files were read
  bool glow_points = false;  // made once per world
  bool corve_rows = false;  // the player's own rows made once per world

  // The row the player plays while standing: keyframes 26 to 44, looping.
  static anim::playback::StatusRow idle_row() {
    anim::playback::StatusRow r;
    r.variable = 0;
    r.duration = 0x8000;
    r.start_keyframe = 26;
    r.end_keyframe = 44;
    r.playback = 1;
    return r;
  }
};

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
  std::optional<files::Asked> global_library;  // the global model library's request
  bool dark[2] = {false, false};  // the place's two darkness flags
  // The light byte: bit 0 the player's carried light is on; bit 1 no built
  // part sets. Creatures read its low two bits as the light mode.
  std::uint8_t light_on = 0;
  std::uint32_t light_stamp = 0;  // the tick the light record was last changed at
  bool light_changed = false;
  objects::Objects objects;  // the places' separate models
  rooms::Probe probe;  // the rooms' last floor probe
  std::uint32_t room_flags = 0;  // the map's room flags word
  Entry entry;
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

namespace game::events { struct Point; }

namespace game::map::enter {
// The roads into a map (`entry_mode`).
inline constexpr std::int32_t ROOM_CHANGE = 1, MAP_CHANGE = 2, NEW_GAME = 4, CONTINUE = 8, LOAD_SAVE = 16, DEMO = 32;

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
// Puts everything of a freshly read map in place.
void enter_map(world::World& world, StepIo& io);
// The lighter entry through a door into another room of the same map.
void enter_room(world::World& world, StepIo& io);
// The player's mesh state for a held weapon.
std::uint32_t mesh_state(std::int32_t weapon);
// Plays the second sound of the door's sound pair.
void play_arrival_sound(world::World& world, StepIo& io);
// Where the door puts the player: its start point at the area change's target.
events::Point entry_point(const world::World& world);
}  // namespace game::map::enter
