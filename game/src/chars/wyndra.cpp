/*
 * Drives one step of Wyndra from the command number in her npc words: 1 and 2 walk or run her, 3
 * and 4 turn her on the spot, 0 stops her. The step starts the matching status and sounds her feet
 * before it turns, moves and animates her. A command outside 0 to 4 starts nothing, yet she still
 * falls, moves and animates with the speed left from before.
 */
#include "game/src/chars/wyndra.hpp"

#include <algorithm>

#include "game/src/chars.hpp"
#include "game/src/chars/footsteps.hpp"
#include "game/src/chars/npc.hpp"
#include "game/src/maths.hpp"
#include "game/src/physics.hpp"
#include "game/src/physics/movement.hpp"
#include "game/src/world.hpp"

namespace game::chars::wyndra {

namespace {

constexpr std::uint32_t STEP = 1353;
constexpr std::int32_t NEAR = 4000000, FAR = 12000000;

// Her own step: the shared step rule on her marks, heard by her distance.
void own_step(world::World& world, cast::Io& io, Character& self, std::int32_t s, std::int32_t a, std::int32_t b,
              std::int8_t pitch) {
  auto marks = static_cast<std::uint32_t>(self.npc.words[cast::MARKS]);
  const bool plays = footsteps::step_rule(marks, self.anim.status, self.anim.keyframe, s, a, b);
  // Stored before the early return, so the marks are kept on silent steps too.
  self.npc.words[cast::MARKS] = static_cast<std::int32_t>(marks);
  if (!plays) return;
  const std::int64_t dx = (self.position[0] - world.corve.x) / 16, dz = (self.position[2] - world.corve.z) / 16;
  const std::int32_t level = step_level(dx * dx + dz * dz);
  const std::int32_t balance = world.options.mono ? 0 : io.sinks.stereo_balance(self.position);
  // For a volume of 0 to 255 the XOR gives 255 minus it, so a louder step passes a smaller number.
  const std::int32_t volume = io.sinks.volume_at_distance(self.position, level) ^ 0xFF;
  io.sinks.play_with_pitch(STEP, balance, volume, pitch);
}

void steps(world::World& world, cast::Io& io, std::size_t slot, std::int32_t command) {
  if (command != 1 && command != 2) return;
  Character& self = world.chars.slots[slot];
  const physics::Ground ground = physics::ground_among_bodies(world, self.position[0], self.position[2]);
  const footsteps::FootstepSound fs = footsteps::footstep_sound(world, ground.ground);
  const bool walk = command == 1;
  const std::int32_t s = walk ? 5 : 7, a = walk ? 16 : 53, b = walk ? 28 : 42;
  const auto pitch = walk ? fs.walk_pitch : static_cast<std::int8_t>(fs.run_pitch);
  if (world.corve.scripted) footsteps::npc_footsteps(world, io.sinks, slot, s, a, b, STEP, pitch);
  else own_step(world, io, world.chars.slots[slot], s, a, b, pitch);
}

// The map's first table follows her speed: the walk's row by her speed, the run's up to a cap.
void follow_speed(world::World& world, std::int32_t command, std::int32_t speed) {
  if (world.chars.map_anims.empty()) return;
  auto& rows = world.chars.map_anims[0];
  const std::int32_t limited = std::min(speed, 10240);
  if (command == 1 && rows.size() >= 6) {
    rows[5].variable = 0;
    // The 64-bit product matters: speeds above 17360 would overflow 32 bits.
    rows[5].duration = static_cast<std::int32_t>(std::int64_t{speed} * 123699 / 4096);
  } else if (command == 2 && rows.size() >= 8) {
    rows[7].variable = 0;
    // At 6144 the product gives 114277 as well, so the duration meets its cap without a jump.
    rows[7].duration = limited <= 6144 ? static_cast<std::int32_t>(std::int64_t{limited} * 76185 / 4096) : 114277;
  }
}

}  // namespace

std::int32_t step_level(std::int64_t squared_distance) {
  // Everything nearer than the lower bound counts as that bound, so the loudest level is 8000000 /
  // 65536 = 122; a squared distance of 8000000 gives 61.
  const std::int64_t d = std::max<std::int64_t>(squared_distance, NEAR);
  return d > FAR ? 0 : static_cast<std::int32_t>((FAR - d) / 65536);
}

void update(world::World& world, cast::Io& io, std::size_t slot) {
  world.chars.wyndra_turn = 0;
  Character& self = world.chars.slots[slot];
  const std::int32_t command = self.npc.words[cast::COMMAND];
  const std::int32_t t = world.clock.delta_time;
  auto& speed = cast::walk_speed(self);
  auto& wanted = cast::wanted_speed(self);
  static constexpr std::int32_t STATUS[] = {2, 4, 6, 4, 4};
  if (command >= 0 && command <= 4) {
    cast::start(world, self, STATUS[command], false, std::nullopt);
    switch (command) {
      case 0: cast::speed_rule(speed, cast::Speed::Stop, t); wanted = 0; break;
      case 1: case 2: speed = wanted; break;
      default:
        cast::speed_rule(speed, cast::Speed::Stop, t);
        wanted = 0;
        world.chars.wyndra_turn = (command == 3 ? 7 : -7) * t;
        break;
    }
    steps(world, io, slot, command);
    cast::done(world.chars.slots[slot]);
  }
  Character& s = world.chars.slots[slot];
  const auto turn = static_cast<std::int16_t>(world.chars.wyndra_turn);
  // The division truncates toward zero, so both directions turn equally: a delta of 136 gives 952
  // or -952, and 59 or -59 here.
  s.rotation[1] = static_cast<std::int16_t>(s.rotation[1] + turn / 16);
  s.heading = s.rotation[1];
  // Taken from the wanted speed, which commands 0, 3 and 4 set to zero, so she halts at once
  // whatever the speed rule leaves in the other one.
  s.move_speed = cast::wanted_speed(s);
  s.fall_speed = maths::add(s.fall_speed, world.clock.gravity);
  npc::turn_root(world, s);
  physics::movement::move_character(world, slot, 0, 0);
  npc::place_root(world, s);
  // Must come before the play call, so this step already runs on the new row durations.
  follow_speed(world, command, s.move_speed);
  if (s.npc.words[cast::HELD] == 0) npc::play(world, s, 0);
}

}  // namespace game::chars::wyndra
