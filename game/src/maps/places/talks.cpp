/*
 * Gives scenes short commands for the player and the character slots, and moves plain time values
 * on. A command is written into a character's words and its progress is cleared with it, so the
 * two always change together in slot_action. Functions that take a slot ignore one that does not
 * exist.
 */
#include "game/src/maps/places/talks.hpp"

#include <algorithm>

#include "game/src/chars.hpp"
#include "game/src/chars/cast.hpp"
#include "game/src/chars/npc.hpp"
#include "game/src/chars/spawn.hpp"
#include "game/src/corve.hpp"
#include "game/src/corve/state.hpp"
#include "game/src/world.hpp"

namespace game::maps::places::talks {

void stop_corve(world::World& world, std::int32_t state) {
  auto& c = world.corve;
  c.speed = 0;
  corve::enter(c, state);
  // Cleared after the state is entered, so it ends at 0 whatever entering did to it.
  c.script_move = 0;
}

void slot_action(world::World& world, std::size_t slot, std::int32_t command) {
  if (world.chars.slots.size() <= slot) return;
  chars::Character& c = world.chars.slots[slot];
  c.npc.words[chars::cast::COMMAND] = command;
  clear_action(c);
}

void set_action(world::World& world, std::int32_t command) { slot_action(world, 0, command); }

void remove_slot(world::World& world, std::size_t slot) {
  if (world.chars.slots.size() > slot) chars::spawn::despawn(world, slot);
}

// Resets progress only and leaves COMMAND as it is, so calling it alone puts the present command
// back to state step 0.
void clear_action(chars::Character& character) {
  character.npc.words[chars::cast::HELD] = 0;
  character.npc.words[chars::cast::DONE] = 0;
  chars::cast::walk_speed(character) = 0;
  character.state_step = 0;
}

// Unlike grow, stops at `to`: from 4000 with rate 10 and delta 20 the sum 4200 becomes a `to` of
// 4096. The 64-bit sum keeps a long delta from overflowing.
std::int32_t rise(std::int32_t t, std::int32_t from, std::int32_t to, std::int32_t rate, std::int32_t delta) {
  if (t < from) return from;
  return static_cast<std::int32_t>(std::min<std::int64_t>(std::int64_t{t} + std::int64_t{rate} * delta, to));
}

std::int32_t grow(std::int32_t t, std::int32_t from, std::int32_t rate, std::int32_t delta) {
  if (t < from) return from;
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(std::int64_t{t} + std::int64_t{rate} * delta, INT32_MIN,
                                                            INT32_MAX));
}

bool first_animation_ended(const world::World& world) { return chars::npc::anim_state(world) == 1; }

}  // namespace game::maps::places::talks
