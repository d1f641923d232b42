/*
 * Plays the scene pose that the slot's command word asks for, with the mesh swaps, footsteps,
 * sounds and single gunshot tied to its keyframes. Each step, update looks the command up in the
 * table, begins its row, runs effects_of on the resulting animation and then finishes the command.
 * A command without a row skips all that, but the facing is still wrapped and the step still
 * ended. The shot is limited by drossler_shot, which lives in the world's character state and not
 * in the slot.
 */
#include "game/src/chars/drossler.hpp"

#include "game/src/chars.hpp"
#include "game/src/effects.hpp"
#include "game/src/world.hpp"

namespace game::chars::drossler {

namespace {

using cast::Command;
using cast::Speed;

// The first number is the command, the second a status. Where effects_of names a status for a row
// with an even number, it is one higher: command 9 has 14 here and its footsteps test 15. Rows
// with an odd number use it as it is, such as command 6 with 9. A change to a row must keep the
// two in step.
constexpr Command COMMANDS[] = {
    {0, 2, false, Speed::Stop}, {1, 6, false, Speed::Walk}, {5, 3, true},  {6, 9, true},   {7, 10},
    {8, 12},                    {9, 14},                    {10, 16},      {11, 19, true}, {12, 45, true},
    {13, 20},                   {14, 22},                   {15, 24},      {16, 4},        {17, 26},
    {18, 32},                   {19, 34},                   {20, 37, true}, {21, 30},      {22, 39, true},
    {23, 28},                   {24, 41, true},             {25, 42},
};

// The story flag his command 9 sets as the scene reaches its turn.
constexpr std::int32_t SEEN_FLAG = 198;

void effects_of(world::World& world, cast::Io& io, std::size_t slot, std::int32_t command, bool odd) {
  Character& self = world.chars.slots[slot];
  const std::int32_t k = self.anim.keyframe, status = self.anim.status;
  const std::string_view place = world.map.name;
  const auto meshes = [&](std::int32_t kind, std::uint8_t state) {
    models::swap_meshes(world.chars.models, kind, state);
  };
  const auto meshes_in = [&](std::string_view where, std::int32_t kind, std::uint8_t state) {
    if (place == where) meshes(kind, state);
  };
  const auto step = [&](std::int32_t s, std::int32_t k1, std::int32_t k2) {
    const cast::Ground g = cast::ground(world, slot);
    cast::footsteps(world, io, slot, s, k1, k2, g.sound, g.a);
  };
  switch (command) {
    case 1: meshes_in("map5_s03", 38, 52); step(7, 53, 41); break;
    case 5: meshes(38, 1); break;
    case 6: meshes_in("map3_s00", 38, 19); step(9, 80, 0); break;
    case 7:
      meshes_in("map3_s00", 38, 19);
      // The test is "at or past" 95, so the shot still comes if a step jumps over that keyframe;
      // drossler_shot then holds it to one until control state 0 clears it.
      if (k >= 95 && world.chars.drossler_shot == 0) {
        world.chars.drossler_shot = 1;
        effects::gunfire::shot(world, 70, 0, 0, 1, self.kind);
      }
      cast::sound_at(world, io, slot, status, 95, 1492);
      break;
    case 8: meshes_in("map3_s00", 38, 19); break;
    case 9:
      if (odd && k >= 139) {
        world.save.set_story_flag(SEEN_FLAG);
        meshes(38, 49);
      } else {
        meshes(38, 17);
      }
      step(15, 132, 174);
      break;
    case 10: step(17, 191, 0); break;
    case 11: case 12: case 14: meshes_in("map5_s02", 38, 17); break;
    case 13:
      meshes_in("map5_s02", 38, 17);
      cast::sound_at(world, io, slot, 21, 307, 1594);
      break;
    case 15:
      if (odd && k >= 364) meshes(38, 4);
      // The second keyframe moves on once its footfall is past, so two arguments cover three: 353
      // until keyframe 354, then 361, with 357 between them. Commands 16, 22 and 25 do the same.
      step(25, 357, k < 354 ? 353 : 361);
      break;
    case 16: meshes_in("map5_s03", 38, 49); step(5, 28, k < 22 ? 21 : 34); break;
    case 17: step(27, 393, 0); break;
    case 18:
      if (place == "map7_s03") meshes(39, odd && k >= 78 ? 52 : 49);
      break;
    case 19: meshes_in("map7_s03", 39, 52); break;
    case 20:
      if (place == "map7_s03") meshes(39, k < 141 ? 52 : 49);
      break;
    case 21: meshes_in("map7_s03", 39, 17); break;
    case 22: meshes_in("map7_s03", 39, 49); step(39, 217, k < 212 ? 211 : 221); break;
    case 24:
      if (place == "map5_s03") meshes(38, 52);
      else meshes(39, 49);
      break;
    case 25: meshes(39, 51); step(43, 254, k < 248 ? 247 : 260); break;
    default: break;
  }
}

}  // namespace

std::span<const cast::Command> commands() { return COMMANDS; }

void update(world::World& world, cast::Io& io, std::size_t slot) {
  Character& self = world.chars.slots[slot];
  if (self.control_state == 0) {
    cast::set_up_one_part(world, self, 38, 2);
    world.chars.drossler_shot = 0;
  }
  const auto anims = cast::table_named(world, "drossler");
  const std::int32_t command = self.npc.words[cast::COMMAND];
  // Read before begin runs, whereas effects_of reads keyframe and status after it; moving this
  // line below begin could change which step a mesh swap falls on.
  const bool odd = (self.anim.status & 1) != 0;
  if (const Command* row = cast::find(COMMANDS, command)) {
    cast::begin(world, self, *row, anims);
    effects_of(world, io, slot, command, odd);
    cast::done(world.chars.slots[slot]);
  }
  cast::wrap_facing(world.chars.slots[slot]);
  cast::end_step(world, world.chars.slots[slot], anims);
}

}  // namespace game::chars::drossler
