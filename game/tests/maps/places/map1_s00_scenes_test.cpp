// The school in fog's events call by call: the symbols set into their
// picture, the symbol wall, the ladders with their skips, the switch and its
// answers, the school map, the pickups and the short scripts.
#include <gtest/gtest.h>

#include "game/src/fade.hpp"
#include "game/src/input/vibration.hpp"
#include "game/src/maps/places/map1_s00.hpp"
#include "game/tests/maps/places/scenes.hpp"

namespace game::maps::places::map1_s00 {
namespace {

using game::testing::ENTER;
using game::testing::SKIP;

// SceneRun brings the helpers that step this map's module and note the files it asks for. Those
// are kept by name, so picture turns a file number into its name for comparing.
struct Map1S00Scene : ::testing::Test, game::testing::SceneRun {
  Map1S00Scene() : SceneRun(MODULE, {29, 37}) {}
  std::string picture(std::uint32_t file) const { return world.data->record_name(file); }
};

// The school's timed waits move on once their timer exceeds n: the symbol
// wall's (script 10), the switch's (18, 19), a symbol's pictures (script 6)
// and the ladders' climbs (15, 16, 0x3800).
TEST_F(Map1S00Scene, TheSchoolsWaitsPassTheirTimes) {
  // Each row is a script, the step that waits and the time it must exceed. Times count 4096 to the
  // second, so 6144 is 1.5 s and 0x3800 is 3.5 s. The helper returns an empty text when the wait
  // holds, and otherwise says what missed.
  const Wait waits[] = {{10, 1, 1228}, {18, 4, 4096}, {18, 7, 6144},   {19, 4, 2048},
                        {6, 6, 2048},  {6, 10, 4096}, {15, 3, 0x3800}, {16, 4, 0x3800}};
  for (const Wait& w : waits) EXPECT_EQ(wait_misses(w), "");
  // The waits that begin in the call that opens them count its own time.
  const Wait openings[] = {{10, 0, 1228}, {18, 3, 4096}, {19, 3, 2048}};
  for (const Wait& o : openings) EXPECT_EQ(opening_misses(o), "");
}

// The cross-fade counts calls, not time: a delta of 68 and one four times as long must both take
// 17 blends.
TEST_F(Map1S00Scene, ASymbolIsSetByTheCrossFadeOfSeventeenBlendsAtAnyStepRate) {
  for (const std::int32_t delta : {68, 272}) {
    world.play_state = PlayState::EventCall;
    world.steps = {};
    world.save.story_flags.clear();
    rate(delta);
    ASSERT_TRUE(run_to(6, 7)) << dump();
    int blends = 0;  // the step that starts the cross-fade draws its first blend
    // Steps 7 and 8 are counted together because step 7 already draws a blend; counting step 8
    // alone would come out one short. The limit of 100 ends the loop if the fade never finishes.
    while ((world.steps[5] == 7 || world.steps[5] == 8) && blends < 100) {
      frame(6);
      ++blends;
    }
    EXPECT_EQ(blends, 17) << delta;
    EXPECT_EQ(world.clock.delta_time, 0);  // the world is held still
    run(6);
    EXPECT_TRUE(has(71) && has(1120)) << dump();
    EXPECT_FALSE(has(72));
  }
  // The list of files isn't cleared between the two rates, so its first two entries belong to the
  // first pass.
  EXPECT_EQ(asked.front(), picture(1850));
  EXPECT_EQ(asked[1], picture(1851));
  EXPECT_TRUE(played(1416) && played(1419));
}

// Script 9 does for flag 72 what script 6 does for 71, with its own two pictures; both also set
// 1120.
TEST_F(Map1S00Scene, TheSilverSymbolSetsFlag72WithItsPictures) {
  run(9);
  EXPECT_TRUE(has(72) && has(1120));
  ASSERT_GE(asked.size(), 2u);
  EXPECT_EQ(asked[0], picture(1943));
  EXPECT_EQ(asked[1], picture(1944));
  EXPECT_EQ(world.play_state, PlayState::Gameplay);
}

// Flag 72 decides alone: with both symbols set the picture is 1811, the same as for 72 without 71.
TEST_F(Map1S00Scene, TheSymbolWallShowsThePictureOfTheSymbolsSet) {
  struct Case {
    std::vector<std::int32_t> flags;
    std::uint32_t file;
  };
  const Case cases[] = {{{}, 1809}, {{71}, 1810}, {{72}, 1811}, {{71, 72}, 1811}};
  for (const Case& c : cases) {
    // Emptied for each case so that the count of one below speaks of this run alone.
    asked.clear();
    world.save.story_flags.clear();
    for (const auto f : c.flags) world.save.set_story_flag(f);
    world.play_state = PlayState::EventCall;
    run(10);
    EXPECT_EQ(world.play_state, PlayState::Gameplay) << dump();
    ASSERT_EQ(asked.size(), 1u) << c.file;
    EXPECT_EQ(asked[0], picture(c.file));
  }
  for (const std::int32_t s : {1, 2, 3, 4, 5, 6}) EXPECT_TRUE(visited(s)) << s;
}

// Step 4 has no time limit: five calls without a press leave it where it is, and a cancel press
// moves it on.
TEST_F(Map1S00Scene, TheLockedRoomRattlesShowsItsPictureAndWaitsForAPress) {
  ASSERT_TRUE(run_to(11, 4));
  for (int i = 0; i < 5; ++i) frame(11);  // no press: the picture stays
  EXPECT_EQ(world.steps[5], 4);
  frame(11, game::testing::CANCEL);
  EXPECT_EQ(world.steps[5], 5);
  run(11);
  EXPECT_TRUE(played(1344));
  EXPECT_EQ(asked, (std::vector<std::string>{picture(1923)}));
}

// The flag set on the way up chooses where the climb down ends and which way the player faces. It
// is cleared on arrival together with its partner, 78 with 184 and 81 with 185.
TEST_F(Map1S00Scene, DownTheLadderEndsAtTheFlagsPlace) {
  struct Case {
    std::int32_t flag;
    std::array<std::int32_t, 3> at;
    std::int16_t heading;
    std::vector<std::int32_t> cleared;
  };
  const Case cases[] = {{78, {-245760, 0, -260915}, 0, {78, 184}}, {81, {-245760, 2457, -230604}, 2048, {81, 185}}};
  for (const Case& c : cases) {
    world.play_state = PlayState::EventCall;
    world.save.story_flags.clear();
    for (const auto f : c.cleared) world.save.set_story_flag(f);
    world.corve.y = 0;
    ASSERT_TRUE(run_to(15, 3));
    EXPECT_EQ(world.corve.control_state, 88);
    frame(15);
    // The first call of the climb puts the player at -9420 and moves him in the same call: 136 *
    // 1228 >> 12 is 40, which gives -9380. A growing y is downward.
    EXPECT_EQ(world.corve.y, -9420 + ((136 * 1228) >> 12));  // climbing down
    run(15);
    EXPECT_EQ(world.play_state, PlayState::Gameplay) << dump();
    EXPECT_EQ((std::array{world.corve.x, world.corve.y, world.corve.z}), c.at);
    EXPECT_EQ(world.corve.angles[1], c.heading);
    for (const auto f : c.cleared) EXPECT_FALSE(has(f)) << f;
    EXPECT_EQ(world.camera.flags & 0x1F, 0x1Cu);  // the camera follows again
  }
}

// A skip takes two calls: the press sends the step to -1 and the screen to black, and the next
// call sets the player down at the flag's place and gives the game back.
TEST_F(Map1S00Scene, TheLadderDownSkipsInItsFirstAndLastSkippableStep) {
  for (const std::int32_t at : {3, 4}) {
    world.play_state = PlayState::EventCall;
    world.steps = {};
    world.save.story_flags.clear();
    world.save.set_story_flag(78);
    ASSERT_TRUE(run_to(15, at));
    frame(15, SKIP);
    EXPECT_EQ(world.steps[5], -1) << at;
    EXPECT_EQ(world.fade.status, 4);  // black at once
    frame(15);
    EXPECT_EQ(world.play_state, PlayState::Gameplay);
    EXPECT_EQ(world.corve.z, -260915);
    EXPECT_EQ(world.fade.speed, 6144);
  }
  // Before step 3 a press is not a skip.
  world.play_state = PlayState::EventCall;
  world.steps = {};
  frame(15, SKIP);
  frame(15, SKIP);
  EXPECT_NE(world.steps[5], -1);
}

// Which flag is marked depends on the event point, 16 for 79 and 17 for 80, but only when
// events.running is 0; with 2 neither is set. Flag 82 is cleared in every case.
TEST_F(Map1S00Scene, UpTheLadderMarksItsPointAndLeavesTheScreenBlack) {
  struct Case {
    std::uint8_t running, point;
    bool f79, f80;
  };
  const Case cases[] = {{0, 16, true, false}, {0, 17, false, true}, {2, 16, false, false}};
  for (const Case& c : cases) {
    world.play_state = PlayState::EventCall;
    world.steps = {};
    world.save.story_flags.clear();
    world.save.set_story_flag(82);
    world.events.running = c.running;
    world.events.point = c.point;
    quick_fades = true;
    ASSERT_TRUE(run_to(16, 4)) << dump();
    EXPECT_EQ(world.corve.control_state, 87);
    EXPECT_FALSE(has(82));
    EXPECT_EQ(has(79), c.f79) << int{c.point};
    EXPECT_EQ(has(80), c.f80) << int{c.point};
    // Quick fades help only to reach step 4. They are turned off before the skip so that the black
    // checked at the end is what the scene itself leaves.
    quick_fades = false;
    frame(16, SKIP);  // skippable from step 4
    EXPECT_EQ(world.steps[5], -1);
    frame(16);
    EXPECT_EQ(world.play_state, PlayState::Gameplay);
    EXPECT_EQ(world.corve.y, 0);
    EXPECT_EQ(world.fade.status, 4);  // still black
  }
  // Step 5 must hear the skip as well, not just the first step that allows it.
  world.play_state = PlayState::EventCall;
  world.steps = {};
  quick_fades = true;
  ASSERT_TRUE(run_to(16, 5));
  frame(16, SKIP);
  EXPECT_EQ(world.steps[5], -1);
}

TEST_F(Map1S00Scene, TheSwitchYesBlinksTheWallSetsItsFlagsAndRumbles) {
  vibration_steps(10);
  ASSERT_TRUE(run_to(18, 2));
  frame(18);
  answer(18, 1);
  EXPECT_EQ(world.steps[5], 3);
  frame(18);
  EXPECT_TRUE(has(83));
  EXPECT_TRUE(played(1420));
  // Taken after the press of the switch, so the later comparison needs a new rumble while the wall
  // moves and isn't met by an earlier one.
  const auto rumbles = world.vibration.tagged_starts;
  std::size_t blinks = 0;
  for (int n = 0; n < 2000 && world.play_state == PlayState::EventCall; ++n) {
    // Emptied before each call, so the sum counts one for each call in which the blinking object
    // was shown.
    world.map.objects.shown.clear();
    frame(18);
    blinks += world.map.objects.shown.size();
  }
  EXPECT_GT(blinks, 0u);
  EXPECT_TRUE(has(73) && has(84));
  EXPECT_TRUE(played(1422));
  EXPECT_GT(world.vibration.tagged_starts, rumbles);
  EXPECT_EQ(world.play_state, PlayState::Gameplay);
}

// The object shows while time % 3481 is at most 1842. 0x3800 is 14336, and four periods take
// 13924, which leaves 412: shown. One unit later it still shows, but the step moves on to 6.
TEST_F(Map1S00Scene, TheWallBlinksGreenInTheFirst1842OfEach3481AndStopsAt0x3801) {
  struct Case {
    std::uint32_t time;  // the blink's time after the call
    bool shown;
    std::int32_t step;
  };
  const Case cases[] = {{1842, true, 5},  {1843, false, 5}, {3480, false, 5}, {3481, true, 5},
                        {3481 + 1842, true, 5}, {3481 + 1843, false, 5}, {0x3800, true, 5}, {0x3801, true, 6}};
  for (const Case& c : cases) {
    world.play_state = PlayState::EventCall;
    world.steps = {};
    world.steps[5] = 5;
    world.clock.delta_time = 68;
    // The call adds its delta of 68 before it looks at the time, so starting 68 lower makes it
    // judge exactly c.time.
    st(world).blink_time = c.time - 68;
    world.map.objects.shown.clear();
    pad(0);
    event(world, io, 18);
    EXPECT_EQ(world.map.objects.shown.size(), c.shown ? 1u : 0u) << c.time;
    EXPECT_EQ(world.steps[5], c.step) << c.time;
  }
}

// The answers are numbered 1 for yes, 2 for no and 3 for again. Again returns to step 0, so the
// question has to be reached a second time before no can be given.
TEST_F(Map1S00Scene, TheSwitchNoEndsAndAgainStartsOver) {
  ASSERT_TRUE(run_to(18, 2));
  frame(18);
  answer(18, 3);
  EXPECT_EQ(world.steps[5], 0);
  ASSERT_TRUE(run_to(18, 2));
  frame(18);
  answer(18, 2);
  EXPECT_EQ(world.steps[5], -1);
  frame(18);
  EXPECT_EQ(world.play_state, PlayState::Gameplay);
  EXPECT_FALSE(has(83) || has(73) || has(84));
}

// Script 19 is the switch used once more: it makes the press sound 1420 but never 1422, which
// belongs to the wall's move.
TEST_F(Map1S00Scene, TheSwitchAgainSoundsAndSaysMessage30) {
  run(19);
  EXPECT_EQ(world.play_state, PlayState::Gameplay);
  EXPECT_TRUE(played(1420));
  EXPECT_FALSE(played(1422));
  for (const std::int32_t s : {3, 4, 5, 6}) EXPECT_TRUE(visited(s)) << s << dump();
}

TEST_F(Map1S00Scene, TheSchoolMapIsTakenOnYesAndLeftOnNo) {
  // No comes first because the flags aren't cleared between the passes: after a yes, flag 67 would
  // still be set and the check for no would fail.
  for (const int answer_given : {2, 1}) {
    world.play_state = PlayState::EventCall;
    world.steps = {};
    for (int n = 0; n < 200 && world.steps[6] != 3; ++n) frame(20);
    ASSERT_EQ(world.steps[6], 3) << dump();
    // The paper's display isn't there as soon as the question's sub-step is reached, so it gets up
    // to 20 more calls to appear.
    for (int n = 0; n < 20 && world.track.paper.display[0] == 0; ++n) frame(20);
    EXPECT_EQ(world.track.paper.display, (std::array<std::int32_t, 2>{1, 6}));
    frame(20);
    answer(20, answer_given);
    run(20);
    EXPECT_EQ(world.play_state, PlayState::Gameplay);
    EXPECT_EQ(has(67), answer_given == 1);
  }
}

// Points 99 and 93 have no entry of their own and give one of item 33 without a flag; a flag of 0
// in the table means none is checked. The items are emptied each time so that the count held is
// this pickup's alone.
TEST_F(Map1S00Scene, TheCommonPickupByEventPoint) {
  struct Case {
    std::uint8_t point;
    std::uint8_t item;
    std::int32_t count, flag;
  };
  const Case cases[] = {{94, 192, 15, 605}, {97, 32, 1, 608}, {98, 33, 1, 609}, {99, 33, 1, 0}, {93, 33, 1, 0}};
  for (const Case& c : cases) {
    world.save.items = {};
    world.save.story_flags.clear();
    world.play_state = PlayState::EventCall;
    world.events.running = 0;
    world.events.point = c.point;
    run(3);
    EXPECT_EQ(held(c.item), c.count) << int{c.point};
    if (c.flag != 0) { EXPECT_TRUE(has(c.flag)) << int{c.point}; }
  }
}

// 22 is a script number of this map that does nothing but end; 24 and 200 have no scene, and must
// hand the game back in a single call too.
TEST_F(Map1S00Scene, ScriptsWithoutASceneAndScript22EndAtOnce) {
  for (const std::uint32_t script : {22u, 24u, 200u}) {
    world.play_state = PlayState::EventCall;
    world.steps = {};
    frame(script);
    EXPECT_EQ(world.play_state, PlayState::Gameplay) << script;
  }
}

// The rumble is started anew on each call, so the number of starts must equal the number of calls,
// however long the message takes.
TEST_F(Map1S00Scene, TheTremblingMessageRumblesOnEveryCall) {
  vibration_steps(10);
  const int calls = run(23);
  EXPECT_EQ(world.play_state, PlayState::Gameplay);
  EXPECT_GE(calls, 3);
  EXPECT_EQ(world.vibration.tagged_starts, static_cast<std::uint32_t>(calls));
  EXPECT_EQ(world.vibration.tagged_number, (9 << 8) | 2);
}

// The step time is 68, yet the clock's delta must read 0 after the call: the scene itself stops
// the world. Script 21 also dims its picture, to a brightness of 104.
TEST_F(Map1S00Scene, ThePicturesWithMessagesHoldTheWorldAndTheDimmedOne) {
  step_time = 68;
  frame(4);
  EXPECT_EQ(world.clock.delta_time, 0);
  run(4);
  EXPECT_EQ(asked, (std::vector<std::string>{picture(1850)}));
  world.play_state = PlayState::EventCall;
  asked.clear();
  frame(21);
  EXPECT_EQ(world.events.picture.brightness, 104);
  run(21);
  EXPECT_EQ(asked, (std::vector<std::string>{picture(1992)}));
}

}  // namespace
}  // namespace game::maps::places::map1_s00
