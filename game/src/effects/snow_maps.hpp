#pragma once
// Which maps can have weather and how: a map's snow map number (0 to 21)
// chooses snow, rain or both, the pool's size and widths, and the keep-out
// shapes that keep flakes out of covered places.

#include <array>
#include <cstdint>
#include <string_view>

namespace game::effects::particles { struct Particles; }

namespace game::effects::snow_maps {

struct SnowMap {
  static constexpr std::uint8_t NONE = 255;
  // The snow map number of the map named `name` (0 to 21), or -1.
  static std::int32_t of(std::string_view name);
  // The keep-out rule on a flake at (x, y, z) from the band centre: a flake
  // on the covered side of the map's keep-out segments is mirrored out;
  // only x and z change. `player_x` chooses snow map 2's shape.
  static void keep_flake_out(const particles::Particles& pool, std::int32_t player_x, std::int32_t y, std::int32_t& x,
                             std::int32_t& z);
};

// The weather word's extra bits (16 to 27) for a weather look, the drawing's
// colour mode 0 to 11; none above 11.
std::uint32_t extra_bits(std::int32_t look);

// The classes of a snow map number (only numbers up to 20 are in any).
bool rain_map(std::int32_t i);
bool rain_only(std::int32_t i);
bool long_streak(std::int32_t i);
bool short_streak(std::int32_t i);
bool splash_phase(std::int32_t i);
bool rain_cleared_by_keep_out(std::int32_t i);
bool keep_out_holds_landed(std::int32_t i);

// The per-number constants.
std::size_t pool_size(std::int32_t i);
std::int32_t layer_unit(std::int32_t i);  // a layer's normal count
std::int32_t snow_half_width(std::int32_t i);
inline constexpr std::int32_t RAIN_HALF_WIDTH = 0x6000;
std::int32_t base_height(std::int32_t i);
std::int32_t rain_budget(std::int32_t i);
std::int32_t rain_fall_step(std::int32_t i);

// The keep-out shape set on entry (modes -1, 0) for the number and room.
void set_up_shape(particles::Particles& pool, std::int32_t i, std::int32_t room);
// The keep-out shape set at every frame step from the player's place.
void step_shape(particles::Particles& pool, std::int32_t i, std::int32_t room, std::int32_t x, std::int32_t z);
// Rooms where the weather stands still (nothing moves nor is drawn).
bool room_without_weather(std::int32_t i, std::int32_t room);

// Whether (px, pz) lies on the covered side of the segment a → b.
bool covered(std::int32_t ax, std::int32_t az, std::int32_t bx, std::int32_t bz, std::int32_t px, std::int32_t pz);

}  // namespace game::effects::snow_maps
