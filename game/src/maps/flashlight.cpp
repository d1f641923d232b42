/*
 * Writes the settings of the player's light: the environment takes where the beam starts and
 * points, the map's light byte and the save's toggles whether it is lit. Placing and switching are
 * separate, so moving the light never turns it on or off.
 */
#include "game/src/maps/flashlight.hpp"

#include "game/src/world.hpp"

namespace game::maps::flashlight {

void stand_at(world::World& world, const std::array<std::int32_t, 3>& place, std::int16_t pitch, std::int16_t yaw,
              std::int16_t strength) {
  auto& e = world.environment;
  e.origin_on_bone = 0;
  e.direction_flags = 0;
  e.offset = place;
  e.spot_gain = strength;
  e.pitch = static_cast<std::uint16_t>(pitch);
  e.yaw = static_cast<std::uint16_t>(yaw);
}

void on_player(world::World& world, std::int16_t strength) {
  auto& e = world.environment;
  e.origin_on_bone = 1;
  e.origin_bone = 1;
  e.direction_flags = 1;
  e.direction_bone = 0;
  e.offset = {-327, -1146, 491};
  e.spot_gain = strength;
  // The angle is stored unsigned: -170 becomes 65366, which is the same 16-bit pattern.
  e.pitch = static_cast<std::uint16_t>(-170);
  e.yaw = 0;
}

void light_only(world::World& world, bool on) {
  // Only the carried light's bit: the light byte's other mode bit is not
  // the switch's.
  auto& light = world.map.light_on;
  light = static_cast<std::uint8_t>(on ? light | 1u : light & ~1u);
}

bool is_on(const world::World& world) { return (world.map.light_on & 1u) != 0; }

void set(world::World& world, bool on) {
  light_only(world, on);
  if (on) {
    world.save.item_toggles &= ~2u;
  } else {
    // Inverted against the light byte: here the set bit means off.
    world.save.item_toggles |= 2u;
  }
}

}  // namespace game::maps::flashlight
