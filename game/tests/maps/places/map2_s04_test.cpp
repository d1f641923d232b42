/*
 * Checks this place's objects, light, pickups and paper map scene by calling its functions
 * directly on a host's world. The fixture prepares the place's state and objects once per test.
 * Object and light tests then move Corve and run one update at a time, while the scene tests drive
 * the step counters in world.steps. Flags and state carry over between calls inside a test, so the
 * order of its lines matters.
 */
#include "game/src/maps/places/map2_s04.hpp"

#include <gtest/gtest.h>

#include "game/src/map/objects.hpp"
#include "game/tests/maps/places/shown.hpp"
#include "game/tests/boot_fixture.hpp"

namespace game::maps::places::map2_s04 {
namespace {

struct OldTownRoad : ::testing::Test {
  game::testing::Host host;
  world::World& world = host.world;
  OldTownRoad() {
    world.map.name = "map2_s04";
    start_state(world);
    init_world_objects(world, host.io);
    for (auto& o : world.map.objects.list) o.state = map::objects::GLOBAL;  // every model found
  }
  std::vector<std::string> frame(std::int32_t x, std::int32_t z) {
    world.corve.x = x;
    world.corve.z = z;
    // Emptied first, so that the names returned come from this update alone.
    world.map.objects.shown.clear();
    update_world_objects(world, host.io);
    return game::testing::shown_names(world);
  }
  static std::size_t count(const std::vector<std::string>& names, std::string_view name) {
    return static_cast<std::size_t>(std::count(names.begin(), names.end(), name));
  }
};

TEST_F(OldTownRoad, TheAreasShowTheirObjectsByFlags) {
  auto a = frame(-200000, 80000);
  EXPECT_EQ(count(a, "PAD_NEAR"), 1u);
  EXPECT_EQ(count(a, "SHOTGUN_"), 1u);
  world.save.set_story_flag(95);
  EXPECT_EQ(count(frame(-200000, 80000), "SHOTGUN_"), 0u);
  EXPECT_EQ(count(frame(-100000, 80000), "MAP_HIDE"), 1u);
  // The area's x edge lies between 0, still inside, and 1, outside.
  EXPECT_EQ(count(frame(0, 1), "MAP_HIDE"), 1u);
  EXPECT_EQ(count(frame(1, 1), "MAP_HIDE"), 0u);
  world.save.set_story_flag(171);  // the paper map taken
  EXPECT_EQ(count(frame(-100000, 80000), "MAP_HIDE"), 0u);
}

// presets_applied stays 1 while Corve remains in the area and falls back to 0 outside, which lets
// the next entry apply the presets again.
TEST_F(OldTownRoad, TheThirdAreasLightChangesOncePerEntry) {
  frame(-400000, 200000);
  EXPECT_EQ(st(world).presets_applied, 1);
  EXPECT_EQ(count(frame(-400000, 200000), "PAD_NEAR"), 1u);
  frame(-400000, 100000);
  EXPECT_EQ(st(world).presets_applied, 0);
  frame(-491519, 327679);
  EXPECT_EQ(st(world).presets_applied, 1);
}

TEST_F(OldTownRoad, TheCommonPickupByMoreAmmoAndDifficulty) {
  struct Case {
    std::int32_t number, difficulty, more_ammo;
    pickups::Common got;
  };
  // The second number of the result is the one that scales: for pickup 25 it is 15 at difficulty
  // 1, 30 at difficulty -1, and 45 at difficulty 0 with more_ammo 2. Numbers 23 and 31 get the
  // fallback.
  const Case cases[] = {
      {25, 0, 2, {192, 45, 675, 8}},  {25, -1, 0, {192, 30, 675, 8}}, {25, 1, 0, {192, 15, 675, 8}},
      {24, 0, 0, {194, 6, 674, 10}},  {30, 0, 1, {193, 12, 680, 9}},  {30, -1, -1, {193, 12, 680, 9}},
      {23, 0, 0, pickups::FALLBACK},  {31, 0, 0, pickups::FALLBACK},
  };
  for (const Case& c : cases) {
    world.save.difficulty = c.difficulty;
    world.options.more_ammo = static_cast<std::int8_t>(c.more_ammo);
    EXPECT_EQ(common_pickup(world, c.number), c.got) << c.number;
  }
}

TEST_F(OldTownRoad, TheMapQuestionsAnswerMovesThePaperMapScene) {
  // The continuation shows the map still and asks; no answer yet.
  world.steps[6] = 3;
  EXPECT_EQ(ask_about_map(world, host.io), -1);
  EXPECT_EQ(world.track.paper.display, (std::array<std::int32_t, 2>{1, 2}));
  EXPECT_EQ(world.track.paper.marker, 88);
  EXPECT_EQ(world.steps[6], 3);
}

TEST_F(OldTownRoad, TakingThePaperMapWaitsForItsLoadsThroughTheContinuation) {
  world.play_state = PlayState::EventCall;
  // Sub-steps 0 and 1: to black; sub-step 2 asks for the map's picture and
  // leaves the continuation to ask the question once the loads are in.
  for (int i = 0; i < 200 && world.steps[6] < 3; ++i) {
    world.fade.status = 5;
    event(world, host.io, 5);
  }
  ASSERT_EQ(world.steps[6], 3);
  EXPECT_TRUE(shared::waits_for_loads(world) || st(world).part.continuation == nullptr);
  // Loads settle before each resume, so the continuation finds them in. The bound makes a wait
  // that never ends fail the check below instead of hanging.
  for (int i = 0; i < 20 && shared::waits_for_loads(world); ++i) {
    host.loads.settle();
    shared::resume(world, host.io);
  }
  EXPECT_FALSE(shared::waits_for_loads(world));
  EXPECT_EQ(world.track.paper.display, (std::array<std::int32_t, 2>{1, 2}));
}

}  // namespace
}  // namespace game::maps::places::map2_s04
