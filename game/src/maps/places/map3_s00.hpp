#pragma once
// The hospital in fog: its entrance. Its world objects follow the player's
// map cell and the story flags (the trunk by the meeting point, the pad, the
// hospital map and an aid kit), a sound by chance in one corner, and its
// events: a message, the locked door, the aid kit, the hospital map and the
// talk with the Drossler along the cutscene track "cutscenes/HP1F03".

#include <array>
#include <cstdint>

#include "game/src/maps/places.hpp"
#include "game/src/maps/shared.hpp"

namespace game::maps::places::map3_s00 {

// The State's objects, in the order their names are registered.
enum Object : std::size_t { TRUNK, BIRD, BIRD_2, PAD, MAP, MAP_TAKEN, AID_KIT, OBJECT_COUNT };

struct State : places::State {
  static constexpr std::uint8_t VARIANT = 31;
  ScriptPart part;  // its timer is the talk's track time
  std::array<std::uint64_t, OBJECT_COUNT> objects{};
  std::uint8_t voice_line = 0;  // the talk's next voice line
  ScriptPart* script_part() override { return &part; }
};

// The talk's voice lines, by `voice_line`.
inline constexpr std::uint32_t VOICES[] = {4348, 4351, 4301, 4282, 4211, 4234, 4332, 4214, 4251, 4296, 4188,
                                           4261, 4233, 4237, 4288, 4232, 4277, 4210, 4309, 4263, 4298, 4231,
                                           4260, 4199, 4313, 4259, 4278, 4191, 4281, 4286, 4254, 4274};

// The sound that plays by chance in the corner by the pad.
inline constexpr std::uint32_t CHANCE_SOUND = 1492;

// The place's State, replacing another place's.
State& st(world::World& world);

MapState start_map_state();
void init_world_objects(world::World& world, StepIo& io);
void update_world_objects(world::World& world, StepIo& io);
void event(world::World& world, StepIo& io, std::uint32_t script);

// Event 4: one step of the talk with the Drossler.
void talk(world::World& world, StepIo& io);
// The hospital map's question once its picture is in.
std::int32_t ask_about_map(world::World& world, StepIo& io);
// One frame of a spoken message of the talk.
void say(world::World& world, StepIo& io, std::int32_t message);
// The talk set up once its track is in: the Drossler spawned, the borders
// shown, blood laid and the weapon put away; the talk goes on.
std::int32_t track_read(world::World& world, StepIo& io);
// The player, the Drossler and the camera where the track has them.
void place_by_track(world::World& world);
// The track time grows by `rate` (Q12 frames a second) up to `limit`; true
// when the sum went past it.
bool run_timeline(world::World& world, std::int32_t rate, std::int32_t limit);

inline constexpr PlaceEntry MODULE{.name = "map3_s00",
                                   .start_map_state = start_map_state,
                                   .init_world_objects = init_world_objects,
                                   .update_world_objects = update_world_objects,
                                   .event = event,
                                   .waits_for_loads = shared::waits_for_loads,
                                   .resume = shared::resume};

}  // namespace game::maps::places::map3_s00
