// The hospital entrance's events call by call: the talk with the Drossler on
// a synthetic HP1F03 track, its remembered answers, its waits, its skip and
// an empty character list, and the hospital map.
#include <algorithm>

#include <gtest/gtest.h>

#include "game/src/chars.hpp"
#include "game/src/chars/cast.hpp"
#include "game/src/fade.hpp"
#include "game/src/maps/places/map3_s00.hpp"
#include "game/tests/maps/places/scenes.hpp"
#include "game/tests/maps/places/tracks.hpp"

namespace game::maps::places::map3_s00 {
namespace {

using game::testing::ENTER;
using game::testing::SKIP;

constexpr std::uint32_t TALK = 4;

struct Talk : ::testing::Test, game::testing::SceneRun {
  Talk() : SceneRun(MODULE, {48}) {
    game::testing::write_track(root / "data", "cutscenes/HP1F03", game::testing::track({"HERO", "DRO"}, 250));
  }
  std::int32_t& track_time() { return st(world).part.timer; }
  std::int32_t command() const {
    return world.chars.slots.empty() ? -1 : world.chars.slots[0].npc.words[chars::cast::COMMAND];
  }
  // The talk begun and its track read: at step 1.
  void begin() {
    for (int i = 0; i < 20 && world.steps[5] == 0; ++i) frame(TALK);
    ASSERT_EQ(world.steps[5], 1) << dump();
  }
  // Calls a tick apart, so that a remembered answer counts only in the next.
  void tick(input::Buttons pressed = 0) {
    ++world.clock.ticks;
    frame(TALK, pressed);
  }
};

TEST_F(Talk, RunsThroughItsStepsToItsEnd) {
  world.held.weapon = 3;
  frame(TALK);
  EXPECT_EQ(asked, std::vector<std::string>{"cutscenes/HP1F03"});
  EXPECT_TRUE(has(1427));
  begin();
  EXPECT_EQ(world.chars.slots[0].kind, 38);
  EXPECT_EQ(world.events.border_status, 20);
  EXPECT_EQ(world.held.weapon, -1);
  EXPECT_EQ(track_time(), 0);
  int n = 0;
  std::int32_t quickest = 0;  // steps 24 to 27 quicken each call's own time step by half
  for (; n < 6000 && world.play_state == PlayState::EventCall; ++n) {
    tick(n % 2 ? ENTER : 0);
    quickest = std::max(quickest, world.clock.delta_time);
  }
  ASSERT_EQ(world.play_state, PlayState::Gameplay) << dump();
  EXPECT_EQ(quickest, 136 * 3 / 2);
  // Steps 3, 7, 9 and 13 pass within the call that reaches them.
  for (std::int32_t s = 1; s <= 37; ++s) {
    if (s != 3 && s != 7 && s != 9 && s != 13) {
      EXPECT_TRUE(visited(s)) << s;
    }
  }
  EXPECT_TRUE(has(197));
  EXPECT_TRUE(has(198));
  EXPECT_EQ(track_time(), -1);
  EXPECT_EQ(world.held.weapon, 3);
  EXPECT_EQ(world.events.border_status, 22);
  EXPECT_EQ(count(1310), 2u);
  EXPECT_EQ(count(1309), 1u);
  EXPECT_TRUE(last_call_asked(19));  // the end stops the voice
  EXPECT_TRUE(played(VOICES[0]));
  EXPECT_EQ(world.chars.slots[0].kind, 0);  // the Drossler gone
}

TEST_F(Talk, AnAnswerAtStepFiveCarriesTheTalkThroughStepsSixToNine) {
  begin();
  world.steps[5] = 5;
  world.steps[6] = world.steps[7] = world.steps[8] = world.steps[9] = 0;
  for (int i = 0; i < 40 && world.steps[5] == 5; ++i) tick(i % 2 ? ENTER : 0);
  ASSERT_EQ(world.steps[5], 6) << dump();
  tick();
  tick();
  EXPECT_EQ(world.steps[5], 10) << dump();
  EXPECT_EQ(command(), 7);
  EXPECT_EQ(world.corve.control_state, 115);
  EXPECT_GE(track_time(), 45056);
}

TEST_F(Talk, TheWaitsPassAtTheirLimits) {
  begin();
  real_step_time = 1;
  struct Case {
    std::int32_t step, before, next;
  };
  // Step 19 passes from 6145 on; steps 31, 33 and 35 at 820, 4916 and 2868.
  const Case cases[] = {{19, 6143, 20}, {31, 818, 32}, {33, 4914, 34}, {35, 2866, 36}};
  for (const Case& c : cases) {
    world.steps[5] = c.step;
    world.steps[9] = c.before;
    frame(TALK);
    EXPECT_EQ(world.steps[5], c.step) << c.step;
    frame(TALK);
    EXPECT_EQ(world.steps[5], c.next) << c.step;
  }
  // The steps that begin the waits count their first call: 30, 32 and 34.
  for (const std::int32_t s : {30, 32, 34}) {
    world.steps[5] = s;
    frame(TALK);
    EXPECT_EQ(world.steps[5], s + 1);
    EXPECT_EQ(world.steps[9], 1);
  }
  EXPECT_EQ(count(1309), 1u);
}

TEST_F(Talk, SkipWorksFromStepFourToThirtyOne) {
  begin();
  struct Case {
    std::int32_t at;
    bool skips;
  };
  const Case cases[] = {{3, false}, {4, true}, {17, true}, {31, true}, {32, false}, {35, false}};
  for (const Case& c : cases) {
    world.steps[5] = c.at;
    world.steps[6] = world.steps[7] = world.steps[8] = world.steps[9] = 0;
    world.fade.status = fade::IDLE;
    frame(TALK, SKIP);
    EXPECT_EQ(world.steps[5] == 36, c.skips) << c.at;
    if (c.skips) {
      EXPECT_EQ(world.steps[7], 1) << c.at;
    }
  }
  run(TALK);
  EXPECT_TRUE(has(198));
}

TEST_F(Talk, TheLateStepsRunHalfAsFastAgain) {
  begin();
  world.steps[5] = 25;
  track_time() = 716800;
  step_time = 68;
  frame(TALK);
  EXPECT_EQ(world.clock.delta_time, 102);
  EXPECT_EQ(track_time(), 716800 + 15 * 102);
  world.steps[5] = 29;  // the next call's time step comes whole again
  frame(TALK);
  EXPECT_EQ(world.clock.delta_time, 68);
}

TEST_F(Talk, AnEmptyCharacterListSkipsTheActionsButNotTheSteps) {
  begin();
  step_time = 0;  // the track time stays below 0: nothing placed
  struct Case {
    std::int32_t step, next;
  };
  const Case cases[] = {{1, 2}, {12, 13}, {21, 22}, {24, 25}, {28, 29}, {30, 31}, {37, 38}};
  for (const Case& c : cases) {
    track_time() = -1;
    world.chars.slots.clear();
    world.steps[5] = c.step;
    frame(TALK);
    EXPECT_EQ(world.steps[5], c.next) << c.step;
    // A step that sets the track time places the Drossler's slot afresh,
    // with no action given.
    EXPECT_TRUE(world.chars.slots.empty() || command() == 0) << c.step;
  }
}

TEST(Timeline, GrowsByTheRateAndStopsAtItsLimit) {
  game::testing::Host h;
  h.world.place = start_map_state();
  h.world.clock.delta_time = 68;
  struct Case {
    std::int32_t from, rate, limit, after;
    bool passed;
  };
  const Case cases[] = {{0, 49152, 40960, 816, false},
                        {40144, 49152, 40960, 40960, false},
                        {40145, 49152, 40960, 40960, true},
                        {100000, 40960, 102400, 100680, false}};
  for (const Case& c : cases) {
    st(h.world).part.timer = c.from;
    EXPECT_EQ(run_timeline(h.world, c.rate, c.limit), c.passed) << c.from;
    EXPECT_EQ(st(h.world).part.timer, c.after) << c.from;
  }
}

struct Map : ::testing::Test, game::testing::SceneRun {
  Map() : SceneRun(MODULE, {48}) {}
};

TEST_F(Map, TakingTheHospitalMapSetsItsFlag) {
  run(5);
  EXPECT_TRUE(has(207));
  EXPECT_EQ(world.play_state, PlayState::Gameplay);
}

TEST_F(Map, TheScriptsWithoutASceneEndAtOnce) {
  for (const std::uint32_t script : {2u, 6u, 40u}) {
    world.play_state = PlayState::EventCall;
    frame(script);
    EXPECT_EQ(world.play_state, PlayState::Gameplay) << script;
  }
}

TEST_F(Talk, OnlySteps24To27RunHalfAsFastAgain) {
  begin();
  for (const std::int32_t at : {23, 24, 27, 28}) {
    world.steps[5] = at;
    world.steps[6] = world.steps[7] = world.steps[8] = world.steps[9] = 0;
    track_time() = 716800;
    world.clock.delta_time = 68;
    pad(0);
    event(world, io, TALK);
    EXPECT_EQ(world.clock.delta_time, at >= 24 && at <= 27 ? 102 : 68) << at;
  }
}

}  // namespace
}  // namespace game::maps::places::map3_s00
