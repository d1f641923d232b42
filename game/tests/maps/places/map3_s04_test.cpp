// The floor where Teyl is met, its per-step rules: the objects by flag, the
// elevator doors and the pickups by cell, the two scare sounds and their
// edges, the spawn mask, the button sound and the Wirelaths' wake.
#include "game/src/maps/places/map3_s04.hpp"

#include <gtest/gtest.h>

#include "engine/core/src/controller.hpp"
#include "game/tests/maps/places/shown.hpp"

namespace game::maps::places::map3_s04 {
namespace {

struct TeylFloor : ::testing::Test, game::testing::PlaceStep {
  TeylFloor() : PlaceStep(MODULE) {}
};

bool seen(const world::World&) { return true; }
bool unseen(const world::World&) { return false; }

TEST_F(TeylFloor, ObjectsByFlagDoorsAndPickupsInTheirCells) {
  struct Case {
    std::int32_t cx, cz;
    std::vector<std::int32_t> flags;
    std::vector<std::string> shown;
  };
  const Case cases[] = {
      {3, 2, {}, {"PLATE_NE", "PAD_NEAR"}},
      {3, 2, {241}, {"PAD_NEAR"}},
      {4, 2, {}, {"DRINK_NE"}},
      {4, 2, {687}, {}},
      {3, 3, {}, {"BULLET_N"}},
      {3, 3, {691}, {}},
      {1, 2, {}, {"DR1L_HID", "DR1R_HID", "DR3L_HID", "DR3R_HID", "DR2L_HID", "DR2R_HID"}},
      {2, 2, {}, {}},
  };
  for (const Case& c : cases) {
    world.save.story_flags.clear();
    for (const auto f : c.flags) world.save.set_story_flag(f);
    at(c.cx, c.cz);
    EXPECT_EQ(frame(), c.shown) << c.cx << "," << c.cz;
  }
  EXPECT_EQ(st(world).part.doors, (std::array<std::int32_t, 6>{242073, 242073, 242073, 242073, 242073, 242073}));
}

TEST_F(TeylFloor, TheFirstScareNeedsBothBoundsPassed) {
  struct Case {
    std::int32_t x, z;
    bool plays;
  };
  const Case cases[] = {{415744, 241665, false}, {415745, 241664, false}, {415745, 241665, true},
                        {491519, 327679, true},  {491520, 300000, false}};
  for (const Case& c : cases) {
    world.save.story_flags.clear();
    world.sound.requests.recorded_effects.clear();
    world.corve.x = c.x;
    world.corve.z = c.z;
    frame();
    frame();
    EXPECT_EQ(effects_of(FIRST_SCARE), c.plays ? 1u : 0u) << c.x << "," << c.z;
    EXPECT_EQ(world.save.story_flag(300), c.plays) << c.x << "," << c.z;
  }
}

TEST_F(TeylFloor, TheFirstScareLetsTheLateEntryGoOnlyWhenTheScaredBitIsSet) {
  struct Case {
    std::uint32_t before, after;
  };
  const Case cases[] = {{0xFFFFFFFF, 0xFFFFFFF7}, {0b1000, 0b1000}, {0b1100, 0b0100}};
  world.save.map = 4;
  for (const Case& c : cases) {
    world.save.story_flags.clear();
    world.save.enemy_states[4] = c.before;
    world.corve.x = 420000;
    world.corve.z = 250000;
    frame();
    EXPECT_EQ(world.save.enemy_states[4], c.after) << c.before;
  }
  // A place number outside the rows changes none and still scares.
  world.save.story_flags.clear();
  world.save.map = static_cast<std::int32_t>(world.save.enemy_states.size());
  const auto rows = world.save.enemy_states;
  frame();
  EXPECT_EQ(world.save.enemy_states, rows);
  EXPECT_TRUE(world.save.story_flag(300));
}

TEST_F(TeylFloor, TheSecondScareNeedsFlag301FirstAndWaitsWhileItsCornerIsSeen) {
  const auto walk = [&](std::int32_t z, bool (*box)(const world::World&)) {
    world.corve.x = 570000;
    world.corve.z = z;
    scare_sounds(world, box);
  };
  // Standing far in from the start never sets 301: no sound.
  walk(409600, unseen);
  walk(430000, unseen);
  EXPECT_FALSE(world.save.story_flag(301));
  EXPECT_EQ(effects_of(SECOND_SCARE), 0u);
  walk(409599, unseen);
  EXPECT_TRUE(world.save.story_flag(301));
  // Between 409600 and 425984 nothing happens; past it, the corner in view holds it.
  walk(425984, unseen);
  walk(425985, seen);
  walk(440000, seen);
  EXPECT_EQ(effects_of(SECOND_SCARE), 0u);
  walk(440000, unseen);
  EXPECT_EQ(effects_of(SECOND_SCARE), 1u);
  EXPECT_TRUE(world.save.story_flag(316));
  walk(440000, unseen);
  EXPECT_EQ(effects_of(SECOND_SCARE), 1u);
}

// With flag 301 set and the corner out of view the second scare sounds only
// once the player is past z 425984.
TEST_F(TeylFloor, TheSecondScareSoundsOnlyPastZ425984) {
  struct Row {
    std::int32_t z;
    bool plays;
  };
  for (const Row r : {Row{425983, false}, Row{425984, false}, Row{425985, true}}) {
    world.save.story_flags.clear();
    world.save.set_story_flag(301);
    world.sound.requests.recorded_effects.clear();
    world.corve.x = 570000;
    world.corve.z = r.z;
    scare_sounds(world, unseen);
    EXPECT_EQ(effects_of(SECOND_SCARE), r.plays ? 1u : 0u) << r.z;
    EXPECT_EQ(world.save.story_flag(316), r.plays) << r.z;
  }
}

TEST_F(TeylFloor, ANewPressOfTheRightStickClicksEveryTime) {
  at(2, 2);
  world.pads.assign(1, input::PadState{});
  world.pads[0].pressed = engine::controller::R3;
  frame();
  frame();
  world.pads[0].pressed = engine::controller::L3;
  frame();
  world.pads.clear();
  frame();
  EXPECT_EQ(requests_of(BUTTON_SOUND), 2u);
}

TEST_F(TeylFloor, RoomEntriesWakeTwoWirelathsOnlyAfterTheFirstScare) {
  host.data->maps.maps[0].name = "map3_s04";
  host.data->maps.maps[0].group_kinds = {16, 18};
  wake_wirelaths(world, host.io);
  EXPECT_TRUE(game::testing::spawn_overrides(world).empty());
  world.save.set_story_flag(300);
  wake_wirelaths(world, host.io);
  EXPECT_EQ(game::testing::spawn_overrides(world), (game::testing::Spawns{{18, 1}, {19, 1}}));
}

}  // namespace
}  // namespace game::maps::places::map3_s04
