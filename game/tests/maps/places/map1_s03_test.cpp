// The valve and boxes rooms' per-step rules: the boxes' doors, the chime, the
// objects by cell and flag, the water records, the glow point, the view over
// the second box and the spawn choices by difficulty and health.
#include "game/src/maps/places/map1_s03.hpp"

#include <gtest/gtest.h>

#include "game/src/camera/follow.hpp"
#include "game/src/effects.hpp"
#include "game/src/map/objects.hpp"
#include "game/tests/boot_fixture.hpp"
#include "game/tests/camera_fixture.hpp"
#include "game/tests/maps/places/shown.hpp"

namespace game::maps::places::map1_s03 {
namespace {

using game::testing::has;

struct ValveRooms : ::testing::Test, game::testing::PlaceStep {
  ValveRooms() : PlaceStep(MODULE) {}
  void flags(std::initializer_list<std::int32_t> list) {
    world.save.story_flags.clear();
    for (const auto f : list) world.save.set_story_flag(f);
  }
};

TEST_F(ValveRooms, AStillWorldInTheBoxCornerShowsTheBoxesAndMovesNothing) {
  at(-2, 1);
  flags({101, 102, 105});
  State& s = st(world);
  s.lid_state = 1;
  s.lid_speed = -16;
  s.lid1_angle = -10;
  world.clock.delta_time = 0;
  const auto names = frame();
  EXPECT_TRUE(has(names, "HAKO1_HI"));
  EXPECT_TRUE(has(names, "HAKO2_HI"));
  EXPECT_EQ(s.lid1_angle, -10);
  EXPECT_EQ(s.lid2_angle, 0);
  EXPECT_EQ(s.lid_state, 1);
  EXPECT_TRUE(world.sound.requests.recorded_effects.empty());
}

TEST_F(ValveRooms, TheSecondDoorSwingsBouncesAtHalfTheSpeedAndSettlesWithFlag106) {
  at(-2, 1);
  flags({101, 102, 103, 105});  // the first box stands open: its rules leave the speed alone
  State& s = st(world);
  s.lid_state = 6;
  frame();
  EXPECT_EQ(s.lid_state, 7);
  EXPECT_EQ(s.lid_speed, -128);
  std::vector<std::int32_t> speeds;
  for (int i = 0; i < 200 && !world.save.story_flag(106); ++i) {
    const std::int32_t before = s.lid_speed;
    frame();
    if (s.lid_speed != before) speeds.push_back(s.lid_speed);
    EXPECT_GE(s.lid2_angle, -1920 - 128);
  }
  EXPECT_EQ(speeds, (std::vector<std::int32_t>{32, -16, 8, -4, 2, 0}));
  EXPECT_TRUE(world.save.story_flag(106));
  frame();
  EXPECT_EQ(s.lid2_angle, -1790);
}

TEST_F(ValveRooms, TheShutFirstBoxRattlesAndItsDoorNeverStaysPastZero) {
  at(-2, 1);
  flags({});
  world.random.state = 12345;
  State& s = st(world);
  int moved = 0;
  for (int i = 0; i < 3000; ++i) {
    frame();
    EXPECT_LE(s.lid1_angle, 0) << i;
    EXPECT_GE(s.lid1_angle, -40) << i;
    moved += s.lid1_angle != 0 ? 1 : 0;
  }
  EXPECT_GT(moved, 0);
}

TEST_F(ValveRooms, TheOpenedFirstBoxKnocksSpringsBackPausesAndSwingsWide) {
  at(-2, 1);
  flags({101, 102});
  State& s = st(world);
  std::vector<std::uint8_t> states{s.lid_state};
  for (int i = 0; i < 2000 && s.lid_state != 6; ++i) {
    frame();
    if (states.back() != s.lid_state) states.push_back(s.lid_state);
  }
  EXPECT_EQ(states, (std::vector<std::uint8_t>{0, 1, 2, 3, 4, 5, 6}));
  EXPECT_TRUE(world.save.story_flag(103));
  EXPECT_EQ(s.lid1_angle, -768);
  frame();
  EXPECT_EQ(s.lid1_angle, -1792);  // flag 103 holds the doors wide
}

TEST_F(ValveRooms, TheChimeStrikesAtItsSixTimesAndEndsOnLeaving) {
  at(-3, 4);
  world.corve.x = -420000;
  world.clock.delta_time = 64;  // 1/64 s a step
  std::vector<std::int32_t> strikes;
  for (int i = 1; i <= 700; ++i) {
    const auto before = st(world).chime_index;
    frame();
    if (st(world).chime_index != before) strikes.push_back(i);
  }
  // 2.5, 4, 4.6, 7.4, 8.6 and 9.3 s: the first step past each threshold.
  EXPECT_EQ(strikes, (std::vector<std::int32_t>{161, 257, 295, 474, 551, 596}));
  EXPECT_FALSE(world.save.story_flag(53));
  at(-2, 4);
  frame();
  EXPECT_TRUE(world.save.story_flag(53));
}

TEST_F(ValveRooms, TheChimeCountsPartTimeInTheEastStripAndNoneBeyond) {
  at(-3, 4);
  const std::pair<std::int32_t, std::int32_t> cases[] = {{-409601, 68}, {-409600, 0}, {-407552, 34}, {-405505, 67}, {-405504, 0}};
  for (const auto& [x, counted] : cases) {
    st(world).chime_clock = 0;
    world.corve.x = x;
    frame();
    EXPECT_EQ(st(world).chime_clock, counted) << x;
  }
}

TEST_F(ValveRooms, TheObjectsByCellAndFlag) {
  struct Case {
    std::int32_t cx, cz;
    std::vector<std::int32_t> flags;
    std::vector<std::string> shown;
  };
  const Case cases[] = {
      {-1, -1, {}, {"VALVE_HI"}},
      {-1, -1, {111}, {"VALVE_HI", "BALL_HID"}},
      {-2, 1, {106}, {"HAKO2_HI", "TOBIRA00", "TOBIRA01", "TOBIRA2_"}},
      {-2, 1, {107}, {"TOBIRA00", "TOBIRA01", "TOBIRA2_", "KEY_HIDE"}},
      {-2, 1, {107, 108}, {"TOBIRA00", "TOBIRA01", "TOBIRA2_"}},
      {-4, 2, {}, {"BULLET_N", "BULLET_N", "SHOT_NEA"}},
      {-4, 2, {629, 631}, {"BULLET_N"}},
      {-3, 4, {}, {"AIDKIT_N"}},
  };
  for (const Case& c : cases) {
    flags({});
    for (const auto f : c.flags) world.save.set_story_flag(f);
    at(c.cx, c.cz);
    EXPECT_EQ(frame(), c.shown) << c.cx << "," << c.cz;
  }
}

TEST_F(ValveRooms, TheWaterRecordsByTheDrainFlag) {
  const auto& water = world.effects.water;
  set_up_water(world);
  ASSERT_EQ(water.path.size(), 3u);
  EXPECT_EQ(water.path[1].x, -41984);
  EXPECT_EQ(water.path[2].y, 655);
  EXPECT_EQ(water.lanes, 80);
  EXPECT_EQ(water.flow, 2);
  ASSERT_EQ(water.splash_places.size(), 3u);
  EXPECT_EQ(water.splash_places[1].shape, 3);
  EXPECT_EQ(water.splash_places[2].count, 0);
  world.save.set_story_flag(111);
  set_up_water(world);
  ASSERT_EQ(water.path.size(), 4u);
  EXPECT_EQ(water.path[2].z, -72704);
  EXPECT_EQ(water.path[3].lane_width, 491);
  EXPECT_EQ(water.lanes, 150);
  EXPECT_EQ(water.flow, 3);
  ASSERT_EQ(water.splash_places.size(), 3u);
  EXPECT_EQ(water.splash_places[1].duration, 1433);
  EXPECT_EQ(water.splash_places[2].count, 60);
}

TEST_F(ValveRooms, TheGlowPointTakesAFreeSlotForOneStep) {
  world.effects.slots.assign(2, effects::Free{});
  world.effects.slots[0] = effects::SwitchGlow{};
  place_light(world);
  ASSERT_TRUE(std::holds_alternative<effects::LightPoints>(world.effects.slots[1]));
  EXPECT_EQ(std::get<effects::LightPoints>(world.effects.slots[1]),
            (effects::LightPoints{.x = -3584, .z = 6144, .y = -2944, .size = 1024, .spread = 12, .flags = 0}));
}

TEST_F(ValveRooms, TheSpawnsByDifficultyStoryAndHealth) {
  host.data->maps.maps[0].name = "map1_s03";
  host.data->maps.maps[0].group_kinds = {8, 11};
  struct Case {
    std::int32_t difficulty;
    std::int32_t health;
    std::vector<std::int32_t> flags;
    game::testing::Spawns spawns;
  };
  constexpr std::int32_t M = 16;  // the Mirlet's first entry
  const Case cases[] = {
      {-1, 409600, {}, {{1, 0}, {5, 0}, {6, 0}, {7, 0}, {M, 3}, {M + 1, 0}, {M + 2, 0}, {M + 3, 0}, {M + 4, 0},
                        {M + 5, 0}, {M + 6, 0}}},
      {0, 184320, {}, {{M, 0}, {M + 1, 0}, {M + 2, 0}, {M + 3, 0}, {M + 4, 0}}},
      {0, 184321, {}, {{M, 3}, {M + 1, 0}, {M + 2, 0}, {M + 3, 0}, {M + 4, 0}}},
      {1, 245761, {}, {{M, 3}, {M + 1, 3}, {M + 2, 3}, {M + 3, 0}, {M + 4, 0}}},
      {1, 327681, {114, 108}, {{9, 3}, {10, 3}, {11, 7}, {12, 3}, {13, 3}, {14, 11}, {15, 3}, {M, 3}, {M + 1, 3},
                               {M + 2, 3}, {M + 3, 3}, {M + 4, 3}}},
      {-1, 0, {114, 108}, {{1, 0}, {5, 0}, {6, 0}, {7, 0}, {14, 11}, {15, 3}, {M, 0}, {M + 1, 0}, {M + 2, 0},
                           {M + 3, 0}, {M + 4, 0}, {M + 5, 0}, {M + 6, 0}}},
  };
  for (const Case& c : cases) {
    world.chars.spawn_steps.clear();
    flags({});
    for (const auto f : c.flags) world.save.set_story_flag(f);
    world.save.difficulty = c.difficulty;
    world.corve.health = c.health;
    enter_again();
    choose_enemies(world, host.io);
    EXPECT_EQ(game::testing::spawn_overrides(world), c.spawns) << c.difficulty << " " << c.health;
  }
}

TEST_F(ValveRooms, TheSecondDoorStopsAtMinus1920AndBouncesPastMinus1792) {
  struct Case {
    std::int32_t speed;
    std::int16_t angle_after;  // the door's turn after this step's move
    std::int32_t speed_after;
    std::int16_t angle;
  };
  const Case cases[] = {
      {-128, -1920, -128, -1920},  // at -1920 it swings on
      {-128, -1921, 32, -1920},    // past it: held there, back at 32
      {16, -1792, 16, -1792},      // on its way back it turns at past -1792
      {16, -1791, -8, -1791},
      {-8, -1920, -8, -1920},      // and past -1920 once more
      {-8, -1921, 4, -1921},
  };
  at(-2, 1);
  flags({101, 102, 103, 105});  // the first box stands open: its rules leave the speed alone
  for (const Case& c : cases) {
    State& s = st(world);
    s.lid_state = 7;
    s.lid_speed = c.speed;
    s.lid2_angle = static_cast<std::int16_t>(c.angle_after - c.speed);
    frame();
    EXPECT_EQ(s.lid_speed, c.speed_after) << c.speed << " " << c.angle_after;
    EXPECT_EQ(s.lid2_angle, c.angle) << c.speed << " " << c.angle_after;
  }
}

TEST_F(ValveRooms, TheShutFirstBoxsDoorsKnockBackPastMinus20) {
  at(-2, 1);
  flags({});
  for (const std::int16_t after : {-19, -20, -21, -22}) {
    State& s = st(world);
    s.lid_speed = -1;  // a slow swing moves twice a step
    s.lid1_angle = static_cast<std::int16_t>(after + 2);
    world.sound.requests.recorded_effects.clear();
    frame();
    EXPECT_EQ(s.lid1_angle, after);
    EXPECT_EQ(s.lid_speed > 0, after < -20) << after;
    EXPECT_EQ(effects_of(1435), after < -20 ? 1u : 0u) << after;
  }
}

TEST_F(ValveRooms, TheOpenedFirstBoxsStepsByTheirThresholds) {
  at(-2, 1);
  struct Case {
    std::uint8_t state;
    std::int32_t speed;
    std::int16_t angle, timer;
    std::uint8_t state_after;
    bool flag_103;
    std::int16_t angle_after;
  };
  // A knock at -33; the pause of above 12288; the sound of the swing at
  // -65; flag 103 at -449; the swing held at -768 once at -769.
  const Case cases[] = {
      {1, -16, -16, 0, 1, false, -32},     {1, -16, -17, 0, 2, false, -32},
      {3, 0, 0, 12288 - 68, 3, false, 0},  {3, 0, 0, 12289 - 68, 4, false, 0},
      {4, -8192, -62, 0, 4, false, -64},   {4, -8192, -63, 0, 5, false, -65},
      {5, -8192, -446, 0, 5, false, -448}, {5, -8192, -447, 0, 5, true, -449},
      {5, -8192, -766, 0, 5, true, -768},  {5, -8192, -767, 0, 6, true, -768},
  };
  for (const Case& c : cases) {
    flags({101, 102});
    State& s = st(world);
    s.lid_state = c.state;
    s.lid_speed = c.speed;
    s.lid1_angle = c.angle;
    s.lid_timer = c.timer;
    frame();
    EXPECT_EQ(s.lid_state, c.state_after) << int{c.state} << " " << c.angle << " " << c.timer;
    EXPECT_EQ(world.save.story_flag(103), c.flag_103) << int{c.state} << " " << c.angle;
    EXPECT_EQ(s.lid1_angle, c.angle_after) << int{c.state} << " " << c.angle;
  }
}

TEST_F(ValveRooms, TheCornersViewsByTheirLines) {
  struct Case {
    std::vector<std::int32_t> flags;
    std::int32_t x, z;
    std::uint8_t view;  // 0 none (or the second box's fixed view), 1 following, 2 fixed
  };
  const Case cases[] = {
      {{}, -235520, 1000, 0},  {{}, -235521, 1000, 1}, {{}, -235521, 88472, 1}, {{}, -235521, 88473, 0},
      {{}, -245759, 1000, 1},  {{}, -245760, 1000, 2},
      {{100, 107}, -240000, 76185, 0}, {{100, 107}, -240000, 76186, 1},
  };
  for (const Case& c : cases) {
    flags({});
    for (const auto f : c.flags) world.save.set_story_flag(f);
    st(world).view_state = 0;
    world.corve.x = c.x;
    world.corve.z = c.z;
    world.camera.goal = {1, 2, 3};
    frame();
    EXPECT_EQ(st(world).view_state, c.view) << c.x << "," << c.z;
    if (c.flags.size() == 2 && c.view == 0) {
      EXPECT_EQ(world.camera.goal, (std::array<std::int32_t, 3>{-246374, -13516, 84049}));
    }
  }
}

// The corner's following and fixed views level the camera: a tilt left by
// an earlier scene (no code of the game sets one yet, so it is put in by
// hand) no longer lifts the followed top.
TEST_F(ValveRooms, TheCornersViewsLeaveTheCameraUntilted) {
  host.data->tables3d.camera = game::testing::camera_tables();
  world.screen_width = 320;
  world.screen_height = 240;
  for (const std::int32_t x : {-235521, -245760}) {  // the following view, the fixed view
    flags({});
    st(world).view_state = 0;
    world.corve.x = x;
    world.corve.y = 0;
    world.corve.z = 1000;
    camera::follow::start_corve_in_map(world);
    world.camera.top_offset = 2048;
    frame();
    camera::follow::follow(world, 0);
    EXPECT_EQ(world.camera.subject_top, world.corve.y) << x;
    EXPECT_EQ(world.camera.flags & camera::TOP_OFFSET, 0u) << x;
  }
}

// While 104 is set and 105 clear the view from above the second box is set
// anew each step with a look that follows the player's z (from 75776 on):
// its eye stands still at once, and the view turns after him at the camera's
// pace, not in one step.
TEST_F(ValveRooms, TheSecondBoxsViewTurnsAfterThePlayerAtTheCamerasPace) {
  host.data->tables3d.camera = game::testing::camera_tables();
  world.screen_width = 320;
  world.screen_height = 240;
  at(1, 1);
  camera::follow::start_corve_in_map(world);
  flags({104});
  const auto step = [&](std::int32_t z, int n) {
    for (int i = 0; i < n; ++i) {
      world.corve.z = z;
      frame();
      camera::follow::follow(world, 0);
    }
    return world.camera.angles;
  };
  const auto settled_near = step(76000, 300);
  EXPECT_EQ(world.camera.eye, (camera::Point{-248340, -16957, 71352}));
  const auto one_step_on = step(140000, 1);
  EXPECT_EQ(world.camera.eye, (camera::Point{-248340, -16957, 71352}));
  const auto settled_far = step(140000, 300);
  ASSERT_NE(settled_far, settled_near);
  EXPECT_NE(one_step_on, settled_far);  // still turning after one step
  EXPECT_NE(one_step_on, settled_near);  // but on its way
  EXPECT_EQ(step(140000, 1), settled_far);  // and it comes to rest
}

TEST_F(ValveRooms, TheMirletsByTheHealthLeftOverTheDifficultysShare) {
  host.data->maps.maps[0].name = "map1_s03";
  host.data->maps.maps[0].group_kinds = {8, 11};
  constexpr std::size_t M = 16;  // the Mirlet's first entry
  struct Case {
    std::int32_t health;  // on hard, the health itself
    std::uint8_t first, second, third;
  };
  // 81920 or less none; then the first; above 245760 the next two; above
  // 327680 the last two as well.
  const Case cases[] = {{81920, 0, 0, 0},  {81921, 3, 0, 0},  {245760, 3, 0, 0},
                        {245761, 3, 3, 0}, {327680, 3, 3, 0}, {327681, 3, 3, 3}};
  for (const Case& c : cases) {
    world.chars.spawn_steps.clear();
    flags({});
    world.save.difficulty = 1;
    world.corve.health = c.health;
    enter_again();
    choose_enemies(world, host.io);
    auto spawns = game::testing::spawn_overrides(world);
    EXPECT_EQ(spawns[M], c.first) << c.health;
    EXPECT_EQ(spawns[M + 1], c.second) << c.health;
    EXPECT_EQ(spawns[M + 2], c.second) << c.health;
    EXPECT_EQ(spawns[M + 3], c.third) << c.health;
    EXPECT_EQ(spawns[M + 4], c.third) << c.health;
  }
}

}  // namespace
}  // namespace game::maps::places::map1_s03
