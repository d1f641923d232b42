// The floor of the basement rooms, its events call by call: the message by
// its point, the knocking's timing, the fire (its light value, its settings,
// its end), the walk to the picture and its skip, the shelf pushed aside or
// left, the tremor's rumble, the short scenes and the pickups.
#include <gtest/gtest.h>

#include "game/src/effects.hpp"
#include "game/src/fade.hpp"
#include "game/src/items/inventory.hpp"
#include "game/src/maps/places/map3_s05.hpp"
#include "game/tests/maps/places/scenes.hpp"

namespace game::maps::places::map3_s05 {
namespace {

using game::testing::ENTER;
using game::testing::SKIP;

// The tests drive the scenes in two ways: frame and run play whole calls of 136 time units, while
// the boundary tests at the end set the time themselves and call event directly. 28 is the message
// with the shelf's question.
struct Map3S05Scene : ::testing::Test, game::testing::SceneRun {
  Map3S05Scene() : SceneRun(MODULE, {28}) { world.events.running = 0; }
  std::int32_t held(std::uint8_t item) const {
    std::int32_t n = 0;
    for (const auto& slot : world.save.items) n += slot.item == item ? slot.count : 0;
    return n;
  }
  // Clears the sounds and the steps seen as well as arming the event; items, story flags and the
  // place's own state carry over, so tests reset those themselves.
  void again() {
    world.play_state = PlayState::EventCall;
    world.steps = {};
    sounds.clear();
    steps_seen.clear();
  }
  // Calls with sounds noted by the call they came in.
  std::vector<std::pair<int, std::uint16_t>> heard_in(std::uint32_t script, int most) {
    std::vector<std::pair<int, std::uint16_t>> out;
    for (int n = 0; n < most && world.play_state == PlayState::EventCall; ++n) {
      // Sounds are only added to the list during a call, so whatever lies past the old size came
      // from this one.
      const auto before = sounds.size();
      frame(script, n % 2 ? ENTER : 0);
      for (auto i = before; i < sounds.size(); ++i) out.emplace_back(n, sounds[i]);
    }
    return out;
  }
};

// The hammer room's timed waits: "past n" moves on once the timer exceeds
// n, "reaches n" once it has reached it. The sounds behind the wall (script
// 5), the knocking (6), kneeling with a message (7) and the fire (8).
TEST_F(Map3S05Scene, TheHammerRoomsWaitsMoveOnAtTheirTimes) {
  // Times are in units of 4096 to the second. With reaches set, the step moves on at n itself;
  // without it, only from n + 1.
  struct Wait {
    std::uint32_t script;
    std::int32_t step, n;
    bool reaches;
  };
  const Wait waits[] = {{5, 4, 2458, true},   {5, 6, 3276, false}, {5, 8, 2048, false},  {5, 10, 4096, false},
                        {6, 3, 4300, false},  {7, 4, 1229, true},  {8, 5, 3276, false},  {8, 7, 2048, false},
                        {8, 9, 2662, false},  {8, 13, 12288, false}, {8, 14, 2048, false}, {8, 17, 4096, false},
                        {8, 19, 2048, false}};
  for (const Wait& w : waits) {
    // One below, at and one above the limit: step 4 of script 5 stays at 2457 and moves at 2458,
    // while its step 6 stays at 3276 and moves at 3277.
    for (const std::int32_t d : {-1, 0, 1}) {
      const bool moves = w.reaches ? d >= 0 : d > 0;
      EXPECT_EQ(step_after_wait(w.script, w.step, w.n + d) != w.step, moves)
          << "script " << w.script << " step " << w.step << " at " << w.n + d;
    }
  }
}

TEST_F(Map3S05Scene, TheMessageSoundsByItsPoint) {
  struct Case {
    std::uint8_t point, running;
    std::uint16_t sound;
  };
  // Point 25 has its own sound only while running is 0; with running at 2 it gets the common one,
  // as point 24 does.
  for (const Case& c : {Case{25, 0, 1350}, Case{24, 0, 1334}, Case{25, 2, 1334}}) {
    again();
    world.events.point = c.point;
    world.events.running = c.running;
    run(0);
    EXPECT_EQ(sounds, std::vector<std::uint16_t>{c.sound}) << int{c.point};
  }
}

TEST_F(Map3S05Scene, TheKnocksBeginAboutPointThreeSecondsInAndStopAtThreePointTwo) {
  frame(6);
  // No button is needed on the way to step 4, where the knocking is.
  for (int i = 0; i < 100 && world.steps[5] < 4; ++i) frame(6);
  ASSERT_EQ(world.steps[5], 4) << dump();
  std::vector<std::pair<int, std::uint16_t>> heard;
  int n = 0;
  for (; n < 400 && world.steps[5] == 4; ++n) {
    const auto before = sounds.size();
    frame(6);
    for (auto i = before; i < sounds.size(); ++i) heard.emplace_back(n, sounds[i]);
  }
  // 1228 at 136 a call: the first knock in the tenth call.
  ASSERT_FALSE(heard.empty());
  // Calls are counted from 0: nine make 1224, short of 1228, so the knock falls in the tenth,
  // number 9.
  EXPECT_EQ(heard.front(), (std::pair<int, std::uint16_t>{9, 1531}));
  // The last while the counter is 13106 or less (96 calls); the step ends past 15564.
  EXPECT_LE(heard.back().first, 95);
  // 114 calls make 15504, not yet past 15564; the 115th makes 15640. The two knocking sounds take
  // turns, 1531 first.
  EXPECT_EQ(n, 115);
  for (std::size_t k = 0; k < heard.size(); ++k) EXPECT_EQ(heard[k].second, k % 2 ? 1536 : 1531) << k;
  run(6);
  EXPECT_TRUE(has(283));
  EXPECT_EQ(world.events.border_status, 22);
}

TEST_F(Map3S05Scene, TheSoundsBehindTheWallComeInTurnAndGiveItem109) {
  world.save.items = {};
  const auto heard = heard_in(5, 400);
  ASSERT_EQ(world.play_state, PlayState::Gameplay) << dump();
  ASSERT_EQ(heard.size(), 3u);
  // 0.8 s and 0.5 s apart at 136 a call.
  EXPECT_EQ(heard[1].first - heard[0].first, 1 + 25);
  // The waits are 3276 and 2048: 24 calls make 3264, so the first takes 25, and 15 make 2040, so
  // the second takes 16. One call more passes between each pair of sounds.
  EXPECT_EQ(heard[2].first - heard[1].first, 1 + 16);
  EXPECT_EQ(held(109), 1);
  EXPECT_EQ(world.corve.x, 84377);
}

TEST_F(Map3S05Scene, TheFireFlaresAndDiesWithTheLightValueAndOpensTheDoor) {
  std::int32_t highest = 0;
  std::string name;
  for (int n = 0; n < 1500 && world.play_state == PlayState::EventCall; ++n) {
    frame(8, n % 2 ? ENTER : 0);
    // Taken after every call, because the light has fallen again by the end of the scene and its
    // peak could not be read there.
    highest = std::max(highest, st(world).light_value);
    // Noted during step 11, while the light is still rising; the check waits until the scene is
    // over.
    if (world.steps[5] == 11) name = world.effects.fire.name;
    if (world.steps[5] == 15) {
      EXPECT_EQ(world.effects.fire.mode, 1);
      EXPECT_EQ(world.effects.fire.rate, 4);
    }
  }
  ASSERT_EQ(world.play_state, PlayState::Gameplay) << dump();
  EXPECT_EQ(name, "basement");
  EXPECT_EQ(count(1532), 3u);
  EXPECT_EQ(count(1534), 1u);
  EXPECT_TRUE(played(FIRE_SOUND));
  EXPECT_TRUE(has(284));
  EXPECT_GT(highest, 0);
  EXPECT_LT(st(world).light_value, highest);
  // get_if gives null for a slot with another kind of effect, so those pass; the scene must leave
  // no fire bit of kind 8 or 11 behind.
  for (const auto& slot : world.effects.slots) {
    const auto* bit = std::get_if<effects::FireBit>(&slot);
    EXPECT_FALSE(bit && (bit->kind == 8 || bit->kind == 11));
  }
  EXPECT_EQ(world.corve.x, 84582 - 4915);
  EXPECT_EQ(world.events.border_status, 22);
}

TEST_F(Map3S05Scene, TheFiresLightValueMovesByItsSteps) {
  struct Case {
    std::int32_t step, change;
  };
  // 136 a call: 5, 10 and -20 times it.
  const Case cases[] = {{5, 680}, {9, 680}, {11, 1360}, {13, 1360}, {14, -2720}, {15, -2720}, {16, 0}, {4, 0}};
  // Steps 5 and 9 raise the light slowly, 11 and 13 twice as fast, and 14 and 15 let it fall; 4
  // and 16 lie just outside and leave it alone. Starting from 10000 keeps the largest fall, 2720,
  // well above zero.
  for (const Case& c : cases) {
    world.steps = {};
    world.steps[5] = c.step;
    st(world).light_value = 10000;
    frame(8);
    EXPECT_EQ(st(world).light_value, 10000 + c.change) << c.step;
  }
}

TEST_F(Map3S05Scene, ASkippedWalkEndsAtItsLastPointWithFlag260AndNoPicture) {
  frame(12);
  EXPECT_EQ(world.steps[5], 1);
  EXPECT_EQ(world.map.light_on & 1, 1);
  // The jump passes over steps 2 to 14, so the closing step has to put the player where the walk
  // would have ended: the last point of its path, facing 0.
  frame(12, SKIP);
  EXPECT_EQ(world.steps[5], 15);
  run(12);
  EXPECT_EQ(world.play_state, PlayState::Gameplay);
  EXPECT_TRUE(has(260));
  EXPECT_EQ(world.corve.x, 86016);
  EXPECT_EQ(world.corve.z, -407142);
  EXPECT_EQ(world.corve.angles[1], 0);
  for (std::int32_t s = 2; s <= 14; ++s) EXPECT_FALSE(visited(s)) << s;
  // No file was asked for, so the picture was never loaded.
  EXPECT_TRUE(asked.empty());
}

TEST_F(Map3S05Scene, TheWalkSetsItsPathAndItsSecondView) {
  // A height of no meaning to the scene, so that finding it in all three path points shows they
  // take the player's own.
  world.corve.y = -77;
  for (int i = 0; i < 200 && world.steps[5] < 5; ++i) frame(12, i % 2 ? ENTER : 0);
  ASSERT_EQ(world.steps[5], 5) << dump();
  const std::vector<events::WalkPoint> path{{88883, -77, -413286}, {89702, -77, -410828}, {86016, -77, -407142}};
  EXPECT_EQ(world.events.walk, path);
  // Past 2 s in step 5 the second view comes.
  world.steps[9] = 8192;
  // The timer was put at 8192, which is not yet past the limit; this call's 136 takes it over.
  frame(12);
  EXPECT_EQ(world.steps[5], 6) << dump();
  frame(12);
  EXPECT_EQ(world.steps[5], 7) << dump();
  EXPECT_EQ(world.camera.goal, (std::array<std::int32_t, 3>{75530, -18595, -413614}));
}

TEST_F(Map3S05Scene, TheShelfIsPushedInAboutFourPointThreeSecondsAndStopsAt250880) {
  // The fade is left to the test, which ends it by hand further down once the shelf has stopped.
  quick_fades = false;
  ASSERT_TRUE(run_to(13, 2));
  frame(13);
  // Choice 1 is yes and starts the push; the test after this one gives 2, which is no.
  answer(13, 1);
  for (int i = 0; i < 5 && world.steps[5] < 6; ++i) frame(13);
  ASSERT_EQ(world.steps[5], 6) << dump();
  EXPECT_EQ(world.corve.x, 234086);
  int calls = 0;
  // The shelf moves 942 units a second: 942 x 136 / 4096 is 31 a call, with the fraction dropped.
  for (; calls < 400 && world.steps[5] == 6; ++calls) frame(13);
  // 31 units a call of 136: past 249856 after 133 calls, 4.4 s.
  EXPECT_EQ(calls, 133);
  EXPECT_GT(st(world).scrape_level, 0);
  // Step 6 ends before the shelf is at its stop, so it goes on moving in the next step while the
  // screen fades.
  for (int i = 0; i < 200 && st(world).shelf_x < SHELF_PUSHED; ++i) frame(13);
  EXPECT_EQ(st(world).shelf_x, SHELF_PUSHED);
  const std::int32_t x = world.corve.x;
  frame(13);
  EXPECT_EQ(world.corve.x, x);  // held there: the overshoot is taken back
  // The player is carried exactly as far as the shelf, with nothing added for the last call's
  // overshoot.
  EXPECT_EQ(world.corve.x, 234086 + (SHELF_PUSHED - SHELF_AT_REST));
  // Flag 282 is checked only once the fade has been put at its end.
  world.fade.status = fade::HELD;
  frame(13);
  EXPECT_TRUE(has(282));
  run(13);
  EXPECT_EQ(world.play_state, PlayState::Gameplay);
}

TEST_F(Map3S05Scene, TheShelfLeftAloneMovesNothing) {
  ASSERT_TRUE(run_to(13, 2));
  frame(13);
  answer(13, 2);
  // No leads through step 3, and the next call ends the scene with the shelf at rest and no
  // scraping heard.
  EXPECT_EQ(world.steps[5], 3);
  frame(13);
  EXPECT_EQ(world.play_state, PlayState::Gameplay);
  EXPECT_EQ(st(world).shelf_x, SHELF_AT_REST);
  EXPECT_FALSE(has(282));
  EXPECT_FALSE(played(SCRAPE));
}

TEST_F(Map3S05Scene, TheTremorRumblesOnEveryCallTheLastToo) {
  vibration_steps(16);
  int calls = 0;
  for (; calls < 100 && world.play_state == PlayState::EventCall; ++calls) frame(15, calls % 2 ? ENTER : 0);
  ASSERT_EQ(world.play_state, PlayState::Gameplay);
  // The loop also counts the call that ends the scene, so equal numbers mean one start for every
  // call, the last included.
  EXPECT_EQ(world.vibration.tagged_starts, static_cast<std::uint32_t>(calls));
}

TEST_F(Map3S05Scene, TheShortScenesAndTheirItemsAndFlags) {
  world.save.items = {};
  items::inventory::add_to(world, 74, 1);
  run(3);
  EXPECT_EQ(held(74), 0);
  EXPECT_TRUE(has(1537));
  EXPECT_TRUE(has(256));
  struct Case {
    std::uint32_t script;
    std::uint8_t item;
    std::int32_t flag;
  };
  // Items pile up over these three runs, but each script gives a different one, so each count is
  // still 1.
  for (const Case& c : {Case{9, 110, 253}, Case{11, 75, 257}, Case{14, 132, 289}}) {
    again();
    run(c.script);
    EXPECT_EQ(held(c.item), 1) << c.script;
    EXPECT_TRUE(has(c.flag)) << c.script;
  }
  // These are only asked to come to their end.
  for (const std::uint32_t script : {4u, 7u, 10u}) {
    again();
    run(script);
    EXPECT_EQ(world.play_state, PlayState::Gameplay) << script << dump();
  }
  again();
  // One call is enough to end a script number that has no scene.
  frame(17);
  EXPECT_EQ(world.play_state, PlayState::Gameplay);
}

TEST_F(Map3S05Scene, TheFloorPickupsByPoint) {
  struct Case {
    std::uint8_t point, item;
    std::int32_t count, flag;
  };
  const Case cases[] = {{96, 34, 1, 692}, {97, 32, 1, 693}, {98, 192, 15, 694}, {99, 194, 6, 695}, {100, 33, 1, 0}};
  for (const Case& c : cases) {
    world.save.items = {};
    world.save.story_flags.clear();
    // The counts in the table are those of difficulty 0. Point 100 has no flag to check.
    world.save.difficulty = 0;
    again();
    world.events.point = c.point;
    run(2);
    EXPECT_EQ(held(c.item), c.count) << int{c.point};
    if (c.flag != 0) {
      EXPECT_TRUE(has(c.flag)) << int{c.point};
    }
  }
}

TEST_F(Map3S05Scene, TheKnocksSoundUntil13106AndTheSceneMovesOnPast15564) {
  struct Case {
    std::int32_t counter;  // after the call
    bool knocks;
    std::int32_t step;
  };
  const Case cases[] = {{13106, true, 4}, {13107, false, 4}, {15564, false, 4}, {15565, false, 5}};
  for (const Case& c : cases) {
    world.play_state = PlayState::EventCall;
    world.steps = {};
    world.steps[5] = 4;
    // Set 68 short, so that this call's time brings the counter to exactly the value of the case.
    world.steps[8] = c.counter - 68;
    world.clock.delta_time = world.clock.delta_time_uncapped = 68;
    st(world).knock_time = 5000;  // counting down to the next knock
    pad(0);
    event(world, io, 6);
    // 5000 is too long for a knock to fall due in one call. The countdown losing 68 shows that
    // knocking is still on, as at 13106; from 13107 it stands still.
    EXPECT_EQ(st(world).knock_time, c.knocks ? 5000 - 68 : 5000) << c.counter;
    EXPECT_EQ(world.steps[5], c.step) << c.counter;
  }
}

TEST_F(Map3S05Scene, TheWalkToThePictureSkipsFromStep1To10AndItsWalkEndsPast8192) {
  // Steps 1 and 10 are the ends of the range that can be skipped; 11 is the first step where SKIP
  // no longer jumps to 15.
  for (const std::int32_t at : {1, 10, 11}) {
    world.play_state = PlayState::EventCall;
    world.steps = {};
    world.steps[5] = at;
    world.fade.status = 0;
    pad(SKIP);
    event(world, io, 12);
    EXPECT_EQ(world.steps[5] == 15, at <= 10) << at;
  }
  for (const std::int32_t time : {8192, 8193}) {
    world.play_state = PlayState::EventCall;
    world.steps = {};
    world.steps[5] = 5;
    world.events.walk = {{88883, 0, -413286}, {89702, 0, -410828}, {86016, 0, -407142}};
    // Far from all three path points, so the step cannot end by arriving and only its time limit
    // is left to end it.
    world.corve.x = 0;
    world.corve.z = 0;
    world.steps[9] = time - 68;
    world.clock.delta_time = world.clock.delta_time_uncapped = 68;
    pad(0);
    event(world, io, 12);
    EXPECT_EQ(world.steps[5], time > 8192 ? 6 : 5) << time;
  }
}

TEST_F(Map3S05Scene, TheShelfIsPushedOnUntilPast249856) {
  for (const std::int32_t x : {249856, 249857}) {
    world.play_state = PlayState::EventCall;
    world.steps = {};
    world.steps[5] = 6;
    world.clock.delta_time = world.clock.delta_time_uncapped = 4096;  // a second: 942 on
    // One call of a full second moves the shelf 942 units and lands it exactly on x: at 249856 the
    // push goes on, and one unit further it is over.
    st(world).shelf_x = x - 942;
    pad(0);
    event(world, io, 13);
    EXPECT_EQ(st(world).shelf_x, x);
    EXPECT_EQ(world.steps[5], x > 249856 ? 7 : 6) << x;
  }
}

}  // namespace
}  // namespace game::maps::places::map3_s05
