// The school courtyard: the State, the fire and light set up at map entry,
// and the rules run every step (the flicker, the turning objects, the
// crackle).
#include "game/src/maps/places/map1_s05.hpp"

#include "game/src/effects.hpp"
#include "game/src/effects/starters.hpp"
#include "game/src/map/objects.hpp"
#include "game/src/maps/flashlight.hpp"
#include "game/src/maps/objects.hpp"
#include "game/src/maths.hpp"
#include "game/src/sound/requests.hpp"
#include "game/src/world.hpp"

namespace game::maps::places::map1_s05 {
namespace {

using maps::objects::show;

constexpr std::int32_t FLICKER_BASE = 5529;
// A draw's bits 17 and up, `width` of them.
std::uint8_t draw_bits(world::World& world, std::uint32_t width) {
  return static_cast<std::uint8_t>((world.random.next() >> 17) & ((1u << width) - 1));
}

}  // namespace

State& st(world::World& world) { return held<State>(world.place); }

MapState start_map_state() { return fresh<State>(); }

effects::FireSettings courtyard_fire(std::uint8_t mode) {
  effects::FireSettings f;
  f.name = "courtyard";
  f.centre_x = FIRE_X;
  f.centre_z = FIRE_Z;
  f.drift_scale = 512;
  f.turn_speed = 1024;
  f.bits = 300;
  f.rise = -4096;
  f.top_y = -11468;
  f.base_y = -2048;
  // A round fire (shape bit 0): the start makes its box twice the radius.
  f.half_x = 0;
  f.half_z = 0;
  f.radius = 2560;
  f.shape = 9;
  f.mode = mode;
  f.rate = 8;
  f.reach = 0x40;
  f.narrow = 0x80;  // the 16-bit value 0xC480, low byte first
  f.narrow_share = 0xC4;
  f.brightness = 60;
  return f;
}

void init_world_objects(world::World& world, StepIo&) {
  State& s = st(world);
  s.flicker_time = 0;
  s.flicker_phase = 0;
  s.flicker_pace = 64;
  s.flicker_rate = 64;
  s.flicker_depth = 48;
  std::uint8_t mode = 2;
  if (world.save.story_flag(130)) {  // lit before: it burns on at once
    world.environment.spot_gain = LIT;
    mode = 0;
  }
  world.effects.fire = courtyard_fire(mode);
  effects::fire::start(world);
  s.sphere = map::objects::set_model_name(world, "SPHERE_H");
  s.wheel = map::objects::set_model_name(world, "WHEEL_HI");
  flashlight::stand_at(world, {FIRE_X, -12288, FIRE_Z}, -1024, 0, world.environment.spot_gain);
  sound::requests::tasks::request(world, CRACKLE);
}

void flicker(world::World& world, State& s) {
  const std::int32_t dt = world.clock.delta_time;
  s.flicker_time = static_cast<std::int16_t>(s.flicker_time + dt);
  if (s.flicker_time * s.flicker_pace >= 0x40000) {
    s.flicker_time = 0;
    s.flicker_pace = static_cast<std::uint8_t>(draw_bits(world, 6) + 32);
    s.flicker_depth = static_cast<std::uint8_t>(draw_bits(world, 5) + 32);
  }
  const maths::Sines sine = world.data->tables.sine;
  // The wave's depth comes from the phase before this step's move, its
  // level from the phase after.
  const std::int32_t depth = maths::sine_entry(sine, s.flicker_phase);
  s.flicker_phase = static_cast<std::int16_t>(s.flicker_phase + dt);
  const std::int32_t p = s.flicker_phase * s.flicker_rate;
  if ((p >> 6) > 4095) {
    s.flicker_phase = 0;
    s.flicker_rate = static_cast<std::uint8_t>(draw_bits(world, 6) + 32);
  }
  const std::int32_t level = maths::sine_entry(sine, (p >> 6) & 4095);
  const std::int32_t swing = ((((depth * s.flicker_depth) >> 12) * 2457) >> 12) + 3686;
  world.environment.spot_gain = static_cast<std::int16_t>(FLICKER_BASE + ((level * swing) >> 15));
}

std::int32_t crackle_volume(std::int32_t strength) { return 128 - (strength >> 5); }

void update_world_objects(world::World& world, StepIo&) {
  State& s = st(world);
  const std::int32_t dt = world.clock.delta_time;
  if (world.save.story_flag(129)) flicker(world, s);
  s.sphere_angle = static_cast<std::uint16_t>(s.sphere_angle - dt / 4);
  s.wheel_angle = static_cast<std::uint16_t>(s.wheel_angle + ((dt * 170) >> 12));
  show(world, s.sphere, {FIRE_X, 6471, FIRE_Z}, {0, static_cast<std::int16_t>(s.sphere_angle), 0});
  show(world, s.wheel, {FIRE_X, -245, FIRE_Z}, {0, static_cast<std::int16_t>(s.wheel_angle), 0});
  sound::requests::update_with_falloff(world, CRACKLE, {FIRE_X, -6144, FIRE_Z},
                                       crackle_volume(world.effects.fire.strength), 0x10000, 0);
}

}  // namespace game::maps::places::map1_s05
