#pragma once
// Snow and rain: one pool of small particles kept round the camera, set up
// on map and room entry, stepped every in-game frame and handed to the scene
// as flake sprites and rain streaks. The pool is allocated once, at its
// largest size, and walked by index.

#include <array>
#include <cstdint>
#include <vector>

#include "engine/core/src/scene.hpp"
#include "game/src/maths.hpp"

namespace game::world { struct World; }
namespace game { struct StepIo; }

namespace game::effects::particles {

inline constexpr std::size_t POOL = 300;
inline constexpr std::size_t POOL_FAR = 450;  // snow map 21's

struct Particle {
  std::int32_t x = 0, y = 0, z = 0;  // head: x, z from the band centre, y absolute
  std::int32_t tail_x = 0, tail_y = 0, tail_z = 0;
  std::int16_t wobble_x = 0;  // landed rain: the ground kind under it
  std::int16_t speed = 0;
  std::int16_t wobble_z = 0;
  std::uint8_t state = 0;  // 0 free, 1 falling, 2 on: landed, counting frames
  std::uint8_t kind = 0;  // 0, 1 flake, 2 drop, 3 drop in water; +240 wrapped this frame
  friend bool operator==(const Particle&, const Particle&) = default;
};

struct KeepOut {
  std::int32_t x = 0, y = 0, z = 0;
  friend bool operator==(const KeepOut&, const KeepOut&) = default;
};

struct Particles {
  std::vector<Particle> particles;
  std::vector<std::uint8_t> marks;  // 0 normal, 1 re-seeded or wrapped, 2 hidden
  std::array<std::int32_t, 2> layer_count{};  // snow, rain
  std::int32_t gust_x = 0, gust_z = 0;
  std::int32_t last_centre_x = 0, last_centre_z = 0;
  std::int32_t stepped_frame = 0;
  std::int32_t wetness = 0;
  std::uint8_t scripted = 0;
  std::uint8_t look = 2;  // 2: never stepped
  std::int32_t centre_x = 0, base_y = 0, centre_z = 0;
  std::int32_t camera_x = 0, camera_y = 0, camera_z = 0;
  std::array<KeepOut, 8> keep_out{};
  std::uint8_t keep_out_kind = 0;
  std::int32_t room = 0, player_x = 0, player_y = 0, player_z = 0;
  std::int32_t far_time = 0;
  std::int32_t far_drift = 0;
  std::int32_t transition_count = 0;
  std::int32_t rain_level = 0;
  std::uint32_t weather_word = 0;
  std::int16_t last_yaw = 0;
  std::int16_t rain_fall_step = 0;
  std::array<std::uint8_t, 6> colour{};  // snow rgb, rain rgb
  std::uint8_t jumped = 0;
  std::uint8_t paused = 0;
  std::uint8_t flake_look = 0;
  std::uint8_t rain_sound_on = 0;
  std::uint8_t snow_map = 0;
  std::uint8_t room_weather = 0;  // the room's weather code: map and room entry, the rain scenes
  std::uint8_t weather_look = 0;

  // 300 zeroed particles and marks, room kept for 450 so that no step allocates.
  Particles();
  // Fills particle `index` as a new flake (layer 0) or drop (layer 1) of snow
  // map `snow_map`; `r` is the caller's running random value. A layer the map
  // lacks only counts the particle's state up.
  void spawn(std::int32_t layer, std::int32_t snow_map, std::size_t index, maths::Random& random, std::int32_t r);
  // Grows or cuts the list (and the marks) to n zeroed-on-growth records.
  void size_to(std::size_t n);
  friend bool operator==(const Particles&, const Particles&) = default;
};

// One weather item into `out` (its looks' memory reused), with its looks
// by distance: the particle's draw mark sets the extra flag word.
void hand_over(engine::scene::Item& out, const std::vector<std::uint8_t>& marks, std::size_t index,
               std::uint16_t kind, const engine::scene::Shape& shape, const engine::scene::PictureName& picture,
               std::array<std::uint8_t, 3> colour, const engine::scene::List<engine::scene::Look>& looks,
               engine::scene::Blend blend);

// Hands the flakes and drops of the last full step (nothing when the pool
// was not stepped in this game step).
void hand_over_weather(const world::World& world, engine::scene::Frame& frame);

// The pool's setup (modes -1, 0) or frame step (1), then the place's hook.
void run(world::World& world, StepIo& io, std::int32_t mode);

}  // namespace game::effects::particles
