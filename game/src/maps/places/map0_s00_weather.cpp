// The alley's view of the weather state. Its light kind is also the drawing's
// colour mode; a frame without time is a paused one.
#include "game/src/maps/places/map0_s00_weather.hpp"

#include "game/src/world.hpp"

namespace game::maps::places::map0_s00::weather {

namespace {
constexpr std::uint32_t EXTRA_BITS[] = {0x10000,  0,       0x10000,   0x10000, 0x100000, 0x110000,
                                        0x1010000, 0x10000, 0x1010000, 0x10000, 0x110000, 0x10000};
}  // namespace

std::uint8_t look(const world::World& world) { return world.effects.weather.light_kind; }

std::uint8_t paused(const world::World& world) { return world.clock.delta_time == 0 ? 1 : 0; }

std::array<std::uint8_t, 3> flake_colours(const world::World&) { return {0, 0, 0}; }

void add_extra_bits(world::World& world) {
  const std::uint8_t l = look(world);
  const std::uint32_t e = l < std::size(EXTRA_BITS) ? EXTRA_BITS[l] : 0;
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
