// The upstairs school's events call by call: the dark weather and its
// restore, the phone, the two pictures, the scene with two sounds, the door
// that swings open, the turning doors and the lift.
#include <gtest/gtest.h>

#include "game/src/effects.hpp"
#include "game/src/fade.hpp"
#include "game/src/maps/places/map1_s02.hpp"
#include "game/src/maths.hpp"
#include "game/src/sound.hpp"
#include "game/src/sound/notes/voices.hpp"
#include "game/src/sound/requests.hpp"
#include "game/tests/maps/places/scenes.hpp"

namespace game::maps::places::map1_s02 {
namespace {

using game::testing::ENTER;
using game::testing::SKIP;

struct Map1S02Scene : ::testing::Test, game::testing::SceneRun {
  Map1S02Scene() : SceneRun(MODULE, {41}) {}
  void borders_in() {
    if (world.events.border_status == 18) world.events.border_status = 21;
  }
  // The scripted walks move the player by his own step, which does not run
  // here: he stands at the walk's end, facing its heading.
  void arrive() {
    if (world.events.walk.empty()) return;
    world.corve.x = world.events.walk[0].x;
    world.corve.z = world.events.walk[0].z;
    world.corve.angles[1] = static_cast<std::int16_t>(world.events.walk_heading);
  }
  void call(std::uint32_t script, input::Buttons pressed = 0, input::Buttons held = 0) {
    frame(script, pressed, held);
    borders_in();
    arrive();
  }
  int play(std::uint32_t script, int most = 5000) {
    int n = 0;
    for (; n < most && world.play_state == PlayState::EventCall; ++n) call(script, n % 2 ? ENTER : 0);
    return n;
  }
  bool play_to(std::uint32_t script, std::int32_t step) {
    for (int n = 0; n < 5000 && world.steps[5] != step && world.play_state == PlayState::EventCall; ++n) {
      call(script, n % 2 ? ENTER : 0);
    }
    return world.steps[5] == step;
  }
  void restart(std::int32_t step = 0) {
    world.corve.lower_anim = world.corve.upper_anim = {};  // an end's standing pose undone
    world.play_state = PlayState::EventCall;
    world.steps = {};
    world.steps[5] = step;
  }
};

TEST_F(Map1S02Scene, TheDarkWeatherByTheWeatherMapOfThePlace) {
  struct Case {
    const char* map;
    std::int32_t rain;  // the wet time; 1 stands for "left as it was"
  };
  const Case cases[] = {{"map1_s02", 135000}, {"map1_s00", 1}, {"map0_s00", 135000}, {"map2_s00", 1},
                        {"nothing1", 1}};
  for (const Case& c : cases) {
    world.map.name = c.map;
    auto& w = world.effects.weather;
    w = {};
    world.effects.particles.room_weather = 0;
    w.rain = 1;
    w.light_kind = 6;
    w.second = 0xABC7;
    dark_weather(world, io);
    EXPECT_EQ(world.effects.particles.room_weather, 6) << c.map;
    EXPECT_EQ(w.rain_mode, 256) << c.map;
    EXPECT_EQ(w.rain, c.rain) << c.map;
    EXPECT_EQ(w.system, 0x1010000u | 0x902D) << c.map;
    EXPECT_EQ(w.second, (w.system >> 12) & 0xFFFF) << c.map;  // the particles' set-up reads the word
    EXPECT_EQ(w.rain_kind, 2) << c.map;
    EXPECT_EQ(w.heavy, 1) << c.map;
  }
  world.effects.weather.light_kind = 12;  // past the colour table
  dark_weather(world, io);
  EXPECT_EQ(world.effects.weather.system, 0x902Du);
}

TEST_F(Map1S02Scene, TheDarkWeatherSceneWalksSpeaksAndAutosavesWithFlag225) {
  world.save.set_story_flag(92);
  play(5);
  EXPECT_EQ(world.play_state, PlayState::Gameplay) << dump();
  EXPECT_TRUE(has(92) && has(1202));
  EXPECT_FALSE(has(225));
  ASSERT_NE(world.save_list.for_continuing(), nullptr);
  EXPECT_TRUE(world.save_list.for_continuing()->story_flag(225));
  EXPECT_TRUE(world.map.light_on);
  EXPECT_EQ(world.effects.particles.room_weather, 6);
  for (const std::uint16_t v : {4179, 4175, 4157}) EXPECT_TRUE(played(v)) << v;
  EXPECT_EQ(world.events.border_status, 22);
}

TEST_F(Map1S02Scene, ASkippedDarkWeatherEndsAtTheWalksEndAndStillSaves) {
  for (const std::int32_t at : {1, 9}) {
    restart();
    world.save.story_flags.clear();
    world.save_list.saves.clear();
    ASSERT_TRUE(play_to(5, at)) << dump();
    call(5, SKIP);
    EXPECT_EQ(world.play_state, PlayState::Gameplay) << at;
    EXPECT_EQ((std::array{world.corve.x, world.corve.y, world.corve.z}),
              (std::array<std::int32_t, 3>{-74465, 0, -254935}));
    EXPECT_EQ(world.corve.angles[1], -512);
    EXPECT_TRUE(has(1202));
    ASSERT_NE(world.save_list.for_continuing(), nullptr);
    EXPECT_TRUE(world.save_list.for_continuing()->story_flag(225));
    EXPECT_EQ(world.camera.flags & 0x1F, 0x1Cu);
  }
}

TEST_F(Map1S02Scene, TheRestoreAfterLoadingBringsTheDarkWeatherBackAndEndsAtOnce) {
  world.save.set_story_flag(225);
  frame(21);
  EXPECT_EQ(world.play_state, PlayState::Gameplay);
  EXPECT_FALSE(has(225));
  EXPECT_EQ(world.effects.particles.room_weather, 6);
  EXPECT_EQ(world.steps[5], 0);
}

TEST_F(Map1S02Scene, SpokenPastItsThirdPageAsksForSoundZero) {
  // A message of four pages: a text without an end mark goes on to the next.
  const char* pages[] = {"One", "Two", "Three", "Four~E"};
  for (std::size_t i = 0; i < 4; ++i) map().messages[60 + i] = game::testing::message(pages[i]);
  for (int n = 0; n < 400 && world.steps[5] == 0; ++n) {
    pad(n % 4 == 3 ? ENTER : 0);
    world.frame_flags.reset();
    spoken(world, io, 60);
    EXPECT_TRUE(world.frame_flags.has(flag_words::frame::SPOKEN));
  }
  EXPECT_EQ(world.steps[5], 1);
  const auto& asked = world.sound.requests.recorded;
  // Each page's turn, and the close, stops its line (request 19).
  EXPECT_EQ(asked, (std::vector<std::uint16_t>{4179, 19, 4175, 19, 4157, 19, 0, 19}));
}

TEST_F(Map1S02Scene, ThePhoneSceneRunsToItsEnd) {
  world.held.weapon = 4;
  world.save.set_story_flag(99);
  ASSERT_TRUE(play_to(14, 13)) << dump();
  EXPECT_EQ(world.held.held, 164);  // the receiver in the hand
  EXPECT_EQ(world.held.held_file, 1499);
  EXPECT_EQ(world.held.hidden, 0);
  EXPECT_EQ(world.held.weapon, -1);
  const int calls = play(14);
  EXPECT_LT(calls, 5000);
  EXPECT_EQ(world.play_state, PlayState::Gameplay) << dump();
  EXPECT_TRUE(has(122) && has(98));
  EXPECT_FALSE(has(99));
  EXPECT_EQ(world.held.held, 4 + 128);  // the weapon's hand model again
  EXPECT_EQ(world.held.weapon, 4);
  for (const std::uint16_t s : {4149, 1456, 19, 4150, 1457}) EXPECT_TRUE(played(s)) << s;
  // No line plays here (no mixer), so none is waited for and the seek of
  // line 54 asks nothing; the voice waits' own tests cover the seek.
  EXPECT_FALSE(world.sound.requests.line_requested);
}

TEST_F(Map1S02Scene, APhoneSkipBeforeStepFiveKeepsTheWeaponAndLaterGivesItBack) {
  for (const std::int32_t at : {2, 4, 5, 6, 25}) {
    restart();
    world.save.story_flags.clear();
    world.held.weapon = 4;
    world.corve.put_aside_weapon = 255;
    ASSERT_TRUE(play_to(14, at)) << at << dump();
    const std::int8_t before = world.held.weapon;
    call(14, SKIP);
    EXPECT_EQ(world.steps[5], 27) << at;
    EXPECT_EQ(st(world).skipped_early, at <= 5) << at;
    play(14);
    EXPECT_EQ(world.play_state, PlayState::Gameplay) << at;
    EXPECT_TRUE(has(98));
    EXPECT_EQ(world.held.weapon, at <= 5 ? before : 4) << at;
    EXPECT_EQ(world.events.border_status, 0);
  }
}

TEST_F(Map1S02Scene, TheTwoPicturesCrossFadeInThirtyThreeBlendsAtAnyStepRate) {
  for (const std::int32_t delta : {68, 272}) {
    restart();
    world.save.set_story_flag(94);
    rate(delta);
    ASSERT_TRUE(play_to(10, 7)) << dump();
    int blends = 0;
    while (world.steps[5] == 7 || world.steps[5] == 8) {
      call(10);
      ++blends;
    }
    EXPECT_EQ(blends, 33) << delta;
    play(10);
  }
  restart();
  world.save.story_flags.clear();
  asked.clear();
  play(10);
  EXPECT_TRUE(has(94));
  EXPECT_EQ(asked, (std::vector<std::string>{world.data->record_name(1934), world.data->record_name(1935)}));
}

// Over the second picture the scene asks message 27.
TEST_F(Map1S02Scene, TheSecondPictureAsksMessage27) {
  restart(9);
  world.events.message_step = 0;
  call(10);
  EXPECT_EQ(world.events.message.asked, 27);
}

TEST_F(Map1S02Scene, TheTwoPicturesWaitForeverForASecondPictureThatNeverComes) {
  ASSERT_TRUE(play_to(10, 3));
  engine::loads::Loads never{root / "data", 0};  // a loader whose threads are gone
  StepIo held_io{elapsed, never, canvas, textures, game::testing::Host::frame, settings, saves, nullptr};
  for (int n = 0; n < 300; ++n) {
    pad(n % 2 ? ENTER : 0);
    two_pictures(world, held_io);
    if (world.fade.status == 7) world.fade.status = fade::IDLE;
  }
  EXPECT_EQ(world.steps[5], 6);
  EXPECT_EQ(world.play_state, PlayState::EventCall);
}

TEST_F(Map1S02Scene, TheSceneWithTwoSoundsPutsTheWeaponBack) {
  world.held.weapon = 2;
  play(11);
  EXPECT_EQ(world.play_state, PlayState::Gameplay) << dump().substr(0, 3000);
  EXPECT_TRUE(has(1207));
  EXPECT_EQ(world.held.weapon, 2);
  EXPECT_TRUE(played(1454) && played(1343));
}

TEST_F(Map1S02Scene, TheDoorReachesMinus1280WhateverTheStepRate) {
  for (const std::int32_t delta : {68, 272}) {
    restart();
    st(world).door_time = 0;
    st(world).door_angle = 0;
    rate(delta);
    std::int16_t lowest = 0;
    for (int n = 0; n < 5000 && world.play_state == PlayState::EventCall; ++n) {
      call(15);
      lowest = std::min(lowest, static_cast<std::int16_t>(st(world).door_angle));
    }
    EXPECT_EQ(static_cast<std::int16_t>(st(world).door_angle), -1280) << delta;
    EXPECT_EQ(lowest, -1280);
    EXPECT_TRUE(has(96) && has(121));
    EXPECT_EQ(world.corve.shown, 1);
  }
}

TEST_F(Map1S02Scene, TheSwingingDoorsSpeedByItsTime) {
  struct Case {
    std::int32_t time;  // the door's time after the call
    std::int32_t speed;
    std::int32_t step;
  };
  // A swing, a settle, the slow opening easing off, then rest.
  const Case cases[] = {
      {1227, 0, 3},     {1228, -512, 3}, {2047, -512, 3}, {2048, 56, 3},  {4095, 56, 3},
      {4096, (896 * 4096 - 29753344) >> 16, 3},          {28672, -62, 3}, {28673, -62, 3},
      {34815, -62, 3},  {34816, 0, 4},
  };
  for (const Case& c : cases) {
    const std::int32_t d = std::min(c.time, 4096);
    restart(3);
    st(world).door_time = static_cast<std::uint16_t>(c.time - d);
    st(world).door_angle = 0;
    world.clock.delta_time = world.clock.delta_time_uncapped = d;
    pad(0);
    door_swings_open(world, io);
    EXPECT_EQ(st(world).door_time, c.time);
    EXPECT_EQ(static_cast<std::int16_t>(st(world).door_angle), (c.speed * d) >> 12) << c.time;
    EXPECT_EQ(world.steps[5], c.step) << c.time;
  }
}

TEST_F(Map1S02Scene, TheCameraPansOnceTheDoorHasSwungFor4096) {
  for (const std::int32_t before : {4095, 4096, 4097}) {
    restart(3);
    st(world).door_time = static_cast<std::uint16_t>(before);
    st(world).timers[0] = st(world).timers[1] = 0;
    world.clock.delta_time = world.clock.delta_time_uncapped = 68;
    pad(0);
    door_swings_open(world, io);
    EXPECT_EQ(st(world).timers[1], before > 4096 ? 68 : 0) << before;
  }
}

TEST_F(Map1S02Scene, TheTurningDoorsFirstViewHoldsBeyond8192) {
  for (const std::int32_t time : {8192, 8193}) {
    restart(2);
    st(world).turns = 0;
    world.clock.delta_time = world.clock.delta_time_uncapped = 68;
    world.steps[9] = time - 68;
    pad(0);
    turning_doors(world, io);
    EXPECT_EQ(world.camera.goal, (std::array<std::int32_t, 3>{249856, -4915, -245760}));
    EXPECT_EQ(st(world).turns, time > 8192 ? 1 : 0) << time;
    EXPECT_EQ(world.steps[5] >= 5, time > 8192) << time;
  }
}

TEST_F(Map1S02Scene, TheDarkScenesCameraGlidesInSteps7To10) {
  for (const std::int32_t at : {6, 7, 10, 11}) {
    restart(at);
    st(world).view_switched = false;
    world.camera.goal = {1, 2, 3};
    world.camera.flags = 0x84;
    pad(0);
    dark_weather_scene(world, io);
    const bool glides = at >= 7 && at <= 10;
    EXPECT_EQ(world.camera.goal == (std::array<std::int32_t, 3>{-86835, -9338, -242606}), glides) << at;
  }
}

// The glide takes its second view once the listener (in units of 16) has
// come within 1227 of the first view's eye on x and on z. The eye's x is
// 3 and its z 14 past a multiple of 16, so the nearest listeners on either
// side stand 1219 and 1229 away on x, 1214 and 1230 on z.
TEST_F(Map1S02Scene, TheDarkScenesSecondViewComesWithin1227OfTheFirstEye) {
  constexpr std::int32_t EYE_X = -86835, EYE_Z = -242606;
  struct Row {
    std::int32_t dx, dz;
    bool switches;
  };
  const Row rows[] = {{1219, 1214, true},  {-1229, 1214, false}, {1235, 1214, false}, {1219, 1230, false},
                      {1219, -1218, true}, {1219, -1234, false}, {3, 14, true}};
  for (const Row& r : rows) {
    restart(7);
    st(world).view_switched = false;
    world.view.eye = {(EYE_X + r.dx) / 16, 0, (EYE_Z + r.dz) / 16};
    ASSERT_EQ(16 * world.view.eye[0] - EYE_X, r.dx);
    ASSERT_EQ(16 * world.view.eye[2] - EYE_Z, r.dz);
    pad(0);
    dark_weather_scene(world, io);
    EXPECT_EQ(st(world).view_switched, r.switches) << r.dx << "," << r.dz;
  }
}

// The phone's camera glides toward the player for 26624 (6.5 s) and then
// holds.
TEST_F(Map1S02Scene, ThePhonesGlideStopsAt26624) {
  struct Row {
    std::int32_t before, after;
  };
  for (const Row r : {Row{26624 - 69, 26623}, Row{26624 - 68, 26624}, Row{26624 - 67, 26624}, Row{26624, 26624}}) {
    restart(15);
    world.clock.delta_time = world.clock.delta_time_uncapped = 68;
    st(world).timers[0] = st(world).timers[3] = r.before;
    world.corve.x = 100000;
    pad(0);
    phone(world, io);
    EXPECT_EQ(st(world).timers[0], r.after) << r.before;
    EXPECT_EQ(st(world).timers[3], r.after) << r.before;
    EXPECT_EQ(world.camera.goal[0], 100000 + 16384 - 11468 * r.after / 26624) << r.before;
  }
}

// The timed waits of the dark weather and of the phone, each a call whose
// timer reaches the given time: "wait n" moves on once the timer has
// reached n, "beyond n" once it exceeds it.
TEST_F(Map1S02Scene, TheDarkWeatherAndPhoneWaitsMoveOnAtTheirTimes) {
  struct Wait {
    bool phone;
    std::int32_t step, n;
    bool beyond;
  };
  const Wait waits[] = {{false, 2, 6145, false}, {false, 8, 9012, false}, {false, 10, 4096, true},
                        {true, 2, 6145, false},  {true, 8, 2049, false},  {true, 10, 14337, false},
                        {true, 17, 7373, false}, {true, 19, 4096, true},  {true, 22, 6145, false},
                        {true, 25, 4096, true}};
  for (const Wait& w : waits) {
    for (const std::int32_t d : {-1, 0, 1}) {
      restart(w.step);
      world.clock.delta_time = world.clock.delta_time_uncapped = 68;
      world.steps[9] = w.n + d - 68;
      world.corve.speed = 1;  // the dark weather's walk still under way
      pad(0);
      if (w.phone) {
        phone(world, io);
      } else {
        dark_weather_scene(world, io);
      }
      const bool moves = w.beyond ? d > 0 : d >= 0;
      EXPECT_EQ(world.steps[5] != w.step, moves) << (w.phone ? "phone " : "dark ") << w.step << " at " << w.n + d;
    }
  }
}

// The phone's waits that begin with their opening call's own time: a call
// long enough passes the wait at once.
TEST_F(Map1S02Scene, ThePhonesWaitsCountTheCallThatOpensThem) {
  struct Wait {
    std::int32_t opens, n;
    bool beyond;
  };
  const Wait waits[] = {{9, 14337, false}, {18, 4096, true}, {21, 6145, false}, {24, 4096, true}};
  for (const Wait& w : waits) {
    for (const std::int32_t d : {-1, 0, 1}) {
      restart(w.opens);
      world.clock.delta_time = world.clock.delta_time_uncapped = w.n + d;
      pad(0);
      phone(world, io);
      const bool passed = w.beyond ? d > 0 : d >= 0;
      EXPECT_EQ(world.steps[5], w.opens + (passed ? 2 : 1)) << w.opens << " at " << w.n + d;
    }
  }
}

// The doors' and the lift's waits: the scene with two sounds waits until
// its timer reaches 820 (script 11, step 2), the turning doors until theirs
// exceeds 4096 (script 18, steps 5 and 6, the wait begun in step 5's call)
// and the lift until its exceeds 1228 (script 19, step 2).
TEST_F(Map1S02Scene, TheDoorsAndTheLiftsWaitsMoveOnAtTheirTimes) {
  for (const std::int32_t d : {-1, 0, 1}) {
    EXPECT_EQ(step_after_wait(11, 2, 820 + d) != 2, d >= 0) << 820 + d;
    EXPECT_EQ(step_after_wait(18, 6, 4096 + d) != 6, d > 0) << 4096 + d;
    world.corve.speed = 0;  // the lift waits for the player to stand still first
    EXPECT_EQ(step_after_wait(19, 2, 1228 + d) != 2, d > 0) << 1228 + d;
    restart(5);
    st(world).turns = 1;
    rate(4096 + d);
    frame(18);
    EXPECT_EQ(world.steps[5], d > 0 ? 7 : 6) << 4096 + d;
  }
}

TEST_F(Map1S02Scene, ThePhonesWalkStepEndsBeyond8192AndItsSkipWindowIs2To25) {
  for (const std::int32_t time : {8192, 8193}) {
    restart(4);
    world.clock.delta_time = world.clock.delta_time_uncapped = 68;
    world.steps[9] = time - 68;
    pad(0);
    phone(world, io);
    EXPECT_EQ(world.steps[5], time > 8192 ? 5 : 4) << time;
  }
  for (const std::int32_t at : {1, 2, 25, 26}) {
    restart(at);
    pad(SKIP);
    phone(world, io);
    EXPECT_EQ(world.steps[5] == 27, at >= 2 && at <= 25) << at;
  }
}

TEST_F(Map1S02Scene, TheDoorsLookPointMovesOnXTwiceAsFast) {
  restart(3);
  st(world).door_time = 4097;
  step_time = 68;
  for (int n = 0; n < 400 && st(world).timers[1] < 20480; ++n) {
    call(15);
    if (st(world).timers[0] == 20480 && st(world).timers[1] < 20480) {
      EXPECT_EQ(world.camera.look[0], 69632 - 6144);
    }
  }
  EXPECT_EQ(world.camera.look[1], -2048 - 6144);
  EXPECT_EQ(world.camera.turn_override.accel_x, 12288);
}

TEST_F(Map1S02Scene, AForwardTurnBringsBothDoorsToThreeQuartersAndASecondSkipsTheView) {
  world.save.set_story_flag(119);
  st(world).door1_angle = 1024;
  st(world).door2_angle = 2048;
  ASSERT_TRUE(play_to(18, 1));
  frame(18);
  answer(18, 2);  // 2: forward
  ASSERT_EQ(world.steps[5], 4);
  ASSERT_TRUE(play_to(18, 7));
  EXPECT_EQ(st(world).turns, 1);
  std::uint32_t door1_moved = 0, door2_moved = 0;
  while (world.steps[5] == 7) {
    const auto d1 = st(world).door1_angle, d2 = st(world).door2_angle;
    call(18);
    door1_moved += static_cast<std::uint16_t>(st(world).door1_angle - d1);
    door2_moved += static_cast<std::uint16_t>(st(world).door2_angle - d2);
  }
  EXPECT_EQ(st(world).door1_angle, 3072);
  EXPECT_EQ(st(world).door2_angle, 3072);
  EXPECT_GE(door1_moved, 2048u - 64);
  EXPECT_GE(door2_moved, 1024u - 64);
  EXPECT_EQ(world.steps[5], 1);
  frame(18);
  answer(18, 1);  // 1: back, and no first view now
  EXPECT_EQ(world.steps[5], 2);
  call(18);
  EXPECT_EQ(world.steps[5], 6);
  frame(18);
  ASSERT_TRUE(play_to(18, 1));
  frame(18);
  answer(18, 3);
  frame(18);
  EXPECT_EQ(world.play_state, PlayState::Gameplay);
  EXPECT_FALSE(has(118) || has(119));
}

// The turning doors speed up by 682 a second of step time each call, at any
// step rate.
TEST_F(Map1S02Scene, TheTurningDoorsSpeedUpBy682ASecond) {
  for (const std::int32_t delta : {68, 136, 272}) {
    restart();
    world.save.set_story_flag(119);
    rate(delta);
    ASSERT_TRUE(play_to(18, 1));
    frame(18);
    answer(18, 2);
    ASSERT_TRUE(play_to(18, 7));
    ASSERT_EQ(st(world).turn_speed, 0);
    call(18);
    EXPECT_EQ(st(world).turn_speed, (682 * delta) >> 12) << delta;
    call(18);
    EXPECT_EQ(st(world).turn_speed, 2 * ((682 * delta) >> 12)) << delta;
  }
}

// The scene with two sounds fixes the camera at its place and look point at
// its first call.
// The scene with two sounds plays 1454 (step 4) and 1343 (step 6) at their
// places at level 128, with no pitch: each as loud as that sound played
// there at that level.
TEST_F(Map1S02Scene, TheSceneWithTwoSoundsPlaysBothAtLevel128) {
  data->sounds.sound_effects.resize(1454 - data::FIRST_EFFECT + 1);
  data->sounds.exp2_neg.assign(32, 1024);  // near the sound: about half its level heard
  world.sound.requests.effect_base = 255;
  world.sound.requests.stereo = false;
  struct Case {
    std::int32_t step;
    std::uint16_t sound;
    sound::requests::Position at;
  };
  for (const Case c : {Case{4, 1454, {228761, -4505, 79052}}, Case{6, 1343, {229376, -4915, 79052}}}) {
    restart(c.step);
    world.corve.x = c.at[0];  // the player at the sound, the eye on him
    world.corve.y = c.at[1];
    world.corve.z = c.at[2];
    world.view.eye = {c.at[0] / 16, c.at[1] / 16, c.at[2] / 16};
    world.sound.requests.log.emplace();
    call(11);
    auto& log = *world.sound.requests.log;
    ASSERT_EQ(log.size(), 1u) << c.step;
    const sound::LogRecord got = log[0];
    EXPECT_EQ(got.number, c.sound);
    EXPECT_GT(got.left, 0) << c.step;
    sound::requests::sfx::play_at_with_pitch(world, c.sound, c.at, 128, 0);
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(got.left, log[1].left) << c.step;
    EXPECT_EQ(got.right, log[1].right) << c.step;
    sound::requests::sfx::play_at_with_pitch(world, c.sound, c.at, 192, 0);
    EXPECT_LT(got.left, log[2].left) << c.step;  // a louder level is heard louder
  }
}

TEST_F(Map1S02Scene, TheSceneWithTwoSoundsFixesItsCamera) {
  call(11);
  EXPECT_EQ(world.camera.goal, (std::array<std::int32_t, 3>{248176, -3399, 75120}));
  EXPECT_EQ(world.camera.look, (std::array<std::int32_t, 3>{232529, -5939, 79216}));
}

TEST_F(Map1S02Scene, TheLiftLowersTheBoxAndThePlayerAtMost1638) {
  world.corve.y = 0;
  quick_fades = false;
  std::int32_t fastest = 0;
  for (int n = 0; n < 5000 && world.play_state == PlayState::EventCall; ++n) {
    if (n == 100) world.fade.status = fade::HELD;  // black at last
    call(19);
    fastest = std::max<std::int32_t>(fastest, st(world).lift_speed);
    EXPECT_LE(world.fade.speed, 12288);
  }
  EXPECT_EQ(world.play_state, PlayState::Gameplay);
  EXPECT_EQ(fastest, 1638);
  EXPECT_GT(st(world).box_y, 0);
  EXPECT_EQ(world.corve.y, st(world).box_y);
  EXPECT_TRUE(has(120));
  EXPECT_TRUE(played(1451));
}

// The lift's sound: level (lift_speed + 409) >> 4, attenuated by 255 less
// that level plus the player's distance (64 x the root of the sum of the
// squared 64ths, by the game's root) times the level over 131072.
TEST_F(Map1S02Scene, TheLiftsSoundFallsOffOver131072) {
  constexpr std::uint16_t LIFT = 1451;
  constexpr std::uint32_t VOICE = 3;
  data->sounds.sound_effects.resize(LIFT - data::FIRST_EFFECT + 1);
  world.sound.voices.voices.resize(24);
  world.sound.requests.effect_numbers.assign(24, 0);
  world.sound.requests.start_pitches.assign(24, 0);
  world.sound.requests.effect_base = 255;  // a step of attenuation shows in the level
  world.sound.requests.stereo = false;
  world.sound.effects = 1;
  struct Case {
    std::int32_t x, z;  // the player's offsets from the sound, in 64ths
    std::int32_t heard;  // 255 less the attenuation
  };
  // Level 89: roots 23 and 46 give 89 x 64 x 23 = 131008 and 262016, just
  // short of 131072 and twice it; roots 24 and 47 pass them.
  ASSERT_EQ(maths::isqrt(17 * 17 + 16 * 16), 23u);
  ASSERT_EQ(maths::isqrt(17 * 17 + 17 * 17), 24u);
  ASSERT_EQ(maths::isqrt(33 * 33 + 33 * 33), 46u);
  ASSERT_EQ(maths::isqrt(34 * 34 + 33 * 33), 47u);
  for (const Case c : {Case{0, 0, 89}, Case{17, 16, 89}, Case{17, 17, 88}, Case{33, 33, 88}, Case{34, 33, 87}}) {
    restart(5);
    world.fade.status = fade::GOING_OUT;
    world.sound.requests.effect_numbers[VOICE] = LIFT;
    st(world).lift_speed = 1020;  // (1020 + 409) >> 4 = 89
    world.corve.speed = 0;
    world.corve.x = 223109 + 64 * c.x;
    world.corve.y = st(world).box_y;
    world.corve.z = -245760 + 64 * c.z;
    world.sound.voices.log.emplace();
    call(19);
    ASSERT_EQ(world.steps[5], 5);
    const auto& log = *world.sound.voices.log;
    const auto levels = std::find_if(log.rbegin(), log.rend(), [](const sound::notes::voices::Command& k) {
      return k.kind == sound::notes::voices::Kind::Levels && k.voice == VOICE;
    });
    ASSERT_NE(levels, log.rend()) << c.x << " " << c.z;
    EXPECT_EQ(levels->left, c.heard) << c.x << " " << c.z;
    EXPECT_EQ(levels->right, c.heard) << c.x << " " << c.z;
  }
}

// From step 6 the scene with two sounds starts pose 95 in the same call and
// only waits for it in step 7: a pose that ends at once takes it to step 8
// in three calls.
TEST_F(Map1S02Scene, TheSceneWithTwoSoundsStartsPose95Once) {
  restart(6);
  call(11);
  EXPECT_EQ(world.steps[5], 7);
  EXPECT_EQ(world.steps[6], 1);  // the pose started, waited for
  call(11);
  call(11);
  EXPECT_EQ(world.steps[5], 8);
}

TEST_F(Map1S02Scene, TheLiftsFadeAcceleratesToItsCap) {
  quick_fades = false;
  restart(3);
  step_time = 272;
  for (int n = 0; n < 600 && world.steps[5] != 6; ++n) call(19);
  EXPECT_EQ(world.fade.speed, 12288);
}

TEST_F(Map1S02Scene, ScriptsWithoutASceneEndAtOnce) {
  for (const std::uint32_t script : {4u, 9u, 22u, 90u}) {
    restart();
    frame(script);
    EXPECT_EQ(world.play_state, PlayState::Gameplay) << script;
  }
}

TEST_F(Map1S02Scene, TheMessageAfterTheStopAndThePickups) {
  play(8);
  EXPECT_EQ(world.play_state, PlayState::Gameplay);
  restart();
  world.events.running = 0;
  world.events.point = 108;
  play(3);
  std::int32_t shells = 0;
  for (const auto& slot : world.save.items) shells += slot.item == 194 ? slot.count : 0;
  EXPECT_EQ(shells, 6);
  EXPECT_TRUE(has(616));
}

}  // namespace
}  // namespace game::maps::places::map1_s02
