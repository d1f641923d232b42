/*
 * Advances one scripted character by a step. The command word in her slot picks an animation
 * status, from a fixed table or, for two commands, from the map's name. That status is begun, then
 * keyframe tests set off footsteps, sounds, mesh swaps and a blood spill. Whatever the command,
 * she is then moved against the collision, set on the floor and posed.
 */
#include "game/src/chars/quarra.hpp"

#include "game/src/chars.hpp"
#include "game/src/chars/npc.hpp"
#include "game/src/effects.hpp"
#include "game/src/maths.hpp"
#include "game/src/physics/movement.hpp"
#include "game/src/world.hpp"

namespace game::chars::quarra {

namespace {

using cast::Command;
using cast::Speed;

// Commands 10 and 11 are absent because by_place answers them first. A command found in neither
// place leaves row null in update, so she still moves and plays, without a begin or effects.
constexpr Command COMMANDS[] = {
    {0, 2, false, Speed::Stop}, {5, 2, false, Speed::Stop}, {1, 4, false, Speed::Walk},
    {6, 28},                    {7, 6},                     {8, 8},
    {9, 10},                    {12, 17, true},             {13, 18},
    {14, 20},                   {15, 30},                   {16, 32},
    {17, 34},                   {18, 36},                   {19, 39, true},
    {20, 40},                   {21, 43, true},             {22, 45, true},
    {23, 46},                   {24, 48},                   {25, 22, false, Speed::Keep, false},
    {26, 24},                   {27, 26},                   {28, 50},
};

// Where her blood falls in the scene of command 19.
constexpr std::array<std::int32_t, 3> BLOOD_AT = {566476, -4505, -412876};

// Command 10 and 11 by place; nothing when the place keeps the status.
std::optional<Command> by_place(std::string_view place, std::int32_t command) {
  const bool first = place == "map2_s01";
  if (command == 10) {
    if (first) return Command{10, 12};
    if (place == "map3_s06") return Command{10, 13, true};
    // A status of -1 is still a row: update skips cast::begin for it, so no new status is begun,
    // but effects_of and the end test still run.
    return Command{10, -1};
  }
  if (command == 11) return first ? Command{11, 14} : Command{11, 15, true};
  return std::nullopt;
}

void effects_of(world::World& world, cast::Io& io, std::size_t slot, std::int32_t command) {
  Character& self = world.chars.slots[slot];
  const std::int32_t k = self.anim.keyframe, status = self.anim.status;
  const std::string_view place = world.map.name;
  const bool own_place = place == "map2_s01" || place == "map3_s06";
  const std::uint8_t e = place == "map2_s01" ? 3 : 2;
  const auto meshes = [&](std::int32_t kind, std::uint8_t state) {
    models::swap_meshes(world.chars.models, kind, state);
  };
  const auto step = [&](std::int32_t s, std::int32_t k1, std::int32_t k2) {
    const cast::Ground g = cast::ground(world, slot);
    cast::footsteps(world, io, slot, s, k1, k2, place == "map6_s01" ? 1606 : 1489, g.a);
  };
  // A sound at one keyframe up to a point, then another at the next.
  const auto two = [&](std::int32_t s, std::int32_t first_k, std::int32_t until, std::int32_t then_k) {
    if (k < until) cast::sound_at(world, io, slot, s, first_k, 1674);
    else cast::sound_at(world, io, slot, s, then_k, 1675);
  };
  switch (command) {
    case 1: step(5, 24, 37); break;
    case 6:
      if (place == "map7_s03") meshes(31, 1);
      break;
    case 7: two(status, 46, 47, 47); break;
    case 8: step(9, 107, 98); break;
    case 9:
      // At map3_s06 keyframe 143 shows state 1 and 144 shows state 2; at map2_s01 the later state
      // is 3. In other places the parts are left alone from 144 on.
      if (own_place || k <= 143) meshes(30, k < 144 ? 1 : e);
      break;
    case 10:
      if (own_place || k >= 198) meshes(30, k < 198 ? e : 1);
      cast::sound_at(world, io, slot, status, 193, place == "map2_s01" ? 1488 : 1496);
      break;
    case 11: step(15, 235, 245); break;
    // The helper takes two keyframes, so the second one switches at 310 and the pair covers 309,
    // 319 and 329.
    case 14: step(status, 319, k < 310 ? 309 : 329); break;
    case 16:
      if (k == 103) cast::become(self, 5);
      break;
    case 17: two(35, 120, 127, 127); break;
    case 19:
      // The test is >= because a step may pass over keyframe 40. The flag then holds the spill to
      // one until set-up or the end of command 19 clears it.
      if (k >= 40 && world.chars.quarra_blood_spilt == 0) {
        world.chars.quarra_blood_spilt = 1;
        effects::blood::spill_on(world, true, 1, BLOOD_AT, 3, 1);
      }
      two(39, 170, 175, 177);
      break;
    case 25:
      meshes(30, 1);
      if (k == 349) cast::become(self, 26);
      break;
    default: break;
  }
}

}  // namespace

std::span<const cast::Command> commands() { return COMMANDS; }

void update(world::World& world, cast::Io& io, std::size_t slot) {
  Character& self = world.chars.slots[slot];
  const std::string_view place = world.map.name;
  if (self.control_state == 0) {
    cast::set_up_one_part(world, self, 30, 3);
    world.chars.quarra_blood_spilt = 0;
  }
  const auto anims = cast::table_named(world, "quarra");
  const std::int32_t command = self.npc.words[cast::COMMAND];
  const auto placed = by_place(place, command);
  // row may point into the local placed, so placed must live as long as row is used.
  const Command* row = placed ? &*placed : cast::find(COMMANDS, command);
  if (row != nullptr) {
    if (row->status >= 0) cast::begin(world, self, *row, anims);
    effects_of(world, io, slot, command);
    Character& after = world.chars.slots[slot];
    if (row->ends && after.npc.words[cast::DONE] != 0) {
      if (command == 19) world.chars.quarra_blood_spilt = 0;
      cast::done(after);
    }
  }
  Character& s = world.chars.slots[slot];
  cast::wrap_facing(s);
  s.heading = s.rotation[1];
  s.move_speed = cast::walk_speed(s);
  s.fall_speed = maths::add(s.fall_speed, world.clock.gravity);
  npc::turn_root(world, s);
  // Her step is flat: only x and z follow the collision.
  const std::int32_t fall = s.fall_speed;
  // The fall speed is hidden from the collision move and put back after it. With floor 0 she
  // stands at height 0 and keeps the speed; with floor -120 she stands at -120 and the speed is
  // cleared.
  s.fall_speed = 0;
  const std::int32_t floor = physics::movement::move_character(world, slot, 0, 0);
  Character& moved = world.chars.slots[slot];
  moved.fall_speed = fall;
  moved.position[1] = 0;
  if (floor < 0) {
    moved.position[1] = floor;
    moved.fall_speed = 0;
  }
  npc::place_root(world, moved);
  npc::play(world, moved, anims);
}

}  // namespace game::chars::quarra
