#pragma once
// The school after the courtyard fight: the player wakes in one of its rooms
// (the waking scene), may take the key lying there, sees the town map come
// up on the tall picture with a new circle on it, and can still take the
// school map. One sound follows the player out of the waking room, its level
// by his height and the story so far.

#include <array>
#include <cstdint>

#include "game/src/maps/places.hpp"
#include "game/src/maps/shared.hpp"

namespace game::maps::places::map1_s06 {

enum Object : std::size_t { RED_X, KEY, PAD, PICTURE, MAP, OBJECT_COUNT };

struct State : places::State {
  static constexpr std::uint8_t VARIANT = 27;
  ScriptPart part;
  // "REDX_HID", "KEY_HIDE", "PAD_NEAR", "PICT00_H", "MAP_HIDE".
  std::array<std::uint64_t, OBJECT_COUNT> objects{};
  std::int16_t sound_level = 0;  // sound 1480's level: 0 not heard, 4096 full
  std::uint8_t room_presets = 0;  // 1 while the waking room's light presets hold
  std::uint8_t sound_on = 0;  // 1 from sound 1480's request until its level has run out
  std::uint8_t skip_fade = 0;  // the town map: 1 while a skip's fade to black runs
  std::uint8_t voice_count = 0;  // the voice lines `spoken` has asked for
  std::int8_t balance = 0;  // sound 1480's smoothed balance
  std::int8_t balance_target = 0;
  std::uint8_t map_pan = 0;  // the town map's sideways scroll, 0..122
  std::uint8_t kept_paper_map = 0;  // the paper map shown before the town map came up
  std::uint8_t circle_brightness = 0;  // the circle mark's, 0..128
  ScriptPart* script_part() override { return &part; }
};

inline constexpr std::uint32_t FOLLOWING_SOUND = 1480;
// Where the waking scene leaves the player.
inline constexpr std::int32_t END_MARK_X = 87859, END_MARK_Z = -62504;
// The town map's scroll at its far end and the circle's full brightness.
inline constexpr std::uint8_t PAN_END = 122, CIRCLE_FULL = 128;

// The place's State, replacing another place's.
State& st(world::World& world);

MapState start_map_state();
void init_world_objects(world::World& world, StepIo& io);
void update_world_objects(world::World& world, StepIo& io);
// Room entry: the player on the waking scene's end mark gets its view.
void camera_after_waking(world::World& world, StepIo& io);
void event(world::World& world, StepIo& io, std::uint32_t script);

// One call of a voiced map message: its voice lines come by voice_count.
void spoken(world::World& world, StepIo& io, std::int32_t message);
// The school map's question over the still map (the continuation of script 8).
std::int32_t ask_about_school_map(world::World& world, StepIo& io);

// The scenes, one step a call: the waking scene (4), the key (5), the town
// map (6).
void waking(world::World& world, StepIo& io);
void key(world::World& world, StepIo& io);
void town_map(world::World& world, StepIo& io);
// The town map for one step scrolled to `pan`; with `circle`, the new circle
// mark at `brightness` (of 128).
void draw_map_and_circle(world::World& world, StepIo& io, std::int32_t pan, bool circle,
                         std::int32_t brightness = 0);
// The continuation once the town map's pictures are in.
std::int32_t town_map_up(world::World& world, StepIo& io);

inline constexpr PlaceEntry MODULE{.name = "map1_s06",
                                   .start_map_state = start_map_state,
                                   .init_world_objects = init_world_objects,
                                   .update_world_objects = update_world_objects,
                                   .room_entry = camera_after_waking,
                                   .event = event,
                                   .waits_for_loads = shared::waits_for_loads,
                                   .resume = shared::resume};

}  // namespace game::maps::places::map1_s06
