#pragma once
// The other-world hospital of the last area: rooms with keys and pictures, a
// stone and a door that move in scenes, an elevator of six door leaves, three
// picture panels, a keypad and a panel of marks, a ghost child who walks off
// and fades, and the scenes with Teyl on the place's own cutscene tracks.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "game/src/maps/pickups.hpp"
#include "game/src/maps/places.hpp"
#include "game/src/maps/places/map7_s00.hpp"
#include "game/src/maps/script.hpp"
#include "game/src/records/anims.hpp"

namespace engine::loads { class Loads; }

namespace game::maps::places::map7_s01 {

// A place and angles an object of the place stands at.
struct Placed {
  std::array<std::int32_t, 3> at{};
  std::array<std::int16_t, 3> angles{};
  friend bool operator==(const Placed&, const Placed&) = default;
};

inline constexpr std::uint8_t NOT_WAITING = 255;

// The registered objects, by their index in `State::objects`. STONE1_H has
// no slot of its own: the stone slot holds it, or STONE2_H's or STONE3_H's.
enum Object : std::size_t {
  DIARY, PAD, KAIGAR, KAIGAR2, KAIGAL, KAIGAL2, KEY_6, GOFU, KEY_8, PENCHI, DRIVER, ZUKAN, SCRAP, KEY_13,
  FUTA1, FUTA2, KEY1, KEY2, CAMERA, STONE2, STONE3, DOOR, RING, GOFU_B, KEYX1, KEYX2, ANA, STONE_HI, WINDOW,
  KUBOMI, DR1L, DR1R, DR3L, DR3R, DR2L, DR2R, AIDKIT, DRINK, AMPULE, BULLET, SHELL, SHOT, STONE_SLOT,
  OBJECT_COUNT
};

struct State : places::State {
  static constexpr std::uint8_t VARIANT = 20;
  std::optional<script::Requested> track_request;  // a cutscene record asked for, not yet taken
  places::ScriptPart script;  // its six door words are the elevator leaves' z
  std::optional<records::anims::Cutscene> track;
  std::optional<std::uint32_t> cursor_picture;  // the panel cursor's ticket once asked
  std::array<std::int16_t, 4> countdowns{};  // script 15's sounds
  std::array<std::int32_t, 2> cursor{};  // Q12 pixels from the picture's centre
  std::uint64_t message_index = 0;  // script 29's run of messages
  std::array<std::uint64_t, OBJECT_COUNT> objects{};
  std::int32_t track_time = 0;  // Q12 frames; -1 no track runs
  Placed door_place;  // DOOR_HID's
  std::int32_t chosen_square = 0;  // 1 to 9, 0 none
  std::int32_t panel = 0;  // the picture panel in use
  Placed stone_place;
  std::array<std::int16_t, 2> door_speeds{};  // script 45's elevator doors
  std::array<std::int32_t, 3> elevator_place{};  // x and y of the elevator's leaves
  std::uint32_t sound_1646_countdown = 0;  // Q12 seconds
  std::array<std::int32_t, 2> door_cursor{};  // the door panel's cursor
  std::uint32_t door_marks = 0;  // 27 bits
  std::uint16_t stone_speed = 0;  // the rolling stone's fall speed
  std::uint16_t sound_1656_countdown = 0;
  std::uint16_t sound_1653_countdown = 0;
  std::int16_t ghost_fade = 0;
  std::uint8_t door_follows_track = 0;
  std::uint8_t waiting_step = NOT_WAITING;  // the resume step of a load wait
  std::uint8_t voice_count = 0;  // the next voice line of `say`
  std::uint8_t sound_1661_count = 0;
  std::array<std::uint8_t, 5> keypad_keys{};  // the keypad's history, oldest first

