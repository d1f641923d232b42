// The school wing's events call by call: the steam at the hands, the item on
// the floor, the keyboard's code and the falling symbol, and the locker scene
// over a synthetic LOCKER track with the cat.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/core/src/named.hpp"
#include "game/src/chars.hpp"
#include "game/src/effects.hpp"
#include "game/src/fade.hpp"
#include "game/src/maps/places/map1_s01.hpp"
#include "game/src/maths.hpp"
#include "game/tests/maps/places/scenes.hpp"
#include "game/tests/maps/places/tracks.hpp"

namespace game::maps::places::map1_s01 {
namespace {

using game::testing::ENTER;
using game::testing::SKIP;
namespace ctl = engine::controller;

struct Map1S01Scene : ::testing::Test, game::testing::SceneRun {
  Map1S01Scene() : SceneRun(MODULE, {17, 29}) {}
  std::size_t steam_slots() const {
    std::size_t n = 0;
    for (const auto& s : world.effects.slots) n += std::holds_alternative<effects::SteamPuff>(s) ? 1 : 0;
    return n;
  }
  // The keyboard's cursor on key k's place (upper row) and the key pressed;
  // then the calls until its waits are over.
  void press_key(std::int32_t k) {
    constexpr std::int32_t UPPER_MIDDLE[] = {-80, -64, -50, -38, -20, -5, 8, 22, 36, 50, 65, 80};
    st(world).cursor = {UPPER_MIDDLE[k] * 4096, 0};
    frame(9, ENTER);
    for (int n = 0; n < 200 && world.steps[6] != 0 && world.steps[5] == 8; ++n) frame(9);
  }
};

// The wing's timed waits move on once their timer exceeds n: the steam's
// (script 6) and the locker's after the cat (script 13), the waits that
// open in a step counting that call's own time.
TEST_F(Map1S01Scene, TheWingsWaitsPassTheirTimes) {
  const Wait waits[] = {{6, 5, 10240}, {6, 7, 0x6000}, {13, 15, 4096}, {13, 17, 8192}, {13, 19, 0x3000}};
  for (const Wait& w : waits) EXPECT_EQ(wait_misses(w), "");
  const Wait openings[] = {{13, 14, 4096}, {13, 16, 8192}, {13, 18, 0x3000}};
  for (const Wait& o : openings) EXPECT_EQ(opening_misses(o), "");
}

TEST_F(Map1S01Scene, TheSteamRunsItsScenePlacesThePlayerAndFreesItsSlots) {
  world.effects.slots.resize(256);  // the map's free slots
  ASSERT_TRUE(run_to(6, 7)) << dump();
  EXPECT_GT(steam_slots(), 0u);
  EXPECT_EQ(world.effects.steam.puffs, 150);
  EXPECT_EQ(world.corve.x, -242483);
  EXPECT_EQ(world.corve.control_state, 83);
  EXPECT_TRUE(world.frame_flags.has(flag_words::frame::DUCK_WHOLLY));
  run(6);
  EXPECT_EQ(world.play_state, PlayState::Gameplay);
  EXPECT_EQ(steam_slots(), 0u);
  EXPECT_TRUE(has(74));
  EXPECT_EQ(world.events.border_status, 22);
  EXPECT_TRUE(played(1433));
}

TEST_F(Map1S01Scene, TheSteamSkipsFromItsFirstAndLastSkippableStep) {
  for (const std::int32_t at : {1, 7}) {
    world.play_state = PlayState::EventCall;
    world.steps = {};
    world.corve.x = 5000;
    world.save.story_flags.clear();
    world.events.border_status = 0;
    if (at == 1) {
      frame(6);
    } else {
      ASSERT_TRUE(run_to(6, 7));
    }
    ASSERT_EQ(world.steps[5], at);
    frame(6, SKIP);
    EXPECT_EQ(world.steps[5], 8) << at;
    run(6);
    EXPECT_EQ(world.play_state, PlayState::Gameplay);
    EXPECT_TRUE(has(74));
    EXPECT_EQ(steam_slots(), 0u);
    // Skipped before step 3 the player never moved.
    EXPECT_EQ(world.corve.x == 5000, at == 1) << at;
  }
}

TEST_F(Map1S01Scene, TheItemOnTheFloorTakenOrLeft) {
  run(7);
  EXPECT_EQ(held(97), 1);
  EXPECT_TRUE(has(69));
  world.play_state = PlayState::EventCall;
  world.save.story_flags.clear();
  ASSERT_TRUE(run_to(7, 3));
  for (int n = 0; n < 100 && world.events.item_view.zoom == 0; ++n) frame(7);
  frame(7);
  answer(7, 2);
  run(7);
  EXPECT_EQ(held(97), 1);
  EXPECT_FALSE(has(69));
}

TEST_F(Map1S01Scene, TheKeyUnderTheCursor) {
  struct Case {
    std::int32_t x, y, key;
  };
  const Case cases[] = {{-65, 34, 0}, {-64, 34, 2}, {-40, 40, 2}, {-39, 34, 4}, {-15, 34, 4}, {-14, 34, 5},
                        {10, 34, 5},  {11, 34, 7},  {35, 34, 7},  {36, 34, 9},  {60, 34, 9},  {61, 34, 11},
                        {-73, 33, 0}, {-72, 33, 1}, {-58, 0, 1},  {-57, 0, 2},  {-47, 0, 2},  {-46, 0, 3},
                        {-32, 0, 3},  {-31, 0, 4},  {-15, 0, 4},  {-14, 0, 5},  {0, 0, 5},    {1, 0, 6},
                        {15, 0, 6},   {16, 0, 7},   {28, 0, 7},   {29, 0, 8},   {43, 0, 8},   {44, 0, 9},
                        {57, 0, 9},   {58, 0, 10},  {72, 0, 10},  {73, 0, 11},  {-89, -71, 0}};
  for (const Case c : cases) EXPECT_EQ(key_at(c.x, c.y), c.key) << c.x << "," << c.y;
}

TEST_F(Map1S01Scene, TheCodeOpensOnlyInOrderAndANoteKeyRestartsIt) {
  struct Case {
    std::vector<std::int32_t> keys;
    std::int32_t progress;
  };
  const Case cases[] = {
      {{9, 1, 7, 2}, 4},   {{9, 1, 0}, 0},  {{2, 1}, 0},          {{9, 1, 7, 9}, 1},
      {{9, 1, 3, 9, 1}, 2}, {{9, 9, 9}, 1}, {{9, 1, 7, 2, 1}, 0}, {{10, 9}, 1},
  };
  for (const Case& c : cases) {
    world.play_state = PlayState::EventCall;
    world.steps = {};
    ASSERT_TRUE(run_to(9, 8)) << dump();
    for (const auto k : c.keys) press_key(k);
    EXPECT_EQ(st(world).code_progress, c.progress) << c.keys.size();
  }
  // The whole code: the symbol falls and lies on the floor.
  world.play_state = PlayState::EventCall;
  world.steps = {};
  ASSERT_TRUE(run_to(9, 8));
  for (const auto k : {9, 1, 7, 2, 10}) press_key(k);
  frame(9);
  EXPECT_TRUE(has(75));
  EXPECT_EQ(world.steps[5], 10);
  ASSERT_TRUE(run_to(9, 13));
  EXPECT_NE(st(world).symbol_position[1], -10977);  // it swayed
  ASSERT_TRUE(run_to(9, 14));
  EXPECT_GE(st(world).symbol_position[1], 0);
  EXPECT_TRUE(played(1417));
  ASSERT_TRUE(run_to(9, 17));
  frame(9);
  EXPECT_EQ(world.events.border_status, 22);
  world.events.border_status = 1;  // the borders have gone
  run(9);
  EXPECT_EQ(world.play_state, PlayState::Gameplay);
  EXPECT_EQ(st(world).symbol_position, (std::array<std::int32_t, 3>{-404684, 0, 93388}));
  EXPECT_EQ(st(world).symbol_rotation, 0x144FC00u);
}

TEST_F(Map1S01Scene, TheCursorMovesByStickOrPadWithinItsLimitsAndSnapsToAKey) {
  ASSERT_TRUE(run_to(9, 8));
  frame(9, 0, ctl::RIGHT);
  EXPECT_EQ(st(world).cursor[0], 45 * 16384 / 75);
  frame(9, 0, ctl::LEFT | ctl::RIGHT);
  EXPECT_EQ(st(world).cursor[0], 45 * 16384 / 75);
  for (int n = 0; n < 400; ++n) frame(9, 0, ctl::UP | ctl::LEFT);
  EXPECT_EQ(st(world).cursor, (std::array<std::int32_t, 2>{-364544, -290816}));
  for (int n = 0; n < 400; ++n) frame(9, 0, ctl::DOWN | ctl::RIGHT);
  EXPECT_EQ(st(world).cursor, (std::array<std::int32_t, 2>{348160, 344064}));
  world.pads[0].left_x = -1.0f;  // the stick past its middle wins over the pad
  frame(9, 0, ctl::RIGHT);
  EXPECT_EQ(st(world).cursor[0], 348160 + (-128 + 64) * 16384 / 75);
  world.pads[0].left_x = 0;
  st(world).cursor = {50 * 4096, 20 * 4096};
  const auto play_time = world.save.play_time;
  frame(9, ENTER);
  EXPECT_GT(world.save.play_time, play_time);
  EXPECT_EQ(st(world).cursor, (std::array<std::int32_t, 2>{48 * 4096, 20 * 4096}));  // key 9's x, the same y
  EXPECT_EQ(world.steps[6], 3);
  frame(9, game::testing::CANCEL);  // inside a key's wait nothing is read
  EXPECT_EQ(world.steps[5], 8);
}

TEST_F(Map1S01Scene, LeavingTheKeyboardOrSayingNoEndsWithoutTheSymbol) {
  ASSERT_TRUE(run_to(9, 8));
  frame(9, game::testing::CANCEL);
  EXPECT_EQ(world.steps[5], 9);
  run(9);
  EXPECT_TRUE(visited(19) && visited(20));
  EXPECT_FALSE(has(75));
  EXPECT_EQ(world.play_state, PlayState::Gameplay);
  world.play_state = PlayState::EventCall;
  ASSERT_TRUE(run_to(9, 4));
  frame(9);
  answer(9, 2);
  EXPECT_EQ(world.steps[5], 21);
  run(9);
  EXPECT_EQ(world.play_state, PlayState::Gameplay);
}

TEST_F(Map1S01Scene, ASkipDuringTheFallLaysTheSymbolOnTheFloor) {
  world.save.set_story_flag(75);
  for (const std::int32_t at : {10, 13, 18}) {
    world.play_state = PlayState::EventCall;
    world.steps = {};
    world.steps[5] = 9;
    symbol_hangs(st(world));
    for (int n = 0; n < 3000 && world.steps[5] != at; ++n) {
      frame(9);
      if (world.events.border_status == 22) world.events.border_status = 1;  // the borders have gone
    }
    ASSERT_EQ(world.steps[5], at) << dump();
    quick_fades = false;
    frame(9, SKIP);
    quick_fades = true;
    EXPECT_EQ(world.steps[5], 17) << at;
    EXPECT_EQ(world.fade.status, 4);
    EXPECT_EQ(st(world).symbol_position, (std::array<std::int32_t, 3>{-404684, 0, 93388}));
    frame(9);
    EXPECT_EQ(world.events.border_status, 22);
    world.events.border_status = 1;  // the borders have gone
    run(9);
    EXPECT_EQ(world.play_state, PlayState::Gameplay);
  }
}

TEST_F(Map1S01Scene, TheSymbolsSceneSkipsOnlyFromStep10To18) {
  world.save.set_story_flag(75);
  for (const std::int32_t at : {9, 10, 18, 19}) {
    world.play_state = PlayState::EventCall;
    world.steps = {};
    world.steps[5] = at;
    world.fade.status = 0;
    quick_fades = false;
    frame(9, SKIP);
    quick_fades = true;
    const bool skipped = at >= 10 && at <= 18;
    EXPECT_EQ(world.steps[5] == 17, skipped) << at;
    EXPECT_EQ(world.fade.status == 4, skipped) << at;
  }
}

// One call of the keyboard's script at `step` with the step's time `dt`.
struct Symbol : Map1S01Scene {
  void call_at(std::int32_t step, std::int32_t dt) {
    world.play_state = PlayState::EventCall;
    world.steps = {};
    world.steps[5] = step;
    world.clock.delta_time = world.clock.delta_time_uncapped = dt;
    world.sound.requests.recorded.clear();
    pad(0);
    keyboard(world, io);
  }
  std::int32_t sine(std::int32_t i) const { return maths::sine_entry(world.data->tables.sine, i); }
};

// The symbol scene's waits move on once their timer exceeds 6144 (step 11),
// 2048 (step 12), 4096 (step 14) and 8192 (step 15); a key's waits at the
// keyboard once it exceeds 1228 (sub-steps 1 and 5) or 819 (sub-step 3).
TEST_F(Symbol, TheScenesAndTheKeysWaitsPassTheirTimes) {
  struct Wait {
    std::int32_t step, sub, n;
  };
  const Wait waits[] = {{11, 0, 6144}, {12, 0, 2048}, {14, 0, 4096}, {15, 0, 8192},
                        {8, 1, 1228},  {8, 3, 819},   {8, 5, 1228}};
  for (const Wait& w : waits) {
    for (const std::int32_t d : {-1, 0, 1}) {
      world.play_state = PlayState::EventCall;
      world.steps = {};
      world.steps[5] = w.step;
      world.steps[6] = w.sub;
      world.steps[9] = w.n + d - 68;
      world.clock.delta_time = world.clock.delta_time_uncapped = 68;
      pad(0);
      keyboard(world, io);
      if (w.sub == 0) {
        EXPECT_EQ(world.steps[5], d > 0 ? w.step + 1 : w.step) << w.step << " at " << w.n + d;
      } else {
        EXPECT_EQ(world.steps[6], d > 0 ? w.sub + 1 : w.sub) << "sub " << w.sub << " at " << w.n + d;
      }
    }
  }
}

TEST_F(Symbol, TheSwayTurnsItsPhaseBy227ASecondInItsLowWord) {
  struct Case {
    std::int32_t dt;
    std::uint32_t before, after;
  };
  // A whole second turns the phase by exactly 227; a tick's 68 by 3; the
  // phase wraps in the low word and the high word is kept.
  const Case cases[] = {{4096, 0x0144'0000, 0x0144'00E3}, {68, 0x0144'0000, 0x0144'0003}, {0, 0x0144'0010, 0x0144'0010},
                        {4096, 0x0144'FFF0, 0x0144'00D3}, {8192, 0, 454}};
  for (const Case& c : cases) {
    st(world).symbol_rotation = c.before;
    call_at(12, c.dt);
    const State& s = st(world);
    EXPECT_EQ(s.symbol_rotation, c.after) << c.dt << " " << c.before;
    const auto phase = static_cast<std::int32_t>(c.after & 0xFFFF);
    EXPECT_EQ(s.symbol_position[1], -10486 + ((sine(phase + 1024) * -491) >> 12)) << c.dt;
    EXPECT_EQ(s.symbol_position[2], 97198 + ((sine(phase) * -491) >> 12)) << c.dt;
  }
}

TEST_F(Symbol, TheFallSpeedsUpByGravityAndLandsOnceItsHeightReachesZero) {
  struct Case {
    std::int32_t dt, gravity, speed, y;
    std::int32_t speed_after, y_after, z_drop, phase_after;
    bool landed;
  };
  // A whole second moves it by its new speed; it lands at a height of 0 or more.
  const Case cases[] = {
      {4096, 0, 10, -11, 10, -1, 2048, 3072, false},  // just short of the floor
      {4096, 0, 10, -10, 10, 0, 2048, 3072, true},    // on it
      {4096, 0, 10, -9, 10, 1, 2048, 3072, true},     // past it
      {4096, 5, 5, -100, 10, -90, 2048, 3072, false}, // gravity first, then the move
      {69, 0, 4096, -1000, 4096, -931, 35, 51, false},  // an odd step: the larger half off z
      {68, 300, 0, -5000, 300, -4996, 34, 51, false},
  };
  for (const Case& c : cases) {
    State& s = st(world);
    s.fall_speed = c.speed;
    s.symbol_position = {0, c.y, 50000};
    s.symbol_rotation = 0x0144'0000;
    world.clock.gravity = c.gravity;
    call_at(13, c.dt);
    EXPECT_EQ(s.fall_speed, c.speed_after) << c.y;
    EXPECT_EQ(s.symbol_position[1], c.y_after) << c.y;
    EXPECT_EQ(s.symbol_position[2], 50000 - c.z_drop) << c.y;
    EXPECT_EQ(s.symbol_rotation, 0x0144'0000u + static_cast<std::uint32_t>(c.phase_after)) << c.y;
    const auto& heard = world.sound.requests.recorded;
    EXPECT_EQ(std::count(heard.begin(), heard.end(), 1417), c.landed ? 1 : 0) << c.y;
    EXPECT_EQ(world.steps[5], c.landed ? 14 : 13) << c.y;
  }
}

// The locker scene over a synthetic track of 140 frames with "HERO" and "CAT".
struct Locker : Map1S01Scene {
  Locker() { game::testing::write_track(root / "data", "cutscenes/LOCKER", game::testing::track({"HERO", "CAT"}, 140)); }
  void borders_in() {
    if (world.events.border_status == 18) world.events.border_status = 21;
  }
  void call(input::Buttons pressed = 0) {
    frame(13, pressed);
    borders_in();
  }
  int play() {
    int n = 0;
    for (; n < 4000 && world.play_state == PlayState::EventCall; ++n) call(n % 2 ? ENTER : 0);
    return n;
  }
};

TEST_F(Locker, TheTrackRunsTheCatOutAndSetsThePlayerBack) {
  world.held.weapon = 3;
  world.corve.angles[1] = 1024;
  std::vector<std::int32_t> times;
  for (int n = 0; n < 4000 && world.play_state == PlayState::EventCall; ++n) {
    const bool in_message = world.steps[5] == 12;
    call(n % 2 ? ENTER : 0);
    if (in_message) { EXPECT_GE(st(world).part.timer, 0x31000); }  // it jumps there at once
    if (world.steps[5] >= 8 && world.steps[5] <= 13 && !world.chars.slots.empty()) {
      EXPECT_EQ(world.chars.slots[0].kind, CAT);
    }
    times.push_back(st(world).part.timer);
  }
  EXPECT_EQ(world.play_state, PlayState::Gameplay) << dump();
  EXPECT_TRUE(has(76) && has(77));
  EXPECT_EQ(st(world).part.timer, -1);
  EXPECT_EQ(world.chars.slots[0].kind, 0);  // the cat removed
  EXPECT_EQ(world.held.weapon, 3);  // the weapon back
  EXPECT_EQ(world.held.hidden, 0);
  for (const std::uint16_t s : {1437, 1436, 1448, 1449, 1446, 1364}) EXPECT_TRUE(played(s)) << s;
  EXPECT_TRUE(std::is_sorted(times.begin(), times.end() - 1));  // the track time only grows
  EXPECT_EQ(times[times.size() - 2], 0x79000);
}

// While the cat's message is up the track time runs 20 times the step's time,
// raised to 0x31000 when below it and held at 0x79000.
TEST_F(Locker, TheMessagesTrackTimeIsRaisedTo0x31000AndHeldAt0x79000) {
  struct Row {
    std::int32_t reaches, after;
  };
  const Row rows[] = {{0x20000, 0x31000},     {0x31000 - 1, 0x31000}, {0x31000, 0x31000},     {0x31000 + 1, 0x31001},
                      {0x79000 - 1, 0x78FFF}, {0x79000, 0x79000},     {0x79000 + 1, 0x79000}};
  for (const Row& r : rows) {
    world.play_state = PlayState::EventCall;
    world.steps = {};
    world.steps[5] = 12;
    rate(68);
    st(world).part.timer = r.reaches - 20 * 68;
    frame(13);
    EXPECT_EQ(st(world).part.timer, r.after) << std::hex << r.reaches;
  }
}

// Steps 9, 11 and 13 run the track time at 18, 21 and 20 frames a second
// (0x12000, 0x15000, 0x14000 of the step's time), raised to their first
// frame when below it and held at their last, where the next step begins.
TEST_F(Locker, TheTrackRunsAtEachStepsRateBetweenItsFrames) {
  struct Row {
    std::int32_t step, from, after, next;
  };
  // A step of 68: 1224, 1428 and 1360 a call.
  const Row rows[] = {
      {9, 0x18000, 0x18000 + 1224, 9},         {9, 0x21000 - 1225, 0x21000 - 1, 9},
      {9, 0x21000 - 1224, 0x21000, 10},        {9, 0x8000, 0x10000, 9},
      {9, 0x10000 - 1225, 0x10000, 9},         {9, 0x10000 - 1223, 0x10001, 9},
      {11, 0x24000, 0x24000 + 1428, 11},       {11, 0x30000 - 1428, 0x30000, 12},
      {11, 0x22000 - 1429, 0x22000, 11},       {11, 0x22000 - 1427, 0x22001, 11},
      {13, 0x20000, 0x31000, 13},              {13, 0x31000 - 1361, 0x31000, 13},
      {13, 0x31000 - 1359, 0x31001, 13},       {13, 0x50000, 0x50000 + 1360, 13},
      {13, 0x79000 - 1361, 0x79000 - 1, 13},   {13, 0x79000 - 1360, 0x79000, 14},
  };
  for (const Row& r : rows) {
    world.play_state = PlayState::EventCall;
    world.steps = {};
    world.steps[5] = r.step;
    rate(68);
    st(world).part.timer = r.from;
    frame(13);
    EXPECT_EQ(st(world).part.timer, r.after) << r.step << " " << std::hex << r.from;
    EXPECT_EQ(world.steps[5], r.next) << r.step << " " << std::hex << r.from;
  }
}

// As the cat goes (step 8) the controller vibrates by step 18's run at
// strength 96.
TEST_F(Locker, TheCatsGoingVibratesAt96) {
  data->tables.vibration_steps.assign(20, data::VibrationStep{});
  data->tables.vibration_steps[18].length = 100;
  world.vibration.initialised = true;
  world.play_state = PlayState::EventCall;
  world.steps = {};
  world.steps[5] = 8;
  st(world).part.timer = 0x10000;
  frame(13);
  ASSERT_FALSE(world.vibration.runs.empty());
  const auto newest = std::max_element(world.vibration.runs.begin(), world.vibration.runs.end(),
                                       [](const auto& a, const auto& b) { return a.number < b.number; });
  EXPECT_EQ(newest->strength, 96);
  EXPECT_EQ(newest->pattern, 18);
}

TEST_F(Locker, TheStepBackIs4505UnitsAgainstTheHeading) {
  // The track's last place of "HERO": x 4 a frame from 0, at frame 0x79.
  struct Case {
    std::int16_t heading;
    std::int32_t dx, dz;
  };
  const Case cases[] = {{0, 0, -4505}, {1024, -4505, 0}};
  for (const Case& c : cases) {
    world.play_state = PlayState::EventCall;
    world.steps = {};
    world.steps[5] = 21;
    world.corve.x = world.corve.z = 0;
    world.corve.angles[1] = c.heading;
    st(world).part.timer = 0x79000;
    frame(13);
    const auto sines = world.data->tables.sine;
    const std::int32_t ix = c.heading + 2048, iz = c.heading + 3072;
    EXPECT_EQ(world.corve.x, (maths::sine_entry(sines, ix) * 4505) >> 12) << c.heading;
    EXPECT_EQ(world.corve.z, (maths::sine_entry(sines, iz) * 4505) >> 12) << c.heading;
  }
}

TEST_F(Locker, ASkipBeforeTheWeaponWentKeepsItAndLaterGivesItBack) {
  for (const std::int32_t at : {1, 3, 4, 7, 19}) {
    world.play_state = PlayState::EventCall;
    world.steps = {};
    world.save.story_flags.clear();
    world.held.weapon = 3;
    world.held.hidden = 0;
    world.corve.put_aside_weapon = 255;
    world.corve.speed = at == 1 ? 100 : 0;  // step 1 waits while the player still moves
    for (int n = 0; n < 4000 && world.steps[5] < at && world.play_state == PlayState::EventCall; ++n) {
      call(n % 2 ? ENTER : 0);
    }
    ASSERT_EQ(world.steps[5], at) << dump();
    call(SKIP);
    EXPECT_EQ(world.steps[5], 20);
    EXPECT_EQ(st(world).skipped_early, at <= 4 ? 1 : 0);
    play();
    EXPECT_TRUE(has(76) && has(77)) << at;
    EXPECT_EQ(world.held.weapon, 3) << at;
  }
}

TEST_F(Locker, TheDoorFollowsTheTrackTime) {
  world.save.set_story_flag(76);
  struct Case {
    std::int32_t t;
    std::int16_t angle;
  };
  const Case cases[] = {{0x10000, -478}, {0x11000, -478 - 46}, {0x12000, -570}, {0x30000, -570}};
  for (const Case c : cases) {
    st(world).part.timer = c.t;
    locker_scene_follows_track(world);
    EXPECT_EQ(static_cast<std::int16_t>(st(world).door_angle), c.angle) << c.t;
  }
}

TEST_F(Locker, SpawningTheCatGoesOnTwiceOnceTheTimerIsFull) {
  world.steps[5] = 6;
  st(world).part.timer = 0x8000;
  spawn_cat(world, io);
  EXPECT_EQ(world.steps[5], 8);
  EXPECT_EQ(world.chars.slots[0].kind, CAT);
  world.steps[5] = 6;
  st(world).part.timer = 0;
  spawn_cat(world, io);
  EXPECT_EQ(world.steps[5], 7);
}

TEST_F(Locker, ATrackWithoutItsCharactersPutsThemAtTheOrigin) {
  game::testing::write_track(root / "data", "cutscenes/LOCKER", game::testing::track({"NOBODY"}, 140));
  world.corve.x = 777;
  for (int n = 0; n < 4000 && world.steps[5] < 5; ++n) call();
  EXPECT_EQ(world.corve.x, 0);
  EXPECT_EQ(world.corve.z, 0);
}

TEST_F(Locker, ARecordThatNeverComesHoldsTheSceneUntilASkip) {
  engine::loads::Loads never{root / "data", 0};  // a loader whose threads are gone
  StepIo held_io{elapsed, never, canvas, textures, game::testing::Host::frame, settings, saves, nullptr};
  for (int n = 0; n < 200; ++n) {
    pad(0);
    locker_scene(world, held_io);
  }
  EXPECT_EQ(world.steps[5], 2);
  EXPECT_TRUE(st(world).part.requested.has_value());
  pad(SKIP);
  locker_scene(world, held_io);
  EXPECT_EQ(world.steps[5], 20);
  EXPECT_EQ(st(world).skipped_early, 1);
}

}  // namespace
}  // namespace game::maps::places::map1_s01
