// The school in fog: its State, the objects it names at map entry, the rules
// it runs every step and its room-entry hook.
#include "game/src/maps/places/map1_s00.hpp"

#include <algorithm>

#include "game/src/chars/spawn.hpp"
#include "game/src/effects.hpp"
#include "game/src/items/inventory.hpp"
#include "game/src/map/objects.hpp"
#include "game/src/maps/objects.hpp"
#include "game/src/maps/scene.hpp"
#include "game/src/sound/requests.hpp"
#include "game/src/world.hpp"

namespace game::maps::places::map1_s00 {
namespace {

using maps::objects::Cell;
using maps::objects::cell_pickup;
using maps::objects::PickupPlace;
using maps::objects::show;

// The order must match the indices used on State's objects, since init stores each handle at its
// name's position. The last six are the pickup meshes, which the update cuts out as one block
// starting at FIRST_PICKUP_MESH.
constexpr const char* NAMES[OBJECT_COUNT] = {
    "PICT00_H", "PAPER1_H", "NOTE_HID", "TINORI1_", "TINORI2_", "TINORI3_", "GRID2_HI", "GOLD_HID",
    "SILVER_H", "ANA3_HID", "ANA2_HID", "REDX_HID", "R_HIDE_I", "G_HIDE_I", "PAD_NEAR", "MAP_HIDE",
    "AIDKIT_N", "DRINK_NE", "AMPULE_N", "BULLET_N", "SHELL_NE", "SHOT_NEA"};

// Cells are 163840 units wide and skip zero: positive ones count from 1, negative ones from -1. In
// the first row x 244654 lies in the second cell and z 75243 in the first, hence {2, 1}.
constexpr PickupPlace PICKUPS[] = {
    cell_pickup({2, 1}, 3, 605, {244654, -2048, 75243}, 386),
    cell_pickup({3, 4}, 3, 606, {422092, -2252, 569344}, 182),
    cell_pickup({4, 3}, 3, 607, {578355, -2826, 430489}, 113),
    cell_pickup({2, 4}, 1, 608, {250961, -3563, 586956}, 0),
    cell_pickup({2, 4}, 0, 609, {247971, -3686, 583680}, 170),
};

constexpr std::int32_t CREATURE = 8;  // the kind whose spawns the place changes
constexpr std::uint32_t CUE = 1359;

bool flag(const world::World& world, std::int32_t f) { return world.save.story_flag(f); }

// The red wall's glow: a point the effects hand on at their next step.
void glow(world::World& world) {
  const std::size_t k = effects::take_effect_slot(world);
  world.effects.slots[k] = effects::SwitchGlow{.x = 5268, .z = -4457, .y = -292, .size = 901};
}

// A sound_level of zero also means the hum is not running, so the stop request goes out once and
// later calls do nothing.
void hum_stops(world::World& world) {
  State& s = st(world);
  if (s.sound_level != 0) sound::requests::stop(world, HUM);
  s.sound_level = 0;
}

// The red symbol wall, in cell (1, -1).
void red_wall(world::World& world) {
  State& s = st(world);
  const bool silver = flag(world, 72);
  if (silver) {
    show(world, s.objects[RED_WALL_SET], {80199, 0, -74956});
    glow(world);
  } else {
    show(world, s.objects[RED_WALL], {83791, -3418, -73605});
  }
  if (flag(world, 73)) show(world, s.objects[GREEN_WALL], {80199, 0, -74956});
  if (!silver) return;
  // Requested only from silence; the branches below then raise the level, which keeps the next
  // step from requesting it again.
  if (s.sound_level == 0) sound::requests::tasks::request(world, HUM);
  if (flag(world, 84)) {
    s.sound_level = 4096;
  } else if (flag(world, 83)) {
    // Fixed point, with 4096 as one: a delta_time of 4096 adds 614. From 409, six such steps reach
    // 4093 and the seventh is capped at 4096. The product is taken in 64 bits so a large
    // delta_time cannot overflow it.
    const std::int32_t rise = static_cast<std::int32_t>((std::int64_t{world.clock.delta_time} * 614) >> 12);
    s.sound_level = static_cast<std::uint16_t>(std::min(s.sound_level + rise, 4096));
  } else {
    s.sound_level = 409;
  }
  // The shift turns the level into the volume argument: 4096 becomes 128 and 409 becomes 12. This
  // runs on each step spent in the cell, so a rising level is heard at once.
  sound::requests::update_with_falloff(world, HUM, {77004, -4096, -71680}, s.sound_level >> 5, 0x18000, 0);
}

}  // namespace

State& st(world::World& world) { return held<State>(world.place); }

MapState start_map_state() { return fresh<State>(); }

void init_world_objects(world::World& world, StepIo&) {
  State& s = st(world);
  // Must come before any update, which shows objects through these handles.
  for (std::size_t i = 0; i < OBJECT_COUNT; ++i) s.objects[i] = map::objects::set_model_name(world, NAMES[i]);
  items::inventory::remove_from(world, 83, true);
  world.save.set_story_flag(147);
  // Difficulty -1 zeroes the flags of spawn entries 3 and 9, difficulty 1 gives entries 10 to 13
  // new ones, and other values leave the spawns as they are.
  switch (world.save.difficulty) {
    case -1:
      for (const std::int32_t e : {3, 9}) chars::spawn::set_spawn_flags(world, CREATURE, e, 0);
      break;
    case 1:
      chars::spawn::set_spawn_flags(world, CREATURE, 10, 11);
      for (const std::int32_t e : {11, 12, 13}) chars::spawn::set_spawn_flags(world, CREATURE, e, 3);
      break;
    default: break;
  }
}

// Touches entries 0 and 1, which the difficulty cases above do not use, so the two sets of changes
// cannot overwrite each other.
void set_enemy_spawns(world::World& world, StepIo&) {
  if (!flag(world, 70)) return;
  for (const std::int32_t e : {0, 1}) chars::spawn::set_spawn_flags(world, CREATURE, e, 3);
}

void update_world_objects(world::World& world, StepIo&) {
  if (!flag(world, 226)) {
    // Set before the autosave so that the flag is already up when the save is made, and later
    // steps skip this block.
    world.save.set_story_flag(226);
    autosave(world);
  }
  State& s = st(world);
  const Cell cell = maps::objects::cell_of_player(world);
  if (cell == Cell{-1, -2}) {
    // Each plate and its empty hole exclude one another: flag 71 decides for gold, 72 for silver.
    // Flag 72 also switches the red wall.
    if (flag(world, 71)) {
      show(world, s.objects[GOLD], {-49971, -4505, -278036});
    } else {
      show(world, s.objects[GOLD_HOLE], {-52101, -4096, -280985});
    }
    if (flag(world, 72)) {
      show(world, s.objects[SILVER], {-55377, -4505, -282009});
    } else {
      show(world, s.objects[SILVER_HOLE], {-52387, -4096, -285163});
    }
  }
  // The two cues play in a fixed order, once each for this State. Entering (-2, -2) first does
  // nothing, because the stage is still 0 until (-3, -2) has been visited.
  if (cell == Cell{-3, -2} && s.cue_stage == 0) {
    s.cue_stage = 1;
    sound::requests::sfx::play_noted(world, CUE, 0, 232);
  }
  if (cell == Cell{-2, -2} && s.cue_stage == 1) {
    s.cue_stage = 2;
    sound::requests::sfx::play_noted(world, CUE, 0, 216);
  }
  bool objects_by_cell = true;
  // The hum belongs to cells (1, -1) and (2, -1). Walking between them keeps sound_level, so the
  // sound is not requested afresh; the other cells stop it.
  if (cell == Cell{2, 4}) {
    show(world, s.objects[PAD], {253350, -3297, 575938}, {0, 1056, 0});
    hum_stops(world);
  } else if (cell == Cell{1, -1}) {
    red_wall(world);
  } else if (cell == Cell{2, -1}) {
    if (flag(world, 84)) {
      if (s.sound_level == 0) sound::requests::tasks::request(world, HUM);
      // The quieter level for the neighbouring cell: 819 shifted right by 5 is the 25 passed
      // below. Back in (1, -1), flag 84 sets the full 4096 again without a rise.
      s.sound_level = 819;
      sound::requests::update_with_falloff(world, HUM, {212992, -4096, -65536}, 25, 0x10000, 0);
    }
    objects_by_cell = false;
  } else {
    hum_stops(world);
  }
  if (objects_by_cell) {
    if (cell.x == 4 && cell.z == 1) {
      show(world, s.objects[PICTURE], {545972, -3528, 77987}, {0, 1850, 0});
      show(world, s.objects[PAPER], {547348, -3342, 69996});
      show(world, s.objects[NOTE], {548827, -3276, 66793});
      show(world, s.objects[TIN_1], {547225, -6963, 65536});
      show(world, s.objects[TIN_2], {547225, -4874, 74547});
      show(world, s.objects[TIN_3], {550854, -4874, 74547});
      show(world, s.objects[GRID], {550502, -3727, 73551});
    } else if (cell.x == 3 && cell.z == 1 && !flag(world, 67)) {
      show(world, s.objects[SCHOOL_MAP], {397068, -1378, 86392}, {0, 760, 0});
    }
  }
  // A view into State rather than a copy; a pickup's kind counts from the start of these six, so
  // kind 3 is BULLET_N.
  const auto meshes = std::span(s.objects).subspan(FIRST_PICKUP_MESH, 6);
  maps::objects::show_pickups(world, meshes, PICKUPS);
}

}  // namespace game::maps::places::map1_s00
