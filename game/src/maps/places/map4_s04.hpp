#pragma once
// The other-world hospital's room where the player meets Teyl twice: a pad
// and a chair shown by the player's cell, and the two talks on the World's
// scene track, "cutscenes/HSPTL4" and "cutscenes/HSPTL5"; a message and the
// locked door besides.

#include <cstdint>

#include "game/src/maps/places.hpp"
#include "game/src/maps/script.hpp"

namespace game::maps::places::map4_s04 {

struct State : places::State {
  static constexpr std::uint8_t VARIANT = 16;
  std::uint64_t pad_object = 0;  // "PAD_NEAR"
  std::uint64_t chair_object = 0;  // "ISU_HIDE"
  std::int32_t chair_z = 0;  // moved by the first talk
  std::uint8_t track_teyl = 0;  // 1 while the track also places Teyl
  std::uint8_t pose_given = 0;  // 1 once the second talk has posed the player
};

inline constexpr std::int32_t TEYL = 32;

// The two talks' voice lines, by the track's counter.
inline constexpr std::uint32_t FIRST_VOICES[] = {4411, 4438, 4442, 4426, 4405, 4441, 4360, 4434, 4404, 4392, 4359,
                                                 4390, 4403, 4370, 4353, 4356, 4397, 4374, 4407, 4389, 4380, 4363,
                                                 4358, 4354, 4365, 4372, 4369, 4364, 4420, 4355, 4357, 4414, 4362};
inline constexpr std::uint32_t SECOND_VOICES[] = {4461, 4450, 4375, 4421, 4449, 4401, 4406, 4452, 4433, 4459, 4447,
                                                  4416, 4471, 4413, 4427, 4383, 4409, 4466, 4428, 4402, 4419, 4432,
                                                  4451, 4381, 4453, 4418, 4393, 4378, 4388, 4398, 4417, 4463};

// The chair's z once the first talk has set it down.
inline constexpr std::int32_t CHAIR_SET = 577536;

// The place's State, replacing another place's.
State& st(world::World& world);

MapState start_map_state();
void init_world_objects(world::World& world, StepIo& io);
// The pad in cell 3, the chair in cell 2 between story flags 337 and 338.
void update_world_objects(world::World& world, StepIo& io);
void event(world::World& world, StepIo& io, std::uint32_t script);
// Continues a talk whose loads have come in by the track's wait step: false
// while the place does not wait or its loads are not done.
bool resume(world::World& world, StepIo& io);

// Teyl alone among the kinds' models (asked again), spawned at (x, z).
void bring_teyl(world::World& world, StepIo& io, std::int32_t x, std::int32_t z);
// The talks' starts once their tracks are in: the scene goes on.
void first_start(world::World& world, StepIo& io);
void second_start(world::World& world, StepIo& io);
// The player, the camera and (`with_teyl`) the first character where the
// track has them at its time, while the time is 0 or more.
void follow_track(world::World& world, bool with_teyl);

inline constexpr PlaceEntry MODULE{.name = "map4_s04",
                                   .start_map_state = start_map_state,
                                   .init_world_objects = init_world_objects,
                                   .update_world_objects = update_world_objects,
                                   .event = event,
                                   .waits_for_loads = script::waits_for_loads,
                                   .resume = resume};

}  // namespace game::maps::places::map4_s04
