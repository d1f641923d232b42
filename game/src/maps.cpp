// The places' snow and rain, run through the effects' weather pool.
#include "game/src/maps.hpp"

#include "game/src/effects/particles.hpp"
#include "game/src/effects/snow_maps.hpp"
#include "game/src/maps/places.hpp"
#include "game/src/world.hpp"

namespace game::maps {
namespace {

namespace sm = effects::snow_maps;

// The weather word and its upper bits for a scene's weather `look`, with the
// extra bits of the World's weather kind.
void weather_words(world::World& world, std::uint32_t look, std::uint8_t kind, std::uint8_t heavy) {
  auto& w = world.effects.weather;
  const std::uint32_t c = sm::extra_bits(w.light_kind);
  w.system = c | look;
  w.second = (w.second & 0xFu) | (c >> 12);
  w.rain_kind = kind;
  w.heavy = heavy;
}

bool rains(const world::World& world) {
  const std::int32_t s = snow_map_number(world);
  return s >= 0 && sm::rain_map(s);
}

}  // namespace

void run_particles(world::World& world, StepIo& io, std::int32_t mode) { effects::particles::run(world, io, mode); }

std::int32_t snow_map_number(const world::World& world) {
  const places::PlaceEntry& place = places::matched(world);
  return place.snow_map == sm::SnowMap::NONE ? sm::SnowMap::of(world.map.name) : place.snow_map;
}

void start_rain(world::World& world, StepIo& io) {
  auto& w = world.effects.weather;
  world.effects.particles.room_weather = 6;
  w.rain_mode = 256;  // the rain's switch on, the snow's off
  if (rains(world)) w.rain = 135000;
  weather_words(world, 0x902D, 2, 1);
  run_particles(world, io, 0);
}

void dry_weather(world::World& world, StepIo& io) {
  auto& w = world.effects.weather;
  world.effects.particles.room_weather = 2;
  if (rains(world)) w.rain = 0;
  w.rain_mode = 1;  // the snow's switch on, the rain's off
  weather_words(world, 0x5B40, 1, 1);
  run_particles(world, io, 0);
}

}  // namespace game::maps
