#include "game/src/maps/places/map5_s01.hpp"

#include "game/src/effects.hpp"
#include "game/src/world.hpp"

namespace game::maps::places::map5_s01 {

State& st(world::World& world) { return held<State>(world.place); }

void draw_light(world::World& world, std::int32_t size, std::int32_t brightness, std::uint8_t mode) {
  const auto& at = st(world).light_position;
  effects::LightPoints light;
  light.x = at[0] >> 4;
  light.z = at[2] >> 4;
  light.y = static_cast<std::int16_t>(at[1] >> 4);
  light.size = static_cast<std::uint16_t>((size >> 1) & 0x7FFF);
  light.spread = static_cast<std::uint16_t>((brightness >> 4) & 0xFFF);
  light.flags = mode;
  const std::size_t slot = effects::take_effect_slot(world);
  world.effects.slots[slot] = light;
}

}  // namespace game::maps::places::map5_s01
