// The school wing: its State, the objects it names at map entry, the rules
// it runs every step (the banging locker door among them) and its room-entry
// hook.
#include "game/src/maps/places/map1_s01.hpp"

#include <algorithm>
#include <cstdlib>

#include "game/src/chars/spawn.hpp"
#include "game/src/map/objects.hpp"
#include "game/src/maps/objects.hpp"
#include "game/src/maps/scene.hpp"
#include "game/src/sound/requests.hpp"
#include "game/src/world.hpp"

namespace game::maps::places::map1_s01 {
namespace {

using maps::objects::Cell;
using maps::objects::cell_pickup;
using maps::objects::PickupPlace;
using maps::objects::show;

// Each name is found by its Object value, so the order has to match the enum: entry 5, "PANELG_H",
// becomes objects[PANEL].
constexpr const char* NAMES[OBJECT_COUNT] = {"TOBIRA00", "TOBIRA01", "HAKO_HID", "HAND_HID", "HAND2_HI",
                                             "PANELG_H", "ACID_HID", "FUTA1_HI", "FUTA2_HI", "SILVER_H"};
constexpr const char* PICKUP_MESHES[] = {"AIDKIT_N", "DRINK_NE", "AMPULE_N", "BULLET_N", "SHELL_NE", "SHOT_NEA"};

constexpr PickupPlace PICKUPS[] = {
    cell_pickup({-2, 3}, 3, 610, {-249856, -4096, 421068}, 204),
    cell_pickup({-2, 4}, 0, 611, {-252600, -3072, 574627}, 0),
    cell_pickup({-4, 4}, 1, 612, {-582451, -2867, 597975}, 0),
    cell_pickup({-4, 1}, 3, 613, {-586731, 0, 86847}, 1058),
    cell_pickup({-1, 2}, 3, 614, {-72908, -2867, 226631}, 102),
};

constexpr std::int32_t CREATURE = 8;  // the kind whose spawns the place changes
constexpr std::uint32_t BANG = 1435;
constexpr std::array<std::int32_t, 3> LOCKER_PLACE{-240885, -5734, 73809};

bool flag(const world::World& world, std::int32_t f) { return world.save.story_flag(f); }
// Takes the bits from 17 upward and keeps those in the mask, so a mask of 31 gives 0 to 31 and a
// mask of 3 gives 0 to 3.
std::int32_t bits_17(std::uint32_t r, std::uint32_t mask) { return static_cast<std::int32_t>((r >> 17) & mask); }

// The locker door before its scene: it swings open by chance, bangs shut,
// and may bounce open again a little less each time.
void door_bangs(world::World& world) {
  State& s = st(world);
  auto& random = world.random;
  // A resting door starts on one call in 32 on average, with a speed of -2 to -9. The second
  // random number is drawn only when the first has hit.
  if (s.door_swing == 0 && bits_17(random.next(), 31) == 0) s.door_swing = -2 - bits_17(random.next(), 7);
  if (s.door_swing == 0) return;
  // A speed of 1 either way counts double, so the slowest door still moves 2 units a call.
  const std::int32_t twice = std::abs(s.door_swing) == 1 ? 2 : 1;
  s.door_angle = static_cast<std::uint16_t>(s.door_angle + twice * s.door_swing);
  // The angle is stored unsigned and wraps below zero: 0 plus -5 is stored as 65531 and read back
  // here as -5.
  const auto angle = static_cast<std::int16_t>(s.door_angle);
  const auto bang = [&] { sound::requests::sfx::play_at_with_pitch(world, BANG, LOCKER_PLACE, 128, 0); };
  if (s.door_swing < 0) {
    // From rest at speed -5 the angle goes -5, -10, -15, -20, -25, and the fifth call bangs. The
    // return speed loses 1 to 4 but stays at least 1: with a random 2 it is -1 - 2 + 5 = 2.
    if (angle > -21) return;
    bang();
    s.door_swing = std::max(-1 - bits_17(random.next(), 3) - s.door_swing, 1);
    return;
  }
  if (angle <= 0) return;
  bang();
  s.door_angle = 0;
  // The fastest return speed is 8, from an opening at -9, and only that speed can come to rest
  // here, one time in four.
  if (s.door_swing > 7 && bits_17(random.next(), 3) == 0) {
    s.door_swing = 0;
    return;
  }
  // The result is zero or negative and slower than before. Speed 4 with a random 1 gives min(-3,
  // -1) + 1 = -2, so the door opens again; speed 1 gives 0 whatever the random number, which ends
  // the banging.
  s.door_swing = std::min(bits_17(random.next(), 3) - s.door_swing, -1) + 1;
}

}  // namespace

State& st(world::World& world) { return held<State>(world.place); }

MapState start_map_state() { return fresh<State>(); }

void symbol_hangs(State& s) {
  s.symbol_position = {-405504, -10977, 97198};
  s.symbol_rotation = 0;
}

void symbol_on_floor(State& s) {
  s.symbol_position = {-404684, 0, 93388};
  s.symbol_rotation = 0x144FC00;  // heading 324, first angle 0xFC00
}

void init_world_objects(world::World& world, StepIo&) {
  State& s = st(world);
  for (std::size_t i = 0; i < OBJECT_COUNT; ++i) s.objects[i] = map::objects::set_model_name(world, NAMES[i]);
  for (std::size_t i = 0; i < 6; ++i) s.pickup_meshes[i] = map::objects::set_model_name(world, PICKUP_MESHES[i]);
  // Flag 75 is set by the keyboard when the code is complete, so a later entry finds the symbol
  // already on the floor.
  if (flag(world, 75)) {
    symbol_on_floor(s);
  } else {
    symbol_hangs(s);
  }
  s.door_angle = 0;
  s.symbol_third = 0;
  // At difficulty 1 the first three creatures get their flags here whatever the story says, which
  // is why set_enemy_spawns leaves them out at that difficulty.
  if (world.save.difficulty == 1) {
    for (const std::int32_t e : {0, 1, 2}) chars::spawn::set_spawn_flags(world, CREATURE, e, 3);
  } else if (world.save.difficulty == -1) {
    chars::spawn::set_spawn_flags(world, CREATURE, 10, 0);
  }
}

void set_enemy_spawns(world::World& world, StepIo&) {
  const std::int32_t d = world.save.difficulty;
  if (d != 1) {
    if (flag(world, 68)) chars::spawn::set_spawn_flags(world, CREATURE, 0, 3);
    if (flag(world, 69)) {
      chars::spawn::set_spawn_flags(world, CREATURE, 1, 3);
      // Creature 2 comes in with flag 69 only at difficulty 0, and with flags 7 where the others
      // get 3.
      if (d == 0) chars::spawn::set_spawn_flags(world, CREATURE, 2, 7);
    }
  }
  if (flag(world, 77)) {
    chars::spawn::set_spawn_flags(world, CREATURE, 3, 3);
    if (d == -1) chars::spawn::set_spawn_flags(world, CREATURE, 7, 0);
  }
}

void update_world_objects(world::World& world, StepIo&) {
  State& s = st(world);
  const Cell cell = maps::objects::cell_of_player(world);
  if (cell == Cell{-2, 3}) {
    constexpr std::array<std::int32_t, 3> HANDS_PLACE{-242483, -4096, 407552};
    if (flag(world, 74)) {
      // The panel shares the hands' place and is drawn with the cleared hands until flag 69 is
      // set.
      if (!flag(world, 69)) show(world, s.objects[PANEL], HANDS_PLACE);
      show(world, s.objects[HANDS_CLEARED], HANDS_PLACE);
    } else {
      show(world, s.objects[HANDS], HANDS_PLACE);
    }
  }
  if (cell == Cell{-3, 3} && !flag(world, 68)) show(world, s.objects[ACID], {-414515, -5324, 410828});
  if (cell == Cell{-2, 1}) {
    // Flags 76 and 77 together hold the door open. With 76 alone the locker is shown and the angle
    // is left as it stands, so random banging cannot disturb it. Before 76 the door bangs by
    // chance, and only while the player is in this cell.
    if (flag(world, 76) && flag(world, 77)) {
      s.door_angle = 0xFFE0;  // -32: open for good
    } else if (flag(world, 76)) {
      show(world, s.objects[LOCKER], LOCKER_PLACE);
    } else {
      door_bangs(world);
    }
    const std::array<std::int16_t, 3> turn{0, static_cast<std::int16_t>(s.door_angle), 0};
    show(world, s.objects[LOCKER_DOOR_1], {-240885, -5324, 73809}, turn);
    show(world, s.objects[LOCKER_DOOR_2], {-240885, -5324, 73809}, turn);
  }
  if (cell == Cell{-3, 1}) {
    if (flag(world, 71)) {
      show(world, s.objects[LID_1], {-402554, -2375, 81633});
    } else {
      show(world, s.objects[LID_2], {-407306, -3481, 81633});
    }
    if (!flag(world, 70)) {
      // Splits the packed rotation into its two signed angles. For the symbol on the floor,
      // 0x144FC00 gives -1024 from the low word and 324 from the high word.
      const std::array<std::int16_t, 3> turn{static_cast<std::int16_t>(s.symbol_rotation),
                                             static_cast<std::int16_t>(s.symbol_rotation >> 16),
                                             static_cast<std::int16_t>(s.symbol_third)};
      show(world, s.objects[SILVER], s.symbol_position, turn);
    }
  }
  // The camera's hold word this sound waits on is cleared when the player
  // starts in a map and nothing here sets it, so it always reads 0.
  if (!flag(world, 240) && cell == Cell{-4, 2} && world.corve.x <= -567706) {
    const std::int32_t balance = sound::requests::sfx::stereo_balance(world, {584089, -1638, 240844});
    sound::requests::sfx::play_noted(world, 1450, balance, 0);
    // Marks the sound as played, so the condition above fails from the next step on.
    world.save.set_story_flag(240);
  }
  maps::objects::show_pickups(world, s.pickup_meshes, PICKUPS);
}

}  // namespace game::maps::places::map1_s01
