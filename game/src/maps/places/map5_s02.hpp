#pragma once
// The resort town road: two boxes and a key, the drug cabinet with its door,
// a bag, and the fight by the pool played along "cutscenes/POOL1"; the scene
// pieces its events run.

#include <array>
#include <cstdint>
#include <span>

#include "game/src/effects.hpp"
#include "game/src/maps/places.hpp"
#include "game/src/maps/script.hpp"

namespace game::maps::places::map5_s02 {

struct State : places::State {
  static constexpr std::uint8_t VARIANT = 11;
  // "BOX091_H", "BOX191_H", "BOX092_H", "BOX192_H".
  std::uint64_t box_1_closed = 0, box_1_lid_closed = 0, box_2_closed = 0, box_2_lid_closed = 0;
  std::array<std::uint64_t, 6> pickup_meshes{};  // resort::name_common's
  std::uint64_t pad = 0, door = 0;  // "PAD_NEAR", "BDOOR1_H"
  // "KEY_HIDE", "QURA_HID", "DRUG_HID", "06LBAG_H" (the fight's object), "OBJ00_HI".
  std::uint64_t key = 0, qura = 0, drug = 0, bag = 0, obj00 = 0;
  std::int32_t track_time = 0;  // on "cutscenes/POOL1", 20.12 keyframes; -1 no fight
  std::uint16_t door_angle = 0;  // the cabinet door's turn, 65451 shut, 63918 open (object_angle)
  std::uint8_t fight_stage = 0;  // 0, 1 the second creature in, 2 the end reached (fight_flag)
  std::uint8_t voice_counter = 0;  // the next voice line of `speak` (say_index)
};

// The voice lines of the road's spoken messages.
inline constexpr std::uint32_t VOICES[] = {4462, 4456, 4408, 4412, 4435, 4465, 4470, 4443,
                                           4425, 4395, 4415, 4455, 4448, 4394, 4437, 4467};

// The place's State, replacing another place's by a fresh one.
State& st(world::World& world);

MapState start_map_state();
// Names the place's objects; no fight runs, and the cabinet door stands as
// the cabinet scene left it.
void init_world_objects(world::World& world, StepIo& io);
// The boxes, the key, the cabinet, its door and the pickups by the player's
// cell and the story flags; the moved boxes bring collision group 2.
void update_world_objects(world::World& world, StepIo& io);
void event(world::World& world, StepIo& io, std::uint32_t script);
// Goes on with the pool fight once its loads are in: false while the place
// does not wait or its loads are not done.
bool resume(world::World& world, StepIo& io);

// Step 0 of the pool fight once its loads are in: the track taken, the
// player's models kept and the fight's two kinds asked, the weapon put away
// for the bag, the player's fighting stance; the event step moves on.
void fight_after_track(world::World& world, StepIo& io);
// Every call of the pool fight: the bag in its place until step 26, and the
// player, the two figures, the camera and the light along the track.
void fight_tail(world::World& world);
// The nine steps of the drug cabinet from event step `first`, with `step`
// the event step: its door opens under a close view, message 34, and the
// door shuts again (with `place_player` the player stands before it).
// Answers 0 for a step outside the nine, changing nothing, else 1.
std::int32_t show_drugs(world::World& world, StepIo& io, std::int32_t step, std::int32_t first, bool place_player);
// One step of a spoken message with the road's voice lines.
void speak(world::World& world, StepIo& io, std::int32_t message);
// Frees the slots of the room's own effects: blood stains, and the flames,
// smoke, glass, fire and steam whose type code is 1.
void clear_kind_1(std::span<effects::EffectSlot> slots);
// The track time from frame `from` (jumping there when below) at `rate`
// frames a second up to frame `to`, where the event step moves on.
void advance(world::World& world, std::int32_t rate, std::int32_t from, std::int32_t to);

inline constexpr PlaceEntry MODULE{.name = "map5_s02",
                                   .start_map_state = start_map_state,
                                   .init_world_objects = init_world_objects,
                                   .update_world_objects = update_world_objects,
                                   .event = event,
                                   .waits_for_loads = script::waits_for_loads,
                                   .resume = resume};

}  // namespace game::maps::places::map5_s02
