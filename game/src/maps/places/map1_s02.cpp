// The upstairs school: its State, the objects and water it sets up at map
// entry, the rules it runs every step and its room-entry hook.
#include "game/src/maps/places/map1_s02.hpp"

#include <iterator>
#include <utility>

#include "game/src/chars/spawn.hpp"
#include "game/src/effects.hpp"
#include "game/src/effects/starters.hpp"
#include "game/src/map/objects.hpp"
#include "game/src/maps/objects.hpp"
#include "game/src/maps/scene.hpp"
#include "game/src/sound/requests.hpp"
#include "game/src/world.hpp"

namespace game::maps::places::map1_s02 {
namespace {

using maps::objects::Cell;
using maps::objects::cell_pickup;
using maps::objects::PickupPlace;
using maps::objects::show;
using Point = std::array<std::int32_t, 3>;

// The names in the order they are registered, with the State's slot of each.
constexpr std::pair<const char*, Object> NAMES[OBJECT_COUNT] = {
    {"FAN_HIDE", FAN},        {"DOOR_HID", DOOR},       {"GUN_HIDE", GUN},       {"RING1_HI", RING_1},
    {"RING2_HI", RING_2},     {"DOOR2_HI", DOOR_2},     {"DOOR1_HI", DOOR_1},    {"BOX_HIDE", BOX},
    {"KEY_HIDE", KEY},        {"PHONE3_H", PHONE_3},    {"PHONE2_H", PHONE_2},   {"BOLL_HID", BALL},
    {"PAD_NEAR", PAD},        {"AIDKIT_N", Object{0}},  {"DRINK_NE", Object{1}}, {"AMPULE_N", Object{2}},
    {"BULLET_N", Object{3}},  {"SHELL_NE", Object{4}},  {"SHOT_NEA", Object{5}},
};

// A row gives the cell, a number from 0 to 5, a story number, the position and the turn. The story
// numbers 615 to 625 are used once each, so no two rows share one.
constexpr PickupPlace PICKUPS[] = {
    cell_pickup({1, -2}, 2, 615, {78028, -4096, -238223}, 0),
    cell_pickup({1, -2}, 5, 616, {78438, -4096, -236462}, 182),
    cell_pickup({1, -2}, 5, 617, {78233, -4096, -235110}, 261),
    cell_pickup({3, 4}, 0, 618, {402227, -2252, 573849}, 193),
    cell_pickup({3, 4}, 3, 619, {399441, -2252, 567705}, 477),
    cell_pickup({1, 4}, 3, 620, {89538, -2088, 581222}, 0),
    cell_pickup({2, 1}, 3, 621, {235110, -1679, 74096}, 147),
    cell_pickup({3, 1}, 2, 622, {399634, -2269, 74018}, 0),
    cell_pickup({2, 4}, 1, 623, {251043, -3522, 586956}, 273),
    cell_pickup({2, 4}, 0, 624, {251535, -3645, 573399}, 580),
    cell_pickup({3, 2}, 1, 625, {448512, -2252, 233062}, 0),
};

// The running water's two sources and the closing record.
constexpr effects::water::WaterPoint WATER[] = {
    {.x = -67174, .z = -209715, .y = 409, .length = 6553, .angle = 1024, .width = 1638, .period = 2048,
     .scroll_speed = 204, .scroll = 0, .lane_width = 1638, .fade = 2048, .speed = 204, .falls = 0},
    {.x = -60620, .z = -209715, .y = 409, .length = 6553, .angle = 3072, .width = 1638, .period = 2048,
     .scroll_speed = 204, .scroll = 0, .lane_width = 1638, .fade = 2048, .speed = 204, .falls = 0},
    {.x = 0, .z = 0, .y = 409, .length = 0, .angle = 0, .width = 1638, .period = 0, .scroll_speed = 0, .scroll = 0,
     .lane_width = 1638, .fade = 2048, .speed = 0, .falls = 0},
};

// The kinds passed to the spawn calls; the entry numbers beside them count separately for each
// kind.
constexpr std::int32_t CREATURE = 8, MIRLET = 11;
constexpr std::uint32_t FAN_HUM = 1455;
// Used both for the first fan's mesh and as the place the hum comes from.
constexpr Point FIRST_FAN{409600, -6553, 585318};

bool flag(const world::World& world, std::int32_t f) { return world.save.story_flag(f); }
// Angles are stored unsigned but shown signed: 64256 becomes -1280. The turn is about the y axis
// alone.
std::array<std::int16_t, 3> about_y(std::uint16_t a) { return {0, static_cast<std::int16_t>(a), 0}; }

// A fan turns by 2048 to 2559 a second (one draw of the game's generator), backward.
void turn_fan(world::World& world, std::uint16_t& angle) {
  // Shifting and masking leave 0 to 511, which is added to the base speed of 2048.
  const auto k = static_cast<std::int32_t>((world.random.next() >> 17) & 511);
  // The shift rounds a negative product down. With a delta of 136 a draw of 0 gives -68 and a draw
  // of 1 gives -69.
  const std::int64_t step = (-std::int64_t{2048 + k} * world.clock.delta_time) >> 12;
  // Wrapping at 65536 does no harm, as that is sixteen whole turns of 4096.
  angle = static_cast<std::uint16_t>(angle + step);
}

// Keeps the water running only while the player is in its cell. water_on remembers what was last
// asked for, so start and stop are called on a change and not on each step.
void water_and_key(world::World& world, State& s, bool in_cell) {
  if (!in_cell) {
    if (s.water_on) {
      effects::water::stop(world);
      s.water_on = false;
    }
    return;
  }
  // Tested on each step in the cell, so the water also starts when flag 113 is set while the
  // player is standing there.
  if (!s.water_on && flag(world, 113)) {
    effects::water::start(world);
    s.water_on = true;
  }
  // The key lies in the water from the moment flag 113 is set until flag 114 is.
  if (flag(world, 113) && !flag(world, 114)) show(world, s.objects[KEY], {-67624, -450, -211107}, {0, -219, 0});
}

// Turns both fans and keeps their hum going, with hum_on guarding the request and the stop as
// water_on does for the water. Outside the cell the angles rest and no random numbers are drawn.
void fans(world::World& world, State& s, bool in_cell) {
  if (!in_cell) {
    if (s.hum_on) {
      s.hum_on = false;
      sound::requests::stop(world, FAN_HUM);
    }
    return;
  }
  turn_fan(world, s.fan_angle[0]);
  show(world, s.objects[FAN], FIRST_FAN, {0, 0, static_cast<std::int16_t>(s.fan_angle[0])});
  turn_fan(world, s.fan_angle[1]);
  // The same mesh is shown a second time at another place, with an angle of its own, so the two
  // fans drift apart.
  show(world, s.objects[FAN], {409600, -6553, 594944}, {0, 0, static_cast<std::int16_t>(s.fan_angle[1])});
  if (!s.hum_on) {
    sound::requests::tasks::request(world, FAN_HUM);
    s.hum_on = true;
  }
  // The falloff is brought up to date on each step in the cell, after the request above has been
  // made.
  sound::requests::update_with_falloff(world, FAN_HUM, FIRST_FAN, 196, 65536, static_cast<std::int8_t>(192));
}

}  // namespace

State& st(world::World& world) { return held<State>(world.place); }

MapState start_map_state() { return fresh<State>(); }

void init_world_objects(world::World& world, StepIo&) {
  std::array<std::uint64_t, OBJECT_COUNT> numbers{};
  // The names are registered in the order of NAMES, but each number goes into the slot named
  // beside it. The two orders differ: the fan comes first in NAMES and has slot 6. The nineteen
  // rows fill the nineteen slots once each.
  for (const auto& [name, slot] : NAMES) numbers[slot] = map::objects::set_model_name(world, name);
  // Difficulty -1 and 1 change the spawn flags of some entries; at other values the map's own
  // flags stand.
  switch (world.save.difficulty) {
    case -1:
      for (const std::int32_t e : {1, 3, 8}) chars::spawn::set_spawn_flags(world, CREATURE, e, 0);
      chars::spawn::set_spawn_flags(world, MIRLET, 1, 0);
      break;
    case 1:
      for (const std::int32_t e : {11, 13}) chars::spawn::set_spawn_flags(world, CREATURE, e, 11);
      for (const std::int32_t e : {14, 15}) chars::spawn::set_spawn_flags(world, CREATURE, e, 3);
      for (const std::int32_t e : {0, 2, 4, 6}) chars::spawn::set_spawn_flags(world, MIRLET, e, 13);
      chars::spawn::set_spawn_flags(world, MIRLET, 9, 3);
      break;
    default: break;
  }
  auto& water = world.effects.water;
  // assign replaces the whole path, so a second map entry does not add the records twice.
  water.path.assign(std::begin(WATER), std::end(WATER));
  water.lanes = 10;
  water.flow = 2;
  State& s = st(world);
  s.objects = numbers;
  s.box_y = 0;
  s.fan_angle = {0, 0};
  s.door_angle = s.door2_angle = s.door1_angle = 0;
  // Nothing has been asked for yet, so both switches must start false or the hum and the water
  // would not be started.
  s.hum_on = false;
  s.water_on = false;
}

// Adjusts the spawns to the story at room entry, on top of what init_world_objects chose for the
// difficulty.
void choose_enemies(world::World& world, StepIo&) {
  const std::int32_t d = world.save.difficulty;
  if (flag(world, 1151)) {
    // With flag 1151 set, difficulty 1 moves a creature's spawn, while other difficulties set the
    // flags of entry 12 to 0.
    if (d == 1) {
      chars::spawn::move_spawn(world, CREATURE, 549273, 87244);
    } else {
      chars::spawn::set_spawn_flags(world, CREATURE, 12, 0);
    }
  }
  if (flag(world, 98)) {
    for (const std::int32_t e : {7, 8}) chars::spawn::set_spawn_flags(world, MIRLET, e, 12);
    // At difficulty 1 init_world_objects gave this entry the flags 3; flag 98 turns them into 12.
    if (d == 1) chars::spawn::set_spawn_flags(world, MIRLET, 9, 12);
  }
}

// Shows the objects of the player's cell and picks the collision groups for this step. There is no
// call that hides an object: one that is gone or in another cell is simply not shown.
void update_world_objects(world::World& world, StepIo&) {
  State& s = st(world);
  const Cell cell = maps::objects::cell_of_player(world);
  water_and_key(world, s, cell == Cell{-1, -2});
  fans(world, s, cell == Cell{3, 4});
  if (cell == Cell{3, 3} && !flag(world, 110)) show(world, s.objects[BALL], {410107, -4423, 414375});
  // A bit mask: 1 is the base, 3 adds the second group and 7 the third. The player is in one cell
  // at a time, so at most one block below changes it.
  std::uint32_t groups = 1;
  if (cell == Cell{1, 2}) {
    if (!flag(world, 95)) show(world, s.objects[GUN], {73172, -163, 243767}, {0, -2449, 0});
    if (flag(world, 96)) {
      // door_swings_open sets flag 96 at its end. From then on the door is held open here, also
      // after a new map entry has put the angle back to 0.
      s.door_angle = static_cast<std::uint16_t>(-1280);
    } else {
      groups = 3;
    }
    show(world, s.objects[DOOR], {75243, -3276, 243752}, about_y(s.door_angle));
  }
  if (cell == Cell{2, -2}) {
    show(world, s.objects[RING_1], {247808, -4259, -249856});
    show(world, s.objects[RING_2], {247808, -4259, -241664});
    show(world, s.objects[DOOR_2], {239206, 0, -247398}, about_y(s.door2_angle));
    show(world, s.objects[DOOR_1], {239206, 0, -244121}, about_y(s.door1_angle));
    // The box stands at box_y, which the lift scene raises step by step to lower it.
    show(world, s.objects[BOX], {223109, s.box_y, -245760});
    // Flag 362 records that both doors stand at 2048. The exact comparison works because turn_step
    // snaps the angles to quarter turns.
    if (s.door2_angle == 2048 && s.door1_angle == 2048) {
      world.save.set_story_flag(362);
      groups = 3;
    } else {
      world.save.clear_story_flag(362);
      groups = 7;
    }
  } else {
    // Outside the cell the doors go back to one of two set positions. If they are left at 1024 and
    // 0, flag 362 is clear, and the player finds door 2 at 2048 and door 1 at 1024 on coming back.
    s.door1_angle = flag(world, 362) ? 2048 : 1024;
    s.door2_angle = 2048;
  }
  if (cell == Cell{4, 3} && !flag(world, 93)) show(world, s.objects[KEY], {570159, -3585, 407033}, {0, 525, 0});
  if (cell == Cell{1, 4} && !flag(world, 99)) {
    show(world, s.objects[PHONE_3], {77717, -3686, 587837}, {0, -890, 0});
    show(world, s.objects[PHONE_2], {77717, -3686, 587837}, {0, -890, 0});
  }
  if (cell == Cell{2, 4}) show(world, s.objects[PAD], {246333, -3694, 580661}, {0, 1051, 0});
  // The map's optional walls and floors the collision takes this step.
  world.map.physics.flags = groups;
  // The pickup meshes are the first six slots of the State's objects.
  const auto meshes = std::span(s.objects).subspan(FIRST_PICKUP_MESH, 6);
  maps::objects::show_pickups(world, meshes, PICKUPS);
}

}  // namespace game::maps::places::map1_s02
