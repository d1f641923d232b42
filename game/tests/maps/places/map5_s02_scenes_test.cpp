// The resort road's scenes call by call: the boxes moved off the key (each
// answer), the drug cabinet twice, the two items, and the fight by the pool
// on a synthetic POOL1 (its whole way, its skip window, the skip at its
// first step, the unclamped track of step 20, a refused spawn).
#include <gtest/gtest.h>

#include "game/src/chars.hpp"
#include "game/src/effects.hpp"
#include "game/src/maps/places/map5_s02.hpp"
#include "game/tests/maps/places/scenes.hpp"
#include "game/tests/maps/places/tracks.hpp"

namespace game::maps::places::map5_s02 {
namespace {

using game::testing::ENTER;
using game::testing::SKIP;

constexpr std::uint32_t BOXES = 3, CABINET = 6, CABINET_AGAIN = 7, FIGHT = 10, ITEMS = 11;

struct Map5S02Scene : ::testing::Test, game::testing::SceneRun {
  Map5S02Scene() : SceneRun(MODULE, {45}) {
    world.events.running = 0;
    world.chars.limit = 5;  // as a map entry leaves it
    game::testing::write_track(root / "data", "cutscenes/POOL1", game::testing::track({"HERO", "DRO", "CLD4"}, 340));
  }
  void tick(std::uint32_t script, input::Buttons pressed = 0) {
    ++world.clock.ticks;
    frame(script, pressed);
  }
  int run_out(std::uint32_t script, int most = 8000) {
    int n = 0;
    for (; n < most && world.play_state == PlayState::EventCall; ++n) tick(script, n % 2 ? ENTER : 0);
    return n;
  }
  // The fight begun, its track read and its two kinds asked: at step 1.
  void begin_fight() {
    for (int i = 0; i < 20 && world.steps[5] == 0; ++i) tick(FIGHT);
    ASSERT_EQ(world.steps[5], 1) << dump();
  }
  std::size_t pools() const {
    std::size_t n = 0;
    for (const auto& slot : world.effects.slots) n += std::holds_alternative<effects::BloodPool>(slot) ? 1 : 0;
    return n;
  }
  bool drossler_in() const {
    for (const auto& c : world.chars.slots) {
      if (c.kind == 38) return true;
    }
    return false;
  }
  // What every end of the fight leaves, skipped or not.
  void fight_over() {
    ASSERT_EQ(world.play_state, PlayState::Gameplay) << dump();
    EXPECT_TRUE(has(379));
    EXPECT_FALSE(has(381));
    EXPECT_EQ(pools(), 1u);
    EXPECT_FALSE(drossler_in());
    EXPECT_EQ(st(world).track_time, -1);
    EXPECT_EQ(world.corve.y, 0);
    EXPECT_EQ(world.corve.shown, 1);
    EXPECT_EQ(world.corve.shape.kind, 3);
    EXPECT_EQ(world.held.hidden, 0);
    EXPECT_EQ(world.held.weapon, 3);
    EXPECT_EQ(world.events.border_status, 22);
    EXPECT_EQ(world.environment.origin_on_bone, 1);
    EXPECT_EQ(world.environment.offset, (std::array<std::int32_t, 3>{-327, -1146, 491}));
    EXPECT_EQ(sounds.back(), 19);
  }
};

TEST_F(Map5S02Scene, TheBoxesMoveOffTheKeyOnAYes) {
  const int n = run(BOXES);
  ASSERT_EQ(world.play_state, PlayState::Gameplay) << dump();
  EXPECT_LT(n, 3000);
  for (const std::int32_t s : {2, 3, 4, 5, 6, 7, 8}) EXPECT_TRUE(visited(s)) << s << dump();
  EXPECT_TRUE(has(375));
  EXPECT_EQ(world.corve.x, 553574);
  EXPECT_EQ(world.corve.z, 255795);
  EXPECT_EQ(world.corve.angles[1], -1024);
  EXPECT_EQ(count(1593), 1u);
  EXPECT_EQ(world.events.border_status, 22);
  EXPECT_EQ(world.camera.flags & 0x1Fu, 0x1Cu);
}

TEST_F(Map5S02Scene, TheBoxesQuestionEndsOnANoAndStartsAgainOnTheThirdAnswer) {
  world.corve.speed = 0;
  frame(BOXES);
  ASSERT_EQ(world.steps[5], 2);
  frame(BOXES);
  answer(BOXES, 3);
  EXPECT_EQ(world.steps[5], 0);
  EXPECT_EQ(world.play_state, PlayState::EventCall);
  frame(BOXES);
  EXPECT_EQ(world.steps[5], 2);  // from the first step again, the player still
  frame(BOXES);
  answer(BOXES, 2);
  frame(BOXES);
  EXPECT_EQ(world.play_state, PlayState::Gameplay);
  EXPECT_FALSE(has(375));
  EXPECT_FALSE(played(1593));
}

TEST_F(Map5S02Scene, TheCabinetIsFirstSeenWithItsMessageAndSeenAgainWithout) {
  run(CABINET);
  ASSERT_EQ(world.play_state, PlayState::Gameplay) << dump();
  EXPECT_TRUE(has(396));
  EXPECT_TRUE(has(377));
  EXPECT_EQ(count(1592), 1u);
  EXPECT_EQ(count(1591), 1u);
  EXPECT_EQ(st(world).door_angle, 65451);
  EXPECT_EQ(world.corve.x, 553164);
  EXPECT_EQ(world.events.border_status, 22);
  EXPECT_EQ(world.camera.flags & 0x1Fu, 0x1Cu);
  for (std::int32_t s = 2; s <= 15; ++s) EXPECT_TRUE(visited(s)) << s;

  world.play_state = PlayState::EventCall;
  world.save.story_flags.clear();
  sounds.clear();
  steps_seen.clear();
  world.corve.x = 1;
  run(CABINET_AGAIN);
  ASSERT_EQ(world.play_state, PlayState::Gameplay) << dump();
  EXPECT_FALSE(has(396));
  EXPECT_TRUE(has(377));
  EXPECT_FALSE(played(1592));
  EXPECT_EQ(world.corve.x, 553164);  // placed by the cabinet's own steps
  EXPECT_TRUE(visited(13));
  EXPECT_FALSE(visited(14));
}

TEST_F(Map5S02Scene, TheTwoItemsAreShownInTurnAndGiven) {
  run(ITEMS);
  ASSERT_EQ(world.play_state, PlayState::Gameplay) << dump();
  EXPECT_TRUE(has(380));
  EXPECT_EQ(held(112), 1);
  EXPECT_EQ(held(113), 1);
  EXPECT_EQ(count(1307), 2u);
  EXPECT_EQ(world.events.item_view.item, 113);
  for (const std::int32_t s : {3, 4, 5, 6, 7, 8, 9, 10}) EXPECT_TRUE(visited(s)) << s;
}

TEST_F(Map5S02Scene, TheFightRunsItsWholeWay) {
  world.held.weapon = 3;
  frame(FIGHT);
  EXPECT_EQ(asked.front(), "cutscenes/POOL1");
  begin_fight();
  std::int32_t stage_at_21 = -1;
  bool flag_381_at_10 = false, noosel_at_8 = false;
  int n = 0;
  for (; n < 8000 && world.play_state == PlayState::EventCall; ++n) {
    tick(FIGHT, n % 2 ? ENTER : 0);
    if (world.steps[5] == 10) flag_381_at_10 = has(381);
    if (world.steps[5] == 8) noosel_at_8 = world.chars.slots.size() >= 2 && world.chars.slots[1].kind == 9;
    if (world.steps[5] == 22 && stage_at_21 < 0) stage_at_21 = st(world).fight_stage;
  }
  // The steps that rest a call or more (the others pass on within one).
  for (const std::int32_t s : {1, 3, 5, 6, 8, 10, 13, 14, 16, 18, 20, 22, 24, 26, 28, 29, 31, 33, 34, 36, 38, 40, 41}) {
    EXPECT_TRUE(visited(s)) << s << dump();
  }
  EXPECT_FALSE(visited(43));
  EXPECT_TRUE(flag_381_at_10);
  EXPECT_TRUE(noosel_at_8);
  EXPECT_EQ(stage_at_21, 2);
  EXPECT_EQ(count(1309), 1u);
  EXPECT_EQ(count(1310), 1u);
  fight_over();
  // The says speak the road's list in order, one page each.
  std::vector<std::uint16_t> voices;
  for (const auto s : sounds) {
    if (s >= 4096 && s <= 5887) voices.push_back(s);
  }
  ASSERT_EQ(voices.size(), 5u);
  for (std::size_t i = 0; i < voices.size(); ++i) EXPECT_EQ(voices[i], VOICES[i]) << i;
}

TEST_F(Map5S02Scene, SkippingAtTheThirdStepStillLaysThePoolAndEndsTheFight) {
  world.held.weapon = 3;
  begin_fight();
  ASSERT_TRUE(run_to(FIGHT, 3));
  ASSERT_EQ(st(world).fight_stage, 0);
  tick(FIGHT, SKIP);
  EXPECT_EQ(world.steps[5], 43);
  EXPECT_EQ(world.steps[7], 1);
  run_out(FIGHT);
  EXPECT_TRUE(visited(44) && visited(45) && visited(46)) << dump();
  EXPECT_FALSE(visited(4));
  // The Noosel came in at the skip, the Drossler went.
  ASSERT_GE(world.chars.slots.size(), 2u);
  EXPECT_EQ(world.chars.slots[1].kind, 9);
  EXPECT_EQ(world.chars.slots[1].state_step, 3);
  fight_over();
}

TEST_F(Map5S02Scene, TheSkipWindowIsSteps3To40) {
  begin_fight();
  struct Case {
    std::int32_t at;
    bool skips;
  };
  for (const Case c : {Case{2, false}, Case{3, true}, Case{21, true}, Case{40, true}, Case{41, false},
                       Case{42, false}}) {
    world.steps = {};
    world.steps[5] = c.at;
    st(world).track_time = 0x13C000;
    frame(FIGHT, SKIP);
    EXPECT_EQ(world.steps[5] == 43, c.skips) << c.at << dump();
  }
}

TEST_F(Map5S02Scene, TheFightsTrackClampsOrRunsOn) {
  begin_fight();
  struct Case {
    std::int32_t step, time, next_step, next_time;
  };
  const std::int32_t d8 = 8 * 136, d10 = 10 * 136;
  const Case cases[] = {
      {3, -1, 3, 0},                          // below its start it jumps there
      {3, 81920 - 100, 4, 81920},             // clamps and moves on
      {3, 81920 - d8, 3, 81920},              // reaching the end is not passing it
      {8, 0x1FFFF, 8, 0x20000},
      {8, 176128 - 100, 9, 176128},
      {16, 614400 - 100, 17, 614400},
      {20, 0x10000, 20, 0xB0000},
      {20, 843776 - 100, 21, 843776 - 100 + d10},  // moves on, not clamped
      {20, 843776 - d10, 20, 843776},
      {20, 843777 - d10, 21, 843777},          // past 843776 it moves on
      {24, 0xE3000 - 100, 24, 0xE3000},       // held at its end, the step stays
  };
  for (const Case& c : cases) {
    world.steps = {};
    world.steps[5] = c.step;
    st(world).track_time = c.time;
    tick(FIGHT);
    EXPECT_EQ(world.steps[5], c.next_step) << c.step << " " << c.time;
    EXPECT_EQ(st(world).track_time, c.next_time) << c.step << " " << c.time;
  }
}

// The fight's track stretches end where their times are passed (steps 3,
// 5, 10 and 18) or reached one past their end (8, 16 and 20): rows landing
// one below, at and one above each, a step's time of 136.
TEST_F(Map5S02Scene, TheFightsStretchesEndAtTheirTimes) {
  begin_fight();
  struct Stretch {
    std::int32_t step, rate, end, moves_at;  // moves once the time is at least moves_at
    bool clamped;
  };
  const Stretch stretches[] = {{3, 8, 81920, 81921, true},        {5, 8, 0x1F000, 0x1F001, true},
                               {8, 10, 176128, 176129, true},     {10, 10, 0x38000, 0x38001, true},
                               {16, 10, 614400, 614401, true},    {18, 10, 716800, 716801, true},
                               {20, 10, 843776, 843777, false}};
  for (const Stretch& r : stretches) {
    for (const std::int32_t d : {-1, 0, 1}) {
      const std::int32_t lands = r.moves_at + d;
      world.steps = {};
      world.steps[5] = r.step;
      st(world).track_time = lands - r.rate * 136;
      tick(FIGHT);
      const bool moves = lands >= r.moves_at;
      EXPECT_EQ(world.steps[5] != r.step, moves) << "step " << r.step << " landing at " << lands;
      EXPECT_EQ(st(world).track_time, moves && r.clamped ? r.end : lands)
          << "step " << r.step << " landing at " << lands;
    }
  }
}

TEST_F(Map5S02Scene, ARefusedNooselLeavesTheListShorterAndTheFightStillEnds) {
  world.held.weapon = 3;
  begin_fight();
  world.chars.limit = 0;  // no room: the creature's spawn is refused
  ASSERT_TRUE(run_to(FIGHT, 8, 4000));
  EXPECT_EQ(world.chars.slots.size(), 1u);
  run_out(FIGHT);
  EXPECT_TRUE(has(379));
  EXPECT_FALSE(drossler_in());
  EXPECT_EQ(pools(), 1u);
  for (const auto& c : world.chars.slots) EXPECT_NE(c.kind, 9);
}

// The road's timed waits: the boxes' steps 4 and 7, the fight's 28, 31, 38
// and 40, the drugs' close view's half seconds and every stand-still wait
// (boxes, both cabinets, the two items) move on once their timer has passed
// their time; the fight's step 36 once it has reached 2049.
TEST_F(Map5S02Scene, TheRoadsWaitsMoveOnAtTheirTimes) {
  const Wait waits[] = {{BOXES, 1, 4096, false},  {BOXES, 4, 6144, false},  {BOXES, 7, 4096, false},
                        {CABINET, 1, 4096, false}, {CABINET_AGAIN, 1, 4096, false}, {ITEMS, 1, 4096, false},
                        {FIGHT, 28, 7372, false}, {FIGHT, 31, 1638, false}, {FIGHT, 36, 2049, true},
                        {FIGHT, 38, 4096, false}, {FIGHT, 40, 2457, false},
                        // the close view of the drugs: its two half-second waits in each cabinet
                        {CABINET, 7, 2048, false}, {CABINET, 12, 2048, false}, {CABINET_AGAIN, 5, 2048, false},
                        {CABINET_AGAIN, 10, 2048, false}};
  world.corve.speed = 100;  // the stand-still waits end early for a player standing still
  for (const Wait& w : waits) EXPECT_EQ(wait_misses(w), "");
  // The close view's waits open with their own call's time: past 2048 the
  // opening call moves on twice.
  const Wait openings[] = {{CABINET, 6, 2048}, {CABINET, 11, 2048}, {CABINET_AGAIN, 4, 2048}, {CABINET_AGAIN, 9, 2048}};
  for (const Wait& o : openings) EXPECT_EQ(opening_misses(o), "");
}

}  // namespace
}  // namespace game::maps::places::map5_s02
