// The floor of the basement rooms, its per-step rules: the rooms' objects at
// their edges, the shelf and its collision bit by story flag 282, the door by
// 284, the hammer room's hum, the creaks for a seed, the elevator doors, the
// pickups and the light value.
#include "game/src/maps/places/map3_s05.hpp"

#include <gtest/gtest.h>

#include "game/src/maps/places/map3_s04.hpp"
#include "game/tests/maps/places/shown.hpp"

namespace game::maps::places::map3_s05 {
namespace {

using game::testing::has;

// Runs single steps of the basement on a world set up by hand: a test sets story flags, puts the
// player somewhere, calls frame() and reads back the shown objects, the place's state, the
// collision flags or the sounds asked for. The world lives on between the rows of a table, so
// state left by one row reaches the next unless it is reset. The fire sound's rule takes just two
// step numbers and needs no world.
struct Basement : ::testing::Test, game::testing::PlaceStep {
  Basement() : PlaceStep(MODULE) {}
  std::optional<std::int32_t> shown_x(std::string_view name) const {
    for (const auto& e : world.map.objects.shown) {
      if (world.map.objects.list[e.object].name == name) return e.x;
    }
    return std::nullopt;
  }
};

TEST_F(Basement, TheRoomsObjectsByCellEdgeAndFlag) {
  struct Case {
    std::int32_t x, z;
    std::vector<std::int32_t> flags;
    std::vector<std::string> shown;
  };
  // The z edges are multiples of 163840: -491520 is -3 times that and still inside, -491521 is
  // outside. At the same z, x 80000 and 200000 pick different rooms. A flag takes its object away,
  // as 257 does the key while the bed stays.
  const Case cases[] = {
      {200000, -491520, {}, {"TAPE_HID"}},
      {200000, -327681, {253}, {}},
      {200000, -327680, {}, {}},
      {80000, -491520, {}, {"BED3_HID", "KEY_HIDE"}},
      {80000, -400000, {257}, {"BED3_HID"}},
      {80000, -491521, {}, {}},
      {200000, -327681, {}, {"TAPE_HID"}},  // both rooms reach -327681, not -327680
      {200000, -491521, {}, {}},
      {80000, -327681, {}, {"BED3_HID", "KEY_HIDE"}},
      {80000, -327680, {}, {}},
      {200000, -80000, {}, {"TANA_HID", "BULLET_N", "SHOT_NEA"}},
      {200000, -80000, {694, 695}, {"TANA_HID"}},
      {80000, -80000, {}, {"DOR1_HID", "DOR2_HID"}},
      {80000, -80000, {284}, {"DOR2_HID"}},
      {500000, -80000, {}, {"HAMMER_H"}},
      {500000, -80000, {289}, {}},
      {80000, -200000, {}, {"AMPULE_N", "DRINK_NE"}},
      {80000, 200000, {}, {"DR1L_HID", "DR1R_HID", "DR3L_HID", "DR3R_HID", "DR2L_HID", "DR2R_HID"}},
  };
  for (const Case& c : cases) {
    // Without this, flag 253 from the second row would still hide the tape in the seventh.
    world.save.story_flags.clear();
    for (const auto f : c.flags) world.save.set_story_flag(f);
    world.corve.x = c.x;
    world.corve.z = c.z;
    EXPECT_EQ(frame(), c.shown) << c.x << "," << c.z;
  }
}

TEST_F(Basement, TheShelfStandsByFlag282AtEntryAndSetsTheRoomsCollisionBit) {
  struct Case {
    bool pushed;
    std::int32_t shelf_x;
    std::uint32_t groups;
    bool blocked;
  };
  for (const Case& c : {Case{false, SHELF_AT_REST, 1 | 2, true}, Case{true, SHELF_PUSHED, 1 | 4, false}}) {
    world.save.story_flags.clear();
    if (c.pushed) world.save.set_story_flag(282);
    world.save.set_story_flag(288);  // cleared again once pushed
    // The shelf takes its place from flag 282 on entry, so the flags are set first and shelf_x is
    // checked before a step runs.
    enter_again();
    EXPECT_EQ(st(world).shelf_x, c.shelf_x);
    at(2, -1);
    frame();
    // The shown x is in units sixteen times coarser than the state's.
    EXPECT_EQ(shown_x("TANA_HID"), c.shelf_x >> 4);
    EXPECT_EQ(world.map.physics.flags, c.groups);
    EXPECT_EQ(world.save.story_flag(288), c.blocked);
    at(1, -1);
    frame();
    EXPECT_EQ(world.map.physics.flags, 1u);
  }
}

TEST_F(Basement, TheHammerRoomsHumStartsOnceAndStopsOnLeaving) {
  at(4, -1);
  frame();
  frame();
  EXPECT_EQ(requests_of(HUM), 1u);
  EXPECT_EQ(st(world).hum_on, 1);
  ::testing::internal::CaptureStderr();
  // The stop is seen through the line it puts on stderr; one line after two steps means it was
  // asked for once.
  at(3, -1);
  frame();
  frame();
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "[sound] sound 1503 is past the game's sound effect table\n");
  EXPECT_EQ(st(world).hum_on, 0);
  at(4, -1);
  frame();
  EXPECT_EQ(requests_of(HUM), 2u);
}

TEST_F(Basement, CreaksComeByChanceAndAtLeastPointEightSecondsApart) {
  at(4, -2);
  world.random.state = 12345;
  std::vector<int> at_steps;
  for (int i = 0; i < 6400; ++i) {
    const auto before = effects_of(CREAK);
    frame();
    if (effects_of(CREAK) != before) at_steps.push_back(i);
  }
  // With fewer than two creaks the loop below would compare nothing. 48 steps of 68 make 3264,
  // short of 3276; the 49th makes 3332.
  ASSERT_GE(at_steps.size(), 20u);
  // 3276 at 68 a step: the wait is over 49 steps on.
  for (std::size_t k = 1; k < at_steps.size(); ++k) EXPECT_GE(at_steps[k] - at_steps[k - 1], 49) << k;
  // With the wait held at 0 about one step in 64 creaks.
  world.sound.requests.recorded_effects.clear();
  for (int i = 0; i < 6400; ++i) {
    // Reset before every step, or each creak would hold off the draws after it; 6400 / 64 gives
    // about 100 creaks, between the bounds.
    st(world).creak_wait = 0;
    frame();
  }
  EXPECT_GT(effects_of(CREAK), 70u);
  EXPECT_LT(effects_of(CREAK), 130u);
  // Elsewhere nothing draws and nothing creaks.
  at(4, -3);
  const auto state = world.random.state;
  frame();
  EXPECT_EQ(world.random.state, state);
}

TEST_F(Basement, TheLightValueIsTheStatesAndZeroUnderAnotherPlace) {
  st(world).light_value = 1234;
  EXPECT_EQ(light_value(world), 1234);
  // With another place's state held, light_value must not read the 1234 set above.
  world.place = map3_s04::start_map_state();
  EXPECT_EQ(light_value(world), 0);
}

TEST(FireSound, IsKeptUpFromStepTenToFifteenButNotInTheCallItsFadeEnds) {
  struct Case {
    std::int32_t began, now;
    bool kept;
  };
  // Both step numbers must lie in 10 to 15: 9 to 10 fails on the first, 15 to 16 on the second.
  const Case cases[] = {{9, 10, false}, {10, 11, true}, {14, 15, true}, {15, 15, true}, {15, 16, false}, {16, 17, false}};
  for (const Case& c : cases) EXPECT_EQ(fire_sound_refreshed(c.began, c.now), c.kept) << c.began;
}

}  // namespace
}  // namespace game::maps::places::map3_s05
