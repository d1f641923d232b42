#pragma once
// The cafe where the story begins: the player wakes, the policewoman Vessa
// talks to him and leaves, he takes a knife, a flashlight, a radio and the
// town map, and the flying creature flies past and later breaks in through
// the window. The place keeps its own cutscene track and track time.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "game/src/maps/pickups.hpp"
#include "game/src/maps/places.hpp"
#include "game/src/maps/script.hpp"
#include "game/src/records/anims.hpp"

namespace engine::loads { class Loads; }

namespace game::maps::places::map0_s01 {

inline constexpr std::uint8_t NO_LOAD_JOB = 255;

struct State : places::State {
  static constexpr std::uint8_t VARIANT = 2;
  std::optional<script::Requested> requested;
  std::optional<records::anims::Cutscene> track;
  // "IN_BLD1_", "IN1_HIDE", "BRK_BLD1", "BRK_GLS1", "BRK_GLS2", "OUT1_HID",
  // "OUT_BLD_", "KNIFE_HI", "FLASH_HI", "MAP_HIDE", "RADIO_HI".
  std::array<std::uint64_t, 11> scenery{};
  std::array<std::uint64_t, 6> pickup_meshes{};  // by pickup kind
  std::int32_t track_time = -1;  // 20.12 frames; negative: no track scene runs
  std::array<std::int32_t, 6> camera{};  // the place and aim point last given to the camera
  std::int16_t still_wait = 0;  // how long the player stood at the town map's spot
  std::uint8_t vessa_shown = 0;
  std::uint8_t creature_pending = 0;  // the creature's model asked, not yet spawned
  std::uint8_t load_job = NO_LOAD_JOB;  // what `after_loads` does once the loads are in
  std::uint8_t voice_counter = 0;
  std::uint8_t vessa_actions = 0;  // Vessa's closing actions of the talk started
  std::uint8_t radio_level = 0;
};

// The voice lines of the scenes.
inline constexpr std::uint32_t TALK_VOICES[] = {
    4127, 4130, 4097, 4136, 4099, 4112, 4105, 4125, 4123, 4144, 4121, 4104, 4143, 4147, 4117,
    4129, 4120, 4103, 4135, 4134, 4142, 4148, 4140, 4141, 4111, 4106, 4118, 4146, 4114, 4139,
    4122, 4102, 4116, 4137, 4128, 4107, 4133, 4110, 4115, 4113, 4145, 4124, 4098};
inline constexpr std::uint32_t WINDOW_VOICES[] = {4138, 4100};
inline constexpr std::uint32_t RADIO_VOICES[] = {4101};

// The place's State, replacing another place's.
State& st(world::World& world);

MapState start_map_state();
void init_world_objects(world::World& world, StepIo& io);
void update_world_objects(world::World& world, StepIo& io);
void room_music(world::World& world, std::int32_t first);
void event(world::World& world, StepIo& io, std::uint32_t script);
// A load wait of the scenes under way; makes no State.
bool waits_for_loads(world::World& world);
bool resume_after_loads(world::World& world, StepIo& io);

// The track routines, on the State's own track and time.
void read_track(world::World& world, engine::loads::Loads& loads);
void take_track(world::World& world, engine::loads::Loads& loads);
void place_by_track(world::World& world);
void camera_along_track(world::World& world, std::int32_t time);
void place_corve(world::World& world, std::int32_t time);
void place_first(world::World& world, std::string_view name, std::int32_t time);
// The talk's ramp of the track time.
void advance(world::World& world);

// Waits for the loads, then runs the State's load job; answers the poll (0
// while waiting).
std::int32_t after_loads(world::World& world, StepIo& io);
// One frame of a spoken message with voice lines from `voices` by the
// State's counter.
void say(world::World& world, StepIo& io, std::int32_t message, std::span<const std::uint32_t> voices);
// Keeps only the player's model and asks for the flying creature's.
void load_alone(world::World& world, engine::loads::Loads& loads);

// The common pickup of pickup number `number` (13 and 14).
pickups::Common common_pickup(const world::World& world, std::int32_t number);

// The scenes: the talk (3), the creature breaking in (5), the town map (8)
// and the radio switched off (11), one frame each.
void talk(world::World& world, StepIo& io);
void window(world::World& world, StepIo& io);
void town_map(world::World& world, StepIo& io);
void radio_off(world::World& world, StepIo& io);

inline constexpr PlaceEntry MODULE{.name = "map0_s01",
                                   .start_map_state = start_map_state,
                                   .init_world_objects = init_world_objects,
                                   .update_world_objects = update_world_objects,
                                   .room_music = room_music,
                                   .event = event,
                                   .waits_for_loads = waits_for_loads,
                                   .resume = resume_after_loads};

}  // namespace game::maps::places::map0_s01
