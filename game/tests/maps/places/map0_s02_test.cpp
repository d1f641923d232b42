/*
 * Checks which objects the town road shows, frame by frame, as the player's position and the story
 * flags change, along with its pickup table and the end of an event without a scene. The fixture
 * makes the place state and the objects once, and the tests then change flags and run frames that
 * return the names shown. Flags stay set from one frame to the next unless a test clears them, and
 * several tests build on that.
 */
#include "game/src/maps/places/map0_s02.hpp"

#include <gtest/gtest.h>

#include "game/src/map/objects.hpp"
#include "game/tests/maps/places/shown.hpp"
#include "game/tests/boot_fixture.hpp"

namespace game::maps::places::map0_s02 {
namespace {

using game::testing::has;

// start_state comes before init_world_objects, and every object is then marked GLOBAL so that the
// update can show it without its model loaded.
struct TownRoad : ::testing::Test {
  game::testing::Host host;
  world::World& world = host.world;
  TownRoad() {
    world.map.name = "map0_s02";
    start_state(world);
    init_world_objects(world, host.io);
    for (auto& o : world.map.objects.list) o.state = map::objects::GLOBAL;  // every model found
  }
  std::vector<std::string> frame(std::int32_t x, std::int32_t z) {
    world.corve.x = x;
    world.corve.z = z;
    world.map.objects.shown.clear();
    update_world_objects(world, host.io);
    return game::testing::shown_names(world);
  }
};

// The area holds x from -491519 to -327680 and z from 1 to 163839, so -491520 (-3 * 163840) is
// outside while -327680 (-2 * 163840) is inside. Within it flag 131 picks the WINR set, and
// without the flag the WINU set shows; outside neither does.
TEST_F(TownRoad, TheWindowsFollowFlag131InsideTheirAreaOnly) {
  struct Case {
    std::int32_t x, z;
    bool lit, winr, winu;
  };
  const Case cases[] = {
      {-400000, 100000, true, true, false}, {-400000, 100000, false, false, true},
      {-491519, 1, true, true, false},      {-491520, 1, true, false, false},
      {-327680, 163839, false, false, true}, {-327679, 100000, false, false, false},
      {-400000, 0, true, false, false},     {-400000, 163840, false, false, false},
  };
  for (const Case& c : cases) {
    world.save.story_flags.clear();
    if (c.lit) world.save.set_story_flag(131);
    const auto names = frame(c.x, c.z);
    EXPECT_EQ(has(names, "WINR_0_N") && has(names, "WINR_4_N"), c.winr) << c.x << " " << c.z;
    EXPECT_EQ(has(names, "WINU_0_N") && has(names, "WINU_4_N"), c.winu) << c.x << " " << c.z;
  }
}

TEST_F(TownRoad, TheKatanaGoesForGoodWithItsFlag) {
  EXPECT_TRUE(has(frame(-600000, 200000), "KATANA1_"));
  world.save.set_story_flag(56);
  EXPECT_FALSE(has(frame(-600000, 200000), "KATANA1_"));
  EXPECT_FALSE(has(frame(-400000, 200000), "KATANA1_"));
}

// Flag 159 alone leaves the presets undone; adding 134 lets the next frame do them. Setting the
// objects up again, as on a new visit, clears the mark.
TEST_F(TownRoad, TheSecondAreasPresetsComeOncePerVisitAndNotInTheDark) {
  world.save.set_story_flag(159);
  frame(-600000, 200000);
  EXPECT_EQ(st(world).presets_done, 0);
  world.save.set_story_flag(134);
  frame(-600000, 200000);
  EXPECT_EQ(st(world).presets_done, 1);
  init_world_objects(world, host.io);
  EXPECT_EQ(st(world).presets_done, 0);
}

// The key packs the cells as z * 256 + x: 17 * 256 + 11 = 4363. Flags add up through the test, so
// the last check has both 62 and 60 set and shows that 60 hides the object even where 62 would
// show it.
TEST_F(TownRoad, ShownByFlagObjectsFollowTheirCells) {
  // Cell key 4363: x cell 11, z cell 17.
  const std::int32_t x = -4 * 163840 - 1000, z = 1000;
  auto names = frame(x, z);
  EXPECT_TRUE(has(names, "PAD_NEAR"));
  EXPECT_FALSE(has(names, "GAS_HIDE"));  // shown only with flag 62
  world.save.set_story_flag(62);
  EXPECT_TRUE(has(frame(x, z), "GAS_HIDE"));
  world.save.set_story_flag(60);
  EXPECT_FALSE(has(frame(x, z), "GAS_HIDE"));
}

// Pickup 33 gives 15, doubled to 30 by difficulty -1 or by the extra ammo option, each tried
// alone. Numbers 28 and 36 lie outside the road's own range and fall back.
TEST_F(TownRoad, TheCommonPickupAndItsFallback) {
  struct Case {
    std::int32_t number, difficulty, more_ammo;
    pickups::Common got;
  };
  const Case cases[] = {
      {29, 0, 0, {33, 1, 598, 5}},    {30, 0, 0, {32, 1, 599, 6}},  {33, 0, 0, {192, 15, 602, 8}},
      {33, -1, 0, {192, 30, 602, 8}}, {33, 0, 1, {192, 30, 602, 8}}, {35, 0, 0, {32, 1, 604, 6}},
      {28, 0, 0, pickups::FALLBACK},  {36, 0, 0, pickups::FALLBACK},
  };
  for (const Case& c : cases) {
    world.save.difficulty = c.difficulty;
    world.options.more_ammo = static_cast<std::int8_t>(c.more_ammo);
    EXPECT_EQ(common_pickup(world, c.number), c.got) << c.number;
  }
}

TEST_F(TownRoad, AScriptWithoutASceneEndsTheEvent) {
  world.play_state = PlayState::EventCall;
  world.steps[5] = 2;
  event(world, host.io, 9);
  EXPECT_EQ(world.play_state, PlayState::Gameplay);
  EXPECT_EQ(world.steps[5], 0);
}

}  // namespace
}  // namespace game::maps::places::map0_s02
