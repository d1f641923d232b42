/*
 * Turns a scene's step and frame time into a level, and the level into the playing sound's
 * attenuation.
 */
#include "game/src/maps/hum.hpp"

#include <algorithm>

#include "game/src/sound/requests.hpp"
#include "game/src/world.hpp"

namespace game::maps::hum {

std::uint16_t level_after(std::uint16_t level, std::int32_t step, std::int32_t dt) {
  const std::int32_t now = level;
  // Worked out in signed 32 bits, so level 10 less 50 is held at 0 instead of wrapping.
  if (step >= 10) return static_cast<std::uint16_t>(std::clamp(now - dt / 2, 0, FULL));
  if (step >= 1) return static_cast<std::uint16_t>(std::clamp(now + dt / 4, 0, FULL));
  return level;
}

// FULL is 255 * 16: level 2040 gives 128.
std::int32_t attenuation(std::uint16_t level) { return 255 - std::min<std::int32_t>(level, FULL) / 16; }

void follow(world::World& world, std::uint32_t sound, std::uint16_t& level, std::int32_t step, std::int8_t pitch) {
  if (step < 1) return;
  level = level_after(level, step, world.clock.delta_time);
  sound::requests::sfx::update_playing(world, sound, 0, attenuation(level), pitch);
}

}  // namespace game::maps::hum
