#pragma once
// The other-world hospital's upper floors, the last building before the last
// place: a sword room with a chain and four doors, sixteen beans that fall in
// a scene, a hum machine, a box room, three picture panels with the closing
// drop, three switch panels, a keypad, an elevator of six door leaves, and
// the scenes with Teyl, the bloody Teyl, the Sanguel, the hidden room, the
// hallway, the ghost child and the drive on the place's own cutscene tracks.

#include <array>
#include <cstdint>
#include <optional>

#include "game/src/maps/music.hpp"
#include "game/src/maps/places.hpp"
#include "game/src/maps/places/hospital.hpp"

namespace engine::loads { class Loads; }

namespace game::maps::places::map7_s02 {

using hospital::NOT_WAITING;
using hospital::Placed;
using hospital::Point;

// The objects of `State::objects`, in their order of registration.
enum Object : std::size_t {
  REF1, REF2, DOR1, DOR2, DOR3, DOR4, CHAIN_DOWN, CHAIN_UP, SWORD, FUTA1, FUTA2, KEY, DOOR, BED, COVER,
  OBJECT_COUNT
};

inline constexpr std::size_t FLAG_OBJECTS = 30, BEANS = 16;

// One of the beans that fall in script 11: where it lies, how its object is
// turned, and the heading and speed it falls away with.
struct Bean {
  Point at{};
  std::array<std::int16_t, 3> angles{};
  std::uint16_t heading = 0;
  std::int16_t speed = 0;
  friend bool operator==(const Bean&, const Bean&) = default;
};

// The scenes' fields are the hospital's (the track, cursor, panel, door and
// keypad among them; the eight-message scene's page is its message index);
// these are this floor's own.
struct State : places::State, hospital::Scenes {
  static constexpr std::uint8_t VARIANT = 21;
  places::ScriptPart script;  // its six door words are the elevator leaves' z
  std::array<std::uint64_t, FLAG_OBJECTS> flag_objects{};
  std::array<std::uint64_t, 6> pickup_objects{};
  std::array<std::uint64_t, OBJECT_COUNT> objects{};
  std::array<std::uint64_t, BEANS> bean_objects{};
  std::array<std::uint64_t, 6> door_leaf_objects{};
  std::array<std::int16_t, 4> door_angles{};  // y of DOR1_HID .. DOR4_HID
  Placed drop;  // the closing drop; its turn in angles[2]
  std::uint16_t drop_speed = 0;
  std::array<Bean, BEANS> beans{};
  std::int32_t placed_slot = 0;  // script 44's place being filled
  std::int32_t bean_fall_speed = 0;
  std::array<std::int16_t, 2> chain_countdowns{};  // Q12 seconds
  std::int16_t bean_sound_countdown = 0;
  std::uint16_t sound_1666_countdown = 0;
  std::uint16_t bed_glow = 0;
  std::uint8_t hum_state = 0;  // 1 while the machine room's hum plays

