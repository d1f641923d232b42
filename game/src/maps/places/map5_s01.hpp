#pragma once
// The sewer exit: a keypad, a sign with the resort's map, a light that
// hovers over the water, and the dial lock of four number wheels whose six
// hook pieces the place shows in a close view.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "game/src/maps/places.hpp"

namespace engine::draw2d { struct Canvas; }
namespace engine::scene { struct Frame; }

namespace game::maps::places::map5_s01 {

// The dial lock's mode and its calls in that mode.
struct DialStep {
  std::uint8_t mode = 0;  // 0 opening, 1 dialling, 2 turning
  std::uint8_t counter = 0;  // calls made in the opening or the turn; 0 while dialling
};

inline constexpr std::size_t LOCK_PIECES = 6;

struct State : places::State {
  static constexpr std::uint8_t VARIANT = 10;
  std::int32_t keypad_picture_asked = 0;  // 1 once the keypad's cursor picture was asked
  std::int32_t keypad_picture_ticket = 0;
  std::uint64_t sign_object = 0, hook_object = 0;  // "RSRMAP_H", "FOOK_HID"
  std::array<std::uint64_t, 6> pickup_meshes{};  // resort::name_common's
  std::uint8_t hooks_drawn = 0;  // bit 0: `hooks_tick` holds the frame the lock last ran (lock_drawn)
  std::int32_t hooks_tick = 0;  // that frame's `clock.ticks` (lock_frame)
  // The chosen wheel, 0 to 3 (dial_cursor): wheel 0 is the lowest and holds
  // the units. Called the dial's mode where the place readies the lock; the
  // lock's own mode is `dial_step.mode`.
  std::int32_t dial_mode = 0;
  std::array<std::uint8_t, 4> dial_seed{};  // the digit set on wheels 0 to 3, each 0 to 7 (dial_digits)
  std::int32_t dial_number = 0;  // d0 + 10 d1 + 100 d2 + 1000 d3
  std::array<std::uint8_t, 4> shown_digits{};  // what each wheel shows at rest
  std::int32_t settled_number = 0;  // the number when the last turn ended
  std::array<std::uint16_t, LOCK_PIECES> hook_angles{};  // 4096ths of a turn (part_angles)
  std::array<std::array<std::int32_t, 3>, LOCK_PIECES> hook_positions{};  // in the close view (part_places)
  DialStep dial_step;  // (dial_mode, dial_counter)
  std::uint8_t hook_light = 0;  // 0..255, the lock's light (lock_brightness)
  std::uint8_t dial_byte = 0;
  std::array<std::uint8_t, 4> code{};  // the last four keypad keys, oldest first; 10 none
  std::array<std::int32_t, 2> cursor{};  // the keypad cursor, 20.12
  std::array<std::int32_t, 3> light_position{};  // the light over the water, world units (light_place)
  std::uint32_t hum_phase = 0;
  std::int32_t track_time = 0;  // on "cutscenes/UFO3", 20.12 keyframes; -1 not running
  std::uint16_t hum_level = 0;  // 0..4080
  std::uint8_t voice_counter = 0;  // voice lines asked during message 18
  std::uint8_t light_placements = 0;  // of the two fixed light placements
};

// The place's State, replacing another place's by a fresh one.
State& st(world::World& world);

// One one-step glowing point at the State's light position, of size
// `size` / 2 and strength `brightness` >> 4, with `mode` as its flags.
void draw_light(world::World& world, std::int32_t size, std::int32_t brightness, std::uint8_t mode);

// The six pieces' places in the close view: the fixed pieces and the wheels
// 106 units apart, wheel 0 lowest.
inline constexpr std::array<std::array<std::int32_t, 3>, LOCK_PIECES> LOCK_PLACES{
    {{0, -52, -8320}, {0, 292, -8320}, {0, 186, -8320}, {0, 80, -8320}, {0, -26, -8320}, {0, -20, -8320}}};
// The angles of the fixed pieces and of digit 0; a digit turns an eighth.
inline constexpr std::uint16_t FIXED_PIECE_ANGLE = 0xD00, DIGIT_0_ANGLE = 0xB00, DIGIT_TURN = 0x200;

// The sounds of choosing a wheel and of turning it.
inline constexpr std::uint32_t CHOOSE_SOUND = 1305, TURN_SOUND = 1589;

// One frame of the dial lock: the pad chooses and turns the wheels (only
// while dialling at event step 5), the wheels turn, the pieces' angles and
// places are kept for the close view, and the markers and the glow disc are
// drawn. Answers the dialled number while dialling, else 0.
std::int16_t dial_lock_frame(world::World& world, engine::draw2d::Canvas& canvas);

// The number the lock opens at: wheel 0 shows 3, wheel 1 7, wheel 2 4.
inline constexpr std::int16_t COMBINATION = 473;
// The lock pieces' meshes, asked to stay loaded while the lock is shown.
inline constexpr std::string_view LOCK_MESHES[LOCK_PIECES] = {
    "meshes/ITEM-FOOK.0", "meshes/ITEM-FOOK.1", "meshes/ITEM-FOOK.2",
    "meshes/ITEM-FOOK.3", "meshes/ITEM-FOOK.4", "meshes/ITEM-FOOK.5"};
// The keypad's keys: 0 to 9, 10 the key left of 0 and 11 the one right of it
// that tries the code; NO_KEY where the code holds none.
inline constexpr std::uint8_t NO_KEY = 10, TRY_KEY = 11;
inline constexpr std::array<std::uint8_t, 4> KEYPAD_CODE{9, 4, 2, 7};
// The light's hum and the voice line of its message.
inline constexpr std::uint32_t HUM = 1467;
inline constexpr std::uint32_t LIGHT_VOICES[] = {4471};
// The track's places lie this far east of the sewer exit's.
inline constexpr std::int32_t TRACK_SHIFT = -81920;

MapState start_map_state();
void init_world_objects(world::World& world, StepIo& io);
void update_world_objects(world::World& world, StepIo& io);
// The lock's six pieces as the things of the frame's item view, only in the
// tick in which the lock ran.
void hand_over(world::World& world, engine::scene::Frame& frame);
void event(world::World& world, StepIo& io, std::uint32_t script);
// One step of taking the pickup of the running event's point (40 to 44).
void common_pickup(world::World& world, StepIo& io);
// The scene track's waiting mark.
bool waits_for_loads(world::World& world);
// Goes on with the dial lock (wait step 1) or the paper map (0) once the
// loads are in; false while the place does not wait or they are not in.
bool resume(world::World& world, StepIo& io);

// The keypad key under the cursor (whole pixels from the picture's centre),
// or none between the keys.
std::optional<std::uint8_t> key_at(std::int32_t x, std::int32_t y);
// The light's move this call for its timer t (the scene's counter / 409):
// (dy, dz) per second, and the fixed placement (y, z) the first call at t
// 25 and 46 makes.
struct LightMove {
  std::int32_t dy = 0, dz = 0;
  std::optional<std::array<std::int32_t, 2>> placed;
  bool done = false;  // past the table: the scene goes on
};
LightMove light_move(std::int32_t t, std::uint8_t placements);

inline constexpr PlaceEntry MODULE{.name = "map5_s01",
                                   .start_map_state = start_map_state,
                                   .init_world_objects = init_world_objects,
                                   .update_world_objects = update_world_objects,
                                   .hand_over = hand_over,
                                   .event = event,
                                   .waits_for_loads = waits_for_loads,
                                   .resume = resume};

}  // namespace game::maps::places::map5_s01
