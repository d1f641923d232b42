// The other hospital's events call by call: the sound in the dark, the light
// coming on, and Brinne on the stairway along a synthetic DWSTWY track with
// its light, its skip and its frames shown.
#include <gtest/gtest.h>

#include "game/src/chars.hpp"
#include "game/src/fade.hpp"
#include "game/src/maps/places/map3_s02.hpp"
#include "game/src/maps/shared.hpp"
#include "game/tests/maps/places/scenes.hpp"
#include "game/tests/maps/places/tracks.hpp"

namespace game::maps::places::map3_s02 {
namespace {

using game::testing::SKIP;

// Plays events 3, 4 and 5 through the fixture's shared world and checks the state they leave.
// Tests either step an event with frame or run, or set steps[5] by hand and call event once, which
// lands on one step with a chosen clock. steps[5] is the scene's step, while the time passed sits
// in steps[9] for event 3 and in part.timer for the stairway. A stairway test writes its track
// first, because the event's opening frame already asks for that file.
constexpr std::uint32_t STAIRWAY = 5;

struct Map3S02Scene : ::testing::Test, game::testing::SceneRun {
  Map3S02Scene() : SceneRun(MODULE, {}) {}
  // Only the characters named here can be found on the track, so leaving out LIGHT1 and L_INT
  // gives the case without a placed light.
  void with_track(std::initializer_list<std::string_view> names) {
    game::testing::write_track(root / "data", "cutscenes/DWSTWY", game::testing::track(names, 100));
  }
};

TEST_F(Map3S02Scene, TheSoundInTheDarkPlaysAfterASecond) {
  run(3);
  EXPECT_EQ(world.play_state, PlayState::Gameplay);
  EXPECT_EQ(count(ROOM_SOUND), 1u);
  for (const std::int32_t s : {1, 2, 3, 4}) EXPECT_TRUE(visited(s)) << s;
}

TEST_F(Map3S02Scene, TheLightComesOnForGood) {
  run(4);
  EXPECT_TRUE(has(236));
  EXPECT_EQ(light_value(world), 409600);
  // With lit_by_rooms at 0 the dark rooms no longer change the light, so the event's value stays.
  EXPECT_EQ(st(world).lit_by_rooms, 0);
  EXPECT_TRUE(world.map.light_on);
  EXPECT_EQ(world.environment.preset_on, 4u);
}

TEST_F(Map3S02Scene, BrinneOnTheStairwayRunsAtFourFifthsWithTheLightFromTheTrack) {
  with_track({"BRINA", "LIGHT1", "L_INT"});
  step_time = 100;
  frame(STAIRWAY);
  EXPECT_EQ(asked, std::vector<std::string>{"cutscenes/DWSTWY"});
  // Step 0 may last several frames; the bound of 10 makes a stuck start fail at the ASSERT instead
  // of looping on.
  for (int i = 0; i < 10 && world.steps[5] == 0; ++i) frame(STAIRWAY);
  ASSERT_EQ(world.steps[5], 1) << dump();
  EXPECT_EQ(world.chars.slots[0].kind, 34);
  EXPECT_EQ(world.corve.shown, 0);
  frame(STAIRWAY);  // each call's time step whole, then cut to four fifths
  EXPECT_EQ(world.clock.delta_time, 80);
  EXPECT_EQ(st(world).part.timer, 12 * 80);
  // The light stands at LIGHT1, aimed at L_INT.
  const auto& env = world.environment;
  EXPECT_EQ(env.origin_on_bone, 0u);
  const State& s = st(world);
  // The lookups pass four characters, "LIGH" for LIGHT1 and "L_IN" for L_INT, at the timer the
  // event has just reached.
  const auto from = shared::character_at(s.part.track, "LIGH", s.part.timer).position;
  const auto to = shared::character_at(s.part.track, "L_IN", s.part.timer).position;
  EXPECT_EQ(env.offset, from);
  // Were both points the same, the yaw check below would compare the angle of a zero vector and
  // prove nothing about the aim.
  EXPECT_NE(from, to);
  EXPECT_EQ(env.yaw, static_cast<std::uint16_t>(maths::atan2(to[0] - from[0], to[2] - from[2])));
  for (int i = 0; i < 3000 && world.play_state == PlayState::EventCall; ++i) {
    frame(STAIRWAY);
  }
  EXPECT_EQ(world.play_state, PlayState::Gameplay);
  EXPECT_TRUE(has(237));
  EXPECT_EQ(st(world).part.timer, -1);
  EXPECT_EQ(world.corve.shown, 1);
  EXPECT_EQ(env.spot_gain, 4096);
  for (const std::int32_t s : {2, 3, 4}) EXPECT_TRUE(visited(s)) << s;
}

// Every call of the stairway has its frame shown (the resume's calls and
// the other events' are not the scene's own).
TEST_F(Map3S02Scene, EachCallOfTheStairwayHasItsFrameShown) {
  // The callback gives the expected answer for each call, here that no frame is shown; an empty
  // string means that no call differed.
  EXPECT_EQ(frames_unlike(3, [](bool, std::int32_t) { return false; }), "") << dump();
  with_track({"BRINA"});
  // Event 3 has ended in Gameplay, so the event state and steps are reset before the stairway
  // starts.
  world.play_state = PlayState::EventCall;
  world.steps = {};
  EXPECT_EQ(frames_unlike(STAIRWAY, [](bool resumed, std::int32_t) { return !resumed; }), "") << dump();
  EXPECT_TRUE(has(237));
  for (const std::int32_t s : {1, 2, 3, 4}) EXPECT_TRUE(visited(s)) << s;
}

TEST_F(Map3S02Scene, WithoutTheLightsCharactersTheLightStandsAtTheOrigin) {
  with_track({"BRINA"});
  for (int i = 0; i < 10 && world.steps[5] != 2; ++i) frame(STAIRWAY);
  const auto& env = world.environment;
  EXPECT_EQ(env.offset, (std::array<std::int32_t, 3>{0, 0, 0}));
  EXPECT_EQ(env.pitch, 0);
  EXPECT_EQ(env.yaw, 0);
}

TEST_F(Map3S02Scene, SkipWorksInStepsOneToThreeAndRestartsTheFadeAtSpeedZero) {
  with_track({"BRINA"});
  for (int i = 0; i < 10 && world.steps[5] == 0; ++i) frame(STAIRWAY);
  ASSERT_EQ(world.steps[5], 1);
  struct Case {
    std::int32_t at;
    bool skips;
  };
  const Case cases[] = {{1, true}, {2, true}, {3, true}};
  for (const Case& c : cases) {
    world.steps[5] = c.at;
    world.steps[6] = world.steps[7] = world.steps[8] = world.steps[9] = 0;
    // A speed other than 0 before the skip lets the check below tell a restarted fade from an
    // untouched one.
    world.fade.speed = 4096;
    world.fade.status = fade::IDLE;
    frame(STAIRWAY, SKIP);
    EXPECT_EQ(world.steps[5] == 4, c.skips) << c.at;
    EXPECT_EQ(world.fade.speed, 0) << c.at;
  }
  run(STAIRWAY);
  EXPECT_TRUE(has(237));
}

TEST_F(Map3S02Scene, TheSoundInTheDarkEndsOnceItsTimePasses1228) {
  for (const std::int32_t time : {1228, 1229}) {
    world.play_state = PlayState::EventCall;
    world.steps = {};
    world.steps[5] = 4;
    world.clock.delta_time = world.clock.delta_time_uncapped = 68;
    // The call adds its 68 to this: 1160 + 68 = 1228 keeps waiting, 1161 + 68 = 1229 ends the
    // event.
    world.steps[9] = time - 68;
    pad(0);
    event(world, io, 3);
    EXPECT_EQ(world.play_state == PlayState::Gameplay, time > 1228) << time;
  }
}

TEST_F(Map3S02Scene, TheStairwaysFirstStretchEndsPast245760) {
  with_track({"BRINA"});
  for (int i = 0; i < 10 && world.steps[5] == 0; ++i) frame(STAIRWAY);
  ASSERT_EQ(world.steps[5], 1);
  // 100 a call, four fifths of it 80: the time grows by 12 × 80.
  for (const std::int32_t time : {245760, 245761}) {
    world.steps[5] = 2;
    world.steps[6] = world.steps[7] = world.steps[8] = world.steps[9] = 0;
    st(world).part.timer = time - 960;
    // Set again for each case, since the event leaves its cut step in the clock: a second cut
    // would make 80 into 64, and the timer would grow by 768 instead of 960.
    world.clock.delta_time = 100;
    pad(0);
    event(world, io, STAIRWAY);
    EXPECT_EQ(st(world).part.timer, time);
    EXPECT_EQ(world.steps[5], time > 245760 ? 3 : 2) << time;
  }
}

}  // namespace
}  // namespace game::maps::places::map3_s02
