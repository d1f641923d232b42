#pragma once
// The church: a hidden item and key the story shows, a pad and a drink, a
// fixed camera shot near the key, and the talk with Quarra played along the
// cutscene track "cutscenes/CHRC".

#include <array>
#include <cstdint>

#include "game/src/maps/places.hpp"
#include "game/src/maps/shared.hpp"

namespace game::maps::places::map2_s01 {

struct State : places::State {
  static constexpr std::uint8_t VARIANT = 28;
  ScriptPart part;  // its timer is the talk's track time
  std::array<std::uint64_t, 6> pickup_meshes{};  // by pickup kind
  std::uint64_t hidden_item = 0, hidden_key = 0, pad = 0;
  std::uint8_t camera_held = 0;  // 1 while the place holds the camera in its shot
  std::uint8_t voice_counter = 0;
  ScriptPart* script_part() override { return &part; }
};

// The talk's voice lines, by the voice counter.
inline constexpr std::uint32_t VOICES[] = {4174, 4153, 4177, 4172, 4167, 4181, 4176, 4166, 4169, 4178,
                                           4158, 4171, 4156, 4162, 4160, 4163, 4159, 4164, 4154, 4170};

// The place's State, replacing another place's.
State& st(world::World& world);

MapState start_map_state();
void init_world_objects(world::World& world, StepIo& io);
void update_world_objects(world::World& world, StepIo& io);
void event(world::World& world, StepIo& io, std::uint32_t script);

// Sets the talk up once its loads are in.
std::int32_t talk_ready(world::World& world, StepIo& io);
// One frame of a spoken message of the talk.
void say(world::World& world, StepIo& io, std::int32_t message);
// The talk's track work of every frame, for the step the call began with.
void talk_every_frame(world::World& world, std::int32_t step);

inline constexpr PlaceEntry MODULE{.name = "map2_s01",
                                   .start_map_state = start_map_state,
                                   .init_world_objects = init_world_objects,
                                   .update_world_objects = update_world_objects,
                                   .event = event,
                                   .waits_for_loads = shared::waits_for_loads,
                                   .resume = shared::resume};

}  // namespace game::maps::places::map2_s01
