#pragma once
// The other-world town's yard of the Tendrak: a pad corner with three
// pickups, a fence that tips over and drops once the way is opened, a far
// yard that opens when the Tendrak is gone, and a room of ten television
// screens that switch on, run a sequence of shows and then change channel at
// random, humming while the player is there. Its scenes raise the Tendrak,
// end it, switch the screens on and send the Tendrak back under ground.

#include <array>
#include <cstdint>

#include "game/src/maps/places.hpp"

namespace game::maps::places::map4_s03 {

inline constexpr std::size_t SCREENS = 10;

// One television screen: its quad's corners (units of 16 from the screen
// room's origin), its program's place and the window of its picture.
struct Screen {
  std::array<std::array<std::int16_t, 3>, 4> corners{};
  std::int32_t time = 0;  // in the phase or show, Q12 seconds
  std::int32_t duration = 0;
  std::int32_t next_change = 0;  // the next random channel change
  std::int32_t look = 0;  // into the look table, 0 to 15
  std::uint32_t jitter_left = 0, jitter_right = 0, jitter_v = 0;
  std::int16_t offset_u = 0, offset_v = 0;
  std::uint8_t phase = 0;
  std::uint8_t channel = 0;
  bool split = false;  // drawn as four quads
  bool finished = false;  // switched on and held there
  friend bool operator==(const Screen&, const Screen&) = default;
};

// The screens' programs.
enum Program : std::uint32_t { DARK = 0, SWITCHING_ON = 1, SEQUENCE = 2, RANDOM = 3 };

struct State : places::State {
  static constexpr std::uint8_t VARIANT = 15;
  std::uint32_t screens_drawn = 0;  // 1 once the screens ran in the screen room
  std::int32_t screens_tick = 0;  // the pass they ran in; handed over only then
  std::array<Screen, SCREENS> screens{};
  std::uint64_t ref_object = 0;  // "REF_NEAR"
  std::uint32_t screen_program = DARK;
  std::uint32_t screen_random = 0;  // the screens' generator: its last draw
  std::uint32_t screen_seed = 500000;  // and its state
  std::uint16_t flicker_count = 0;
  std::uint8_t screen_brightness = 188;
  std::uint64_t fence_object = 0, mal5_object = 0, pad_object = 0, mal6_27_object = 0, mal6_28_object = 0;
  std::array<std::uint64_t, 6> pickup_meshes{};  // by pickup kind
  std::int32_t fence_time = 0;  // falling, Q12 seconds
  std::int32_t fence_drop = 0;  // added to its y
  std::uint16_t dust_time = 0;  // the first rising's dust
  std::int16_t fence_spin = 0;
  std::uint16_t fence_speed = 0;  // at most 61440
  std::uint16_t fence_angle = 0;  // its tilt, at most 1024
  bool in_screen_room = false;
  bool screen_hum_on = false;
  bool light_switched = false;  // the light zone's last change went to preset 20
  std::array<std::int32_t, 6> scene_timers{};  // the screens' scene's camera glide
};

// The screens' sounds and the light zone's presets.
inline constexpr std::uint32_t SCREEN_HUMS[] = {1563, 1564};
inline constexpr std::size_t LIGHT_FROM = 6, LIGHT_PAST = 20, LIGHT_BACK = 3;

// The place's State, replacing another place's.
State& st(world::World& world);

MapState start_map_state();
void init_world_objects(world::World& world, StepIo& io);
void update_world_objects(world::World& world, StepIo& io);
// The room entry: the Tendrak woken once the way to it is open.
void wake_tendrak(world::World& world, StepIo& io);
// After the camera: the screens in their room, the light zone's presets.
void update_rooms(world::World& world, StepIo& io);
// The screens as picture quads, in the pass they ran.
void hand_over(world::World& world, engine::scene::Frame& frame);
void event(world::World& world, StepIo& io, std::uint32_t script);

struct Screens {
  // Every screen back to its corners and phase 0; screen 9 split.
  static void reset(State& s);
  // One call of a show of `type` and `kind` on screen i: its look and
  // window; true once its time has reached its duration.
  static bool show(State& s, std::size_t i, std::int32_t type, std::int32_t kind, std::int32_t duration);
  // One step of screen i's program, `delta` the step's time.
  static void program_step(State& s, std::size_t i, std::int32_t delta);
  // One draw of the screens' own generator.
  static std::uint32_t draw(State& s);
};

// One look of the screens' table: the picture (0 to 2), its mode byte and
// window, and the jitter ranges.
struct Look {
  std::uint8_t picture, mode, left, top, width, height, ju, jv;
};
extern const std::array<Look, 16> LOOKS;

// The Tendrak (the first character slot) asked for control state n.
void ask_tendrak(world::World& world, std::uint8_t n);

inline constexpr PlaceEntry MODULE{.name = "map4_s03",
                                   .start_map_state = start_map_state,
                                   .init_world_objects = init_world_objects,
                                   .update_world_objects = update_world_objects,
                                   .after_camera = update_rooms,
                                   .room_entry = wake_tendrak,
                                   .hand_over = hand_over,
                                   .event = event};

}  // namespace game::maps::places::map4_s03
