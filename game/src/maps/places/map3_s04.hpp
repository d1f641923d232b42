#pragma once
// The other hospital's floor where Teyl is met: the elevator, a plate and a
// pad shown by story flags, two scare sounds that come once each, a button
// sound, floor pickups and two Wirelath spawn entries that wake after the
// first scare. Its events: a message, the door with a noise behind it, the
// pickups, an item used, the talk with Teyl along "cutscenes/HSPTL3", the
// plate and the elevator.

#include <array>
#include <cstdint>
#include <vector>

#include "game/src/maps/places.hpp"
#include "game/src/maps/shared.hpp"

namespace game::maps::places::map3_s04 {

struct State : places::State {
  static constexpr std::uint8_t VARIANT = 35;
  ScriptPart part;  // its timer is the talk's track time, its doors the elevator's
  std::vector<std::uint64_t> flag_objects;  // "PLATE_NE", "PAD_NEAR"
  std::array<std::uint64_t, 6> door_objects{};
  std::array<std::uint64_t, 6> pickup_objects{};
  std::array<std::uint16_t, 3> hum_countdowns{};  // Q12 seconds to the hum's three restarts
  std::uint16_t hum_level = 0;  // the hum's fade-in, 0 not started .. 4096
  std::uint8_t voice_index = 0;  // the talk's next voice line
  ScriptPart* script_part() override { return &part; }
};

// The talk's voice lines, by `voice_index`.
inline constexpr std::uint32_t VOICES[] = {4220, 4331, 4230, 4316, 4190, 4272, 4221, 4308, 4213, 4304, 4217,
                                           4245, 4209, 4253, 4202, 4342, 4269, 4187, 4317, 4268, 4198, 4197,
                                           4240, 4206, 4280, 4284, 4303, 4347, 4244, 4250, 4255, 4247};

inline constexpr std::uint32_t FIRST_SCARE = 1530, SECOND_SCARE = 1528, BUTTON_SOUND = 1529, HUM = 1522;
inline constexpr std::int32_t TEYL = 32;

// The place's State, replacing another place's.
State& st(world::World& world);

MapState start_map_state();
void init_world_objects(world::World& world, StepIo& io);
void update_world_objects(world::World& world, StepIo& io);
// The room-entry hook: after the first scare, two Wirelath entries may wake.
void wake_wirelaths(world::World& world, StepIo& io);
void event(world::World& world, StepIo& io, std::uint32_t script);

// The two scare sounds of one step; `box_seen` answers whether the second
// scare's corner is on the screen (it waits while it is).
void scare_sounds(world::World& world, bool (*box_seen)(const world::World&));
// The second scare's corner as the camera sees it.
bool corner_seen(const world::World& world);

// The talk: its continuation once the track and Teyl's model are in, one
// voiced message of it, and the tail of every call (the hum, then the
// player, Teyl and the camera from the track).
std::int32_t talk_ready(world::World& world, StepIo& io);
void speak(world::World& world, StepIo& io, std::int32_t message);
void talk_every_frame(world::World& world, StepIo& io);

inline constexpr PlaceEntry MODULE{.name = "map3_s04",
                                   .start_map_state = start_map_state,
                                   .init_world_objects = init_world_objects,
                                   .update_world_objects = update_world_objects,
                                   .room_entry = wake_wirelaths,
                                   .event = event,
                                   .waits_for_loads = shared::waits_for_loads,
                                   .resume = shared::resume};

}  // namespace game::maps::places::map3_s04
