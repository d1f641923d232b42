#pragma once
// The antique shop on the other-world town's road: a cabinet the player pushes
// aside, a pad, a wall piece and two cubes laid out each step, and the shop's
// scenes on the World's scene track: the long talk with Vessa, two scenes of
// the player alone and the vision in the back room, whose rising light value
// drives the place's light change.

#include <array>
#include <cstdint>
#include <span>

#include "game/src/maps/places.hpp"
#include "game/src/maps/script.hpp"

namespace game::maps::places::map4_s01 {

struct State : places::State {
  static constexpr std::uint8_t VARIANT = 13;
  std::array<std::uint64_t, 2> cube_objects{};  // "CUBE90_H", "CUBE9_HI"
  std::uint64_t cube_choice = 0;  // which cube is shown: 0 or 1
  std::uint64_t cabinet_object = 0;  // the first "MOV1_HID": the cabinet that slides
  std::uint64_t back_object = 0;  // the second "MOV1_HID", in the back room
  std::uint64_t pad_object = 0;
  std::uint64_t wall_object = 0;
  std::int32_t cabinet_z = 260839;  // 260839 once pushed, 257010 before
  std::int32_t cabinet_level = 0;  // the scrape's level, 0..4096
  std::int32_t light_value = 0;  // what the light-value hook answers
  std::uint8_t vision_voice = 0;  // the next voice line of the vision's says
  std::uint8_t track_vessa = 0;  // 1 while the track also places Vessa
  std::uint8_t vision_sound = 0;  // 1 while the vision's fire sound plays with falloff
  std::uint8_t vision_mark = 0;  // 1 while the vision marks its frames
};

// The pushed cabinet's z and the one it stands at before.
inline constexpr std::int32_t CABINET_PUSHED = 260839;
inline constexpr std::int32_t CABINET_BEFORE = 257010;

// The shop talk's voice lines, by the track's counter.
inline constexpr std::uint32_t TALK_VOICES[] = {
    4312, 4327, 4333, 4239, 4203, 4323, 4235, 4242, 4314, 4289, 4276, 4258, 4257, 4295, 4326, 4271, 4266,
    4275, 4222, 4225, 4297, 4265, 4189, 4236, 4205, 4340, 4262, 4252, 4204, 4300, 4346, 4329, 4201, 4311,
    4299, 4241, 4310, 4294, 4264, 4293, 4285, 4224, 4219, 4228, 4322, 4318, 4325, 4321, 4302, 4328, 4350,
    4200, 4292, 4283, 4345, 4305, 4291, 4216, 4339, 4338, 4344, 4307, 4183, 4287, 4306, 4208, 4196, 4249,
    4207, 4194, 4238, 4343, 4192, 4349, 4336, 4290, 4195, 4256, 4270, 4248, 4193, 4335, 4246};
inline constexpr std::uint32_t ROOM_VOICES[] = {4195, 4256, 4270, 0};
inline constexpr std::uint32_t SUITE_VOICES[] = {4440, 4439, 0, 0};
inline constexpr std::uint32_t VISION_VOICES[] = {4248, 4193, 4335, 4246};

// The place's State, replacing another place's.
State& st(world::World& world);

MapState start_map_state();
void init_world_objects(world::World& world, StepIo& io);
void update_world_objects(world::World& world, StepIo& io);
// The State's light value; 0 while another place's State is held (none made).
std::int32_t light_value(const world::World& world);
void event(world::World& world, StepIo& io, std::uint32_t script);
// Continues a scene whose loads have come in: false while the place does not
// wait or its loads are not done.
bool resume(world::World& world, StepIo& io);

// The loaded track taken in and the talk set up: the player standing for the
// track, the borders shown, the light standing free; the scene goes on.
void talk_start(world::World& world, StepIo& io);
// The player (and, `with_vessa`, the first character at "VESSA") and the
// camera where the World's track has them at its time.
void follow_track(world::World& world, bool with_vessa);
// The talk's last work: flag 303, the light back on the player, the borders
// gone, and the cast placed a last time while the track runs.
void talk_end_rest(world::World& world, StepIo& io);

// The vision's say with its own voice lines and counter.
void say_vision(world::World& world, StepIo& io, std::int32_t message);
// The vision's light value rises by 12 a unit of the step's delta.
void vision_blend_up(world::World& world);
// Run after every call of the vision: the fire's sound, the cast on the track
// and the light along it.
void vision_tail(world::World& world, StepIo& io);

inline constexpr PlaceEntry MODULE{.name = "map4_s01",
                                   .start_map_state = start_map_state,
                                   .init_world_objects = init_world_objects,
                                   .update_world_objects = update_world_objects,
                                   .light_value = light_value,
                                   .event = event,
                                   .waits_for_loads = script::waits_for_loads,
                                   .resume = resume};

}  // namespace game::maps::places::map4_s01
