/*
 * Checks the shop quarter's corner area, its twice-played sound, the fade and ambience rules, and
 * the lookups that depend on difficulty. Most tests move the player with at(), which also runs one
 * update, so a call to it counts as one frame of 68 time units. Sounds are observed through the
 * request recording that the fixture switches on, and story flags hold what has already happened.
 * Tests with several cases therefore reset the flags, countdown or recordings that an earlier case
 * would leave behind.
 */
#include "game/src/maps/places/map2_s02.hpp"

#include <gtest/gtest.h>

#include "game/src/map/objects.hpp"
#include "game/tests/boot_fixture.hpp"

namespace game::maps::places::map2_s02 {
namespace {

// Recording must be on before the first update, or corner_sounds() would have no entries to count.
struct ShopQuarter : ::testing::Test {
  game::testing::Host host;
  world::World& world = host.world;
  ShopQuarter() {
    world.map.name = "map2_s02";
    start_state(world);
    init_world_objects(world, host.io);
    world.clock.delta_time = 68;
    world.sound.requests.recording = true;
  }
  void at(std::int32_t x, std::int32_t z, std::int32_t y = 0) {
    world.corve.x = x;
    world.corve.y = y;
    world.corve.z = z;
    update_world_objects(world, host.io);
  }
  std::size_t corner_sounds() const {
    std::size_t n = 0;
    for (const auto& [mark, sound] : world.sound.requests.recorded_effects) n += sound == 1492 ? 1 : 0;
    return n;
  }
};

TEST_F(ShopQuarter, TheModeWordFollowsTheFirstCornerAreaAndFlag346) {
  struct Case {
    std::int32_t x, z;
    bool flag_346;
    std::uint32_t mode;
    bool flag_after;
  };
  // The area takes x from -524287 to -360448 and z from -327679 to -163840, ends included. Inside
  // it the word is 1 + 2 with flag 346 clear and 1 + 4 with it set. At z -278529 the flag is
  // cleared but the word is still 5, because it is chosen from the flag as it stood before.
  const Case cases[] = {
      {-400000, -200000, false, 3, false}, {-400000, -200000, true, 5, true},
      {-524287, -327679, false, 3, false}, {-524288, -200000, false, 1, false},
      {-360448, -163840, true, 5, true},   {-360447, -200000, true, 1, true},
      {-400000, -163839, false, 1, false}, {-400000, -278529, true, 5, false},
      {-400000, -278528, true, 5, true},   {0, 0, false, 1, false},
  };
  for (const Case& c : cases) {
    world.save.story_flags.clear();
    if (c.flag_346) world.save.set_story_flag(346);
    at(c.x, c.z);
    EXPECT_EQ(world.drawing_mode, c.mode) << c.x << " " << c.z;
    EXPECT_EQ(world.save.story_flag(346), c.flag_after) << c.x << " " << c.z;
  }
  // Once the flag is cleared below -278528, the next frame gives 3.
  world.save.set_story_flag(346);
  at(-400000, -300000);
  at(-400000, -300000);
  EXPECT_EQ(world.drawing_mode, 3u);
}

TEST_F(ShopQuarter, TheCornerSoundPlaysTwiceThenNeverAgain) {
  at(-393216, -364544);  // at the corner point
  EXPECT_EQ(corner_sounds(), 1u);
  EXPECT_EQ(st(world).countdown, 1228 - 68);
  // It runs down wherever the player goes.
  for (int i = 0; i < 17; ++i) at(0, 0);
  EXPECT_EQ(corner_sounds(), 1u);
  at(0, 0);  // 1228 - 18 x 68 < 0
  EXPECT_EQ(corner_sounds(), 2u);
  EXPECT_TRUE(world.save.story_flag(192));
  // 40 frames are 2720 time units, more than a full countdown of 1228, so a countdown started
  // again would be heard.
  for (int i = 0; i < 40; ++i) at(-393216, -364544);
  EXPECT_EQ(corner_sounds(), 2u);
}

TEST_F(ShopQuarter, TheCornerSoundWaitsForThePlayerToComeNear) {
  struct Case {
    std::int32_t dx;
    bool plays;
  };
  // Near means a flat root below 16384 of the 1/64-unit squares.
  const Case cases[] = {{0, true}, {16000, true}, {16383, true}, {16448, false}, {30000, false}};
  for (const Case& c : cases) {
    // Playing sets the countdown and, in the end, flag 192, and either could silence the next
    // case. Both are reset along with the recordings, so the count is 0 or 1 for this distance
    // alone.
    world.save.story_flags.clear();
    world.sound.requests.recorded_effects.clear();
    st(world).countdown = 0;
    at(-393216 + c.dx, -364544);
    EXPECT_EQ(corner_sounds(), c.plays ? 1u : 0u) << c.dx;
  }
}

TEST_F(ShopQuarter, TheFadeRuleOnlySpeedsUpARunningFade) {
  world.save.set_story_flag(191);
  struct Case {
    std::int32_t speed, after;
  };
  // The frame's 68 is added to a speed that isn't zero, up to 0x3000: 1 becomes 69, while 0x2FF0 +
  // 68 would be 12340 and is held at 12288. A speed of 0 means no fade is running and stays 0.
  const Case cases[] = {{0, 0}, {1, 69}, {0x2FF0, 0x3000}, {0x3000, 0x3000}};
  for (const Case& c : cases) {
    world.fade.speed = c.speed;
    at(-400000, 400000, 1);
    EXPECT_EQ(world.fade.speed, c.after) << c.speed;
  }
  world.fade.speed = 1;
  at(-480000, 400000, 1);  // west of -475136
  EXPECT_EQ(world.fade.speed, 1);
}

TEST_F(ShopQuarter, TheAmbienceRestartsOnceAfterTheFlash) {
  // Without flag 191 the call must leave flag 194 clear; otherwise the restart would count as done
  // before the flash.
  restart_ambience(world, host.io);
  EXPECT_FALSE(world.save.story_flag(194));
  world.save.set_story_flag(191);
  restart_ambience(world, host.io);
  EXPECT_TRUE(world.save.story_flag(194));
}

TEST_F(ShopQuarter, TheCommonPickupByMoreAmmoAndDifficulty) {
  struct Case {
    std::int32_t number, difficulty, more_ammo;
    pickups::Common got;
  };
  // Here the taken flag is the number plus 628, so 41 gives 669, and 40 and 46 lie just outside
  // the range. More_ammo at 2 gives 45 at either difficulty, so it decides before the doubling
  // from 15 to 30 at -1.
  const Case cases[] = {
      {41, 0, 0, {32, 1, 669, 6}},    {43, 0, 0, {192, 15, 671, 8}},  {43, 0, 2, {192, 45, 671, 8}},
      {43, -1, 0, {192, 30, 671, 8}}, {43, -1, 2, {192, 45, 671, 8}}, {45, 1, 0, {32, 1, 673, 6}},
      {40, 0, 0, pickups::FALLBACK},  {46, 0, 0, pickups::FALLBACK},  {-1, 0, 0, pickups::FALLBACK},
  };
  for (const Case& c : cases) {
    world.save.difficulty = c.difficulty;
    world.options.more_ammo = static_cast<std::int8_t>(c.more_ammo);
    EXPECT_EQ(common_pickup(world, c.number), c.got) << c.number;
  }
}

TEST_F(ShopQuarter, TheCharacterLimitFollowsTheDifficulty) {
  // The limit is the difficulty plus 3, and it is set by init_world_objects, which is why the
  // set-up runs again for each case.
  const std::pair<std::int32_t, std::size_t> cases[] = {{-1, 2}, {0, 3}, {1, 4}};
  for (const auto& [difficulty, limit] : cases) {
    world.save.difficulty = difficulty;
    init_world_objects(world, host.io);
    EXPECT_EQ(world.chars.limit, limit);
  }
}

TEST_F(ShopQuarter, TheAmbienceChangeHoldsGameTimeAndAScriptWithoutASceneEnds) {
  world.play_state = PlayState::EventCall;
  world.clock.delta_time = 68;
  event(world, host.io, 5);
  EXPECT_EQ(world.clock.delta_time, 0);
  // Set again so that the second script starts as a running event, whatever the first one left.
  world.play_state = PlayState::EventCall;
  world.steps[5] = 3;
  event(world, host.io, 9);
  EXPECT_EQ(world.play_state, PlayState::Gameplay);
  EXPECT_EQ(world.steps[5], 0);
}

}  // namespace
}  // namespace game::maps::places::map2_s02
