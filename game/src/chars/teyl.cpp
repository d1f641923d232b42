/*
 * Runs two characters from the command word in npc.words: the word picks a row, the row is begun,
 * and footsteps and a few extras are timed to the keyframe. Both routines set up in control state
 * 0, and both wrap the facing and end the step whether or not a command was matched. The bloody
 * form answers command 6 alone and builds its row on the spot.
 */
#include "game/src/chars/teyl.hpp"

#include "game/src/chars.hpp"
#include "game/src/world.hpp"

namespace game::chars::teyl {

namespace {

using cast::Command;
using cast::Speed;

constexpr Command COMMANDS[] = {
    {1, 4, false, Speed::Walk},   {5, 3, true, Speed::Stop},    {6, 6},
    {7, 8, false, Speed::Keep, false},                          {8, 10},
    {9, 13, true},                {10, 14},                     {11, 17, true},
    {12, 19, true},               {13, 20},                     {14, 23, true, Speed::Keep, false},
    {15, 24, false, Speed::Keep, false},                        {16, 26},
    {17, 29, true},               {18, 31, true},               {19, 32},
    {20, 3, false, Speed::Stop},  {21, 34},
};

constexpr std::uint32_t STEP = 1529;

// A footstep pair that moves on as the keyframe passes `first` and `second`.
struct Stage {
  std::int32_t k1, k2;
};
// Names the next pair of keyframes once the last has gone by, so that one footsteps call serves a
// whole walk. Command 8 waits for 125 and 138 up to keyframe 125, for 153 and 138 from 126, and
// for 189 and 184 from 154.
Stage staged(std::int32_t k, std::int32_t first, std::int32_t second, Stage a, Stage b, Stage c) {
  return k < first ? a : k < second ? b : c;
}

void effects_of(world::World& world, cast::Io& io, std::size_t slot, std::int32_t command) {
  Character& self = world.chars.slots[slot];
  const std::int32_t k = self.anim.keyframe;
  const auto step = [&](std::int32_t s, Stage at, bool first_pitch = true) {
    const cast::Ground g = cast::ground(world, slot);
    cast::footsteps(world, io, slot, s, at.k1, at.k2, STEP, first_pitch ? g.a : g.b);
  };
  switch (command) {
    case 1: step(5, {14, 31}); break;
    case 7:
      if (k == 72) cast::become(self, 20);
      break;
    case 8: step(11, staged(k, 126, 154, {125, 138}, {153, 138}, {189, 184})); break;
    case 11: step(17, {240, 240}); break;
    case 12: step(19, {263, k < 259 ? 258 : 266}, false); break;
    case 13: step(21, staged(k, 333, 345, {332, 337}, {344, 337}, {352, 348})); break;
    case 15:
      if (world.map.name == "map7_s00") cast::sound_at(world, io, slot, 25, 408, 1639);
      step(25, {406, 406});
      break;
    case 16: step(27, staged(k, 424, 430, {423, 425}, {429, 425}, {435, 432})); break;
    case 17: step(29, staged(k, 461, 498, {460, 477}, {497, 477}, {536, 516})); break;
    case 18: step(31, staged(k, 552, 560, {551, 555}, {559, 555}, {564, 564})); break;
    default: break;
  }
}

}  // namespace

std::span<const cast::Command> commands() { return COMMANDS; }

void update(world::World& world, cast::Io& io, std::size_t slot) {
  Character& self = world.chars.slots[slot];
  if (self.control_state == 0) cast::set_up(self);
  const auto anims = cast::table_named(world, "teyl");
  const std::int32_t command = self.npc.words[cast::COMMAND];
  // A command without a row begins nothing and makes no sound, yet the facing and the end of the
  // step below still run.
  if (const Command* row = cast::find(COMMANDS, command)) {
    cast::begin(world, self, *row, anims);
    effects_of(world, io, slot, command);
    // The row was found before effects_of ran, so this goes by the command the step began with,
    // even when keyframe 72 of command 7 has just called become.
    if (row->ends) cast::done(world.chars.slots[slot]);
  }
  cast::wrap_facing(world.chars.slots[slot]);
  cast::end_step(world, world.chars.slots[slot], anims);
}

void update_bloody(world::World& world, cast::Io& io, std::size_t slot) {
  Character& self = world.chars.slots[slot];
  if (self.control_state == 0) cast::set_up(self);
  const auto anims = cast::table_named(world, "bloody_teyl");
  if (self.npc.words[cast::COMMAND] == 6) {
    cast::begin(world, self, {6, 2}, anims);
    const std::int32_t k = self.anim.keyframe;
    const cast::Ground g = cast::ground(world, slot);
    // The feet fall at 12, 27, 49, 69 and 92; each argument moves on one keyframe after its own
    // has passed.
    cast::footsteps(world, io, slot, 3, k < 13 ? 12 : k < 50 ? 49 : 92, k < 50 ? 27 : 69, g.sound, g.a);
    cast::done(world.chars.slots[slot]);
  }
  cast::wrap_facing(world.chars.slots[slot]);
  cast::end_step(world, world.chars.slots[slot], anims);
}

}  // namespace game::chars::teyl
