/*
 * Plays scripted commands for two figures: a command number picks a table row, the row starts its
 * animation, and the shared cast code advances it. The first figure also gets footsteps and a
 * sound timed by keyframe; the second is turned by the player's scripted turn. A command with no
 * row starts nothing, but the step still finishes.
 */
#include "game/src/chars/brinne.hpp"

#include "game/src/chars.hpp"
#include "game/src/world.hpp"

namespace game::chars::brinne {

namespace {

using cast::Command;
using cast::Speed;

constexpr Command COMMANDS[] = {
    {1, 3, true, Speed::Stop}, {2, 4, false, Speed::Walk}, {3, 6},  {4, 8},  {5, 10},
    {6, 12},                   {7, 14},                    {8, 16}, {9, 18}, {10, 20},
};

// Commands 1 and 2 also take the wanted speed, before their row.
constexpr Command GHOST_CHILD[] = {
    {1, 2}, {2, 4}, {6, 6, false, Speed::Keep, false}, {7, 8}, {8, 10}, {9, 12}, {10, 14}, {11, 16},
};

void effects_of(world::World& world, cast::Io& io, std::size_t slot, std::int32_t command) {
  const Character& self = world.chars.slots[slot];
  const std::int32_t k = self.anim.keyframe, status = self.anim.status;
  // The status given here is one above the command's row: command 2 starts status 4 and its steps
  // are tied to 5.
  const auto step = [&](std::int32_t s, std::int32_t k1, std::int32_t k2, bool first_pitch = true) {
    const cast::Ground g = cast::ground(world, slot);
    cast::footsteps(world, io, slot, s, k1, k2, g.sound, first_pitch ? g.a : g.b);
  };
  switch (command) {
    case 2: step(5, 24, 37); break;
    case 3:
      // A call takes two keyframes, so the pair moves along with the animation to cover all the
      // footfalls. From keyframe 90 on, the second pitch is used.
      if (k <= 60) step(7, 60, 71);
      else if (k <= 81) step(7, 81, 71);
      else if (k <= 89) step(7, 89, 89);
      else if (k <= 111) step(7, 121, 111, false);
      else step(7, 121, 128, false);
      break;
    case 5:
      cast::sound_at(world, io, slot, status, 210, 1638);
      step(11, 182, k > 173 ? 199 : 173);
      break;
    case 8: step(17, 298, 298); break;
    default: break;
  }
}

}  // namespace

std::span<const cast::Command> commands() { return COMMANDS; }
std::span<const cast::Command> ghost_child_commands() { return GHOST_CHILD; }

void update(world::World& world, cast::Io& io, std::size_t slot) {
  Character& self = world.chars.slots[slot];
  if (self.control_state == 0) cast::set_up(self);
  const auto anims = cast::table_named(world, "brinne");
  const std::int32_t command = self.npc.words[cast::COMMAND];
  if (const Command* row = cast::find(COMMANDS, command)) {
    cast::begin(world, self, *row, anims);
    // Runs after `begin`, so that the keyframe and status it reads belong to the command just
    // started.
    effects_of(world, io, slot, command);
    cast::done(world.chars.slots[slot]);
  }
  cast::wrap_facing(world.chars.slots[slot]);
  cast::end_step(world, world.chars.slots[slot], anims);
}

void update_ghost_child(world::World& world, cast::Io&, std::size_t slot) {
  Character& self = world.chars.slots[slot];
  const auto anims = cast::table_named(world, "ghost_child_brinne");
  const std::int32_t command = self.npc.words[cast::COMMAND];
  if (const Command* row = cast::find(GHOST_CHILD, command)) {
    if (command == 1 || command == 2) cast::walk_speed(self) = cast::wanted_speed(self);
    cast::begin(world, self, *row, anims);
    // Row 6 does not report itself done; it holds until keyframe 63 and then hands over to command
    // 7. `row` still points at row 6 here, so `done` is not called in that step.
    if (command == 6 && self.anim.keyframe == 63) cast::become(self, 7);
    if (row->ends) cast::done(self);
  }
  const auto turn = static_cast<std::uint16_t>(world.corve.script_turn);
  // Brings a 16-bit angle down to 4096 per turn: 0x4000 becomes 1024, and facing 3500 then wraps
  // to 428. A negative turn works too, since 0xC000 becomes 3072, the same as -1024 after the
  // mask.
  self.rotation[1] = static_cast<std::int16_t>((self.rotation[1] + (turn >> 4)) & 0xFFF);
  cast::end_step(world, self, anims);
}

}  // namespace game::chars::brinne
