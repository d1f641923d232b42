// The alley's view of the weather particles' pool: its look (the drawing's
// colour mode), its paused byte and its flake colours.
#include "game/src/maps/places/map0_s00_weather.hpp"

#include "game/src/effects/snow_maps.hpp"
#include "game/src/world.hpp"

namespace game::maps::places::map0_s00::weather {

std::uint8_t look(const world::World& world) { return world.effects.particles.weather_look; }

std::uint8_t paused(const world::World& world) { return world.effects.particles.paused; }

std::array<std::uint8_t, 3> flake_colours(const world::World& world) {
  const auto& c = world.effects.particles.colour;
  return {c[0], c[1], c[2]};
}

void add_extra_bits(world::World& world) {
  const std::uint32_t e = effects::snow_maps::extra_bits(look(world));
  auto& w = world.effects.weather;
  w.system = (w.system & 0xFFFF) | e;
  w.second = (w.second & 0xF) | (e >> 12);
}

void start_heavy_rain(world::World& world) {
  auto& w = world.effects.weather;
  w.heavy = 1;
  w.rain = 0;  // the wet time starts again
  w.rain_kind = 2;
}

}  // namespace game::maps::places::map0_s00::weather
