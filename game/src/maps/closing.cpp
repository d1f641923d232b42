/*
 * Enters a finished game in the save and the options, then leaves play in the status menu.
 */
#include "game/src/maps/closing.hpp"

#include <algorithm>

#include "game/src/maps/scene.hpp"
#include "game/src/world.hpp"

namespace game::maps::closing {

void count_cleared(world::World& world, std::uint8_t ending_bit) {
  auto& stats = world.save.stats;
  // The limit is applied before adding, so 98 and 99 both give 99.
  stats.games_cleared = static_cast<std::uint8_t>(std::min<std::uint8_t>(stats.games_cleared, 98) + 1);
  stats.ending_reached = ending_bit;
  stats.endings_cleared |= ending_bit;
  world.options.extras_unlocked |= ending_bit;
  world.options_changed = true;
  world.play_state = PlayState::StatusMenu;
  world.steps[5] = 0;
  clear_counters(world);
}

}  // namespace game::maps::closing
