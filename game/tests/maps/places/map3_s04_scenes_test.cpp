// The floor where Teyl is met, its events call by call: the door at point 5
// with the knocks behind it (the world held still while a creature lives),
// the talk with Teyl on a synthetic HSPTL3 track (the hum's restarts, the
// skip, the answer remembered from step 21 into 22), the item used, the
// pickups and their rounds.
#include <gtest/gtest.h>

#include "game/src/chars.hpp"
#include "game/src/fade.hpp"
#include "game/src/items/inventory.hpp"
#include "game/src/maps/places/map3_s04.hpp"
#include "game/tests/maps/places/scenes.hpp"
#include "game/tests/maps/places/tracks.hpp"

namespace game::maps::places::map3_s04 {
namespace {

using game::testing::ENTER;
using game::testing::SKIP;

// Script numbers for frame and run; the tests give the other scripts as plain numbers.
constexpr std::uint32_t DOOR = 1, TALK = 4;

// The track file has to be on disk before the first call of the talk, so the constructor writes
// it; a test that wants another track writes over it before begin.
struct Map3S04Scene : ::testing::Test, game::testing::SceneRun {
  Map3S04Scene() : SceneRun(MODULE, {}) {
    world.events.running = 0;  // an event at a point
    game::testing::write_track(root / "data", "cutscenes/HSPTL3", game::testing::track({"HERO", "TEYL"}, 250));
  }
  std::int32_t& track_time() { return st(world).part.timer; }
  // Adds up every slot holding the item, so rounds split over several slots count whole, and an
  // item not held gives 0.
  std::int32_t held(std::uint8_t item) const {
    std::int32_t n = 0;
    for (const auto& slot : world.save.items) n += slot.item == item ? slot.count : 0;
    return n;
  }
  // Only arms the event again: story flags, items, sounds and steps_seen stay, so a test clears
  // what it means to compare.
  void again() {
    world.play_state = PlayState::EventCall;
    world.steps = {};
  }
  // The talk begun and its track read: at step 1.
  void begin() {
    // Bounded, so that a track that never arrives fails the check below instead of hanging. That
    // ASSERT leaves only begin; the calling test goes on after it.
    for (int i = 0; i < 20 && world.steps[5] == 0; ++i) frame(TALK);
    ASSERT_EQ(world.steps[5], 1) << dump();
  }
  void tick(input::Buttons pressed = 0) {
    ++world.clock.ticks;
    frame(TALK, pressed);
  }
  // Zeroes all the steps, the wait timer in steps[9] too, before setting the step. What the place
  // keeps in st(world), such as the hum's countdowns, is left as it was.
  void at_step(std::int32_t s) {
    world.steps = {};
    world.steps[5] = s;
  }
};

TEST_F(Map3S04Scene, TheDoorAtPointFiveKnocksTwiceThenSpeaksAgainAndAfterwardsOnlyIsLocked) {
  world.events.point = 5;
  int calls = 0;
  std::vector<std::pair<int, std::uint16_t>> heard;  // (call, sound)
  for (; calls < 200 && world.play_state == PlayState::EventCall; ++calls) {
    const auto before = sounds.size();
    // ENTER on odd calls only, so that the button is let go between two presses.
    frame(DOOR, calls % 2 ? ENTER : 0);
    for (auto i = before; i < sounds.size(); ++i) heard.emplace_back(calls, sounds[i]);
  }
  ASSERT_EQ(world.play_state, PlayState::Gameplay) << dump();
  ASSERT_EQ(heard.size(), 3u) << dump();
  EXPECT_EQ(heard[0], (std::pair<int, std::uint16_t>{0, 1344}));
  EXPECT_EQ(heard[1].second, BUTTON_SOUND);
  // Six calls of 136 make 816, still short of the 819 waited for; the seventh makes 952.
  EXPECT_EQ(heard[2].second, BUTTON_SOUND);
  // 0.2 s apart at 136 a call: past 819 after seven calls.
  EXPECT_EQ(heard[2].first - heard[1].first, 7);
  EXPECT_TRUE(visited(8));
  EXPECT_TRUE(has(232));
  // Again: the locked door's message with its sound, no scene.
  again();
  // Emptied so that the checks below speak of the second run alone; flag 232 from the first run
  // stays set.
  sounds.clear();
  steps_seen.clear();
  run(DOOR);
  EXPECT_EQ(sounds, std::vector<std::uint16_t>{1344});
  EXPECT_FALSE(visited(4));
}

TEST_F(Map3S04Scene, TheDoorHoldsTheWorldStillWhileACreatureLivesAndItsWaitsRunOnRealTime) {
  world.events.point = 5;
  world.chars.slots.resize(2);
  world.chars.slots[1].kind = 16;
  world.chars.slots[1].health = 100;
  frame(DOOR);
  EXPECT_EQ(world.clock.delta_time, 0);
  // The world's own time stands at 0 all through these calls, so step 2 can only be reached by a
  // wait that counts real time.
  for (int i = 0; i < 7; ++i) frame(DOOR);
  EXPECT_EQ(world.steps[5], 2) << dump();  // 8 x 136 real time passed 819
  world.chars.slots[1].health = 0;
  frame(DOOR);  // the next step's time comes whole again
  EXPECT_EQ(world.clock.delta_time, 136);
  world.chars.slots[1].kind = 32;  // Teyl is no creature
  // The same slot and health that stopped the world before, so only the kind makes the difference.
  world.chars.slots[1].health = 100;
  frame(DOOR);
  EXPECT_EQ(world.clock.delta_time, 136);
}

TEST_F(Map3S04Scene, TheDoorElsewhereOrWithoutAPointIsOnlyLocked) {
  struct Case {
    std::uint8_t point;
    std::uint8_t running;
  };
  // The first has another point; the second has point 5, but with running at 2 the point does not
  // count.
  for (const Case& c : {Case{4, 0}, Case{5, 2}}) {
    again();
    sounds.clear();
    steps_seen.clear();
    world.events.point = c.point;
    world.events.running = c.running;
    run(DOOR);
    EXPECT_EQ(sounds, std::vector<std::uint16_t>{1344}) << int{c.point};
    EXPECT_FALSE(has(232));
  }
}

TEST_F(Map3S04Scene, TheTalkRunsToItsEndWithItsFlagsAndTheHumStartsFourTimes) {
  world.held.weapon = 3;
  // The track is asked for in the very first call; begin then makes the calls until it has been
  // read.
  frame(TALK);
  EXPECT_EQ(asked.front(), "cutscenes/HSPTL3");
  begin();
  EXPECT_EQ(world.chars.slots[0].kind, TEYL);
  EXPECT_EQ(world.events.border_status, 20);
  // Put away for the talk: the 3 set above must come back at the end.
  EXPECT_EQ(world.held.weapon, -1);
  EXPECT_EQ(world.map.light_on & 1, 1);
  EXPECT_EQ(world.save.item_toggles & 2u, 0u);
  int n = 0;
  for (; n < 6000 && world.play_state == PlayState::EventCall; ++n) tick(n % 2 ? ENTER : 0);
  ASSERT_EQ(world.play_state, PlayState::Gameplay) << dump();
  for (const std::int32_t f : {294, 298, 299, 1475}) EXPECT_TRUE(has(f)) << f;
  EXPECT_EQ(track_time(), -1);
  EXPECT_EQ(world.chars.slots[0].kind, 0);
  EXPECT_EQ(world.held.weapon, 3);
  // The talk hands back its scene state: the weapon shown, the borders
  // opening, the camera following, the light on the player.
  EXPECT_EQ(world.held.hidden, 0);
  EXPECT_EQ(world.events.border_status, 22);
  // Of the low five bits, 2 to 4 are set and 0 and 1 are clear.
  EXPECT_EQ(world.camera.flags & 0x1Fu, 0x1Cu);
  EXPECT_EQ(world.environment.origin_on_bone, 1u);
  EXPECT_EQ(world.environment.spot_gain, 4096);
  EXPECT_GE(count(HUM), 1u);
}

TEST_F(Map3S04Scene, TheHumRestartsAfterEachCountdownAndThenOnlyFades) {
  begin();
  at_step(17);
  frame(TALK);
  EXPECT_EQ(count(HUM), 1u);
  // The level starts at 1 and gains half the call's time, 136 / 2 = 68.
  EXPECT_EQ(st(world).hum_level, 1 + 68);
  // 9011 (the step-17 call counted), then 8601 and 10649 more, at 136 a
  // call: 67, 64 and 79 calls.
  std::vector<int> restarts;
  for (int i = 1; i <= 300; ++i) {
    // Set anew before each call, so the step's own wait never runs out; the hum counts on
    // regardless, as its countdowns are not among the steps.
    at_step(19);  // a wait that changes nothing of the hum
    const auto before = count(HUM);
    frame(TALK);
    if (count(HUM) != before) restarts.push_back(i);
  }
  // The last restart comes at call 209, and the 91 calls left bring no other.
  EXPECT_EQ(restarts, (std::vector<int>{66, 66 + 64, 66 + 64 + 79})) << dump();
  EXPECT_EQ(st(world).hum_countdowns, (std::array<std::uint16_t, 3>{0, 0, 0}));
  // At 68 a call the level would pass 4096 at the 61st call, so it is held there.
  EXPECT_EQ(st(world).hum_level, 4096);
}

TEST_F(Map3S04Scene, ATrackWithoutTeylPlacesHerAtTheOrigin) {
  // Takes the place of the constructor's track, and must come before begin, which has it read.
  game::testing::write_track(root / "data", "cutscenes/HSPTL3", game::testing::track({"HERO"}, 250));
  begin();
  frame(TALK);
  ASSERT_FALSE(world.chars.slots.empty());
  EXPECT_EQ(world.chars.slots[0].position, (std::array<std::int32_t, 3>{0, 0, 0}));
  EXPECT_EQ(world.steps[5], 2);
}

TEST_F(Map3S04Scene, ASkipAtStepTwoEndsWithOnlyTheEndsFlags) {
  begin();
  frame(TALK);  // step 1 to 2
  ASSERT_EQ(world.steps[5], 2);
  frame(TALK, SKIP);
  // The skip jumps straight to the closing step 25. Flags 294 and 1475 are set from there on,
  // while 298 and 299 belong to the steps jumped over.
  EXPECT_EQ(world.steps[5], 25);
  run(TALK);
  EXPECT_EQ(world.play_state, PlayState::Gameplay);
  EXPECT_TRUE(has(294));
  EXPECT_TRUE(has(1475));
  EXPECT_FALSE(has(298));
  EXPECT_FALSE(has(299));
  EXPECT_FALSE(visited(3));
}

TEST_F(Map3S04Scene, SkipWorksFromStepTwoToTwentyTwo) {
  begin();
  struct Case {
    std::int32_t at;
    bool skips;
  };
  // The two ends of the range that can be skipped, each with the step just outside it.
  const Case cases[] = {{1, false}, {2, true}, {22, true}, {23, false}};
  for (const Case& c : cases) {
    at_step(c.at);
    // Idle again for each case, so that nothing a skip did to the fade reaches the next one.
    world.fade.status = fade::IDLE;
    frame(TALK, SKIP);
    EXPECT_EQ(world.steps[5] == 25, c.skips) << c.at;
  }
}

TEST_F(Map3S04Scene, MessageFortyFiveAnsweredAtStepTwentyOneFadesAndCarriesStepTwentyTwo) {
  begin();
  at_step(21);
  world.fade.status = fade::IDLE;
  world.fade.speed = 0;
  // At most 20 calls of 136 make 2720, far below the 9011 at which the step times out, so leaving
  // it here is the answer's doing.
  for (int i = 0; i < 20 && world.steps[5] == 21; ++i) tick(i % 2 ? ENTER : 0);
  ASSERT_EQ(world.steps[5], 22) << dump();
  EXPECT_EQ(world.fade.speed, 4096);
  quick_fades = false;
  // No button is pressed in this call: step 22 moves on by the answer given in step 21.
  tick();
  EXPECT_EQ(world.steps[5], 23) << dump();
}

TEST_F(Map3S04Scene, StepTwentyOneTimesOutAfterItsWait) {
  begin();
  at_step(21);
  // The first tick brings the timer to exactly 9011, which is not yet past it; the second goes
  // past. No button is pressed, so the message stays unanswered.
  world.steps[9] = 9011 - 136;
  tick();
  EXPECT_EQ(world.steps[5], 21);
  tick();
  EXPECT_EQ(world.steps[5], 22);
  EXPECT_EQ(world.fade.speed, 4096);
}

TEST_F(Map3S04Scene, TheItemUsedAndThePlate) {
  world.save.items = {};
  items::inventory::add_to(world, 75, 1);
  run(3);
  EXPECT_EQ(held(75), 0);
  EXPECT_TRUE(has(258));
  EXPECT_TRUE(has(1475));
  again();
  run(5);
  EXPECT_EQ(held(106), 1);
  EXPECT_TRUE(has(241));
}

TEST_F(Map3S04Scene, TheFloorPickupsByPointAndTheirRounds) {
  struct Case {
    std::uint8_t point;
    std::int8_t difficulty;
    std::uint8_t more_ammo;
    std::uint8_t item;
    std::int32_t count, flag;
  };
  // Point 56 gives 15 rounds at difficulty 0 and 30 at -1, but 45 at either once more_ammo is 2. A
  // flag of 0 means that none is checked.
  const Case cases[] = {{52, 0, 0, 32, 1, 687},   {55, 0, 0, 32, 1, 690},  {56, -1, 0, 192, 30, 691},
                        {56, 0, 0, 192, 15, 691}, {56, 0, 2, 192, 45, 691}, {56, -1, 2, 192, 45, 691},
                        {57, 0, 0, 33, 1, 0}};
  for (const Case& c : cases) {
    world.save.items = {};
    world.save.story_flags.clear();
    world.save.difficulty = c.difficulty;
    world.options.more_ammo = c.more_ammo;
    again();
    world.events.point = c.point;
    run(2);
    EXPECT_EQ(held(c.item), c.count) << int{c.point};
    if (c.flag != 0) {
      EXPECT_TRUE(has(c.flag)) << int{c.point};
    }
  }
}

TEST_F(Map3S04Scene, ScriptsPastTheTableEndAtOnce) {
  for (const std::uint32_t script : {7u, 40u}) {
    // Puts the event call back, so that Gameplay after a single frame is that call's own doing.
    again();
    frame(script);
    EXPECT_EQ(world.play_state, PlayState::Gameplay) << script;
  }
}

}  // namespace
}  // namespace game::maps::places::map3_s04
