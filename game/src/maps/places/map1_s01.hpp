#pragma once
// The school wing: a locker whose door bangs by itself until its scene has
// run (the cat jumps out of it along the cutscene track "cutscenes/LOCKER"),
// hands on a wall that steam clears, a lid and the silver symbol hanging over
// a keyboard whose code lets it fall, an acid stain, a one-time sound and
// five pickups.

#include <array>
#include <cstdint>

#include "game/src/maps/places.hpp"
#include "game/src/maps/shared.hpp"

namespace game::maps::places::map1_s01 {

// The State's objects, in the order their names are registered.
enum Object : std::size_t {
  LOCKER_DOOR_1, LOCKER_DOOR_2, LOCKER, HANDS, HANDS_CLEARED, PANEL, ACID, LID_1, LID_2, SILVER,
  OBJECT_COUNT
};

struct State : places::State {
  static constexpr std::uint8_t VARIANT = 23;
  // Its timer is the locker scene's track time (Q12 frames); -1: no track followed.
  ScriptPart part = [] {
    ScriptPart p;
    p.timer = -1;
    return p;
  }();
  std::array<std::uint64_t, 6> pickup_meshes{};
  std::array<std::uint64_t, OBJECT_COUNT> objects{};
  std::array<std::int32_t, 3> symbol_position{};
  std::int32_t fall_speed = 0;  // the falling symbol's downward speed
  std::array<std::int32_t, 2> cursor{};  // the keyboard's cursor, Q12 pixels from the picture's centre
  std::int32_t code_progress = 0;  // keys of the code pressed so far
  std::int32_t door_swing = 0;  // the locker door's speed; 0 at rest
  // The symbol's angles: the low word the first (the swing's phase), the
  // high word the heading; then the third.
  std::uint32_t symbol_rotation = 0;
  std::uint16_t symbol_third = 0;
  std::uint16_t door_angle = 0;  // the locker door's turn, read as signed
  std::uint8_t skipped_early = 0;  // the locker scene was skipped before the weapon went
  ScriptPart* script_part() override { return &part; }
};

// The cat's kind.
inline constexpr std::int32_t CAT = 29;

// The place's State, replacing another place's.
State& st(world::World& world);

MapState start_map_state();
void init_world_objects(world::World& world, StepIo& io);
void update_world_objects(world::World& world, StepIo& io);
// Room entry: the creatures the story has let in.
void set_enemy_spawns(world::World& world, StepIo& io);
void event(world::World& world, StepIo& io, std::uint32_t script);

// The silver symbol's two lay-outs: hanging, and on the floor once fallen.
void symbol_hangs(State& s);
void symbol_on_floor(State& s);

// The keyboard (script 9), one step a call.
void keyboard(world::World& world, StepIo& io);
// The key under a cursor point, in pixels from the picture's centre.
std::int32_t key_at(std::int32_t x, std::int32_t y);

// The locker scene (script 13), one step a call.
void locker_scene(world::World& world, StepIo& io);
// The player, the cat and the camera along the track at the track time, and
// the locker door by it; run at the end of each call of the scene.
void locker_scene_follows_track(world::World& world);
// Spawns the cat once the loads are done, then goes on with the track.
std::int32_t spawn_cat(world::World& world, StepIo& io);
// The track time grows at `rate` (Q12 frames a second) up to `to`, moving the
// scene on when it gets there; it is never below `from`.
void advance_from(world::World& world, std::int32_t rate, std::int32_t from, std::int32_t to);

inline constexpr PlaceEntry MODULE{.name = "map1_s01",
                                   .start_map_state = start_map_state,
                                   .init_world_objects = init_world_objects,
                                   .update_world_objects = update_world_objects,
                                   .room_entry = set_enemy_spawns,
                                   .event = event,
                                   .waits_for_loads = shared::waits_for_loads,
                                   .resume = shared::resume};

}  // namespace game::maps::places::map1_s01
