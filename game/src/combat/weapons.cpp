// The four looping weapon sounds (the motor weapons' motor, idle and
// cutting loops) and the motor weapons' sounds by motor class.
#include <algorithm>

#include "game/src/combat.hpp"
#include "game/src/input.hpp"
#include "game/src/world.hpp"

namespace game::combat::weapons {

namespace {

constexpr std::uint32_t LOOP_SOUND = 1300;  // + channel

// Channels 1 and 2 share one word, loop_level_1, so setting either changes what the other reads as
// its old level.
std::int32_t& word_of(Combat& c, std::int32_t channel) {
  return channel == 0 ? c.loop_level_0 : channel == 3 ? c.loop_level_2 : c.loop_level_1;
}

// A motor channel started: the motor's rumble follows it.
void motor_channel(world::World& world, Sound* sound, std::int32_t weapon) {
  auto& c = world.combat;
  const std::int32_t k = weapon == 2 ? 2 : 1;
  // The rumble is asked for when the loop ends up above LOOP_ON; a motor level of 0 or a step time
  // of 0 gives none.
  if (set_weapon_loop(world, sound, k, c.motor_level, c.motor_pitch)) input::motor_weapon(world, weapon == 5);
}

}  // namespace

bool set_weapon_loop(world::World& world, Sound* sound, std::int32_t channel, std::int32_t level, std::int8_t pitch) {
  // word_of would hand an out-of-range channel the motor's word, so such a channel is turned away
  // first.
  if (channel < 0 || channel > 3) return false;
  std::int32_t& word = word_of(world.combat, channel);
  const std::int32_t old = word;
  const std::int32_t dt = world.clock.delta_time;
  std::int32_t now;
  if (dt == 0 || level == 0) {
    now = 0;
  } else if (level >= 256) {
    now = 0x1FF000;
  } else if (level >= 1) {
    // Level 32 gives 0x120000, which is read back below as volume 32. The full word 0x1FF000 is
    // the same sum for 255.
    now = level * 4096 + LOOP_ON;
  } else {
    // A decay runs on past LOOP_ON down to 0. In that stretch the loop keeps playing at volume 0,
    // and it is keyed off when the word reaches 0.
    now = std::max(maths::sub(old, maths::mul(dt, 512)), 0);
  }
  const std::int32_t volume = now > LOOP_ON ? (now - LOOP_ON) >> 12 : 0;
  if (sound != nullptr) {
    const auto& c = world.corve;
    const Point at{c.x, c.y, c.z};
    const std::int32_t p = channel == 0 ? 0 : pitch;
    const std::uint32_t n = LOOP_SOUND + static_cast<std::uint32_t>(channel);
    if (now != 0) {
      const std::int32_t balance = world.options.mono ? 0 : sound->stereo_balance(at);
      // Attenuation is 255 less the heard level: 200 gives 55.
      const std::int32_t attenuation = ~sound->volume_at_distance(at, std::min(volume, 255)) & 0xFF;
      // A loop starts at the pitch it will keep, so a run-down motor does not jump up for a step.
      if (old == 0) {
        sound->play_with_pitch(n, balance, attenuation, p);
      } else {
        sound->update_playing(n, balance, attenuation, p);
      }
    } else {
      sound->key_off(n);
    }
  }
  // The word is stored with or without a sound side, so the answer and the next decay do not
  // depend on one.
  word = now;
  return now > LOOP_ON;
}

void stop_weapon_sounds(world::World& world, Sound* sound) {
  // The key-off is sent even when a word is already 0, so channel 1 is released although channel 2
  // has just cleared their shared word.
  for (std::int32_t channel : {0, 2, 1, 3}) set_weapon_loop(world, sound, channel, 0, 0);
}

bool stop_running_drill(world::World& world, Sound* sound) {
  auto& c = world.combat;
  if ((c.motor_flags & 6) != 2) return false;
  const bool playing = set_weapon_loop(world, sound, 2, 0, 0);
  set_weapon_loop(world, sound, 0, 0, 0);
  world.corve.motor_timer = 0;
  c.motor_flags = static_cast<std::uint8_t>(c.motor_flags - 2);
  return playing;
}

void motor_as_at_start(world::World& world) {
  auto& c = world.combat;
  c.motor_map = world.save.map;
  c.motor_level = 32;
  c.motor_pitch = 0;
  c.motor_flags = 0;
}

void step_motor_sounds(world::World& world, Sound* sound, std::int32_t weapon, std::int32_t motor_class) {
  auto& c = world.combat;
  const bool drill = weapon == 2;
  const std::int32_t k = drill ? 2 : 1;
  switch (motor_class) {
    case 0:
      c.motor_map = world.save.map;
      c.motor_level = 32;
      c.motor_pitch = 0;
      motor_channel(world, sound, weapon);
      set_weapon_loop(world, sound, 0, 0, 0);
      c.motor_flags |= drill ? 2 : 1;
      return;
    case 1:
      if (!drill) return;
      set_weapon_loop(world, sound, 3, c.motor_level, c.motor_pitch);
      // With bit 4 set, stop_running_drill's test fails and it leaves the loops as they are.
      c.motor_flags |= 4;
      return;
    case 2: {
      // The player's step passes class 2 for as long as the motor timer is at 0, so a motor
      // already run down must not be shut down again.
      if (c.motor_level == 0) return;
      const std::int32_t dt = world.clock.delta_time;
      // One level goes per 68 of step time, and at least one: a step of 136 takes level 32 to 30
      // and the pitch to -2.
      const std::int32_t n = dt >= 68 ? dt / 68 : 1;
      const std::int32_t level = c.motor_level - n;
      c.motor_pitch = static_cast<std::int8_t>(level - 32);
      c.motor_level = static_cast<std::uint8_t>(std::clamp(level, 0, 32));
      set_weapon_loop(world, sound, k, 0, 0);
      set_weapon_loop(world, sound, 0, -1, 0);
      if (drill) set_weapon_loop(world, sound, 3, c.motor_level, c.motor_pitch);
      if (c.motor_level == 0) {
        stop_weapon_sounds(world, sound);
        c.motor_pitch = 0;
        c.motor_flags = 0;
        world.corve.motor_timer = 0;
        c.attack.phase = 0;
      }
      return;
    }
    case 3:
      stop_running_drill(world, sound);
      return;
    default:
      // A new map restores the full level. On the same map the motor keeps the level it has, so
      // after running down to 0 it stays silent until a start sets 32 again.
      if (world.save.map != c.motor_map) {
        c.motor_map = world.save.map;
        c.motor_level = 32;
        c.motor_pitch = 0;
        c.motor_flags = drill ? 6 : 1;
      }
      motor_channel(world, sound, weapon);
      if (drill) set_weapon_loop(world, sound, 3, c.motor_level, c.motor_pitch);
      set_weapon_loop(world, sound, 0, -1, 0);
      return;
  }
}

}  // namespace game::combat::weapons
