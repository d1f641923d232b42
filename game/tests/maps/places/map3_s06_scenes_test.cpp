// The hospital where Quarra is met, its events call by call: the talk with
// Quarra on a synthetic HSPTL2 track (its door sounds, the player hidden,
// the skip, the wait for the ambience, the flashlight at its end), the short
// scripts and the hospital map.
#include <gtest/gtest.h>

#include "game/src/chars.hpp"
#include "game/src/fade.hpp"
#include "game/src/maps/places/map3_s06.hpp"
#include "game/tests/maps/places/scenes.hpp"
#include "game/tests/maps/places/tracks.hpp"

namespace game::maps::places::map3_s06 {
namespace {

using game::testing::ENTER;
using game::testing::SKIP;

constexpr std::uint32_t TALK = 4;

struct Map3S06Scene : ::testing::Test, game::testing::SceneRun {
  Map3S06Scene() : SceneRun(MODULE, {35}) {
    world.events.running = 0;
    sound_tasks = true;  // the ambience waits for a closed message's voice to stop
    game::testing::write_track(root / "data", "cutscenes/HSPTL2", game::testing::track({"HERO", "QUARA"}, 250));
  }
  std::int32_t& track_time() { return st(world).part.timer; }
  void tick(input::Buttons pressed = 0) {
    ++world.clock.ticks;
    frame(TALK, pressed);
  }
  // The talk begun, its track read and Quarra in: at step 4 or past it.
  void begin() {
    for (int i = 0; i < 40 && world.steps[5] < 4; ++i) tick();
    ASSERT_GE(world.steps[5], 4) << dump();
  }
  void at_step(std::int32_t s) {
    world.steps = {};
    world.steps[5] = s;
  }
};

TEST_F(Map3S06Scene, TheTalkRunsToItsEndAndGivesTheFlashlightBackOn) {
  world.held.weapon = 2;
  world.map.light_on = 0;
  world.save.item_toggles = 2;
  frame(TALK);
  EXPECT_EQ(asked.front(), "cutscenes/HSPTL2");
  begin();
  EXPECT_EQ(world.chars.slots[0].kind, QUARRA);
  EXPECT_EQ(st(world).quarra_on_track, 1);
  EXPECT_EQ(world.held.weapon, -1);
  int n = 0;
  for (; n < 8000 && world.play_state == PlayState::EventCall; ++n) tick(n % 2 ? ENTER : 0);
  ASSERT_EQ(world.play_state, PlayState::Gameplay) << dump();
  EXPECT_TRUE(has(297));
  EXPECT_TRUE(has(295));
  for (const std::int32_t s : {6, 8, 13, 16, 20, 22, 26, 28, 29, 30, 32}) EXPECT_TRUE(visited(s)) << s;
  EXPECT_EQ(track_time(), -1);
  EXPECT_EQ(world.chars.slots[0].kind, 0);
  EXPECT_EQ(world.held.weapon, 2);
  EXPECT_EQ(world.held.hidden, 0);
  EXPECT_EQ(world.corve.shown, 1);
  EXPECT_EQ(world.map.light_on & 1, 1);
  EXPECT_EQ(world.save.item_toggles & 2u, 0u);
  EXPECT_TRUE(last_call_asked(19));  // the end stops the voice
  EXPECT_EQ(world.events.border_status, 22);
}

TEST_F(Map3S06Scene, StepSixsDoorSoundsComePointThreeAndOnePointSixSecondsIn) {
  begin();
  at_step(5);
  std::vector<std::pair<int, std::uint16_t>> heard;
  for (int i = 0; i < 80; ++i) {
    const auto before = sounds.size();
    tick();
    for (auto k = before; k < sounds.size(); ++k) {
      if (sounds[k] == 1309 || sounds[k] == 1310) heard.emplace_back(i, sounds[k]);
    }
  }
  ASSERT_EQ(world.steps[5], 6);
  // 1228 and 6553 at 136 a call, counted from the call that enters step 6.
  const std::vector<std::pair<int, std::uint16_t>> want{{9, 1309}, {48, 1310}};
  EXPECT_EQ(heard, want);
}

TEST_F(Map3S06Scene, StepTwentyEightsDoorSoundComesOnceAtPointSixSeconds) {
  begin();
  at_step(27);
  std::vector<int> at_calls;
  for (int i = 0; i < 60; ++i) {
    const auto before = count(1310);
    tick();
    if (count(1310) != before) at_calls.push_back(i);
  }
  EXPECT_EQ(at_calls, std::vector<int>{18});  // past 2457: 19 calls of 136
  EXPECT_TRUE(world.chars.slots.empty() || world.chars.slots[0].kind == 0);  // Quarra gone
}

TEST_F(Map3S06Scene, ThePlayerIsHiddenOnceTheTrackPasses491519InStepTwenty) {
  begin();
  at_step(20);
  track_time() = 491519 - 4 * 136 / 2;
  tick();
  EXPECT_EQ(world.corve.shown, 1);
  tick();
  EXPECT_EQ(world.corve.shown, 0);
  at_step(21);
  tick();
  EXPECT_EQ(world.corve.shown, 1);
}

TEST_F(Map3S06Scene, ASkipAtStepFourStillLeavesTheKeyAndWaitsForTheAmbience) {
  begin();
  ASSERT_EQ(world.steps[5], 4);
  auto& r = world.sound.requests;
  r.place_step = 0;
  r.ambience_in_place = 0;
  r.chosen_ambience = 3;
  tick(SKIP);
  EXPECT_EQ(world.steps[5], 30);
  EXPECT_TRUE(has(297));
  for (int i = 0; i < 4 && world.steps[5] < 32; ++i) tick();
  ASSERT_EQ(world.steps[5], 32) << dump();
  tick();
  tick();
  EXPECT_EQ(world.play_state, PlayState::EventCall);  // the ambience changes over two calls
  tick();
  EXPECT_EQ(world.play_state, PlayState::Gameplay);
  EXPECT_TRUE(has(295));
  EXPECT_FALSE(visited(9));
}

TEST_F(Map3S06Scene, TheAmbienceWaitTakesTwoSeconds) {
  begin();
  at_step(8);
  st(world).ambience_wait = 0;
  int calls = 0;
  for (; calls < 100 && world.steps[5] == 8; ++calls) tick();
  EXPECT_EQ(calls, 61);  // 8192 passed after 61 calls of 136
}

TEST_F(Map3S06Scene, TheShortScriptsAndTheMap) {
  run(3);
  EXPECT_TRUE(has(199));
  world.play_state = PlayState::EventCall;
  world.steps = {};
  run(6);
  EXPECT_TRUE(has(296));
  world.play_state = PlayState::EventCall;
  world.steps = {};
  sounds.clear();
  run(7);
  EXPECT_EQ(count(1308), 1u);
  EXPECT_TRUE(has(203));
  world.play_state = PlayState::EventCall;
  world.steps = {};
  run(5);
  EXPECT_TRUE(has(207));
  for (const std::uint32_t script : {2u, 8u}) {
    world.play_state = PlayState::EventCall;
    world.steps = {};
    frame(script);
    EXPECT_EQ(world.play_state, PlayState::Gameplay) << script;
  }
}

TEST_F(Map3S06Scene, TheTalksTimedStepsByTheirThresholds) {
  begin();
  struct Case {
    std::int32_t step, value;  // the ambience's wait, or the step's time, after the call
    std::int32_t step_after;
  };
  const Case cases[] = {{8, 8192, 8}, {8, 8193, 9}, {22, 40140, 22}, {22, 40141, 23}};
  for (const Case& c : cases) {
    at_step(c.step);
    track_time() = 520192;
    world.clock.delta_time = world.clock.delta_time_uncapped = 68;
    if (c.step == 8) st(world).ambience_wait = static_cast<std::int16_t>(c.value - 68);
    if (c.step == 22) world.steps[9] = c.value - 68;
    pad(0);
    event(world, io, TALK);
    EXPECT_EQ(world.steps[5], c.step_after) << c.step << " " << c.value;
  }
}

TEST_F(Map3S06Scene, ThePlayerIsHiddenFromTrackTime491520InStepTwenty) {
  begin();
  for (const std::int32_t t : {491519, 491520}) {
    at_step(20);
    world.corve.shown = 1;
    track_time() = t;
    world.clock.delta_time = 0;  // the track stays where it is
    pad(0);
    event(world, io, TALK);
    EXPECT_EQ(world.corve.shown, t > 491519 ? 0 : 1) << t;
  }
}

}  // namespace
}  // namespace game::maps::places::map3_s06
