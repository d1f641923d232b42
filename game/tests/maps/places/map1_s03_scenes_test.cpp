// The valve and boxes rooms' events call by call: the valve's turning sounds
// and drain tour, the first box and its skip, the lights over the school, the
// pictures by trigger and flag, and the key's answers.
#include <gtest/gtest.h>

#include "game/src/fade.hpp"
#include "game/src/maps/places/map1_s03.hpp"
#include "game/src/maths.hpp"
#include "game/tests/maps/places/scenes.hpp"

namespace game::maps::places::map1_s03 {
namespace {

using game::testing::ENTER;
using game::testing::SKIP;

struct Map1S03Scene : ::testing::Test, game::testing::SceneRun {
  Map1S03Scene() : SceneRun(MODULE, {40, 44}) {}
  void restart(std::int32_t step = 0) {
    world.corve.lower_anim = world.corve.upper_anim = {};
    world.play_state = PlayState::EventCall;
    world.steps = {};
    world.steps[5] = step;
    trace.clear();
    steps_seen.clear();
    sounds.clear();
  }
  // The messages the scene showed, by the number it asked them by.
  std::vector<std::int32_t> messages;
  int play(std::uint32_t script, int most = 5000) {
    int n = 0;
    for (; n < most && world.play_state == PlayState::EventCall; ++n) {
      frame(script, n % 2 ? ENTER : 0);
      if (script == 12) place.update_world_objects(world, io);  // the box rules open the doors
      const std::int32_t m = world.events.message.asked;
      if (m != 0 && (messages.empty() || messages.back() != m)) messages.push_back(m);
    }
    return n;
  }
};

// The valve rooms' timed waits move on once their timer exceeds n: picture
// 1888's (script 9), the second box's (13), the valve's (8), the first box's
// (12) and the lights over the school (16).
TEST_F(Map1S03Scene, TheValveRoomsWaitsPassTheirTimes) {
  const Wait waits[] = {{9, 4, 2457},  {13, 2, 2867}, {13, 5, 3276}, {8, 5, 6144},
                        {12, 4, 4096}, {12, 8, 8192}, {16, 8, 10240}, {16, 10, 10240}};
  for (const Wait& w : waits) EXPECT_EQ(wait_misses(w), "");
  // The waits that begin in the same call count that call's own time.
  const Wait openings[] = {{13, 1, 2867}, {8, 4, 6144}, {12, 7, 8192}};
  for (const Wait& o : openings) EXPECT_EQ(opening_misses(o), "");
}

TEST_F(Map1S03Scene, TheValveToursTwoViewsWithTheDrainShutAndShowsMessage41) {
  const int calls = play(8);
  EXPECT_LT(calls, 5000);
  EXPECT_EQ(world.play_state, PlayState::Gameplay) << dump();
  EXPECT_TRUE(has(1364));
  EXPECT_FALSE(has(113));
  EXPECT_TRUE(visited(9) && visited(10) && visited(12));
  EXPECT_NE(std::find(messages.begin(), messages.end(), 41), messages.end());
  EXPECT_GE(st(world).view_time, 22528);  // the tour ends at 5.5 s
  EXPECT_LT(st(world).view_time, 40960);
  EXPECT_EQ(world.events.border_status, 22);
  EXPECT_EQ(world.camera.cut_key.name, "down the drain");
}

TEST_F(Map1S03Scene, TheValveWithTheDrainOpenToursThreeViewsSetsFlag113AndSkipsMessage41) {
  world.save.set_story_flag(111);
  play(8);
  EXPECT_EQ(world.play_state, PlayState::Gameplay) << dump();
  EXPECT_TRUE(has(113));
  EXPECT_EQ(std::find(messages.begin(), messages.end(), 41), messages.end());
  EXPECT_GE(st(world).view_time, 49152);
  EXPECT_EQ(world.effects.water.splash_places[2].count, 60);
}

TEST_F(Map1S03Scene, ANoAtTheValveEndsTheSceneWithoutWater) {
  ASSERT_TRUE(run_to(8, 2)) << dump();
  frame(8);
  answer(8, 2);
  frame(8);
  EXPECT_EQ(world.play_state, PlayState::Gameplay) << dump();
  EXPECT_TRUE(world.effects.water.path.empty());
}

TEST_F(Map1S03Scene, TheWheelsBurstsSound1463ThenThree1462sThenNone) {
  ASSERT_TRUE(run_to(8, 7)) << dump();
  world.corve.lower_anim.keyframe = 5;  // the pose never ends: the hand keeps turning
  const auto wheel = static_cast<std::uint16_t>(maths::atan2(2867, 52920));
  State& s = st(world);
  std::vector<std::uint16_t> heard;
  for (int burst = 0; burst < 6; ++burst) {
    for (int call = 0; call < 4; ++call) {
      world.corve.lower_anim.time = 10 << 12;
      s.hand_angle = static_cast<std::uint16_t>(wheel - (call < 2 ? 100 : 0));  // two turning calls, two still
      sounds.clear();
      frame(8);
      for (const auto v : sounds) heard.push_back(v);
    }
  }
  std::vector<std::uint16_t> turning;
  for (const auto v : heard) {
    if (v == 1462 || v == 1463) turning.push_back(v);
  }
  EXPECT_EQ(turning, (std::vector<std::uint16_t>{1463, 1462, 1462, 1462})) << dump();
  EXPECT_TRUE(s.flow_on);  // the water's sound came with the second burst
  EXPECT_NE(std::find(heard.begin(), heard.end(), 1465), heard.end());
  EXPECT_EQ(s.flow_level, 1000);  // ten opening turns of 100 since the water came
}

TEST_F(Map1S03Scene, AHandTurningTheWrongWayOrTooEarlyChangesNothing) {
  ASSERT_TRUE(run_to(8, 7)) << dump();
  world.corve.lower_anim.keyframe = 5;
  const auto wheel = static_cast<std::uint16_t>(maths::atan2(2867, 52920));
  State& s = st(world);
  s.turn_calls = 0;
  for (int call = 0; call < 6; ++call) {
    world.corve.lower_anim.time = 10 << 12;
    s.hand_angle = static_cast<std::uint16_t>(wheel + 100);  // closing in the opening step
    frame(8);
  }
  EXPECT_EQ(s.valve_angle, 0);
  EXPECT_EQ(s.turn_stage, 0);
}

// One call of the valve's turning step (7 opening, 12 closing) with the
// hand `moved` from the wheel's angle, `turned` calls made before it and
// the pose `keyframe` frames in; answers how far the valve turned.
struct Valve : Map1S03Scene {
  std::uint16_t wheel = static_cast<std::uint16_t>(maths::atan2(2867, 52920));
  std::int32_t turn(std::int32_t step, std::int32_t moved, std::int32_t turned = 5, std::int32_t keyframe = 10) {
    State& s = st(world);
    restart(step);
    world.corve.lower_anim.keyframe = 5;  // the pose never ends
    world.corve.lower_anim.time = keyframe << 12;
    s.turn_calls = static_cast<std::int16_t>(turned);
    s.turn_stage = 1;  // between bursts: no sound, no stage change
    s.valve_angle = 0;
    s.hand_angle = static_cast<std::uint16_t>(wheel + moved);
    frame(8);
    EXPECT_EQ(s.hand_angle, wheel);
    return static_cast<std::int16_t>(s.valve_angle);
  }
};

TEST_F(Valve, TheHandTurnsFromTheThirdCallWithinKeyframes6To36) {
  struct Case {
    std::int32_t turned, keyframe, valve;
  };
  // The hand 100 back of the wheel opens it by 100 in step 7, but only from
  // the third call of the step and 6 to 36 keyframes into the pose.
  const Case cases[] = {{1, 10, 0},  {2, 10, -100}, {3, 10, -100}, {5, 5, 0},
                        {5, 6, -100}, {5, 36, -100}, {5, 37, 0}};
  for (const Case& c : cases) {
    EXPECT_EQ(turn(7, -100, c.turned, c.keyframe), c.valve) << c.turned << " " << c.keyframe;
  }
}

TEST_F(Valve, TheHandsMoveIsTakenWithinHalfATurnEitherWay) {
  struct Case {
    std::int32_t step, moved, valve;
  };
  // D = hand - wheel modulo 4096, less 4096 above 2048: opening turns on a
  // negative D, closing on a positive one.
  const Case cases[] = {
      {7, 2047, 0},      {7, 2048, 0},     {7, 2049, -2047}, {7, -1, -1}, {7, 1, 0},
      {12, 2047, 2047},  {12, 2048, 2048}, {12, 2049, 0},    {12, 1, 1},  {12, -1, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(turn(c.step, c.moved), c.valve) << c.step << " " << c.moved;
}

TEST_F(Valve, TheFlowLevelFollowsTheTurnsBetween0And4080) {
  struct Case {
    std::int32_t step, moved;
    std::uint16_t before, after;
  };
  const Case cases[] = {
      {7, -100, 3900, 4000}, {7, -100, 3980, 4080}, {7, -100, 4000, 4080},  // opening raises it, at most 4080
      {12, 100, 101, 1},     {12, 100, 100, 0},     {12, 100, 99, 0},       // closing lowers it, not below 0
  };
  for (const Case& c : cases) {
    st(world).flow_on = true;
    st(world).flow_level = c.before;
    turn(c.step, c.moved);
    EXPECT_EQ(st(world).flow_level, c.after) << c.step << " " << c.before;
  }
  // Without the water running the level stays.
  st(world).flow_on = false;
  st(world).flow_level = 500;
  turn(7, -100);
  EXPECT_EQ(st(world).flow_level, 500);
}

TEST_F(Map1S03Scene, TheFirstBoxOpensAndSetsFlags100To104) {
  world.corve.x = -243138;  // in the box corner, where the box rules run
  world.corve.z = 75243;
  play(12);
  EXPECT_EQ(world.play_state, PlayState::Gameplay) << dump();
  EXPECT_EQ(st(world).lid_state, 6);
  for (const std::int32_t f : {100, 101, 102, 104}) EXPECT_TRUE(has(f)) << f;
}

TEST_F(Map1S03Scene, ASkipOfTheFirstBoxCutsToBlackSetsFlags101To103ThenFlag104) {
  for (const std::int32_t at : {3, 10}) {
    restart();
    world.save.story_flags.clear();
    if (at == 10) {
      world.save.set_story_flag(103);  // the doors have opened past -449
    }
    ASSERT_TRUE(run_to(12, at)) << at << dump();
    frame(12, SKIP);
    EXPECT_EQ(world.steps[5], 13) << at;
    for (const std::int32_t f : {101, 102, 103}) EXPECT_TRUE(has(f)) << f;
    EXPECT_FALSE(has(104));
    frame(12);
    EXPECT_TRUE(has(104));
    play(12);
    EXPECT_EQ(world.play_state, PlayState::Gameplay) << at;
  }
}

TEST_F(Map1S03Scene, TheLightsOverTheSchoolHumUpInFourSecondsAndDownInTwo) {
  int up = 0, down = 0;
  for (int n = 0; n < 5000 && world.play_state == PlayState::EventCall; ++n) {
    const std::int16_t before = st(world).hum_level;
    frame(16, n % 2 ? ENTER : 0);
    up += st(world).hum_level > before ? 1 : 0;
    down += st(world).hum_level < before ? 1 : 0;
  }
  EXPECT_EQ(world.play_state, PlayState::Gameplay) << dump();
  // 4080 at a quarter of the delta a call, and at a half.
  EXPECT_EQ(up, 120);  // 120 calls of 136: 3.98 s
  EXPECT_EQ(down, 60);  // 60 calls: 1.99 s
  EXPECT_TRUE(has(456));
  EXPECT_EQ(st(world).track_time, -1);
  EXPECT_NE(std::find(asked.begin(), asked.end(), "pictures3d/shine"), asked.end());
}

TEST_F(Map1S03Scene, ThePictureAtPoint19ByTheTriggersKind) {
  struct Case {
    std::int8_t trigger;
    std::uint32_t picture;
    bool drain;
  };
  const Case cases[] = {{3, 1798, true}, {1, 1797, false}};
  for (const Case& c : cases) {
    restart();
    world.save.story_flags.clear();
    asked.clear();
    messages.clear();
    map().events.assign(1, records::maps::Event{});
    map().events[0].trigger = c.trigger;
    world.events.current.index = 0;
    world.events.running = 0;
    world.events.point = 19;
    play(7);
    EXPECT_EQ(world.play_state, PlayState::Gameplay) << dump();
    ASSERT_FALSE(asked.empty());
    EXPECT_EQ(asked[0], world.data->record_name(c.picture));
    EXPECT_EQ(has(111), c.drain);
    EXPECT_NE(std::find(messages.begin(), messages.end(), c.drain ? 36 : 35), messages.end()) << c.trigger;
  }
}

TEST_F(Map1S03Scene, SecondRunsSkipTheFirstTimeMessages) {
  play(9);
  EXPECT_TRUE(has(116) && visited(3));
  restart();
  play(9);
  EXPECT_FALSE(visited(3));
  EXPECT_EQ(world.play_state, PlayState::Gameplay);
  restart();
  play(10);
  EXPECT_TRUE(has(117) && visited(9));
  restart();
  play(10);
  EXPECT_FALSE(visited(8) || visited(9));
  EXPECT_EQ(world.play_state, PlayState::Gameplay);
}

TEST_F(Map1S03Scene, TheKeyAnsweredNoClearsFlag108) {
  ASSERT_TRUE(run_to(14, 4)) << dump();
  for (int n = 0; n < 200 && world.events.item_view.zoom == 0; ++n) frame(14);
  answer(14, 2);
  EXPECT_FALSE(has(108));
  play(14);
  EXPECT_EQ(world.play_state, PlayState::Gameplay);
  restart();
  ASSERT_TRUE(run_to(14, 4)) << dump();
  for (int n = 0; n < 200 && world.events.item_view.zoom == 0; ++n) frame(14);
  answer(14, 1);
  play(14);
  EXPECT_TRUE(has(108));
}

TEST_F(Map1S03Scene, TheLightsHumRisesInSteps1To9AndFallsFrom10) {
  struct Case {
    std::int32_t step;
    std::int16_t before, after;
  };
  // 68 a step: up by a quarter of it, at most 4080; down by half, not below 0.
  const Case cases[] = {{1, 100, 117}, {9, 100, 117}, {9, 4070, 4080},
                        {10, 100, 66},   {11, 20, 0}};
  for (const Case& c : cases) {
    restart(c.step);
    st(world).track_time = -1;
    st(world).hum_level = c.before;
    world.clock.delta_time = world.clock.delta_time_uncapped = 68;
    world.steps[9] = 0;
    pad(0);
    event(world, io, 16);
    EXPECT_EQ(st(world).hum_level, c.after) << c.step << " " << c.before;
  }
}

TEST_F(Map1S03Scene, TheLightsGlowDriftsPast16384AndTheSceneMovesOnPast24576) {
  struct Case {
    std::int32_t counter;  // after the call
    bool drifts;
    std::int32_t step;
  };
  const Case cases[] = {{16384, false, 9}, {16385, true, 9}, {24576, true, 9}, {24577, true, 10}};
  for (const Case& c : cases) {
    restart(9);
    State& s = st(world);
    s.track_time = -1;
    s.light_point = {-57344, -47104, 98304};
    world.clock.delta_time = world.clock.delta_time_uncapped = 68;
    world.steps[8] = c.counter - 68;
    pad(0);
    event(world, io, 16);
    // 4915 and 1638 a second, rounded away from zero: 82 and 28 a step of 68.
    EXPECT_EQ(s.light_point[0], c.drifts ? -57344 - 82 : -57344) << c.counter;
    EXPECT_EQ(s.light_point[1], c.drifts ? -47104 - 28 : -47104) << c.counter;
    EXPECT_EQ(world.steps[5], c.step) << c.counter;
  }
}

TEST_F(Map1S03Scene, TheFirstBoxSkipsOnlyFromStep3To10) {
  for (const std::int32_t at : {2, 3, 10, 11}) {
    restart(at);
    world.save.story_flags.clear();
    world.fade.status = 0;
    quick_fades = false;
    frame(12, SKIP);
    quick_fades = true;
    const bool skipped = at >= 3 && at <= 10;
    EXPECT_EQ(world.save.story_flag(101) && world.save.story_flag(103), skipped) << at;
    EXPECT_EQ(world.steps[5] == 13, skipped) << at;
  }
}

}  // namespace
}  // namespace game::maps::places::map1_s03