  ScriptPart* script_part() override { return &script; }
};

// The voice lines of `say`, in order of request.
inline constexpr std::uint32_t VOICES[] = {4690, 4677, 4686, 4670, 4669, 4685,
                                           4679, 4689, 4672, 4673, 4682, 4671};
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
// Sets the resume step and polls the loads; true (the step cleared again)
// once they are in.
bool wait_for_loads(world::World& world, StepIo& io, std::uint8_t step);

// The common pickup of trigger area `area` (170 to 177).
pickups::Common common_pickup(const world::World& world, std::int32_t area);

// ---- the track scenes' pieces ----

// Takes a requested cutscene into the track; nothing when none was asked.
void take_track(world::World& world, engine::loads::Loads& loads);
// The player, or the first character, at the track's "HERO" or `name` at a
// time; at the origin with zero angles without a track or such a character.
void set_corve_on_track(world::World& world, std::int32_t time);
void set_first_on_track(world::World& world, std::string_view name, std::int32_t time);
void camera_along_track(world::World& world, std::int32_t time);
// The player, Teyl and the camera at the track time, while it runs.
void place_by_track(world::World& world);
// A spoken message with the place's voice lines by the State's counter.
void say(world::World& world, StepIo& io, std::int32_t message);
// Teyl's track taken in and her scene set up; the event step moves on and the
// song's crossfade starts.
void teyl_tracks_in(world::World& world, StepIo& io);
// Teyl's scene closed: play goes on, Teyl is taken out, the voices stop.
void teyl_end_after(world::World& world, StepIo& io);
// The bloody scene's start once its track is in: bloody Teyl beside the
// player; the event step moves on.
void bloody_begins(world::World& world, StepIo& io);
// One frame of the bloody scene, and its end.
void bloody_tail(world::World& world);
void bloody_end(world::World& world);

// The drive's start once its track is in: the player posed on it, the
// screen fading in; the event step moves on.
void drive_begins(world::World& world, StepIo& io);

// ---- the panels' pieces ----

void ask_cursor_picture(world::World& world, engine::loads::Loads& loads);
// The load wait of the panel scene (resume step 8).
bool begin_wait(world::World& world, StepIo& io);
// Moves the panel cursor by pad 0 within `range` pixels, counts the play time
// and draws the cursor.
void move_and_draw_cursor(world::World& world, StepIo& io, std::int32_t range);
// The panel picture shown and faded in; `step` below 8 on its first call.
void panel_picture_rest(world::World& world, StepIo& io, std::int32_t step);
// The confirm at a panel: the square under the cursor is chosen and kept.
void choose_square(world::World& world, StepIo& io);
std::array<std::int32_t, 2>& square_door_of(world::World& world);
// The player at the door's map cell, its chunks asked for.
void put_corve_at_door(world::World& world, engine::loads::Loads& loads);

// The scenes of the event routine, one frame each.
void three_sounds(world::World& world, StepIo& io);      // 15
void glass_pane(world::World& world, StepIo& io);        // 18
void keypad(world::World& world, StepIo& io);            // 25
void nurse_talk(world::World& world, StepIo& io);        // 27
void bloody_talk(world::World& world, StepIo& io);       // 28
void message_run(world::World& world, StepIo& io);       // 29
void picture_panel(world::World& world, StepIo& io);     // 30
void drive_track(world::World& world, StepIo& io);       // 35
void ghost_child(world::World& world, StepIo& io);       // 37
void picture_and_item(world::World& world, StepIo& io);  // 39
void door_panel(world::World& world, StepIo& io);        // 40
void four_messages(world::World& world, StepIo& io);     // 41
void elevator_doors(world::World& world, StepIo& io);    // 45

inline constexpr PlaceEntry MODULE{.name = "map7_s01",
                                   .start_map_state = start_map_state,
                                   .init_world_objects = init_world_objects,
                                   .update_world_objects = update_world_objects,
                                   .room_entry = spawn_npcs,
                                   .room_music = map7_s00::room_music,  // the last area's music
                                   .event = event,
                                   .waits_for_loads = waits_for_loads,
                                   .resume = resume_after_loads};

}  // namespace game::maps::places::map7_s01
