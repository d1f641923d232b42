#pragma once
// The hospital in fog where Quarra is met: the pad's corner with the
// hospital map and an aid kit, and the key Quarra leaves. Its events: a
// message, the locked door, the aid kit, the talk with Quarra along
// "cutscenes/HSPTL2", the hospital map, the key and a picture with a sound.

#include <array>
#include <cstdint>

#include "game/src/maps/places.hpp"
#include "game/src/maps/shared.hpp"

namespace game::maps::places::map3_s06 {

// The State's objects, in the order their names are registered.
enum Object : std::size_t { PAD, MAP, MAP_TAKEN, KEY, AID_KIT, OBJECT_COUNT };

struct State : places::State {
  static constexpr std::uint8_t VARIANT = 37;
  ScriptPart part;  // its timer is the talk's track time
  std::array<std::uint64_t, OBJECT_COUNT> objects{};
  std::int16_t ambience_wait = 0;  // Q12 seconds waited once the ambience is back
  std::uint8_t quarra_on_track = 0;  // 1 while Quarra is placed from the track
  std::uint8_t voice_index = 0;  // the talk's next voice line
  std::uint8_t door_sounds = 0;  // how many of a step's timed door sounds have played
  ScriptPart* script_part() override { return &part; }
};

// The talk's voice lines, by `voice_index`.
inline constexpr std::uint32_t VOICES[] = {4319, 4279, 4341, 4227, 4267, 4330, 4212, 4184, 4223, 4215,
                                           4226, 4185, 4182, 4186, 4229, 4337, 4218, 4243, 4315};
inline constexpr std::int32_t QUARRA = 30;

// The place's State, replacing another place's.
State& st(world::World& world);

MapState start_map_state();
void init_world_objects(world::World& world, StepIo& io);
void update_world_objects(world::World& world, StepIo& io);
void event(world::World& world, StepIo& io, std::uint32_t script);

// Event 4: one step of the talk with Quarra.
void talk(world::World& world, StepIo& io);
// The hospital map's question once its picture is in.
std::int32_t ask_about_map(world::World& world, StepIo& io);

// The talk with Quarra: its continuations once the track and once her model
// are in, one voiced message, the player, Quarra and the camera from the
// track, and a door sound of a step played once its time has come (true when
// it played).
std::int32_t track_read(world::World& world, StepIo& io);
std::int32_t quarra_loaded(world::World& world, StepIo& io);
void say(world::World& world, StepIo& io, std::int32_t message);
void place_by_track(world::World& world);
bool door_sound_after(world::World& world, std::int32_t threshold, std::uint8_t order, std::uint32_t sound);

inline constexpr PlaceEntry MODULE{.name = "map3_s06",
                                   .start_map_state = start_map_state,
                                   .init_world_objects = init_world_objects,
                                   .update_world_objects = update_world_objects,
                                   .event = event,
                                   .waits_for_loads = shared::waits_for_loads,
                                   .resume = shared::resume};

}  // namespace game::maps::places::map3_s06
