/*
 * Exercises one place's set-up, frame update, scripts and lookups through the world that a test
 * host owns. The fixture names the map and makes the place's state, but leaves the object set-up
 * to enter(), so a test can fix difficulty or story flags beforehand. A test then stands the
 * player in a cell with at() and calls frame(), which runs one update and returns the mesh names
 * it registered. Story flags are the main input and carry over from frame to frame, so the order
 * of the steps inside a test matters.
 */
#include "game/src/maps/places/map2_s00.hpp"

#include <gtest/gtest.h>

#include "game/src/map/objects.hpp"
#include "game/src/maps/places/map0_s02.hpp"
#include "game/tests/maps/places/shown.hpp"
#include "game/tests/boot_fixture.hpp"

namespace game::maps::places::map2_s00 {
namespace {

// A point in cell (cx, cz) of the place's cell keys.
constexpr std::int32_t in_cell(std::int32_t c) { return c >= 17 ? (c - 17) * 163840 + 1000 : (c - 15) * 163840 - 1000; }

// host comes before world because members are built in declaration order and world is a reference
// into host. The constructor stops short of init_world_objects; a test that needs objects, the
// character limit or the bridge angle must call enter() itself.
struct OldTown : ::testing::Test {
  game::testing::Host host;
  world::World& world = host.world;
  OldTown() {
    world.map.name = "map2_s00";
    start_state(world);
  }
  void enter() {
    init_world_objects(world, host.io);
    for (auto& o : world.map.objects.list) o.state = map::objects::GLOBAL;  // every model found
  }
  // The inputs are cell keys, not coordinates: at(14, 25) puts x at -1 * 163840 - 1000 = -164840
  // and z at 8 * 163840 + 1000 = 1311720.
  void at(std::int32_t cx, std::int32_t cz) {
    world.corve.x = in_cell(cx);
    world.corve.z = in_cell(cz);
  }
  // The objects registered this frame, by mesh name.
  std::vector<std::string> frame() {
    // Emptied first so that the names returned, and the counts taken of them, belong to this one
    // update.
    world.map.objects.shown.clear();
    update_world_objects(world, host.io);
    return game::testing::shown_names(world);
  }
  bool has(const std::vector<std::string>& names, const char* name) {
    return std::find(names.begin(), names.end(), name) != names.end();
  }
};

TEST_F(OldTown, TheDifficultySetsTheCharacterLimitAndReservesASlot) {
  struct Case {
    std::int32_t difficulty;
    std::size_t limit, reserved;
  };
  // The limit is the difficulty plus 4, and the reserved slot is the last index under it:
  // difficulty -1 gives limit 3 and slot 2. The list is emptied per case, so the slot found in use
  // comes from this entry.
  const Case cases[] = {{-1, 3, 2}, {0, 4, 3}, {1, 5, 4}};
  for (const Case& c : cases) {
    world.chars.slots.clear();
    world.save.difficulty = c.difficulty;
    enter();
    EXPECT_EQ(world.chars.limit, c.limit) << c.difficulty;
    ASSERT_GT(world.chars.slots.size(), c.reserved) << c.difficulty;
    EXPECT_EQ(world.chars.slots[c.reserved].used, 1) << c.difficulty;
  }
}

TEST_F(OldTown, TheEnemySetFollowsTheSwitchFlags) {
  struct Case {
    std::vector<std::int32_t> flags;
    std::int32_t set;
  };
  // Flag 172 wins over 173 and 174. Flag 173 alone gives set 1, flag 131 raises that to 2, and
  // flag 181 brings it back to 1; with 174 the set is 2 whether or not 131 is there.
  const Case cases[] = {
      {{}, 0},          {{172, 173, 174}, 0}, {{173}, 1},     {{173, 131}, 2},
      {{173, 131, 181}, 1}, {{174}, 2},       {{174, 131}, 2},
  };
  for (const Case& c : cases) {
    world.save.story_flags.clear();
    for (const std::int32_t f : c.flags) world.save.set_story_flag(f);
    EXPECT_EQ(enemy_set(world), c.set);
    // With no switch flag the first set is chosen and remembered.
    if (c.flags.empty()) {
      EXPECT_TRUE(world.save.story_flag(172));
    }
  }
}

TEST_F(OldTown, TheSwitchScriptsChooseTheSetAndEndTheEventAtOnce) {
  // Flag 131 is set beforehand so that the script's own flag 173 leads to set 2, not 1. Entry 2 of
  // the enemy states, the one for that set, is expected to be copied into entry 10.
  world.save.set_story_flag(131);
  world.save.enemy_states[2] = 0x55;
  world.play_state = PlayState::EventCall;
  world.steps[5] = 3;
  event(world, host.io, 27);
  EXPECT_EQ(world.chars.spawn_list, 2u);
  EXPECT_EQ(world.save.enemy_states[10], 0x55u);
  EXPECT_FALSE(world.save.story_flag(172));
  EXPECT_TRUE(world.save.story_flag(173));
  EXPECT_EQ(world.play_state, PlayState::Gameplay);
  EXPECT_EQ(world.steps[5], 0);
}

TEST_F(OldTown, TheLightValueMakesNoState) {
  st(world).light = 0x64000;
  EXPECT_EQ(light_value(world), 0x64000);
  map0_s02::st(world);
  // A zero alone would not prove much, since a freshly made state could give it too. The variant
  // check after both reads is what shows that neither of them replaced the other place's state, so
  // it has to stay last.
  EXPECT_EQ(light_value(world), 0);
  EXPECT_FALSE(waits_for_loads(world));
  EXPECT_EQ(world.place.variant, 3);  // the other place's State stays
}

TEST_F(OldTown, TheCommonPickupByNumber) {
  struct Case {
    std::int32_t number, difficulty, more_ammo;
    pickups::Common got;
  };
  // The third value got is the taken flag, which is the number plus 497: 139 gives 636 and 170
  // gives 667. Those two are the ends of the range, with 138 and 171 just outside it. For number
  // 140 the amount is 15, doubled to 30 at difficulty -1 and 45 with more_ammo at 2.
  const Case cases[] = {
      {170, 0, 0, {33, 1, 667, 5}},    {139, 0, 0, {33, 1, 636, 5}},     {140, 0, 0, {192, 15, 637, 8}},
      {140, -1, 0, {192, 30, 637, 8}}, {140, -1, 2, {192, 45, 637, 8}},  {144, 1, 1, {194, 12, 641, 10}},
      {142, 0, 0, {32, 1, 639, 6}},    {138, 0, 0, pickups::FALLBACK},   {171, 0, 0, pickups::FALLBACK},
      {0, 0, 0, pickups::FALLBACK},
  };
  for (const Case& c : cases) {
    world.save.difficulty = c.difficulty;
    world.options.more_ammo = static_cast<std::int8_t>(c.more_ammo);
    EXPECT_EQ(common_pickup(world, c.number), c.got) << c.number;
  }
}

TEST_F(OldTown, TheBridgeIsUpUntilItsFlagAndTheAxlesTurnWithIt) {
  enter();
  EXPECT_EQ(st(world).bridge_angle, -568);
  at(14, 25);
  const auto names = frame();
  EXPECT_EQ(std::count(names.begin(), names.end(), "AXIS1_HI"), 1);
  EXPECT_TRUE(has(names, "PAD_NEAR"));
  // The axle carries a quarter of the bridge angle: -568 >> 2 is -142, with no remainder lost.
  EXPECT_EQ(world.map.objects.shown[0].turn_z, -568 >> 2);
  world.save.set_story_flag(166);
  // Entering again is what brings the angle to 0 here, as the set-up reads flag 166.
  enter();
  EXPECT_EQ(st(world).bridge_angle, 0);
}

TEST_F(OldTown, TheGeneratorHumRunsInItsRoomAndStopsOutside) {
  enter();
  world.save.set_story_flag(164);
  at(14, 25);
  frame();
  EXPECT_EQ(st(world).hum, 1);
  EXPECT_EQ(st(world).hum_level, 3072);
  at(15, 15);
  frame();
  EXPECT_EQ(st(world).hum, 0);
  // Rising: the level climbs by a quarter of the delta and settles at full.
  at(14, 25);
  st(world).hum = 255;
  st(world).hum_level = 3000;
  // A quarter of 68 is 17, so 3000 becomes 3017 and the hum is still rising (255). From 3070 the
  // sum would be 3087, which is held at 3072, and the state turns to 1.
  world.clock.delta_time = 68;
  frame();
  EXPECT_EQ(st(world).hum_level, 3017);
  EXPECT_EQ(st(world).hum, 255);
  st(world).hum_level = 3070;
  frame();
  EXPECT_EQ(st(world).hum_level, 3072);
  EXPECT_EQ(st(world).hum, 1);
  // The drill room keeps it playing.
  at(22, 25);
  frame();
  EXPECT_EQ(st(world).hum, 1);
}

TEST_F(OldTown, TheLockSlotsShowUntilTheirKeysAreIn) {
  enter();
  at(19, 22);
  auto names = frame();
  EXPECT_TRUE(has(names, "JO0A_HID"));
  EXPECT_TRUE(has(names, "JO0B_HID"));
  // Flag 155 belongs to slot B alone, so A and C must stay in view.
  world.save.set_story_flag(155);
  names = frame();
  EXPECT_TRUE(has(names, "JO0A_HID"));
  EXPECT_FALSE(has(names, "JO0B_HID"));
  EXPECT_TRUE(has(names, "JO0C_HID"));
}

TEST_F(OldTown, TheGateShowsItsChainsWholeThenBroken) {
  enter();
  at(9, 13);
  auto names = frame();
  EXPECT_TRUE(has(names, "DOOR1_BA"));
  EXPECT_TRUE(has(names, "CHAIN1_2"));
  world.save.set_story_flag(169);
  names = frame();
  EXPECT_FALSE(has(names, "CHAIN1_2"));
  EXPECT_TRUE(has(names, "CHAIN2_4"));
  // Flag 169 is still set here, so 170 has to win over it. Comparing the whole list also shows
  // that no other object is registered in this cell.
  world.save.set_story_flag(170);
  names = frame();
  EXPECT_EQ(names, std::vector<std::string>{"DOOR1_BA"});
}

TEST_F(OldTown, TheBridgeCellsMarkTheirFlagsAndTheWriteBackKeepsEntryTen) {
  enter();
  world.save.enemy_states[10] = 0x1234;
  world.save.set_story_flag(163);
  at(21, 13);
  // Moves x to 811009, one past the 811008 bound but still inside cell 21, which runs from 655360
  // up to 819200. It must follow at(), which would overwrite it.
  world.corve.x = 0xC6001;
  frame();
  EXPECT_FALSE(world.save.story_flag(163));
  EXPECT_TRUE(world.save.story_flag(925));
  EXPECT_EQ(world.save.enemy_states[10], 0x1234u);  // no map record: entry 10 onto itself
  world.save.set_story_flag(923);
  frame();
  EXPECT_FALSE(world.save.story_flag(925));
}

// The drawing mode word is 1 and the mode bits of the bridge's cells: 4 or
// 2 in (21, 13) by flag 163, and 8 on the bridge while flag 166 is clear.
TEST_F(OldTown, TheDrawingModeWordTakesTheBridgeCellsModeBits) {
  enter();
  struct Case {
    std::int32_t cx, cz;
    bool flag_163, flag_166;
    std::uint32_t mode;
  };
  const Case cases[] = {
      {21, 13, true, true, 5},   {21, 13, false, true, 3},  {21, 13, true, false, 13}, {21, 13, false, false, 11},
      {22, 13, true, false, 9},  {21, 14, false, true, 1},  {22, 14, false, false, 9}, {9, 13, true, false, 1},
      {14, 25, true, false, 1},  {22, 25, true, false, 1},  {19, 22, true, false, 1},
  };
  for (const Case& c : cases) {
    world.save.story_flags.clear();
    if (c.flag_163) world.save.set_story_flag(163);
    if (c.flag_166) world.save.set_story_flag(166);
    // A stale value with several bits set, so a frame that merely added its bits to the old word
    // would fail.
    world.drawing_mode = 77;
    at(c.cx, c.cz);
    frame();
    EXPECT_EQ(world.drawing_mode, c.mode) << c.cx << " " << c.cz << " " << c.flag_163 << c.flag_166;
  }
  // Past x 811008 the flag is cleared that frame, which keeps 4; the next gives 2.
  world.save.story_flags.clear();
  world.save.set_story_flag(163);
  world.save.set_story_flag(166);
  at(21, 13);
  world.corve.x = 0xC6001;
  frame();
  EXPECT_EQ(world.drawing_mode, 5u);
  frame();
  EXPECT_EQ(world.drawing_mode, 3u);
}

TEST_F(OldTown, PickupsShowInTheirCellsUntilTaken) {
  enter();
  world.corve.x = -256081;  // pickup 0's cell: x -1 - 1 = -2, z 0
  world.corve.z = -133160;
  auto names = frame();
  EXPECT_TRUE(has(names, "AIDKIT_N"));
  // The same flag that common_pickup gives for number 139.
  world.save.set_story_flag(636);
  names = frame();
  EXPECT_FALSE(has(names, "AIDKIT_N"));
}

}  // namespace
}  // namespace game::maps::places::map2_s00
