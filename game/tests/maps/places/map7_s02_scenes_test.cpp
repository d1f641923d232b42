// The upper hospital floors' scenes at the steps that decide them: the track
// characters' names, the look's tweens, the hidden room's half time step,
// the picture panels and their drop, the switch panels' cancels, the keypad,
// the talks with Teyl, the ghost child's and the hidden room's skips, the
// kitchen's GameOver, the hum machine, the beans, the look-out's pan, the
// five places, and the frame looks of the kitchen and the hidden room.
#include "game/src/maps/places/map7_s02.hpp"

#include <algorithm>
#include <gtest/gtest.h>

#include "game/src/chars.hpp"
#include "game/src/frame/describe.hpp"
#include "game/src/maps/places/puzzles.hpp"
#include "game/src/maps/shared.hpp"
#include "game/src/sound.hpp"
#include "game/src/sound/requests.hpp"
#include "game/tests/maps/places/scenes.hpp"
#include "game/tests/maps/places/tracks.hpp"
#include "game/tests/play_fixture.hpp"

namespace game::maps::places::map7_s02 {
namespace {

using game::testing::CANCEL;
using game::testing::ENTER;
using game::testing::SKIP;

struct Scenes : ::testing::Test {
  game::testing::Play host;
  world::World& world = host.world;
  Scenes() {
    world.map.name = "map7_s02";
    start_state(world);
    world.play_state = PlayState::EventCall;
    world.clock.delta_time = world.clock.delta_time_uncapped = 68;
    world.sound.requests.recording = true;
    host.data->sounds.sound_effects.resize(1700);
  }
  void at_step(std::int32_t step) {
    world.steps[5] = step;
    for (std::size_t i = 6; i <= 9; ++i) world.steps[i] = 0;
  }
  void run(std::uint32_t script, std::uint32_t pressed = 0) {
    host.pad(pressed);
    host.loads.settle();
    world.clock.delta_time = 68;
    event(world, host.io, script);
  }
  // The script run (its resume while it waits) until play is given back.
  void run_to_end(std::uint32_t script, int most = 400) {
    for (int i = 0; i < most && world.play_state == PlayState::EventCall; ++i) {
      if (waits_for_loads(world)) {
        host.loads.settle();
        scenes::resume_after_loads(world, host.io);
        continue;
      }
      if (world.fade.status != 0 && (world.fade.status & 7) != 5) world.fade.status = (world.fade.status & 4) ? 1 : 5;
      run(script);
    }
  }
  std::size_t played(std::uint16_t n) const {
    const auto& r = world.sound.requests.recorded_effects;
    return static_cast<std::size_t>(std::count_if(r.begin(), r.end(), [&](const auto& p) { return p.second == n; }));
  }
  std::size_t requested(std::uint16_t n) const {
    const auto& r = world.sound.requests.recorded;
    return static_cast<std::size_t>(std::count(r.begin(), r.end(), n));
  }
};

TEST_F(Scenes, TheBloodyTeylIsBLSWithAZeroByteNotAFourthLetter) {
  for (const bool fourth : {false, true}) {
    st(world).track = game::testing::track({"HERO", fourth ? "BLSX" : "BLS"}, 40);
    st(world).track_time = 8 << 12;
    world.chars.slots.assign(1, {});
    world.chars.slots[0].kind = 33;
    scenes::bloody_teyl_rest(world);
    // The second character stands at x 100 + 4 a keyframe (16 world units each).
    EXPECT_EQ(world.chars.slots[0].position[0], fourth ? 0 : 132 * 16) << fourth;
    EXPECT_EQ(world.corve.x, 32 * 16);
  }
}

TEST_F(Scenes, TheLooksTweensAtDurationZeroStandAtTheBase) {
  world.track.counters = {};
  scenes::look_by_tweens(world, {1.0f, 2.0f, 3.0f}, {0.5f, -1.0f, 2.0f}, false, 0.0f);
  EXPECT_EQ(world.camera.look, (std::array<std::int32_t, 3>{2048, -4096, 8192}));
  EXPECT_EQ(world.camera.flags & 0x8Au, 0x02u);
  // Over one second: 68 of 4096 of the way on the first frame, the end after it.
  world.track.counters = {};
  scenes::look_by_tweens(world, {1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, true, 1.0f);
  EXPECT_EQ(world.camera.look[0], 68);
  EXPECT_EQ(world.camera.cut_key.tag, 3);
  for (int i = 0; i < 100; ++i) scenes::look_by_tweens(world, {1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, true, 1.0f);
  EXPECT_EQ(world.camera.look[0], 4096);
}

TEST_F(Scenes, TheHiddenRoomHalvesTheFramesTimeStep) {
  st(world).track = game::testing::track({"HERO", "DRO"}, 40);
  st(world).track_time = 0;
  world.clock.delta_time = 68;
  scenes::hidden_rest(world);
  EXPECT_EQ(world.clock.delta_time, 34);
  st(world).track_time = -1;
  scenes::hidden_rest(world);
  EXPECT_EQ(world.clock.delta_time, 34);
}

TEST_F(Scenes, APicturePanelWithoutItsFlagEndsAtOnceAndAfterTheDropOnlyShows) {
  run(31);
  EXPECT_EQ(world.play_state, PlayState::Gameplay);
  world.play_state = PlayState::EventCall;
  world.save.set_story_flag(487);
  st(world).panel = 1;
  at_step(4);
  run(31, ENTER);
  EXPECT_EQ(world.steps[5], 15);
  st(world).panel = 3;
  world.save.clear_story_flag(487);
  at_step(4);
  run(31, CANCEL);
  EXPECT_EQ(world.steps[5], 15);
}

TEST_F(Scenes, TheDropRollsFromTheStonesPlaceToItsHollow) {
  world.save.set_story_flag(501);
  st(world).panel = 1;
  world.clock.gravity = 200;
  at_step(11);
  for (int i = 0; i < 600 && world.steps[5] != 14; ++i) {
    if (world.steps[5] == 12) world.fade.status = 1;
    world.clock.gravity = 200;
    run(31);
  }
  ASSERT_EQ(world.steps[5], 14);
  EXPECT_EQ(st(world).drop.at, (Point{-571392, -204, -573440}));
  EXPECT_EQ(st(world).drop.angles[2], -1024);
  EXPECT_EQ(requested(SQUARE_SOUND), 3u);
  run(31);
  EXPECT_EQ(world.play_state, PlayState::Gameplay);
  EXPECT_TRUE(world.save.story_flag(487));
  EXPECT_FALSE(world.save.story_flag(501));
  EXPECT_EQ(world.corve.shown, 1);
}

TEST_F(Scenes, TheSwitchPanelsCancelDarkensThenLeaves) {
  at_step(4);
  st(world).door_marks = 5;
  run(39, CANCEL);
  EXPECT_EQ(st(world).door_marks, 0u);
  EXPECT_EQ(world.steps[5], 4);
  run(39, CANCEL);
  EXPECT_EQ(world.steps[5], 8);
}

TEST_F(Scenes, TheKeypadsCodeSetsFlag488) {
  const puzzles::Point keys[] = {{254, 49}, {172, 214}, {118, 31}, {131, 139}, {133, 102}};  // 7, 22, 2, 14, 9
  at_step(4);
  for (const auto& k : keys) {
    st(world).cursor = {(k.x - 160) * 4096, (k.y - 120) * 4096};
    host.pad(0);
    run(45, ENTER);
    run(45);
  }
  EXPECT_EQ(st(world).keypad_keys, (std::array<std::uint8_t, 5>{7, 22, 2, 14, 9}));
  EXPECT_TRUE(world.save.story_flag(488));
  EXPECT_GE(world.steps[5], 5);
}

TEST_F(Scenes, TheTalksSkipWindowAndItsEndLeaveThePlayerFrozen) {
  struct Case {
    std::int32_t step, after;
  };
  for (const Case c : {Case{3, 3}, Case{4, 22}, Case{20, 22}}) {
    at_step(c.step);
    world.fade.status = 1;
    run(28, SKIP);
    EXPECT_EQ(world.steps[5], c.after) << c.step;
  }
  at_step(22);
  world.steps[7] = 1;
  world.fade.status = 5;
  run_to_end(28);
  EXPECT_TRUE(world.save.story_flag(571));
  EXPECT_TRUE(world.save.story_flag(482));
  EXPECT_EQ(world.play_state, PlayState::Gameplay);
}

TEST_F(Scenes, TheBloodyScenesStep14IsHeldByATaskNotByALineThatCannotPlay) {
  at_step(14);
  run(29);
  EXPECT_EQ(world.steps[5], 15);  // no task pending, and line 4662 cannot play
  at_step(14);
  sound::requests::tasks::request(world, 4662);  // a line that cannot play asks no task
  run(29);
  EXPECT_EQ(world.steps[5], 15);
}

TEST_F(Scenes, TheGhostChildSkippedStillSetsItsFlag) {
  at_step(3);
  run(9, SKIP);
  EXPECT_EQ(world.steps[5], 14);
  run_to_end(9);
  EXPECT_EQ(world.play_state, PlayState::Gameplay);
  EXPECT_TRUE(world.save.story_flag(548));
  EXPECT_EQ(world.corve.shown, 1);
}

TEST_F(Scenes, TheKitchenEndsInGameOver) {
  at_step(9);
  world.steps[9] = 8192;
  run(16);
  EXPECT_EQ(world.steps[5], 10);
  run(16);
  EXPECT_EQ(world.play_state, PlayState::GameOver);
  EXPECT_EQ(world.steps[5], 0);
}

// The kitchen's step 6, the Sanguel's drink, asks the motion blur with no
// grey in every call; the steps before and after ask nothing.
TEST_F(Scenes, TheKitchensDrinkIsDrawnBlurredWithNoGrey) {
  const std::pair<std::int32_t, bool> cases[] = {{4, false}, {6, true}, {7, false}};
  for (const auto& [at, blurred] : cases) {
    at_step(at);
    world.clock.ticks = 500 + at;
    run(16);
    host.frame.clear();
    game::frame::describe::fill(world, host.io);
    EXPECT_EQ(host.frame.blur, blurred) << at;
    EXPECT_EQ(host.frame.blur_level, blurred ? 128 : 0) << at;
    EXPECT_FALSE(host.frame.grey) << at;
    EXPECT_FALSE(host.frame.kept) << at;
  }
}

// The hidden room keeps its picture in step 4, the four still in it, and
// from the call that brings the bed in lays it over the room at the bed's
// glow level >> 5 (taken before the glow falls), with the motion blur and no
// grey, until the glow has fallen below 0; before and after, neither.
TEST(HiddenRoom, KeepsItsPictureAndLaysItAtTheGlowsShare) {
  game::testing::SceneRun s(MODULE, {});
  auto& world = s.world;
  const auto call = [&] {
    ++world.clock.ticks;
    s.frame(20);
    s.io.frame.clear();
    game::frame::describe::fill(world, s.io);
    return s.io.frame;
  };
  ASSERT_TRUE(s.run_to(20, 3));
  EXPECT_FALSE(call().kept);
  ASSERT_TRUE(s.run_to(20, 4));
  const engine::scene::Frame keep = call();
  ASSERT_EQ(world.steps[5], 5);
  EXPECT_EQ(keep.kept, (engine::scene::Kept{0, 0}));
  EXPECT_FALSE(keep.blur);
  int laid = 0;
  for (int i = 0; i < 400 && world.steps[5] <= 6; ++i) {
    const std::uint16_t glow = st(world).bed_glow;
    const engine::scene::Frame f = call();
    const auto share = static_cast<std::uint8_t>(glow >> 5);
    if (laid == 0) { EXPECT_EQ(share, 128); }  // the glow starts at 4096
    EXPECT_EQ(f.kept, (engine::scene::Kept{1, share})) << i;
    EXPECT_TRUE(f.blur) << i;
    EXPECT_EQ(f.blur_level, 128);
    EXPECT_FALSE(f.grey);
    ++laid;
  }
  EXPECT_EQ(world.steps[5], 7);
  EXPECT_EQ(laid, 4096 / 68 + 1);  // 68 a call: the frame time step 136, halved
  const engine::scene::Frame after = call();
  EXPECT_FALSE(after.kept);
  EXPECT_FALSE(after.blur);
}

TEST_F(Scenes, TheHumMachineSwitchedOnAndOff) {
  world.save.set_story_flag(549);
  at_step(4);
  run(18);
  EXPECT_FALSE(world.save.story_flag(549));
  EXPECT_EQ(st(world).hum_state, 1);
  EXPECT_EQ(requested(1495), 1u);
  EXPECT_EQ(played(1494), 1u);
  at_step(8);
  run(18);
  EXPECT_TRUE(world.save.story_flag(549));
  EXPECT_EQ(st(world).hum_state, 0);
  for (int i = 0; i < 200 && world.steps[5] != -1; ++i) run(18);
  EXPECT_EQ(played(1497), 1u);
  run(18);
  EXPECT_EQ(world.play_state, PlayState::Gameplay);
}

TEST_F(Scenes, TheHiddenRoomSkippedSetsItsFlagAndEndsTheTrack) {
  st(world).track_time = 0;
  at_step(2);
  run(20, SKIP);
  EXPECT_EQ(world.steps[5], 9);
  run_to_end(20);
  EXPECT_EQ(world.play_state, PlayState::Gameplay);
  EXPECT_TRUE(world.save.story_flag(551));
  EXPECT_EQ(st(world).track_time, -1);
}

TEST_F(Scenes, TheBeansStepEndsOnlyWhenAllLandTogether) {
  for (Bean& b : st(world).beans) b = {{255180, -10, -250142}, {}, 0, 0};
  st(world).beans[3].at[1] = -20000;
  world.clock.gravity = 100;
  at_step(13);
  int calls = 0;
  for (; (calls < 400 && world.steps[5] == 14) || calls == 0; ++calls) {
    world.clock.gravity = 100;
    run(11);
  }
  EXPECT_EQ(world.steps[5], 15);
  EXPECT_EQ(st(world).beans[3].at[1], 0);
  EXPECT_EQ(played(1651), 1u);
  EXPECT_EQ(played(1662), 1u);
}

// The hallway's rest turns the player 192 past the heading the track gives
// him every frame; the track sets it first, so the turns do not add up. No
// track read here: the track's player stands at heading 0.
TEST_F(Scenes, TheHallwaysRestTurnsThePlayer192PastTheTracksHeading) {
  st(world).track_time = 0;
  for (const std::int16_t before : {0, 3000, -192}) {
    world.corve.angles[1] = before;
    scenes::hallway_rest(world);
    EXPECT_EQ(world.corve.angles[1], 192) << before;
  }
  // Outside the track's time nothing turns.
  st(world).track_time = -1;
  world.corve.angles[1] = 700;
  scenes::hallway_rest(world);
  EXPECT_EQ(world.corve.angles[1], 700);
}

TEST_F(Scenes, TheLookOutsPanEndsInHalfItsWait) {
  at_step(5);
  for (int i = 0; i < 61; ++i) run(17);
  EXPECT_EQ(world.camera.goal[0], 67051 + 7250);
  EXPECT_EQ(world.camera.look[2], -248872 - 123);
  EXPECT_EQ(world.steps[5], 5);
}

// The look-out sets story flag 557 as it starts, 573 in its step 4 (the
// view toward the kitchen) and 555 at its end.
TEST_F(Scenes, TheLookOutSetsFlag573InItsFourthStep) {
  struct Case {
    std::int32_t step;
    bool sets;
  };
  for (const Case& c : {Case{3, false}, Case{4, true}, Case{5, false}}) {
    world.save.story_flags.clear();
    at_step(c.step);
    world.steps[9] = 20000;  // every wait passed
    run(17);
    EXPECT_EQ(world.save.story_flag(573), c.sets) << c.step;
  }
  world.save.story_flags.clear();
  at_step(0);
  run_to_end(17, 2000);
  ASSERT_EQ(world.play_state, PlayState::Gameplay);
  for (const std::int32_t f : {557, 573, 555}) EXPECT_TRUE(world.save.story_flag(f)) << f;
}

TEST_F(Scenes, TheFifthPlaceSetsFlag545) {
  for (const std::int32_t f : {540, 541, 542, 543, 568}) world.save.set_story_flag(f);
  at_step(2);
  run(44);
  EXPECT_EQ(st(world).placed_slot, 4);
  EXPECT_TRUE(world.save.story_flag(545));
  EXPECT_EQ(world.steps[5], 3);
}

TEST_F(Scenes, Script41SoundsOnlyAtServiceStep0) {
  run(41);
  EXPECT_EQ(played(1464), 1u);
  world.steps[6] = 3;
  run(41);
  EXPECT_EQ(played(1464), 1u);
}

}  // namespace
}  // namespace game::maps::places::map7_s02