  State() {
    track_time = -1;
    keypad_keys.fill(26);
    script.doors.fill(-249446);
    door_place = {{747621, 0, -434438}, {0, 0, 0}};
  }
  ScriptPart* script_part() override { return &script; }
};

// The picture panels' solution: panel 1, panel 5, the third panel.
inline constexpr std::array<std::int32_t, 3> SOLUTION{6, 3, 8};
// The sound of a chosen square and of the drop (one that plays nothing).
inline constexpr std::uint16_t SQUARE_SOUND = 1280;

// The place's State, replacing another place's.
State& st(world::World& world);

// The floor as the hospital's shared scenes reach it.
extern const hospital::Floor FLOOR;

// The objects shown by story flags, one area each.
extern const std::array<objects::ByFlag, FLAG_OBJECTS> BY_FLAG;

MapState start_map_state();
void init_world_objects(world::World& world, StepIo& io);
void update_world_objects(world::World& world, StepIo& io);
// The room entry: the Dimmet's model and the spawn overrides.
void spawn_npcs(world::World& world, StepIo& io);
void event(world::World& world, StepIo& io, std::uint32_t script);
// A load wait under way; makes no State.
bool waits_for_loads(world::World& world);

// The picture cursor moved by pad 0 within `range` pixels and drawn.
void move_and_draw_cursor(world::World& world, StepIo& io, std::int32_t range);
// The confirm at a picture panel: a square chosen and kept; the scene goes
// to step 10 once the three panels hold 6-3-8.
void choose_square(world::World& world, StepIo& io);
// One frame of chain 0 (`which` false) or chain 1.
void chain_rattle(world::World& world, bool which);

// Both of the player's body halves held (0) or running (1).
void halves_run(world::World& world, std::uint8_t run);

// The scenes of the event routine that are this floor's own, one frame each.
void radio_picture(world::World& world, StepIo& io);   // 8
void ghost_child(world::World& world, StepIo& io);     // 9
void beans_fall(world::World& world, StepIo& io);      // 11
void item_81(world::World& world, StepIo& io);         // 12
void chain_pictures(world::World& world, StepIo& io);  // 14
void chain_again(world::World& world, StepIo& io);     // 15
void kitchen(world::World& world, StepIo& io);         // 16, ending in GameOver
void look_out(world::World& world, StepIo& io);        // 17
void hallway(world::World& world, StepIo& io);         // 22
void five_places(world::World& world, StepIo& io);     // 44

// The common pickup of trigger area `area` (212 to 219).
pickups::Common common_pickup(const world::World& world, std::int32_t area);

}  // namespace game::maps::places::map7_s02

namespace game::maps::places::map7_s02::scenes {

// ---- the track pieces ----

void take_track(world::World& world, engine::loads::Loads& loads);
void place_corve(world::World& world, std::int32_t time);
void camera_along_track(world::World& world, std::int32_t time);
// The flashlight at the track's "LIGH" aimed at its "L_IN".
void light_along_track(world::World& world);
// A spoken message with the voice lines of `voices`.
void say(world::World& world, StepIo& io, std::int32_t message, std::span<const std::uint32_t> voices);
// The camera's look point glides from `base` toward `base + offset` (metres)
// over `duration` seconds on track counters 3 to 5; `named` marks the
// camera's source as the look's own.
void look_by_tweens(world::World& world, const std::array<float, 3>& offset, const std::array<float, 3>& base,
                    bool named, float duration);

// Teyl on "cutscenes/NURSE1".
void teyl_reads_in(world::World& world, StepIo& io);
void teyl_model_in(world::World& world);
void teyl_rest(world::World& world);
// The bloody Teyl on "cutscenes/NURSE2".
void bloody_teyl_rest(world::World& world);
void bloody_teyl_finish(world::World& world);
// The Sanguel on "cutscenes/KITCHEN1".
void sanguel_model_in(world::World& world, StepIo& io);
void sanguel_rest(world::World& world);
// The hidden room on "cutscenes/HIDDEN1".
void hidden_read_in(world::World& world, engine::loads::Loads& loads);
void hidden_models_in(world::World& world);
void hidden_rest(world::World& world);
// The hallway on "cutscenes/HALLWAY".
void hallway_read_in(world::World& world, engine::loads::Loads& loads);
void hallway_models_in(world::World& world, StepIo& io);
void hallway_rest(world::World& world);

bool resume_after_loads(world::World& world, StepIo& io);

}  // namespace game::maps::places::map7_s02::scenes

namespace game::maps::places::map7_s02 {

inline constexpr PlaceEntry MODULE{.name = "map7_s02",
                                   .start_map_state = start_map_state,
                                   .init_world_objects = init_world_objects,
                                   .update_world_objects = update_world_objects,
                                   .room_entry = spawn_npcs,
                                   .room_music = music::last_area,
                                   .event = event,
                                   .waits_for_loads = waits_for_loads,
                                   .resume = scenes::resume_after_loads};

}  // namespace game::maps::places::map7_s02
