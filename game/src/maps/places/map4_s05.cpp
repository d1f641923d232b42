// The town's west end: its State, the object of the west area, the
// collision groups and flags by area, and the glowing light's effect slot.
#include "game/src/maps/places/map4_s05.hpp"

#include "game/src/chars/spawn.hpp"
#include "game/src/effects.hpp"
#include "game/src/environment.hpp"
#include "game/src/map/objects.hpp"
#include "game/src/maps/objects.hpp"
#include "game/src/world.hpp"

namespace game::maps::places::map4_s05 {
namespace {

using maps::objects::map_cell;

constexpr std::int32_t HOVRAK = 15;
// These bits are or-ed together; the plain numbers further down are the same bits, 5 being PLAIN
// with NEW_WALL and 3 PLAIN with OLD_WALL.
constexpr std::uint16_t PLAIN = 1, OLD_WALL = 2, NEW_WALL = 4;  // collision groups

}  // namespace

State& st(world::World& world) { return held<State>(world.place); }

MapState start_map_state() { return fresh<State>(); }

void init_world_objects(world::World& world, StepIo&) {
  const std::uint64_t before = map::objects::set_model_name(world, "KIDN04_H");
  const std::uint64_t after = map::objects::set_model_name(world, "KIDN05_H");
  State& s = st(world);
  s.kidn04_object = before;
  s.kidn05_object = after;
  // Cleared at map entry, so the light preset is changed again on the first visit to the west
  // area.
  s.preset_set = 0;
  // After the walk-in and before the creature's end it waits at its entry.
  if (world.save.story_flag(349) && !world.save.story_flag(350)) chars::spawn::set_spawn_flags(world, HOVRAK, 0, 4);
}

void update_world_objects(world::World& world, StepIo&) {
  State& s = st(world);
  const std::int32_t x = world.corve.x, z = world.corve.z;
  auto& groups = world.map.physics.flags;
  // The groups are built anew in each step, so the walls of an area the player has left don't stay
  // on.
  groups = PLAIN;
  const std::int32_t cell = map_cell(z);
  if (cell == 3) {
    if (s.preset_set == 0) {
      world.environment.change_presets(world.data->tables3d.light.presets, 6, 12, environment::presets::Range{});
      environment::environment_update(world);
      s.preset_set = 1;
    }
    // The shown object and the wall group change together on flag 348, which the walk-in sets as
    // the creature appears, so what is seen and what collides agree.
    if (world.save.story_flag(348)) {
      maps::objects::show(world, s.kidn05_object, {-470589, 20480, 443842});
      groups |= NEW_WALL;
    } else {
      maps::objects::show(world, s.kidn04_object, {-490708, 20480, 441798});
      groups |= OLD_WALL;
    }
  }
  if (cell == 6) {
    if (world.save.story_flag(346)) {
      groups = 5;
      // The clear comes after the groups are set, so the change to 3 shows one step later.
      if (z < 868352) world.save.clear_story_flag(346);
    } else {
      groups = 3;
    }
  } else if (x >= -491519 && x <= -327680 && cell == 5) {
    world.save.set_story_flag(994);
    world.save.set_story_flag(1006);
  }
}

void draw_light(world::World& world, std::uint8_t v, double a, double b) {
  const State& s = st(world);
  // For a = 0.6 and b = 0.15 these are 2457 and 614; the shifts below make them a size of 1228 and
  // a spread of 38.
  const auto size = static_cast<std::int32_t>(a * 4096);
  const auto spread = static_cast<std::int32_t>(b * 4096);
  effects::add_light_point(world, {s.light_x, s.light_y, s.light_z}, static_cast<std::uint16_t>((size >> 1) & 0x7fff),
                           static_cast<std::uint16_t>((spread >> 4) & 0xfff), v);
}

}  // namespace game::maps::places::map4_s05
