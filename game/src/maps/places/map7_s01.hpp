#pragma once
// The other-world hospital of the last area: rooms with keys and pictures, a
// stone and a door that move in scenes, an elevator of six door leaves, three
// picture panels, a keypad and a panel of marks, a ghost child who walks off
// and fades, and the scenes with Teyl on the place's own cutscene tracks.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "game/src/maps/music.hpp"
#include "game/src/maps/pickups.hpp"
#include "game/src/maps/places.hpp"
#include "game/src/maps/places/hospital.hpp"

namespace engine::loads { class Loads; }

namespace game::maps::places::map7_s01 {

using hospital::NOT_WAITING;
using hospital::Placed;

// The registered objects, by their index in `State::objects`. STONE1_H has
// no slot of its own: the stone slot holds it, or STONE2_H's or STONE3_H's.
enum Object : std::size_t {
  DIARY, PAD, KAIGAR, KAIGAR2, KAIGAL, KAIGAL2, KEY_6, GOFU, KEY_8, PENCHI, DRIVER, ZUKAN, SCRAP, KEY_13,
  FUTA1, FUTA2, KEY1, KEY2, CAMERA, STONE2, STONE3, DOOR, RING, GOFU_B, KEYX1, KEYX2, ANA, STONE_HI, WINDOW,
  KUBOMI, DR1L, DR1R, DR3L, DR3R, DR2L, DR2R, AIDKIT, DRINK, AMPULE, BULLET, SHELL, SHOT, STONE_SLOT,
  OBJECT_COUNT
};

// The scenes' fields are the hospital's (its cursor, panel, track, door and
// keypad among them); these are this floor's own.
struct State : places::State, hospital::Scenes {
  static constexpr std::uint8_t VARIANT = 20;
  places::ScriptPart script;  // its six door words are the elevator leaves' z
  std::array<std::int16_t, 4> countdowns{};  // script 15's sounds
  std::array<std::uint64_t, OBJECT_COUNT> objects{};
  Placed stone_place;
  std::array<std::int16_t, 2> door_speeds{};  // script 45's elevator doors
  std::array<std::int32_t, 3> elevator_place{};  // x and y of the elevator's leaves
  std::uint32_t sound_1646_countdown = 0;  // Q12 seconds
  std::uint16_t stone_speed = 0;  // the rolling stone's fall speed
  std::int16_t ghost_fade = 0;
  std::uint8_t sound_1661_count = 0;

  ScriptPart* script_part() override { return &script; }
};

// The picture panels' solution: panel 1, panel 5, the third panel.
inline constexpr std::array<std::int32_t, 3> SOLUTION{2, 9, 7};

inline constexpr std::int32_t GHOST_CHILD = 35;

// The place's State, replacing another place's.
State& st(world::World& world);

// The map cell of a coordinate: from 1 above 0, from -1 at 0 and below.
constexpr std::int32_t cell(std::int32_t v) { return v / 163840 + (v > 0 ? 1 : -1); }

MapState start_map_state();
void init_world_objects(world::World& world, StepIo& io);
void update_world_objects(world::World& world, StepIo& io);
// The room entry: the one model the place needs, and the spawn overrides.
void spawn_npcs(world::World& world, StepIo& io);
void event(world::World& world, StepIo& io, std::uint32_t script);
// A load wait under way; makes no State.
bool waits_for_loads(world::World& world);
bool resume_after_loads(world::World& world, StepIo& io);

// The floor as the hospital's shared scenes reach it.
extern const hospital::Floor FLOOR;

// The common pickup of trigger area `area` (170 to 177).
pickups::Common common_pickup(const world::World& world, std::int32_t area);

// The panel scene's load wait (resume step 8).
bool begin_wait(world::World& world, StepIo& io);
// The panel picture shown and faded in; `step` below 8 on its first call.
void panel_picture_rest(world::World& world, StepIo& io, std::int32_t step);
// The switch panel's cursor.
std::array<std::int32_t, 2>& square_door_of(world::World& world);

// The scenes of the event routine that are this floor's own, one frame each.
void three_sounds(world::World& world, StepIo& io);      // 15
void glass_pane(world::World& world, StepIo& io);        // 18
void picture_panel(world::World& world, StepIo& io);     // 30
void ghost_child(world::World& world, StepIo& io);       // 37
void elevator_doors(world::World& world, StepIo& io);    // 45

inline constexpr PlaceEntry MODULE{.name = "map7_s01",
                                   .start_map_state = start_map_state,
                                   .init_world_objects = init_world_objects,
                                   .update_world_objects = update_world_objects,
                                   .room_entry = spawn_npcs,
                                   .room_music = music::last_area,
                                   .event = event,
                                   .waits_for_loads = waits_for_loads,
                                   .resume = resume_after_loads};

}  // namespace game::maps::places::map7_s01
