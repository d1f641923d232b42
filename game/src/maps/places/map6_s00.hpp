#pragma once
// The lighthouse grounds: the open ground before the lighthouse, a window, a
// door shown open or shut, three common pickups and an autosave on arrival,
// and one scene on the World's scene track ("cutscenes/RSU") in which the
// ground splits open around the held player in the rain. The scene's pieces:
// the crack mesh rebuilt each frame from how far the ground has opened,
// handed to the frame as picture quads, the two crack sounds and the rumble,
// the scene's track, the rain and the scene's set-up.

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "game/src/chars/tendrak/dirt.hpp"
#include "game/src/maps/places.hpp"

namespace game::maps::places::map6_s00 {

// One quad of the opened ground. Corner k's texture point and colour belong
// to corner k; the layer (0 to 4) is the quad's draw order value.
struct CrackQuad {
  std::array<std::array<std::int32_t, 2>, 4> texels{};  // (u, v)
  std::array<std::array<std::int32_t, 3>, 4> corners{};  // world units / 16
  std::array<std::array<std::uint8_t, 3>, 4> colours{};  // red, green, blue
  std::uint8_t layer = 0;
  friend bool operator==(const CrackQuad&, const CrackQuad&) = default;
};

struct State : places::State {
  static constexpr std::uint8_t VARIANT = 5;
  std::uint32_t crack_tick = 0;  // crack_stamp: the frame counter when `cracks` was built
  std::optional<std::vector<CrackQuad>> cracks;  // crack_quads: the last build's mesh
  std::uint64_t window = 0;  // WINDOW_H
  std::uint64_t door_open_1 = 0, door_open_2 = 0;  // DROPEN1_, DROPEN2_
  std::uint64_t door_closed = 0;  // DRCLOSE_
  std::array<std::uint64_t, 6> pickup_meshes{};  // the six common pickup meshes
  std::int32_t crack_progress = 0;  // nothing opens below 4 x 113; all is open from 4 x 15175
  std::int16_t rain_level = 0;  // crack_level: 0..4096, the loudness of the two crack sounds
};

// The crack's two looping sounds.
inline constexpr std::uint16_t CRACK_SOUND = 1522, RUMBLE_SOUND = 1599;

// When the ground starts to open at grid vertex (row r, column c) and when it
// is fully open there: CRACK_TIMES[c][r], in quarters of `crack_progress`.
struct CrackTime {
  std::int16_t start = 0, end = 0;
};
inline constexpr std::size_t CRACK_GRID = 17;
using CrackTimes = std::array<std::array<CrackTime, CRACK_GRID>, CRACK_GRID>;
extern const CrackTimes CRACK_TIMES;

// The place's State, replacing another place's.
State& st(world::World& world);

// The mesh of the opened ground at `progress`, shaded by `light`, its corners
// kept within 16 bits of the map cell of the player at (x, z).
std::vector<CrackQuad> crack_mesh(std::int32_t progress, const chars::tendrak::dirt::Light& light,
                                  std::int32_t player_x, std::int32_t player_y, std::int32_t player_z);
// The same built into `out`, whose room is kept from frame to frame.
void crack_mesh_into(std::vector<CrackQuad>& out, std::int32_t progress, const chars::tendrak::dirt::Light& light,
                     std::int32_t player_x, std::int32_t player_y, std::int32_t player_z);

// The hand key's kind byte of the crack quads.
inline constexpr std::uint64_t CRACK_ITEMS = 0x61;

MapState start_map_state();
// The picture of the cracks asked for until the ground has cracked, the
// objects named, the light on the player, the creature limit by difficulty.
void init_world_objects(world::World& world, StepIo& io);
// The arrival autosave, the collision groups, the window and the door shown
// by the player's cell, and the pickups.
void update_world_objects(world::World& world, StepIo& io);
// The crack quads built in this tick, last first, as picture quads.
void hand_over(world::World& world, engine::scene::Frame& frame);
// Scripts 2 (a common pickup) and 3 (the cracking ground).
void event(world::World& world, StepIo& io, std::uint32_t script);
// The scene track's waiting mark.
bool waits_for_loads(world::World& world);
// Continues the crack scene whose loads have come in: false while the place
// does not wait or its loads are not done.
bool resume(world::World& world, StepIo& io);
// The crack scene's first step once its track is in: the fade back in, the
// track running on toward its first stop.
void fade_in_on_track(world::World& world);

// The ground opens by the step's time `n` scaled by 2867 / 4096 (floored).
void crack(world::World& world, std::int32_t n);
// The rain starts over the grounds.
void rain_now(world::World& world, StepIo& io);
// The player put into the crack scene once its loads are in: held, weapon
// away, posed, the light on, the weather calmed, the crack sounds started;
// the event step moves on.
void set_up_scene(world::World& world, StepIo& io);
// One frame of the running scene: the mesh, the sounds and the rumble, the
// player and the camera on the track.
void scene_rest(world::World& world, StepIo& io);

inline constexpr PlaceEntry MODULE{.name = "map6_s00",
                                   .start_map_state = start_map_state,
                                   .init_world_objects = init_world_objects,
                                   .update_world_objects = update_world_objects,
                                   .hand_over = hand_over,
                                   .event = event,
                                   .waits_for_loads = waits_for_loads,
                                   .resume = resume};

}  // namespace game::maps::places::map6_s00
