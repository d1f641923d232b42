#pragma once
// The alley where the game opens: the player follows Wyndra down it, past a
// wheel that turns by itself and squeaks, through a swarm of flies and crawling
// bugs, under a light that changes as he goes, until the first creatures come.

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "engine/core/src/scene.hpp"
#include "game/src/maps/places.hpp"
#include "game/src/maps/script.hpp"
#include "game/src/records/anims.hpp"

namespace engine::loads { class Loads; }
namespace engine::draw2d { class Textures; }

namespace game::maps::places::map0_s00 {

using Point = std::array<std::int32_t, 3>;

// One crawling bug: velocities in world units per console frame (136 of delta).
struct Bug {
  std::int32_t x = 0, y = 0, z = 0;
  std::int16_t vx = 0, vz = 0;
  std::uint8_t state = 0;  // 1, 2 crawl; 3 dash; 4 go home; 5 flee; 6 wait
  std::uint8_t age = 0;  // frames in the state
  friend bool operator==(const Bug&, const Bug&) = default;
};

// One fly of the swarm.
struct Fly {
  std::int32_t x = 0, y = 0, z = 0;
  std::int16_t vx = 0, vy = 0, vz = 0;
  std::uint8_t state = 0;  // 1 to 3 wander, 5 chase
  std::uint8_t age = 0;
  friend bool operator==(const Fly&, const Fly&) = default;
};

// What the last particle update saw; the drawing hands only what moved.
struct Stamp {
  std::uint32_t frame = 0, steps = 0;
  std::uint8_t weather_look = 0, paused = 0, environment_look = 2;
  friend bool operator==(const Stamp&, const Stamp&) = default;
};

struct State : places::State {
  static constexpr std::uint8_t VARIANT = 1;
  std::optional<script::Requested> requested;
  std::vector<Bug> bugs;
  std::vector<Fly> flies;
  std::optional<records::anims::Cutscene> track;
  std::array<std::uint64_t, 2> wheel_objects{};
  std::array<Point, 4> homes{};  // the fly home, then bug groups 1 to 3
  Stamp stamp;
  std::int32_t track_time = -1;  // negative: no track scene
  std::int32_t footstep_time = 0;
  std::int32_t scene_cameras = 0;
  std::int32_t lead_speed_a = 0, lead_speed_b = 0;
  std::int32_t alley_light = -1, flicker_light = -1, scene_light = 0;
  std::array<std::int32_t, 6> track_camera{};  // place, then aim point
  Point wheel{};
  std::int16_t depth_clock = 0, wave_time = 0;
  std::array<std::int16_t, 3> wheel_angles{};  // the third is the spin
  std::uint8_t walk_camera_switch = 1;
  std::uint8_t alley_camera = 1;  // 1: the following camera ran last
  std::uint8_t sighting_camera_switch = 1;
  std::uint8_t bugs_on = 0, flies_on = 1;
  std::uint8_t load_job = 2;  // 0 Wyndra, 1 the creatures, 2 nothing
  std::uint8_t light_mode = 0;  // 0 none, 1 scene, 2 alley, 3+ flicker
  std::uint8_t voices = 0, wheel_voices = 0;
  std::uint8_t depth_rate = 0x40, flicker_depth = 0x30, wave_rate = 0x40;
  std::uint8_t models_asked = 0;
  std::uint8_t particle_mode = 0;  // 0 not set up, 2 set up
  // The first sighting's three camera timers.
  std::array<std::int32_t, 3> sight_timers{};
};

// The place's State, replacing another place's.
State& st(world::World& world);

MapState start_map_state();
void init_world_objects(world::World& world, StepIo& io);
void update_world_objects(world::World& world, StepIo& io);
// Room entry: the three creatures come back once the story is there.
void spawn(world::World& world, StepIo& io);
// The light level the environment blends by; 0 while another State is held.
std::int32_t light_value(const world::World& world);
void room_music(world::World& world, std::int32_t first);

bool wyndra_in_view(world::World& world);
void wyndra_gone(world::World& world, std::int32_t flag);

// The flies and bugs: made by a set-up call, moved each frame near their homes.
void particles(world::World& world, StepIo& io, bool set_up);
void hand_over(world::World& world, engine::scene::Frame& frame);
void move_fly(State& s, std::size_t index, bool chase, world::World& world, std::int32_t spread, std::int32_t base);
// One bug or fly picture item.
void hand_over_bugs(engine::scene::Item& out, std::uint64_t kind, std::uint64_t index, const Point& place,
                    std::int32_t depth, std::int32_t column, engine::scene::PictureName picture,
                    std::int32_t size_scale, std::uint32_t colour, std::uint8_t blend);

// The event scenes, one frame per call.
void event(world::World& world, StepIo& io, std::uint32_t script);
// A load job is waiting; makes no State.
bool waits_for_loads(world::World& world);
bool resume_after_loads(world::World& world, StepIo& io);
// Waits for the loads, then runs the load job; answers the poll (0 waiting).
std::int32_t after_loads(world::World& world, engine::loads::Loads& loads, engine::draw2d::Textures& textures);
void spoken(world::World& world, StepIo& io, std::int32_t message);

// The scaled distance of (dx >> s, dz >> s): about 4096 x its length.
std::uint32_t scaled_distance(std::int32_t dx, std::int32_t dz, unsigned s);

// The alley light by the player's place on the curve (0 to 204800).
std::int32_t curve_light(const world::World& world, std::int32_t x, std::int32_t z);

inline constexpr PlaceEntry MODULE{.name = "map0_s00",
                                   .start_map_state = start_map_state,
                                   .init_world_objects = init_world_objects,
                                   .update_world_objects = update_world_objects,
                                   .room_entry = spawn,
                                   .light_value = light_value,
                                   .particles = particles,
                                   .hand_over = hand_over,
                                   .room_music = room_music,
                                   .event = event,
                                   .waits_for_loads = waits_for_loads,
                                   .resume = resume_after_loads};

}  // namespace game::maps::places::map0_s00
