/*
 * Runs one step of a character that follows numbered commands: the number in its npc words picks a
 * row that starts the animation, and a switch on the same number adds footsteps, sounds, mesh
 * swaps, a gunshot or a rumble. Control state 0 goes through the set-up first, which zeroes the
 * turn and shot values that the extras carry from step to step. A command without a row goes
 * straight to the turn and the closing step.
 */
#include "game/src/chars/vessa.hpp"

#include "game/src/chars.hpp"
#include "game/src/effects.hpp"
#include "game/src/world.hpp"

namespace game::chars::vessa {

namespace {

using cast::Command;
using cast::Speed;

// Command 1's status and jump depend on the place; its row is made per step.
constexpr Command COMMANDS[] = {
    {0, 2, false, Speed::Stop},  {12, 2, false, Speed::Stop}, {2, 42, true, Speed::Run},
    {3, 8, false, Speed::Stop},  {4, 10, false, Speed::Stop}, {5, 3, true, Speed::Stop},
    {6, 15, true},               {7, 17, true},               {8, 19, true},
    {9, 21, true},               {10, 23, false},             {11, 25, true},
    {13, 26},                    {14, 28},                    {15, 30},
    {16, 32},                    {17, 34},                    {18, 36},
    {19, 38},                    {20, 40},                    {21, 52},
    {22, 54},                    {23, 56},                    {24, 58},
    {25, 45, true},              {26, 47, true},              {27, 48},
    {28, 51, true},              {29, 60},                    {30, 62},
};

void meshes(world::World& world, std::int32_t kind, std::uint8_t state) {
  models::swap_meshes(world.chars.models, kind, state);
}

// The shot of command 22: the flash and its bang once, then the hit's sound at slot 1.
void shot(world::World& world, cast::Io& io, Character& self) {
  auto& v = self.extras.as<extras::Vessa>();
  // The shot value is a latch: 0 waits for keyframe 299, 1 waits for the next step, 2 ends it.
  // Through the else, the sound at slot 1 comes a step after the bang, even if the keyframe is
  // still 299.
  if (self.anim.keyframe == 299 && v.shot == 0) {
    effects::gunfire::shot(world, 63, 1024, self.rotation[1], 1, self.kind);
    io.sinks.play_at(1622, self.position, 192, 0);
    v.shot = 1;
  } else if (v.shot == 1) {
    // With fewer than two slots the sound is placed at the origin instead of reading past the end.
    const std::array<std::int32_t, 3> at =
        world.chars.slots.size() >= 2 ? world.chars.slots[1].position : std::array<std::int32_t, 3>{};
    io.sinks.play_at(1673, at, 192, 0);
    v.shot = 2;
  }
}

// The command's own effects.
void effects_of(world::World& world, cast::Io& io, std::size_t slot, std::int32_t command) {
  Character& self = world.chars.slots[slot];
  const std::int32_t k = self.anim.keyframe, t = world.clock.delta_time;
  const std::int32_t status = self.anim.status;
  const auto g = [&] { return cast::ground(world, slot); };
  const auto step = [&](std::int32_t s, std::int32_t k1, std::int32_t k2, bool first_pitch) {
    const cast::Ground ground = g();
    const std::uint32_t sound = world.map.name == "map6_s01" ? 1607 : ground.sound;
    cast::footsteps(world, io, slot, s, k1, k2, sound, first_pitch ? ground.a : ground.b);
  };
  auto& v = self.extras.as<extras::Vessa>();
  switch (command) {
    case 1: step(7, 32, 45, true); break;
    case 2: step(43, 18, 7, false); break;
    case 3: v.turn = 7 * t; step(9, 61, 57, true); break;
    case 4: v.turn = -7 * t; step(11, 70, 74, false); break;
    case 6:
      meshes(world, 26, k < 91 ? 17 : k <= 104 ? 18 : 33);
      step(15, 83, 86, true);
      cast::sound_at(world, io, slot, 15, 92, 1369);
      break;
    case 8: cast::sound_at(world, io, slot, status, 128, 1368); break;
    case 9: meshes(world, 26, 17); break;
    case 10: cast::sound_at(world, io, slot, status, 167, 1370); break;
    // The keyframe pair moves on with the animation: 185 and 189 at first, 192 and 189 from
    // keyframe 186, 227 and 222 from 193.
    case 13: step(27, k < 186 ? 185 : k < 193 ? 192 : 227, k < 193 ? 189 : 222, true); break;
    case 14: step(29, 239, 239, true); break;
    case 15: step(31, 260, 260, true); break;
    case 19: step(39, 362, 357, true); break;
    case 20: step(41, k < 374 ? 373 : k < 392 ? 391 : 403, k < 392 ? 380 : 398, true); break;
    case 21:
      meshes(world, 27, 18);
      if (k == 295) cast::become(self, 30);
      cast::sound_at(world, io, slot, 53, 282, 1539);
      break;
    case 22: meshes(world, 27, 18); shot(world, io, self); break;
    case 23: meshes(world, 27, 18); break;
    case 24: meshes(world, 27, 18); cast::sound_at(world, io, slot, 59, 327, 1672); break;
    case 25: {
      // Nine footfalls alternate between k1 and k2: 30, 39, 46, 56, 63, 74, 81, 91, 97. A bound
      // lies just after a k1 footfall, so that keyframe is still in the pair when reached: 46
      // gives 46 and 39, 47 gives 63 and 56.
      const std::int32_t k1 = k <= 30 ? 30 : k <= 46 ? 46 : k <= 63 ? 63 : k < 82 ? 81 : 97;
      const std::int32_t k2 = k <= 30 ? 39 : k <= 46 ? 39 : k <= 63 ? 56 : k < 82 ? 74 : 91;
      step(45, k1, k2, true);
      break;
    }
    case 28:
      step(51, 201, 198, true);
      if (cast::sound_at(world, io, slot, status, 228, 1699) == 1) {
        // The rumble's runs carry the scene's tag.
        world.vibration.tag = 4;
        io.sinks.vibrate(6, 128);
        ++world.vibration.tagged_starts;
        world.vibration.tagged_number = 1540;
      }
      break;
    case 30: meshes(world, 27, 18); break;
    default: break;
  }
}

}  // namespace

std::span<const cast::Command> commands() { return COMMANDS; }

void update(world::World& world, cast::Io& io, std::size_t slot) {
  Character& self = world.chars.slots[slot];
  if (self.control_state == 0) {
    cast::set_up(self);
    auto& v = self.extras.as<extras::Vessa>();
    v.turn = v.shot = 0;
    meshes(world, world.map.name == "map7_s03" ? 27 : 26, 17);
  }
  const auto anims = cast::table_named(world, "vessa");
  const std::int32_t command = self.npc.words[cast::COMMAND];
  const bool own_walk = world.map.name == "map0_s01";
  // On map0_s01 the walk takes status 7 with the flag set, elsewhere status 6 without it; its
  // footsteps are cued for status 7.
  const Command walk{1, own_walk ? 7 : 6, own_walk, Speed::Walk};
  const Command* row = command == 1 ? &walk : cast::find(COMMANDS, command);
  if (row != nullptr) {
    cast::begin(world, self, *row, anims);
    effects_of(world, io, slot, command);
    Character& after = world.chars.slots[slot];
    // DONE is tested before cast::done gets the character; the mask drops one mark and keeps the
    // others.
    if (command == 23 && after.npc.words[cast::DONE] != 0) after.npc.words[cast::MARKS] &= ~0x2000;
    cast::done(after);
  }
  Character& s = world.chars.slots[slot];
  const auto turn = static_cast<std::int16_t>(s.extras.as<extras::Vessa>().turn);
  // Commands 3 and 4 store 7 times the delta time, so a delta of 16 gives 112 and turns the facing
  // by 7. The division truncates toward zero, which keeps both directions equal.
  s.rotation[1] = static_cast<std::int16_t>(s.rotation[1] + turn / 16);
  cast::end_step(world, s, anims);
}

}  // namespace game::chars::vessa
