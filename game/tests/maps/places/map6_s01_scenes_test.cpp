// The boat's events call by call: the notice, the locked door and the
// pickups; the scene in which Vessa has not come back (its waits, voices and
// skip); the meeting on a synthetic SIP (its cast, one voice counter, the
// messages that stay up across two steps, the skip window and the removal
// at step 54); the lights over the boat on a synthetic UFO4 (the hum, the
// ring, the end's item and flag).
#include <numeric>

#include <gtest/gtest.h>

#include "game/src/chars.hpp"
#include "game/src/chars/cast.hpp"
#include "game/src/effects.hpp"
#include "game/src/maps/places/map6_s01.hpp"
#include "game/tests/maps/places/scenes.hpp"
#include "game/tests/maps/places/tracks.hpp"

namespace game::maps::places::map6_s01 {
namespace {

using game::testing::ENTER;
using game::testing::SKIP;

constexpr std::uint32_t MEETING = 3, NOT_BACK = 4, LIGHTS = 5;

struct Map6S01Scene : ::testing::Test, game::testing::SceneRun {
  Map6S01Scene() : SceneRun(MODULE, {}) {
    world.events.running = 0;  // an event at a point
    game::testing::write_track(root / "data", "cutscenes/SIP",
                               game::testing::track({"HERO", "VESSA", "QUARRA", "LIGH", "L_IN"}, 200));
    game::testing::write_track(root / "data", "cutscenes/UFO4", game::testing::track({"HERO"}, 60));
  }
  void tick(std::uint32_t script, input::Buttons pressed = 0) {
    ++world.clock.ticks;
    frame(script, pressed);
  }
  // Until the event ends, Enter every other call (or `pressed` on each).
  int run_out(std::uint32_t script, int most = 8000, std::optional<input::Buttons> pressed = std::nullopt) {
    int n = 0;
    for (; n < most && world.play_state == PlayState::EventCall; ++n) {
      tick(script, pressed ? *pressed : n % 2 ? ENTER : 0);
    }
    return n;
  }
  // The meeting begun and its loads in: at step 1.
  void begin_meeting() {
    for (int i = 0; i < 20 && world.steps[5] == 0; ++i) tick(MEETING);
    ASSERT_EQ(world.steps[5], 1) << dump();
  }
  // The voice lines asked for, in order.
  std::vector<std::uint16_t> voices() const {
    std::vector<std::uint16_t> out;
    for (const auto s : sounds) {
      if (s >= 4096 && s <= 5887) out.push_back(s);
    }
    return out;
  }
  std::size_t lights_shown() const {
    std::size_t n = 0;
    for (const auto& slot : world.effects.slots) n += std::holds_alternative<effects::LightPoints>(slot) ? 1 : 0;
    return n;
  }
};

// ---- the short scripts ----

TEST_F(Map6S01Scene, TheNoticeTheLockedDoorAndOtherScripts) {
  run(0);
  ASSERT_FALSE(sounds.empty());
  EXPECT_EQ(sounds.front(), 1334);
  EXPECT_EQ(world.play_state, PlayState::Gameplay);
  world.play_state = PlayState::EventCall;
  world.steps = {};
  sounds.clear();
  run(1);
  EXPECT_FALSE(sounds.empty());
  EXPECT_EQ(world.play_state, PlayState::Gameplay);
  for (const std::uint32_t script : {6u, 200u}) {
    world.play_state = PlayState::EventCall;
    frame(script);
    EXPECT_EQ(world.play_state, PlayState::Gameplay) << script;
  }
}

TEST_F(Map6S01Scene, TheCommonPickupByEventPoint) {
  struct Case {
    std::uint8_t point;
    std::uint8_t running;
    std::int8_t more_ammo, difficulty;
    std::uint8_t item;
    std::int32_t count, flag;
  };
  const Case cases[] = {
      {13, 0, 0, 0, 193, 6, 722},   {13, 0, 1, 0, 193, 12, 722}, {14, 0, 0, 0, 192, 15, 723},
      {14, 0, 0, -1, 192, 30, 723}, {15, 0, 0, 0, 32, 1, 724},   {12, 0, 0, 0, 33, 1, 0},
      {16, 0, 0, 0, 33, 1, 0},      {14, 2, 0, 0, 33, 1, 0},  // an event without a point
  };
  for (const Case& c : cases) {
    world.save.items = {};
    world.save.story_flags.clear();
    world.options.more_ammo = c.more_ammo;
    world.save.difficulty = c.difficulty;
    world.play_state = PlayState::EventCall;
    world.steps = {};
    world.events.running = c.running;
    world.events.point = c.point;
    run(2);
    EXPECT_EQ(held(c.item), c.count) << int{c.point};
    if (c.flag != 0) { EXPECT_TRUE(has(c.flag)) << int{c.point}; }
  }
}

// ---- Vessa has not come back (script 4) ----

TEST_F(Map6S01Scene, VessaNotBackPlaysThroughItsWaitsAndVoicesAndSetsItsFlags) {
  world.corve.speed = 300;
  st(world).back_voice_line = 2;
  frame(NOT_BACK);
  EXPECT_EQ(world.steps[5], 1);
  EXPECT_EQ(std::tuple(world.corve.x, world.corve.z, world.corve.angles[1]), std::tuple(-85934, 240312, 1024));
  EXPECT_EQ(world.camera.goal, (Point{-76595, -22896, 234373}));
  EXPECT_EQ(world.camera.look, (Point{-79708, -7864, 240107}));
  EXPECT_EQ(world.events.border_status, 20);
  EXPECT_EQ(world.map.light_on & 1, 1);
  EXPECT_EQ(st(world).back_voice_line, 0);
  // 0.8 s of 136 a call: 24 calls pass 3276 (the first call counted too).
  int calls = 1;
  for (; calls < 100 && world.steps[5] == 1; ++calls) tick(NOT_BACK);
  EXPECT_EQ(calls, 25) << dump();
  run_out(NOT_BACK);
  ASSERT_EQ(world.play_state, PlayState::Gameplay) << dump();
  for (const std::int32_t s : {1, 2, 3, 4, 5, 6, 7, 8, 9}) EXPECT_TRUE(visited(s)) << s;
  EXPECT_TRUE(has(426));
  EXPECT_TRUE(has(1026));
  EXPECT_EQ(count(1604), 1u);
  EXPECT_EQ(count(1605), 1u);
  // Messages 84 and 85 of one page each take the first two of the three lines.
  EXPECT_EQ(voices(), (std::vector<std::uint16_t>{4527, 4490}));
  EXPECT_EQ(world.events.border_status, 22);
  EXPECT_EQ(world.camera.flags & 0x1Fu, 0x1Cu);
  EXPECT_EQ(world.camera.projection, static_cast<std::int16_t>(world.camera.normal));
}

TEST_F(Map6S01Scene, VessaNotBacksSkipWindowEndsThroughTheFadeOut) {
  frame(NOT_BACK);
  struct Case {
    std::int32_t at;
    bool skips;
  };
  // Step 9 would end the scene: a skip there would send it back to step 8.
  for (const Case c : {Case{2, false}, Case{3, true}, Case{5, true}, Case{7, true}, Case{9, false}}) {
    world.steps = {};
    world.steps[5] = c.at;
    world.fade.status = fade::IDLE;
    frame(NOT_BACK, SKIP);
    const bool skipped = world.steps[5] == 8 && fade::held(world.fade);
    EXPECT_EQ(skipped, c.skips) << c.at << "\n" << dump();
  }
  world.save.story_flags.clear();
  world.play_state = PlayState::EventCall;
  world.steps = {};
  world.steps[5] = 5;
  frame(NOT_BACK, SKIP);
  ASSERT_EQ(world.steps[5], 8);
  EXPECT_EQ(world.steps[7], 1);  // the fade out begun by the skip
  run_out(NOT_BACK);
  EXPECT_EQ(world.play_state, PlayState::Gameplay);
  EXPECT_TRUE(has(426));
  EXPECT_TRUE(has(1026));
}

// ---- the meeting (script 3) ----

TEST_F(Map6S01Scene, TheMeetingRunsWholeWithOneVoiceCounterAndEndsWithItsFlags) {
  world.held.weapon = 3;
  frame(MEETING);
  EXPECT_EQ(asked.front(), "cutscenes/SIP");
  begin_meeting();
  EXPECT_EQ(world.chars.slots.at(0).kind, VESSA);
  bool quarra_seen = false, hidden_seen = false, player_hidden_seen = false;
  std::int32_t poses_at_4 = 0;
  int n = 0;
  for (; n < 12000 && world.play_state == PlayState::EventCall; ++n) {
    tick(MEETING, n % 2 ? ENTER : 0);
    const std::int32_t s = world.steps[5];
    if (s == 4) poses_at_4 = world.corve.control_state;
    if (s == 20) {
      quarra_seen = world.chars.slots.size() > 1 && world.chars.slots[1].kind == QUARRA &&
                    st(world).quarra_on_track == 1 && has(427);
    }
    if (s == 27) {
      hidden_seen = st(world).objects_hidden == 1 && world.chars.slots.size() > 1 &&
                    world.chars.slots[1].anim.visible == 0;
    }
    if (s == 43) player_hidden_seen = world.corve.shown == 0;
  }
  ASSERT_EQ(world.play_state, PlayState::Gameplay) << dump();
  // The steps a call ends in (the others are gone through at once: a pose,
  // a message closed a call before, an animation already at its end).
  for (const std::int32_t s : {1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 14, 16, 18, 20, 21, 23, 27,
                               31, 33, 34, 36, 39, 43, 45, 47, 49, 50, 51, 52, 53, 54}) {
    EXPECT_TRUE(visited(s)) << s;
  }
  EXPECT_EQ(poses_at_4, 113);
  EXPECT_TRUE(quarra_seen);
  EXPECT_TRUE(hidden_seen);
  EXPECT_TRUE(player_hidden_seen);
  for (const std::int32_t f : {427, 424, 1024}) EXPECT_TRUE(has(f)) << f;
  // One counter across the whole meeting: its lines in order, never again from the first.
  const auto v = voices();
  ASSERT_EQ(v.size(), 15u);  // fifteen messages of one page
  for (std::size_t i = 0; i < v.size(); ++i) EXPECT_EQ(v[i], SAY_VOICES[i]) << i;
  EXPECT_EQ(world.track.voice, 15);
  for (const auto& c : world.chars.slots) EXPECT_EQ(c.kind, 0);
  EXPECT_EQ(st(world).objects_hidden, 0);
  EXPECT_EQ(count(1604), 2u);
  EXPECT_EQ(count(1605), 2u);
  EXPECT_EQ(count(1609), 1u);
  EXPECT_EQ(count(1610), 1u);
  EXPECT_EQ(sounds.back(), 19);
  EXPECT_EQ(world.track.time, -1);
  EXPECT_EQ(world.corve.shown, 1);
  EXPECT_EQ(world.held.weapon, 3);
  EXPECT_EQ(world.held.hidden, 0);
  EXPECT_EQ(world.map.light_on & 1, 1);
  EXPECT_EQ(world.environment.origin_on_bone, 1);
  EXPECT_EQ(world.environment.spot_gain, 4096);
  EXPECT_EQ(world.events.border_status, 22);
}

TEST_F(Map6S01Scene, TheMeetingsCastTakesItsCommandsAfresh) {
  begin_meeting();
  world.chars.slots[0].state_step = 9;
  world.chars.slots[0].npc.words[chars::cast::DONE] = 1;
  world.steps = {};
  world.steps[5] = 2;
  frame(MEETING);
  EXPECT_EQ(world.steps[5], 3);
  EXPECT_EQ(world.chars.slots[0].npc.words[chars::cast::COMMAND], 14);
  EXPECT_EQ(world.chars.slots[0].state_step, 0);
  EXPECT_EQ(world.chars.slots[0].npc.words[chars::cast::DONE], 0);
  EXPECT_EQ(world.corve.control_state, 113);
  // A slot the list does not hold is left alone.
  world.chars.slots.resize(1);
  world.steps = {};
  world.steps[5] = 42;
  frame(MEETING);
  EXPECT_EQ(world.chars.slots.size(), 1u);
  EXPECT_EQ(world.corve.shown, 0);
}

TEST_F(Map6S01Scene, MessagesStayUpAcrossTwoStepsAndThePoseChangesOnTheTimer) {
  begin_meeting();
  struct Case {
    std::int32_t step, n;
    bool reached;  // moves on when the timer reaches n, else once it passes
    std::int32_t pose;
  };
  for (const Case c : {Case{23, 4096, false, 131}, Case{27, 6145, true, 71}, Case{39, 2457, false, 132}}) {
    world.steps = {};
    world.steps[5] = c.step;
    world.steps[9] = c.n - 136;
    tick(MEETING);  // the timer at n
    EXPECT_EQ(world.steps[5], c.reached ? c.step + 1 : c.step) << c.step << "\n" << dump();
    if (!c.reached) tick(MEETING);
    ASSERT_EQ(world.steps[5], c.step + 1) << c.step;
    tick(MEETING);
    EXPECT_EQ(world.steps[5], c.step + 2) << c.step;
    EXPECT_EQ(world.corve.control_state, c.pose) << c.step;
    // The same message is still read: closing it moves on.
    for (int i = 0; i < 6 && world.steps[5] == c.step + 2; ++i) tick(MEETING, i % 2 ? ENTER : 0);
    EXPECT_EQ(world.steps[5], c.step + 3) << c.step;
  }
}

TEST_F(Map6S01Scene, TheMeetingsTrackStretchesClampOrMoveOn) {
  begin_meeting();
  struct Case {
    std::int32_t step, time, next_step, next_time;
  };
  const std::int32_t ten = 10 * 136, six = 6 * 136, slow = (19 * 136) >> 1;
  const Case cases[] = {
      {4, -1, 4, 0},                           // a negative time starts from 0
      {4, 0x15000 - 100, 5, 0x15000},          // passes, held, moves on
      {4, 0x15000 - slow, 4, 0x15000},         // reaches only
      {18, 0x100, 18, 0x19000},                // below its start it jumps there
      {18, 0x22000 - 100, 19, 0x22000},
      {31, 0x3c000 - six, 31, 0x3c000},
      {34, 0x61000 - 1, 35, 0x61000},
      {37, 0x79000 - 10, 37, 0x79000},         // only held
      {50, 0x9e000, 50, 0x9e000 + ten},
  };
  for (const Case& c : cases) {
    world.steps = {};
    world.steps[5] = c.step;
    world.track.time = c.time;
    world.corve.lower_anim.keyframe = 5;  // the player's animation not at its end
    tick(MEETING);
    EXPECT_EQ(world.steps[5], c.next_step) << c.step << " from " << c.time;
    EXPECT_EQ(world.track.time, c.next_time) << c.step << " from " << c.time;
  }
}

TEST_F(Map6S01Scene, TheMeetingsSkipWindowAndBothRemovedAtStep54) {
  begin_meeting();
  struct Case {
    std::int32_t at;
    bool skips;
  };
  for (const Case c : {Case{2, false}, Case{3, true}, Case{30, true}, Case{51, true}, Case{52, false}}) {
    world.steps = {};
    world.steps[5] = c.at;
    world.track.time = 0x20000;
    world.fade.status = fade::IDLE;
    frame(MEETING, SKIP);
    EXPECT_EQ(world.steps[5] == 53 && fade::held(world.fade), c.skips) << c.at << "\n" << dump();
  }
  // From a step where both are on board: skipped, both go at step 54.
  world.steps = {};
  world.steps[5] = 19;
  world.track.time = 0x22000;
  tick(MEETING);
  ASSERT_EQ(world.chars.slots.size(), 2u);
  ASSERT_EQ(world.chars.slots[1].kind, QUARRA);
  frame(MEETING, SKIP);
  ASSERT_EQ(world.steps[5], 53);
  bool both_at_54 = false;
  for (int n = 0; n < 20 && world.play_state == PlayState::EventCall; ++n) {
    const bool at_54 = world.steps[5] == 54;
    const bool on_board = world.chars.slots[0].kind == VESSA && world.chars.slots[1].kind == QUARRA;
    tick(MEETING);
    if (at_54) both_at_54 = on_board && world.chars.slots[0].kind == 0 && world.chars.slots[1].kind == 0;
  }
  EXPECT_TRUE(both_at_54) << dump();
  EXPECT_EQ(world.play_state, PlayState::Gameplay);
  for (const std::int32_t f : {427, 424, 1024}) EXPECT_TRUE(has(f)) << f;
}

TEST_F(Map6S01Scene, ASkipBeforeQuarraCameEndsTheMeetingWithoutHerFlag) {
  begin_meeting();
  world.steps = {};
  world.steps[5] = 6;
  frame(MEETING, SKIP);
  ASSERT_EQ(world.steps[5], 53);
  run_out(MEETING);
  EXPECT_EQ(world.play_state, PlayState::Gameplay);
  EXPECT_FALSE(has(427));
  EXPECT_TRUE(has(424));
  EXPECT_TRUE(has(1024));
  EXPECT_EQ(world.chars.slots.at(0).kind, 0);
}

// ---- the lights over the boat (script 5) ----

TEST_F(Map6S01Scene, TheLightsPlayThroughToItem88AndFlag459) {
  world.corve.speed = 0;  // standing still: step 1 ends at once
  world.held.weapon = 2;
  frame(LIGHTS);
  EXPECT_EQ(world.steps[5], 2);
  EXPECT_EQ(st(world).lights, light_start(world.data->tables.sine));
  EXPECT_EQ(world.track.time, -1);
  EXPECT_TRUE(played(1467));
  bool lights_each_step = true, none_before = true;
  std::uint16_t loudest = 0;
  int n = 0;
  for (; n < 4000 && world.play_state == PlayState::EventCall; ++n) {
    world.effects.slots.clear();
    const std::int32_t s = world.steps[5];
    tick(LIGHTS, n % 2 ? ENTER : 0);
    if (s >= 6 && s <= 9) lights_each_step = lights_each_step && lights_shown() == 5;
    if (s < 6) none_before = none_before && lights_shown() == 0;
    loudest = std::max(loudest, st(world).hum_level);
  }
  ASSERT_EQ(world.play_state, PlayState::Gameplay) << dump();
  for (std::int32_t s = 2; s <= 11; ++s) EXPECT_TRUE(visited(s)) << s;
  EXPECT_TRUE(lights_each_step);
  EXPECT_TRUE(none_before);
  EXPECT_EQ(loudest, 4080);
  EXPECT_TRUE(has(459));
  EXPECT_EQ(held(88), 1);
  EXPECT_EQ(world.track.time, -1);
  EXPECT_EQ(world.held.weapon, 2);
  EXPECT_EQ(world.held.hidden, 0);
  EXPECT_EQ(world.events.border_status, 22);
  EXPECT_EQ(voices(), (std::vector<std::uint16_t>{4471}));
  EXPECT_NE(std::find(asked.begin(), asked.end(), "pictures3d/shine"), asked.end());
  EXPECT_NE(std::find(asked.begin(), asked.end(), "cutscenes/UFO4"), asked.end());
}

TEST_F(Map6S01Scene, TheLightsScenesFirstWaitHoldsWhileThePlayerMoves) {
  step_time = 100;  // the world slowed: the wait counts the real time
  real_step_time = 136;
  world.corve.speed = 300;
  frame(LIGHTS);
  int calls = 1;
  for (; calls < 100 && world.steps[5] == 1; ++calls) tick(LIGHTS);
  EXPECT_EQ(calls, 31);  // 31 calls of 136 pass 4096
}

TEST_F(Map6S01Scene, TheLightsSceneHasNoSkip) {
  world.corve.speed = 0;
  const int n = run_out(LIGHTS, 4000, SKIP | ENTER);
  EXPECT_EQ(world.play_state, PlayState::Gameplay);
  EXPECT_TRUE(has(459));
  for (std::int32_t s = 6; s <= 11; ++s) EXPECT_TRUE(visited(s)) << s;
  // Its waits all ran: 2.5 s, about 1.8 s of counting and 2.5 s again.
  EXPECT_GT(n, 200);
}

TEST_F(Map6S01Scene, TheHumRisesFromStepOneAndFadesFromStepTen) {
  frame(LIGHTS);
  // The hum playing on voice 3, its start pitch 0x1000.
  data->sounds.sound_effects.resize(1467 - data::FIRST_EFFECT + 1);
  auto& voices = world.sound.voices.voices;
  voices.resize(24);
  world.sound.requests.effect_numbers.assign(24, 0);
  world.sound.requests.effect_numbers[3] = 1467;
  world.sound.requests.start_pitches.assign(24, 0);
  world.sound.requests.start_pitches[3] = 0x1000;
  struct Case {
    std::int32_t step;
    std::uint16_t from, to;
  };
  // 136 a call of the world's time (the real time, 200, moves it not at
  // all): a quarter (34) up, a half (68) down.
  step_time = 136;
  real_step_time = 200;
  const Case cases[] = {{1, 0, 34}, {9, 4050, 4080}, {9, 4080, 4080}, {10, 4080, 4012}, {10, 50, 0}};
  for (const Case& c : cases) {
    world.steps = {};
    world.steps[5] = c.step;
    world.corve.speed = 300;
    st(world).hum_level = c.from;
    voices[3].last_pitch = 0;
    tick(LIGHTS);
    EXPECT_EQ(st(world).hum_level, c.to) << c.step << " from " << c.from;
    EXPECT_EQ(voices[3].last_pitch, 0x1000) << c.step;  // no pitch offset: the boat's hum is steady
  }
}

TEST_F(Map6S01Scene, TheRingWidensOnlyOnceTheCounterPasses3276) {
  auto& sines = data->tables.sine;
  sines.resize(4096);
  std::iota(sines.begin(), sines.end(), std::int16_t{0});
  const auto start = light_start(sines);
  struct Case {
    std::int32_t counter;
    std::array<std::array<std::int32_t, 2>, 5> moved;
  };
  const Case cases[] = {
      {3276, {}},
      {3300, {{{0, -86}, {-60, -134}, {-108, -175}, {-278, -393}, {-258, -17}}}},
      {7372, {{{0, -74}, {-51, -115}, {-93, -150}, {-238, -338}, {-222, -14}}}},
  };
  for (const Case& c : cases) {
    st(world).lights = start;
    world.steps = {};
    world.steps[5] = 9;
    world.steps[8] = c.counter;
    tick(LIGHTS);
    for (std::size_t i = 0; i < 5; ++i) {
      EXPECT_EQ(st(world).lights[i][0] - start[i][0], c.moved[i][0]) << c.counter << " light " << i;
      EXPECT_EQ(st(world).lights[i][1] - start[i][1], c.moved[i][1]) << c.counter << " light " << i;
      EXPECT_EQ(st(world).lights[i][2], start[i][2]);
    }
    // The step moves on once the counter reaches 7373.
    EXPECT_EQ(world.steps[5], c.counter + 136 >= 7373 ? 10 : 9) << c.counter;
  }
}

TEST_F(Map6S01Scene, TheMeetingsLastSoundComesOnceItsStepPasses1228) {
  begin_meeting();
  for (const std::int32_t time : {1228, 1229}) {
    world.steps = {};
    world.steps[5] = 36;
    world.steps[9] = time - 68;
    world.track.time = 0x62000;  // at the stretch's start: it runs on
    world.clock.delta_time = world.clock.delta_time_uncapped = 68;
    sounds.clear();
    world.sound.requests.recorded_effects.clear();
    pad(0);
    event(world, io, MEETING);
    EXPECT_EQ(world.steps[5] > 36, time > 1228) << time;  // its pose ends at once here
  }
}

TEST_F(Map6S01Scene, TheLightsRingWidensPast3276AndTheStepEndsAt7373) {
  struct Case {
    std::int32_t counter;  // before the call: the ring reads it first
    bool widens;
    std::int32_t step;
  };
  const Case cases[] = {{3276, false, 9}, {3277, true, 9}, {7372 - 68, true, 9}, {7373 - 68, true, 10}};
  for (const Case& c : cases) {
    world.play_state = PlayState::EventCall;
    world.steps = {};
    world.steps[5] = 9;
    world.steps[8] = c.counter;
    world.track.time = -1;
    world.clock.delta_time = world.clock.delta_time_uncapped = 68;
    State& s = st(world);
    s.lights.fill(Point{0, 0, 0});
    pad(0);
    event(world, io, LIGHTS);
    EXPECT_EQ(s.lights[0][0] != 0 || s.lights[0][1] != 0, c.widens) << c.counter;
    EXPECT_EQ(world.steps[5], c.step) << c.counter;
  }
}

// ---- the scenes' timed waits ----

// Each timed wait of the boat's scenes at its time, one below and one above:
// the waits that pass n move on above it, the ones that reach n at it.
TEST_F(Map6S01Scene, TheBoatsTimedWaitsMoveOnAtTheirTimes) {
  begin_meeting();
  struct Wait {
    std::uint32_t script;
    std::int32_t step, n;
    bool reached;  // moves on when the timer reaches n, else once it passes
  };
  const Wait waits[] = {
      {NOT_BACK, 1, 3276, false}, {NOT_BACK, 4, 6144, false}, {NOT_BACK, 6, 14336, false},
      {MEETING, 16, 2049, true},  {MEETING, 23, 4096, false}, {MEETING, 27, 6145, true},
      {MEETING, 36, 1228, false}, {MEETING, 39, 2457, false}, {MEETING, 47, 1228, false},
      {MEETING, 49, 2457, false}, {MEETING, 51, 8192, false}, {LIGHTS, 1, 4096, false},
      {LIGHTS, 8, 10241, true},   {LIGHTS, 10, 10240, false},
  };
  for (const Wait& w : waits) {
    for (const std::int32_t d : {-1, 0, 1}) {
      world.corve.speed = 300;  // the lights' first wait: the player still moving
      world.track.time = -1;
      const bool moves = w.reached ? d >= 0 : d > 0;
      EXPECT_EQ(step_after_wait(w.script, w.step, w.n + d) != w.step, moves)
          << "script " << w.script << " step " << w.step << " at " << w.n + d;
    }
  }
  // The lights' track moves on once its time passes 0x1e000, held there.
  for (const std::int32_t d : {-1, 0, 1}) {
    world.play_state = PlayState::EventCall;
    world.steps = {};
    world.steps[5] = 6;
    world.track.time = 0x1e000 + d - 40 * 68;
    rate(68);
    frame(LIGHTS);
    EXPECT_EQ(world.steps[5] != 6, d > 0) << "track " << 0x1e000 + d;
    EXPECT_EQ(world.track.time, std::min(0x1e000 + d, 0x1e000)) << "track " << 0x1e000 + d;
  }
  // The ring's step counts the frame time, not the timer: it ends once its
  // counter reaches 7373.
  for (const std::int32_t d : {-1, 0, 1}) {
    world.play_state = PlayState::EventCall;
    world.steps = {};
    world.steps[5] = 9;
    world.steps[8] = 7373 + d - 68;
    world.track.time = -1;
    rate(68);
    frame(LIGHTS);
    EXPECT_EQ(world.steps[5], d >= 0 ? 10 : 9) << "counter " << 7373 + d;
  }
}

}  // namespace
}  // namespace game::maps::places::map6_s01
