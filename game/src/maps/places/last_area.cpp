/*
 * Small steps that a scene strings together on the shared World: the weapon goes aside, timed
 * waits add up in steps[9], and end_scene returns play to Gameplay and zeroes steps 5 to 9, that
 * timer included.
 */
#include "game/src/maps/places/last_area.hpp"

#include "game/src/chars/spawn.hpp"
#include "game/src/corve/anims.hpp"
#include "game/src/corve/map_side.hpp"
#include "game/src/maps/scene.hpp"
#include "game/src/sound/requests.hpp"
#include "game/src/world.hpp"

namespace game::maps::places::last_area {

void put_weapon_away(world::World& world) {
  world.held.hidden = 1;
  // Saved before the -1 below overwrites it.
  world.corve.put_aside_weapon = static_cast<std::uint8_t>(world.held.weapon);
  world.held.weapon = -1;
  corve::anims::swap_meshes(world.chars.models, world.chars.models.size(), 17);
}

void remove_first(world::World& world) {
  if (!world.chars.slots.empty()) chars::spawn::despawn(world, 0);
}

void walk_to(std::vector<events::WalkPoint>& list, const Point& at) {
  if (list.empty()) list.emplace_back();
  list[0] = {at[0], at[1], at[2]};
}

bool timer_passes(world::World& world, std::int32_t n) {
  // The sum grows on every call, so a wait should ask once per step; a sum equal to n still waits.
  auto& timer = world.steps[9];
  timer += world.clock.delta_time_uncapped;
  return timer > n;
}

void sound_at(world::World& world, std::uint32_t n, const Point& at) {
  sound::requests::sfx::play_at_with_pitch(world, n, at, 128, 0);
}

void end_scene(world::World& world, bool pose) {
  corve::map_side::unfreeze(world, pose);
  world.play_state = PlayState::Gameplay;
  for (std::size_t i = 5; i <= 9; ++i) world.steps[i] = 0;
}

}  // namespace game::maps::places::last_area
