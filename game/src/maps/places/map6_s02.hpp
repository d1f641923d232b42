#pragma once
// The lighthouse: a spiral stair climbed in half-turns with its own camera
// and light, the lamp room's haze of glowing cells, Brinne in the lamp room,
// fifteen lights over the lighthouse, and on one branch of the story the
// closing pictures, the credits roll and the hand-over to the status screen.

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "game/src/maps/places.hpp"
#include "game/src/maths.hpp"

namespace engine::draw2d { struct Canvas; }

namespace game::maps::places::map6_s02 {

using Point = std::array<std::int32_t, 3>;

// One quad of the haze: its corners' brightness at grid points (r, c),
// (r + 1, c), (r, c + 1), (r + 1, c + 1), its layer and its grid square.
struct Cell {
  std::array<std::uint8_t, 4> corners{};
  std::uint8_t layer = 0, r = 0, c = 0;
  friend bool operator==(const Cell&, const Cell&) = default;
};

inline constexpr std::size_t HAZE_LAYERS = 8, HAZE_POSITIONS = 256;

// Where the fifteen lights over the lighthouse hang.
inline constexpr std::array<Point, 15> UFO_LIGHTS = {{
    {17203, -77824, -66355}, {15564, -77824, -57344}, {16793, -77824, -74137},
    {12288, -77824, -65126}, {11468, -77824, -57753}, {11878, -77824, -74137},
    {8601, -77824, -65945}, {9011, -77824, -58572}, {7782, -77824, -71270},
    {4096, -77824, -64716}, {4505, -77824, -59392}, {4096, -77824, -71680},
    {409, -77824, -65536}, {1228, -77824, -59392}, {0, -77824, -69632}}};

struct State : places::State {
  static constexpr std::uint8_t VARIANT = 7;
  // glow_cells: layer L, position p (16 rows x 16 columns) at 256 L + p.
  std::vector<std::int32_t> haze = std::vector<std::int32_t>(HAZE_LAYERS * HAZE_POSITIONS, 0);
  std::uint32_t quads_tick = 0;  // the frame counter of the last quad list
  std::optional<std::vector<Cell>> quads;  // the haze quads handed this step
  std::array<std::int32_t, HAZE_POSITIONS> rates{};  // glow_columns: each position's growth rate
  std::uint64_t pad = 0;  // PAD_NEAR
  std::int32_t stairs_view = 0;  // stairs_side: 1 lower, 0 upper, -1 none since a reset
  std::int32_t ufo_angle = 0;  // the lights' hum's turning phase
  std::int32_t ufo_time = 0;  // the step time the lights' script sums
  std::array<Point, 15> ufo_lights = UFO_LIGHTS;  // hover_points
  std::uint16_t hum_phase = 0;  // the lamp room's hum's wandering phase
  std::uint16_t hum_level = 0;  // the lights' hum's loudness ramp
  std::uint8_t on_stairs = 0;  // bit 0: the stair light is set up
  std::uint8_t turns = 0;  // half-turns climbed on the stair (0 not yet on it)
  std::uint8_t glow_state = 0;  // the haze: 0 not started, 1 started, 2 running
  std::uint8_t ufo_voice_line = 0;  // the voice counter of the lights' first message
};

// The place's State, replacing another place's.
State& st(world::World& world);

// Fifteen one-step lights at the State's light points, their strength from
// bits 4 to 15 of `n`.
void hover_lights(world::World& world, std::uint32_t n);
// The haze seeded at random (every cell emptied first with `clear`); each
// position's rate starts again.
void start_glow(world::World& world, bool clear);
// The stair's camera: the lower view while the player is below the landing
// (the y axis points down), else the upper one; a reset or a change of view
// cuts. With the self view turned round the camera is given back instead.
void stairs_camera(world::World& world, bool reset);
// A skipped lamp-room scene ends: the camera given back, the weapon back,
// the player by the lamp, Brinne gone, play on, then `brinne_scene_ended`.
void brinne_scene_over(world::World& world);
// The lamp-room scene's end: play on, its story flags, the borders out, the
// camera given back.
void brinne_scene_ended(world::World& world);

// The voice lines of the lamp-room scene and of the lights' first message.
inline constexpr std::uint32_t BRINNE_VOICES[] = {4560, 4540};
inline constexpr std::uint32_t LIGHTS_VOICES[] = {4471};
// When each of the fifteen lights goes out (Q12 seconds of `ufo_time`).
inline constexpr std::array<std::int32_t, 15> LIGHTS_OUT = {28672, 29081, 29491, 29900, 29081, 30310, 30720, 29900,
                                                            30310, 31129, 31539, 31129, 31948, 32358, 31539};
// The lamp's axis.
inline constexpr std::int32_t LAMP_X = 245760, LAMP_Z = -81920;
// The story flag that is on in the step a scene cuts to a new view.
inline constexpr std::int32_t SCENE_CUT = 412;
inline constexpr std::uint16_t LAMP_HUM = 1611, LIGHTS_HUM = 1467, CLOSING_HUM = 1613;

// The stair's cell and the lamp room's (x, z in world units).
bool on_stair(std::int32_t x, std::int32_t z);
bool in_lamp_room(std::int32_t x, std::int32_t z);
// The half-turns after a step at angle g about the stair's axis.
std::uint8_t turns_after(std::uint8_t turns, std::int32_t g);

MapState start_map_state();
void init_world_objects(world::World& world, StepIo& io);
void update_world_objects(world::World& world, StepIo& io);
// After the camera: the stair's light and camera.
void stairs_light(world::World& world, StepIo& io);
// The place step: the haze stepped and its quads listed for this tick.
void beam_step(world::World& world);
// The haze quads of this tick handed to the frame.
void hand_over(world::World& world, engine::scene::Frame& frame);
void event(world::World& world, StepIo& io, std::uint32_t script);
bool waits_for_loads(world::World& world);
// Continues a scene waiting for its loads: false while none waits or the
// loads are not done.
bool resume(world::World& world, StepIo& io);

// Brinne spawned by the lamp, the scene's next step.
void brinne_arrives(world::World& world);
// The lights of the lights scene for one call: their time summed, the lit
// ones shown, drifting off after 1.5 s.
void lights_step(world::World& world);

// The haze's cells after one step (`quads` refilled, its tick noted).
void step_haze(State& s, maths::Random& random, std::int32_t delta, std::uint32_t ticks);

// Script 5's credits roll for one call: moved on, laid, drawn, and once
// finished the closing's end. `finished` answers whether it has rolled out.
void credits_roll(world::World& world, StepIo& io);
bool roll_finished(const world::World& world);
// The roll started from roll `n` of the Credits record; false (with a log
// line, the roll then counted finished) for a record it cannot roll.
bool start_roll(world::World& world, std::int32_t n);
// A plane point (credits units) projected to the canvas by the roll's plane.
std::array<float, 2> on_plane(const std::array<std::int32_t, 7>& plane, float x, float y, std::uint32_t width,
                              std::uint32_t height);

// Scripts 3 to 6.
void brinne_scene(world::World& world, StepIo& io);
void lights_scene(world::World& world, StepIo& io);
void closing_scene(world::World& world, StepIo& io);
void to_results(world::World& world, StepIo& io);

inline constexpr PlaceEntry MODULE{.name = "map6_s02",
                                   .start_map_state = start_map_state,
                                   .init_world_objects = init_world_objects,
                                   .update_world_objects = update_world_objects,
                                   .after_camera = stairs_light,
                                   .step = beam_step,
                                   .hand_over = hand_over,
                                   .event = event,
                                   .waits_for_loads = waits_for_loads,
                                   .resume = resume};

}  // namespace game::maps::places::map6_s02
