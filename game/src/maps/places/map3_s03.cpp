// The floor of the four-plate door: its State, the objects it names at map
// entry and the rules it runs every step.
#include "game/src/maps/places/map3_s03.hpp"

#include <source_location>

#include "game/src/effects/blood.hpp"
#include "game/src/map/objects.hpp"
#include "game/src/maps/elevator.hpp"
#include "game/src/maps/objects.hpp"
#include "game/src/sound/requests.hpp"
#include "game/src/world.hpp"

namespace game::maps::places::map3_s03 {
namespace {

using maps::objects::ByFlag;
using maps::objects::Cell;
using maps::objects::cell_pickup;
using maps::objects::PickupPlace;

// Names the floor's 25 model objects at map entry, then picks at every step which of them to show,
// by the player's cell and the story flags. init_world_objects has to run first, since
// update_world_objects draws from the handles it leaves in the State. The handles are dealt out by
// position, so the order of this list matters: six doors, four plates, eight flag objects, six
// pickups, one blood object. Events set or clear story flags, and a later update shows the result.
constexpr const char* NAMES[] = {"DR1L_HID", "DR1R_HID", "DR3L_HID", "DR3R_HID", "DR2L_HID", "DR2R_HID", "BLUE_HID",
                                 "GREEN_HI", "YELLOW_H", "RED_HIDE", "PLATE_HI", "PLATE_HI", "PANEL_HI", "LIGHTER_",
                                 "ALCOHOL_", "KEY_HIDE", "BLOOD_NE", "PAD_NEAR", "AIDKIT_N", "DRINK_NE", "AMPULE_N",
                                 "BULLET_N", "SHELL_NE", "SHOT_NEA", "BLOOD_HI"};

using maps::objects::key_of;
constexpr std::uint32_t IN_HALLWAY[] = {key_of({-4, 2})}, IN_M1_M1[] = {key_of({-1, -1})},
                        IN_M4_M1[] = {key_of({-4, -1})}, IN_M3_2[] = {key_of({-3, 2})}, IN_M2_1[] = {key_of({-2, 1})},
                        IN_M3_1[] = {key_of({-3, 1})}, IN_M2_M1[] = {key_of({-2, -1})},
                        IN_M2_M2[] = {key_of({-2, -2})};
// The eight objects shown in their cells until their story flags are set.
constexpr ByFlag FLAG_RECORDS[] = {
    {"PLATE_HI", IN_HALLWAY, {-574054, 0, 244736}, 0, 243, {0, 2048, 0}},
    {"PLATE_HI", IN_M1_M1, {-81920, 0, -78643}, 0, 244, {}},
    {"PANEL_HI", IN_M4_M1, {-573440, 0, -81920}, 0, 242, {0, 1024, 0}},
    {"LIGHTER_", IN_M3_2, {-412467, 0, 237363}, 0, 252, {0, 2048, 0}},
    {"ALCOHOL_", IN_M2_1, {-249036, 0, 88473}, 0, 251, {}},
    {"KEY_HIDE", IN_M3_1, {-406323, 0, 92364}, 0, 255, {}},
    {"BLOOD_NE", IN_M2_M1, {-235315, -3686, -86220}, 0, 249, {0, 1024, 0}},
    {"PAD_NEAR", IN_M2_M2, {-240068, -4096, -242172}, 0, 0, {0, 102, 0}},
};

constexpr Cell HALLWAY{-4, 2};
// x and z are those of the two pools hallway() lays under flag 250; y alone differs.
constexpr std::array<std::int32_t, 3> BLOOD_PLACE{-580403, -204, 246579};
constexpr std::int32_t HALLWAY_SOUNDS[] = {1525, 1527};

// Each flag and the number before it pair up again in POINT_PICKUPS of map3_s03_scenes.cpp, so a
// pickup changed here concerns that table too.
constexpr PickupPlace PICKUPS[] = {
    cell_pickup({-1, 1}, 0, 682, {-75366, -1638, 84582}, 0),
    cell_pickup({-3, -2}, 1, 683, {-414515, -4096, -238387}, 0),
    cell_pickup({-2, -1}, 3, 684, {-256204, -3686, -86835}, 0),
    cell_pickup({-2, -1}, 0, 685, {-235110, -3686, -70451}, 0),
    cell_pickup({-2, -2}, 5, 686, {-251494, -2867, -247603}, 0),
};

bool flag(const world::World& world, std::int32_t f) { return world.save.story_flag(f); }

// Plate p's place in the door while it lies in slot s: its own slot, else
// moved off it in x, in y or in both.
std::array<std::int32_t, 3> plate_place(std::size_t p, std::size_t s) {
  const bool left_pair = p <= 1;  // plates 0 and 1 share x slots {0, 1}
  const bool x_in = left_pair ? s <= 1 : s >= 2;
  const bool y_in = (p == 0 || p == 3) ? (s == 0 || s == 3) : (s == 1 || s == 2);
  // Plate 0 in slot 2 misses both ways and gets {-80281, 1638, 573440}; plate 3 in slot 0 misses
  // in x alone and gets {-83558, 0, 573440}. Each plate in its own slot gets the same point,
  // {-81920, 0, 573440}.
  const std::int32_t x = x_in ? -81920 : left_pair ? -80281 : -83558;
  const std::int32_t y = y_in ? 0 : (p == 0 || p == 3) ? 1638 : -1638;
  return {x, y, 573440};
}

void hallway(world::World& world) {
  State& s = st(world);
  const bool bloody = flag(world, 250);
  if (bloody) maps::objects::show(world, s.blood_object, BLOOD_PLACE);
  // The blood object above is shown on every step in the hallway, but the pools are laid once a
  // stay, so this return has to come after it.
  if (s.blood_laid != 0) return;
  s.blood_laid = 1;
  effects::blood::pool_at(world, -579584, 0, 251494, 72, 15, 1);
  effects::blood::pool_at(world, -579584, 0, 251289, 40, 15, 1);
  if (!bloody) return;
  effects::blood::pool_at(world, -580403, 0, 246579, 110, 15, 1);
  effects::blood::pool_at(world, -580403, 0, 246579, 100, 15, 1);
}

void plates_in_door(world::World& world) {
  const State& s = st(world);
  for (std::size_t p = 0; p < 4; ++p) {
    for (std::size_t slot = 0; slot < 4; ++slot) {
      if (!flag(world, plate_flag(static_cast<std::int32_t>(p), static_cast<std::int32_t>(slot)))) continue;
      map::objects::add(world, s.plate_objects[p], static_cast<std::uint16_t>(p), std::source_location::current(),
                        plate_place(p, slot), 0);
      // A plate is drawn once, in the lowest slot whose flag is set; a plate with no flag set
      // isn't drawn. Plate 2 in slot 1 is flag 265 + 1 + 8 = 274.
      break;
    }
  }
}

}  // namespace

State& st(world::World& world) { return held<State>(world.place); }

MapState start_map_state() { return fresh<State>(); }

void init_world_objects(world::World& world, StepIo&) {
  std::array<std::uint64_t, std::size(NAMES)> made{};
  for (std::size_t i = 0; i < made.size(); ++i) made[i] = map::objects::set_model_name(world, NAMES[i]);
  State& s = st(world);
  std::copy_n(made.begin(), 6, s.door_objects.begin());
  std::copy_n(made.begin() + 6, 4, s.plate_objects.begin());
  // Same order as FLAG_RECORDS, which is why PLATE_HI stands twice in NAMES.
  s.flag_objects.assign(made.begin() + 10, made.begin() + 18);
  std::copy_n(made.begin() + 18, 6, s.pickup_objects.begin());
  s.blood_object = made[24];
  s.blood_laid = 0;
  s.part.doors.fill(242073);
}

void update_world_objects(world::World& world, StepIo&) {
  const Cell cell = maps::objects::cell_of_player(world);
  // Leaving the hallway clears the mark, so the pools are laid again on the next visit, with flag
  // 250 read afresh.
  if (cell != HALLWAY) st(world).blood_laid = 0;
  std::uint32_t group = 0;
  if (cell == HALLWAY) {
    group = flag(world, 250) ? 4 : 2;
    hallway(world);
  } else if (cell == Cell{-4, -1}) {
    // Flag 242 is set by event 6, which gives item 103. Once it is set and the player reaches this
    // z, the sound plays, and flag 239 keeps it from playing again.
    if (!flag(world, 239) && flag(world, 242) && world.corve.z >= -74546) {
      const auto balance = sound::requests::sfx::stereo_balance(world, {-573440, -4915, -96256});
      sound::requests::sfx::play_noted(world, 1528, balance, 0);
      world.save.set_story_flag(239);
    }
  } else if (cell == Cell{1, 2}) {
    shared::draw_elevator_doors(world, std::span<const std::uint64_t, 6>(st(world).door_objects));
  } else if (cell == Cell{-1, 4}) {
    plates_in_door(world);
  }
  const State& s = st(world);
  maps::objects::show_by_flag(world, s.flag_objects, FLAG_RECORDS);
  // Assigned whole, so the last step's group drops out: 3 in the hallway, 5 there once flag 250 is
  // set, 1 in other cells.
  world.map.physics.flags = 1 | group;
  State& now = st(world);
  if (cell == HALLWAY) {
    now.hallway_hum = 1;
  } else if (now.hallway_hum == 1) {
    // Runs on the first step outside the hallway; clearing hallway_hum keeps the stops from
    // repeating.
    for (const std::int32_t n : HALLWAY_SOUNDS) sound::requests::stop(world, static_cast<std::uint32_t>(n));
    now.hallway_hum = 0;
  }
  maps::objects::show_pickups(world, now.pickup_objects, PICKUPS);
}

}  // namespace game::maps::places::map3_s03
