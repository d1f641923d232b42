// The town's west end, its scenes call by call: the walk-in and its skip,
// the hum started three times into a white fade, and the light in the sky
// on a synthetic UFO2 (its own wait for loads, its one voice line, the
// light's drift and bob, its end with item 88).
#include <gtest/gtest.h>

#include "game/src/chars.hpp"
#include "game/src/effects.hpp"
#include "game/src/items/inventory.hpp"
#include "game/src/maps/places/map4_s05.hpp"
#include "game/tests/maps/places/scenes.hpp"
#include "game/tests/maps/places/tracks.hpp"

namespace game::maps::places::map4_s05 {
namespace {

using game::testing::ENTER;
using game::testing::SKIP;

constexpr std::uint32_t WALK_IN = 3, HUM_SCENE = 4, LIGHT = 5;

struct Map4S05Scene : ::testing::Test, game::testing::SceneRun {
  Map4S05Scene() : SceneRun(MODULE, {}) {
    world.events.running = 0;
    game::testing::write_track(root / "data", "cutscenes/UFO2", game::testing::track({"HERO"}, 1000));
  }
  void tick(std::uint32_t script, input::Buttons pressed = 0) {
    ++world.clock.ticks;
    frame(script, pressed);
  }
  int run_out(std::uint32_t script, int most = 6000) {
    int n = 0;
    for (; n < most && world.play_state == PlayState::EventCall; ++n) tick(script, n % 2 ? ENTER : 0);
    return n;
  }
  std::int32_t held(std::uint8_t item) const {
    std::int32_t n = 0;
    for (const auto& slot : world.save.items) n += slot.item == item ? slot.count : 0;
    return n;
  }
};

TEST_F(Map4S05Scene, TheWalkInMeetsTheCreatureAndSaves) {
  int n = 0;
  for (; n < 3000 && world.play_state == PlayState::EventCall; ++n) {
    // The player's own update turns and walks him; here the last walk's
    // point is reached at once.
    if (world.steps[5] == 6) {
      world.corve.x = world.events.walk[0].x;
      world.corve.z = world.events.walk[0].z;
      world.corve.angles[1] = 0xb00;
    }
    tick(WALK_IN, n % 2 ? ENTER : 0);
  }
  ASSERT_EQ(world.play_state, PlayState::Gameplay) << dump();
  for (const std::int32_t s : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}) EXPECT_TRUE(visited(s)) << s << dump();
  EXPECT_TRUE(has(348));
  EXPECT_TRUE(has(349));
  EXPECT_EQ(count(1574), 1u);
  ASSERT_FALSE(world.chars.slots.empty());
  EXPECT_EQ(world.chars.slots[0].state_step, 2);
  EXPECT_EQ(world.chars.slots[0].position, (std::array<std::int32_t, 3>{-468992, 12288, 442368}));
  EXPECT_EQ(world.corve.angles[1], 1024);
  EXPECT_EQ(world.events.border_status, 22);
  EXPECT_NE(world.save_list.for_continuing(), nullptr);
}

TEST_F(Map4S05Scene, TheWalkInSetsItsWalkAndItsViews) {
  tick(WALK_IN);
  EXPECT_EQ(world.steps[5], 1);
  ASSERT_GE(world.events.walk.size(), 5u);
  EXPECT_EQ(world.events.walk[0], (events::WalkPoint{-473088, 18432, 450560}));
  EXPECT_EQ(world.events.walk[4], (events::WalkPoint{-475463, 18432, 453427}));
  EXPECT_EQ(world.events.walk_heading, 0xfc00);
  EXPECT_EQ(world.camera.goal, (std::array<std::int32_t, 3>{-422993, 8273, 428441}));
  EXPECT_EQ(world.events.border_status, 20);
  world.steps = {};
  world.steps[5] = 3;
  world.corve.x = -480000;
  world.corve.y = 8000;
  world.corve.z = 450000;
  tick(WALK_IN);
  EXPECT_EQ(world.camera.goal, (std::array<std::int32_t, 3>{-480000 + 16384, -4587, 463175}));
  EXPECT_EQ(world.camera.look, (std::array<std::int32_t, 3>{-480000, 8000 - 6144, 450000}));
  EXPECT_EQ(world.camera.flags & 0x8Fu, 0x07u);
  EXPECT_EQ(world.camera.cut_key.tag, 3);
  EXPECT_EQ(world.camera.cut_key.name, "beside Corve");
  world.steps = {};
  world.steps[5] = 5;
  tick(WALK_IN);
  EXPECT_EQ(world.events.walk[0], (events::WalkPoint{-491520, 8000, 446464}));
  EXPECT_EQ(world.events.walk_heading, 0xfb00);
}

TEST_F(Map4S05Scene, ASkipOfTheWalkInPlacesBothAndEndsInTheSameCall) {
  tick(WALK_IN);
  tick(WALK_IN, SKIP);
  EXPECT_EQ(world.play_state, PlayState::Gameplay);
  EXPECT_TRUE(has(348));
  EXPECT_TRUE(has(349));
  EXPECT_EQ(world.corve.x, -491520);
  EXPECT_EQ(world.corve.z, 446464);
  EXPECT_EQ(world.corve.angles[1], 1024);
  EXPECT_EQ(world.chars.slots.at(0).position, (std::array<std::int32_t, 3>{-468992, 8192, 442368}));
  EXPECT_EQ(world.chars.slots.at(0).state_step, 2);
  EXPECT_EQ(world.camera.flags & 0x1Fu, 0x1Cu & ~0x03u);
}

TEST_F(Map4S05Scene, TheHumStartsThreeTimesEachFromNearSilenceToFull) {
  world.corve.speed = 0;
  std::vector<int> starts;  // the calls that started the hum
  std::int32_t loudest_before_start = 0;
  int n = 0;
  for (; n < 2000 && world.play_state == PlayState::EventCall; ++n) {
    const auto before = count(HUM);
    const std::int32_t level = st(world).hum_level;
    if ((world.fade.status & 7) == 3) world.fade.status = 13;  // the white fade ends at once
    tick(HUM_SCENE);
    if (count(HUM) != before && world.steps[5] >= 3) {
      starts.push_back(n);
      loudest_before_start = std::max(loudest_before_start, level);
    }
  }
  ASSERT_EQ(world.play_state, PlayState::Gameplay) << dump();
  EXPECT_TRUE(has(351));
  EXPECT_TRUE(has(352));
  EXPECT_EQ(st(world).hum_starts, 3);
  ASSERT_EQ(starts.size(), 3u);
  // 4096 at 90 a call (2 x 136 / 3): 46 calls from start to full, the next
  // call starts it again.
  EXPECT_EQ(starts[1] - starts[0], 46);
  EXPECT_EQ(starts[2] - starts[1], 46);
  EXPECT_EQ(st(world).hum_level, 4096);
  EXPECT_EQ(world.fade.speed, 819);
}

TEST_F(Map4S05Scene, TheHumsLevelAndAttenuation) {
  world.corve.speed = 0;
  tick(HUM_SCENE);  // step 0 and 1: the hum begun
  EXPECT_EQ(st(world).hum_starts, 1);
  EXPECT_EQ(st(world).hum_level, 90);
  tick(HUM_SCENE);  // step 2: begun again from nothing
  EXPECT_EQ(st(world).hum_starts, 1);
  EXPECT_EQ(st(world).hum_level, 90);
  EXPECT_EQ(world.corve.control_state, 52);
  EXPECT_EQ(world.effects.systems, 0);
  EXPECT_EQ(world.camera.goal, (std::array<std::int32_t, 3>{-484229, 5980, 432824}));
  ASSERT_FALSE(world.chars.slots.empty());
  EXPECT_EQ(world.chars.slots[0].rotation[1], 2048);
  EXPECT_EQ(world.corve.x, -491520);
}

TEST_F(Map4S05Scene, TheLightInTheSkyWaitsForItsOwnLoadsAndGivesItem88) {
  world.corve.speed = 0;
  world.held.weapon = 2;
  tick(LIGHT);
  EXPECT_EQ(asked, (std::vector<std::string>{"pictures3d/shine", "cutscenes/UFO2"})) << dump();
  EXPECT_EQ(world.track.time, -1);
  EXPECT_EQ(count(LIGHT_SOUND), 1u);
  EXPECT_FALSE(world.track.track);
  // Step 2 polls the chunks and the queue itself; no resume is asked.
  for (int i = 0; i < 20 && world.steps[5] < 4; ++i) tick(LIGHT);
  ASSERT_TRUE(world.track.track);
  EXPECT_EQ(world.held.weapon, -1);
  EXPECT_EQ(st(world).light_x, 634880);
  std::vector<std::uint16_t> voices;
  std::int32_t low = 0, high = -1000000;
  bool drift_only = true;
  int n = 0;
  for (; n < 6000 && world.play_state == PlayState::EventCall; ++n) {
    const auto before = sounds.size();
    const std::int32_t y = st(world).light_y;
    tick(LIGHT, n % 2 ? ENTER : 0);
    for (auto i = before; i < sounds.size(); ++i) {
      if (world.steps[5] <= 6 && sounds[i] != LIGHT_SOUND) voices.push_back(sounds[i]);
    }
    if (world.steps[5] == 9) {
      if (world.steps[8] > 2048 && world.steps[8] <= 6144 && st(world).light_y != y) drift_only = false;
      low = std::min(low, st(world).light_y);
      high = std::max(high, st(world).light_y);
    }
  }
  ASSERT_EQ(world.play_state, PlayState::Gameplay) << dump();
  EXPECT_EQ(voices, (std::vector<std::uint16_t>{4471, 19}));  // its line, stopped at the close
  EXPECT_TRUE(drift_only);
  EXPECT_LT(low, -71680);
  EXPECT_GE(high, -59391);
  EXPECT_LT(st(world).light_x, 634880);
  EXPECT_TRUE(has(457));
  EXPECT_EQ(held(88), 1);
  EXPECT_EQ(world.held.weapon, 2);
  EXPECT_EQ(world.track.time, -1);
  EXPECT_EQ(world.events.border_status, 22);
  EXPECT_EQ(world.camera.flags & 0x1Fu, 0x1Cu);
}

TEST_F(Map4S05Scene, TheLightsSayAsksOneVoiceThenSoundZero) {
  // Three pages: a text without its end goes on on the next message.
  map().messages[15] = game::testing::message("One");
  map().messages[16] = game::testing::message("Two");
  map().messages[17] = game::testing::message("Three~E");
  world.steps[5] = 5;
  world.track.voice = 0;
  for (int i = 0; i < 40 && world.steps[5] == 5; ++i) tick(LIGHT, i % 2 ? ENTER : 0);
  std::vector<std::uint16_t> said;
  for (const auto s : sounds) {
    if (s != LIGHT_SOUND) said.push_back(s);
  }
  // Each page's line, stopped at its page's turn and at the close.
  EXPECT_EQ(said, (std::vector<std::uint16_t>{4471, 19, 0, 19, 0, 19})) << dump();
}

TEST_F(Map4S05Scene, TheLightsSoundRisesWhileSeenAndFallsAfter) {
  State& s = st(world);
  struct Case {
    std::int32_t step, before, after;
  };
  // 136 a call: up by 34 in steps 1 to 9, down by 68 after.
  const Case cases[] = {{1, 0, 34}, {9, 4070, 4080}, {10, 50, 0}, {11, 100, 32}};
  for (const Case& c : cases) {
    world.steps = {};
    world.steps[5] = c.step;
    world.steps[9] = 0;
    s.ufo_level = c.before;
    tick(LIGHT);
    EXPECT_EQ(s.ufo_level, c.after) << c.step;
  }
  EXPECT_EQ(s.wobble, 4 * 136);
}

// One call of the light's step 9 with its counter reaching `counter`.
struct Drift : Map4S05Scene {
  void call(std::int32_t counter, std::int32_t dt = 136) {
    world.play_state = PlayState::EventCall;
    world.steps = {};
    world.steps[5] = 9;
    world.steps[8] = counter - dt;
    world.clock.delta_time = dt;
    pad(0);
    event(world, io, LIGHT);
  }
};

TEST_F(Drift, TheLightDriftsPast2048BobsPast6144AndMovesOnPast24576) {
  struct Case {
    std::int32_t counter;
    bool drifts, bobs;
    std::int32_t step;
  };
  const Case cases[] = {{2048, false, false, 9}, {2049, true, false, 9},  {6144, true, false, 9},
                        {6145, true, true, 9},   {24576, true, true, 9}, {24577, true, true, 10}};
  for (const Case& c : cases) {
    State& s = st(world);
    s.light_x = 634880;
    s.light_y = -65536;
    s.light_rising = 0;
    call(c.counter);
    EXPECT_EQ(s.light_x, c.drifts ? 634880 - ((5 * 136) >> 1) : 634880) << c.counter;
    EXPECT_EQ(s.light_y, c.bobs ? -65536 + ((7 * 136) >> 1) : -65536) << c.counter;
    EXPECT_EQ(world.steps[5], c.step) << c.counter;
  }
}

TEST_F(Drift, TheBobTurnsBelowMinus71680AndFromMinus59391) {
  struct Case {
    std::uint8_t rising;
    std::int32_t y_after;
    std::uint8_t rising_after;
  };
  // 476 a step of 136: falling it turns once below -71680, rising once at
  // -59391 or more.
  const Case cases[] = {{1, -71679, 1}, {1, -71680, 1}, {1, -71681, 0},
                        {0, -59392, 0}, {0, -59391, 1}, {0, -59390, 1}};
  for (const Case& c : cases) {
    State& s = st(world);
    s.light_rising = c.rising;
    s.light_y = c.y_after + (c.rising == 1 ? 476 : -476);
    call(10000);
    EXPECT_EQ(s.light_y, c.y_after) << int{c.rising};
    EXPECT_EQ(s.light_rising, c.rising_after) << int{c.rising} << " " << c.y_after;
  }
}

TEST_F(Drift, TheLightsSceneEndsAfterStep10) {
  for (const std::int32_t at : {10, 11}) {
    world.play_state = PlayState::EventCall;
    world.steps = {};
    world.steps[5] = at;
    world.clock.delta_time = world.clock.delta_time_uncapped = 68;
    pad(0);
    event(world, io, LIGHT);
    EXPECT_EQ(world.play_state == PlayState::Gameplay, at > 10) << at;
  }
}

// The west end's timed waits move on once their timer has passed their time:
// the walk-in's steps 2, 5, 7 and 11, the hum's 1, 3 and 5, the light's 1, 8
// and 10; the walk-in's step 10 opens its wait with its own call's time.
TEST_F(Map4S05Scene, TheWestEndsWaitsPassTheirTimes) {
  const Wait waits[] = {{WALK_IN, 2, 7372},    {WALK_IN, 5, 3276},    {WALK_IN, 7, 819},  {WALK_IN, 11, 6144},
                        {HUM_SCENE, 1, 4096},  {HUM_SCENE, 3, 14336}, {HUM_SCENE, 5, 8192}, {LIGHT, 1, 4096},
                        {LIGHT, 8, 10240},     {LIGHT, 10, 10240}};
  world.corve.speed = 100;  // the stand-still waits end early for a player standing still
  for (const Wait& w : waits) EXPECT_EQ(wait_misses(w), "");
  EXPECT_EQ(opening_misses({WALK_IN, 10, 6144}), "");
}

}  // namespace
}  // namespace game::maps::places::map4_s05
