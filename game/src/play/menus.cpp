/*
 * Sets the held weapon's sound loops to the levels and pitch kept in the combat state and keys off
 * sounds tied to certain maps, the rock drill having two loops to set where other weapons have
 * one.
 */
#include "game/src/play/menus.hpp"

#include "game/src/combat.hpp"
#include "game/src/sound/notes.hpp"
#include "game/src/world.hpp"

namespace game::play::menus {

namespace {
// The loop levels are Q12 over this offset.
constexpr std::int32_t LOOP_OFFSET = 0x100000;
constexpr std::int8_t ROCK_DRILL = 2;

void stop_motor(world::World& world) {
  world.vibration.weapon_counter = 0;
  world.vibration.weapon_level = 0;
}
}  // namespace

void quiet_for_menu(world::World& world) {
  namespace weapons = combat::weapons;
  combat::WorldSound sound(world);
  const std::int8_t pitch = world.combat.motor_pitch;
  weapons::set_weapon_loop(world, &sound, 0, 0, 0);
  const std::int32_t l1 = world.combat.loop_level_1, l2 = world.combat.loop_level_2;
  // A level at or below the offset gives 0; above it, 0x180000 gives 0x80000 >> 13 = 64.
  const std::int32_t level = l1 > LOOP_OFFSET ? (l1 - LOOP_OFFSET) >> 13 : 0;
  // In both branches the motor's vibration is cleared when the call for the first loop answers
  // true.
  if (world.held.weapon == ROCK_DRILL) {
    // The rock drill's loops use channels 2 and 3.
    if (weapons::set_weapon_loop(world, &sound, 2, level, pitch)) stop_motor(world);
    weapons::set_weapon_loop(world, &sound, 3, ((l2 - LOOP_OFFSET) / 4096) / 2, pitch);
  } else if (weapons::set_weapon_loop(world, &sound, 1, level, pitch)) {
    stop_motor(world);
  }
  if (world.save.map == 0) {
    sound::notes::direct::key_off(world, 1358);
  } else if (world.save.map == 18) {
    sound::notes::direct::key_off(world, 1525);
    sound::notes::direct::key_off(world, 1527);
  }
}

}  // namespace game::play::menus
