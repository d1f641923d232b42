// The sewer exit's scenes call by call: the keypad played with the cursor
// (the code, a spoiled code, a cancel), the dial lock dialled by a pad
// script and cancelled, and the light over the water on a synthetic UFO3
// (its placements, its hum, the play time it counts, its end with item 88,
// a track without its hero).
#include <gtest/gtest.h>

#include "game/src/anim/cutscene.hpp"
#include "game/src/maps/places/map5_s01.hpp"
#include "game/tests/maps/places/scenes.hpp"
#include "game/tests/maps/places/tracks.hpp"

namespace game::maps::places::map5_s01 {
namespace {

namespace ctl = engine::controller;
using game::testing::CANCEL;
using game::testing::ENTER;

constexpr std::uint32_t KEYPAD = 3, LOCK = 5, LIGHT = 7;

struct Map5S01Scene : ::testing::Test, game::testing::SceneRun {
  Map5S01Scene() : SceneRun(MODULE, {}) {
    world.events.running = 0;
    game::testing::write_track(root / "data", "cutscenes/UFO3", game::testing::track({"HERO"}, 1000));
  }
  State& s() { return st(world); }
  void tick(std::uint32_t script, input::Buttons pressed = 0, input::Buttons held = 0) {
    ++world.clock.ticks;
    frame(script, pressed, held);
  }
  int run_out(std::uint32_t script, int most = 3000) {
    int n = 0;
    for (; n < most && world.play_state == PlayState::EventCall; ++n) tick(script, n % 2 ? ENTER : 0);
    return n;
  }
  // ---- the keypad ----
  static puzzles::Point centre(std::uint8_t key) {
    constexpr std::int32_t X[] = {-53, -1, 51}, Y[] = {-82, -30, 23, 75};
    const std::size_t at = key == 0 ? 10 : key == NO_KEY ? 9 : key == TRY_KEY ? 11 : key - 1u;
    return {X[at % 3], Y[at / 3]};
  }
  void to_the_keys() {
    for (int i = 0; i < 100 && world.steps[5] != 4; ++i) tick(KEYPAD);
    ASSERT_EQ(world.steps[5], 4) << dump();
  }
  void press_key(int key_number) {
    const auto key = static_cast<std::uint8_t>(key_number);
    for (int i = 0; i < 400; ++i) {
      const auto b = game::testing::toward({s().cursor[0] >> 12, s().cursor[1] >> 12}, centre(key));
      if (b == 0) break;
      tick(KEYPAD, 0, b);
    }
    tick(KEYPAD, ENTER);
  }
  // ---- the lock ----
  void to_the_dials() {
    for (int i = 0; i < 400 && !(world.steps[5] == 5 && s().dial_step.mode == 1); ++i) tick(LOCK);
    ASSERT_EQ(world.steps[5], 5) << dump();
  }
  // One call of a pad that dials `want` (units first): the wheel chosen,
  // then turned toward its digit; nothing while a wheel turns.
  void dial_toward(const std::array<std::uint8_t, 4>& want) {
    if (s().dial_step.mode != 1) return tick(LOCK);
    for (std::size_t w = 0; w < 4; ++w) {
      if (s().dial_seed[w] == want[w]) continue;
      if (static_cast<std::size_t>(s().dial_mode) != w) return tick(LOCK, input::GO_UP);
      const bool forward = (want[w] - s().dial_seed[w] + 8) % 8 <= 4;
      return tick(LOCK, 0, forward ? input::GO_LEFT : input::GO_RIGHT);
    }
    tick(LOCK);
  }
};

TEST_F(Map5S01Scene, TheKeypadOpensOnlyOnTheLastFourKeysThenTheTryKey) {
  tick(KEYPAD);
  EXPECT_EQ(s().code, (std::array<std::uint8_t, 4>{10, 10, 10, 10}));
  EXPECT_EQ(s().keypad_picture_asked, 1);
  to_the_keys();
  for (const std::uint8_t k : {1, 9, 4, 2, 7}) press_key(k);
  EXPECT_EQ(s().code, (std::array<std::uint8_t, 4>{9, 4, 2, 7}));
  EXPECT_FALSE(has(387));
  press_key(TRY_KEY);
  EXPECT_TRUE(has(387));
  EXPECT_EQ(world.steps[5], 5);
  EXPECT_EQ(count(1586), 6u);
  run_out(KEYPAD);
  ASSERT_EQ(world.play_state, PlayState::Gameplay) << dump();
  EXPECT_EQ(count(1587), 1u);
  EXPECT_TRUE(visited(6));
  EXPECT_TRUE(visited(7));
  EXPECT_EQ(world.map.probe.ground, -1);
  EXPECT_EQ(world.fade.status, fade::IDLE);  // faded back in as it handed back
  // The cursor's picture and the keypad's were asked, the cursor's once.
  ASSERT_GE(asked.size(), 2u);
  EXPECT_EQ(asked[0], data->record_name(1799));
  EXPECT_EQ(asked[1], data->record_name(1828));
  world.play_state = PlayState::EventCall;
  tick(KEYPAD);
  EXPECT_EQ(std::count(asked.begin(), asked.end(), data->record_name(1799)), 1);
}

TEST_F(Map5S01Scene, KeyTenIsADigitThatSpoilsTheCodeAndAWrongTryClearsIt) {
  tick(KEYPAD);
  to_the_keys();
  for (const int k : {9, 4, 2, 7, int{NO_KEY}}) press_key(k);
  EXPECT_EQ(s().code, (std::array<std::uint8_t, 4>{4, 2, 7, 10}));
  press_key(TRY_KEY);
  EXPECT_FALSE(has(387));
  EXPECT_EQ(world.steps[5], 4);
  EXPECT_EQ(s().code, (std::array<std::uint8_t, 4>{10, 10, 10, 10}));
  // A press between the keys plays nothing.
  s().cursor = {-27 * 4096, -80 * 4096};
  const auto before = count(1586);
  tick(KEYPAD, ENTER);
  EXPECT_EQ(count(1586), before);
  for (const int k : {9, 4, 2, 7, int{TRY_KEY}}) press_key(k);
  EXPECT_TRUE(has(387));
}

TEST_F(Map5S01Scene, CancellingTheKeypadSetsNoFlagButStillFadesAndHandsBack) {
  tick(KEYPAD);
  to_the_keys();
  for (const std::uint8_t k : {9, 4, 2, 7}) press_key(k);
  tick(KEYPAD, CANCEL);
  EXPECT_EQ(world.steps[5], 7);
  tick(KEYPAD);
  EXPECT_EQ(world.fade.status, fade::HELD);  // faded out (the test's fades end at once)
  run_out(KEYPAD);
  ASSERT_EQ(world.play_state, PlayState::Gameplay) << dump();
  EXPECT_FALSE(has(387));
  EXPECT_FALSE(played(1587));
  EXPECT_FALSE(visited(5));
  EXPECT_NE(trace.back().find("fade=7"), std::string::npos) << dump();
}

TEST_F(Map5S01Scene, TheCursorKeepsWithinItsBox) {
  tick(KEYPAD);
  to_the_keys();
  for (int i = 0; i < 120; ++i) tick(KEYPAD, 0, ctl::LEFT | ctl::UP);
  EXPECT_EQ(s().cursor, (std::array<std::int32_t, 2>{-655360, -491520}));
  for (int i = 0; i < 240; ++i) tick(KEYPAD, 0, ctl::RIGHT | ctl::DOWN);
  EXPECT_EQ(s().cursor, (std::array<std::int32_t, 2>{655360, 491520}));
  // 45 a call for a held button: 45 x 2^21 / 458129845 pixels.
  s().cursor = {0, 0};
  tick(KEYPAD, 0, ctl::RIGHT);
  EXPECT_EQ(s().cursor[0], static_cast<std::int32_t>(45ll * 458129845 / (1 << 21)));
}

TEST_F(Map5S01Scene, TheLockDialled473OpensItAndShowsItsPiecesOnlyWhileShown) {
  tick(LOCK);
  EXPECT_TRUE(std::find(asked.begin(), asked.end(), "pictures3d/FOOK") != asked.end());
  for (const auto mesh : LOCK_MESHES) {
    EXPECT_TRUE(std::find(asked.begin(), asked.end(), mesh) != asked.end()) << mesh;
  }
  s().dial_seed = s().shown_digits = {1, 0, 0, 2};
  s().dial_number = s().settled_number = 2001;
  to_the_dials();
  EXPECT_EQ(world.corve.x, 212992);
  EXPECT_EQ(world.corve.z, -236748);
  EXPECT_EQ(world.corve.angles[1], 1224);
  EXPECT_EQ(world.camera.goal, (std::array<std::int32_t, 3>{203980, -6144, -245760}));
  EXPECT_EQ(s().hook_angles[1], 0xB00 + 0x200);
  EXPECT_EQ(s().hook_angles[4], 0xB00 + 2 * 0x200);
  EXPECT_EQ(s().hook_positions, LOCK_PLACES);
  for (int i = 0; i < 2000 && world.play_state == PlayState::EventCall && !has(371); ++i) dial_toward({3, 7, 4, 0});
  EXPECT_TRUE(has(371)) << dump();
  EXPECT_EQ(count(1588), 1u);
  EXPECT_EQ(world.steps[5], 6);
  // Shown in the tick the lock ran; the close view's frames after it show none.
  engine::scene::Frame f;
  hand_over(world, f);
  EXPECT_TRUE(f.has_item_view);
  run_out(LOCK);
  ASSERT_EQ(world.play_state, PlayState::Gameplay) << dump();
  EXPECT_EQ(world.events.border_status, 22);
  engine::scene::Frame after;
  hand_over(world, after);
  EXPECT_FALSE(after.has_item_view);
  EXPECT_EQ(world.map.probe.ground, -1);
}

TEST_F(Map5S01Scene, CancellingTheLockStillFadesOutAndInAndEndsInTheFadeInsCall) {
  to_the_dials();
  tick(LOCK, CANCEL);
  EXPECT_EQ(world.steps[5], 6);
  const std::size_t cancelled = trace.size();
  int n = 0;
  for (; n < 20 && world.play_state == PlayState::EventCall; ++n) tick(LOCK);
  ASSERT_EQ(world.play_state, PlayState::Gameplay) << dump();
  EXPECT_FALSE(has(371));
  EXPECT_FALSE(played(1588));
  // Out, then in and handed back in one call.
  EXPECT_NE(trace[cancelled].find("fade=3"), std::string::npos) << dump();
  EXPECT_NE(trace.back().find("fade=7"), std::string::npos) << dump();
  EXPECT_NE(trace.back().find("borders=22"), std::string::npos) << dump();
}

TEST_F(Map5S01Scene, TheLightOverTheWaterFollowsItsTrackAndPlacesTheLightTwice) {
  std::optional<std::array<std::int32_t, 3>> at_25, at_46;
  for (int n = 0; n < 3000 && world.play_state == PlayState::EventCall; ++n) {
    const std::uint8_t placed = s().light_placements;
    tick(LIGHT, n % 2 ? ENTER : 0);
    if (placed == 0 && s().light_placements == 1) at_25 = s().light_position;
    if (placed == 1 && s().light_placements == 2) at_46 = s().light_position;
    if (world.steps[5] == 4 && s().track_time == 0) {
      ASSERT_TRUE(world.track.track.has_value());
      EXPECT_EQ(world.corve.x, -81920);  // the hero at the origin, moved east
      const auto cam = anim::cutscene::camera_at(*world.track.track, 0);
      EXPECT_EQ(world.camera.goal[0], cam.position[0] - 81920);
      EXPECT_EQ(world.camera.look[0], cam.look_at[0] - 81920);
    }
  }
  ASSERT_EQ(world.play_state, PlayState::Gameplay) << dump();
  for (const std::int32_t step : {3, 4, 5, 6, 7, 8, 9, 10}) EXPECT_TRUE(visited(step)) << step;
  ASSERT_TRUE(at_25 && at_46);
  EXPECT_EQ((*at_25)[1], -53248);
  EXPECT_EQ((*at_25)[2], 10240);
  EXPECT_EQ((*at_46)[1], -64512);
  EXPECT_EQ((*at_46)[2], -50176);
  EXPECT_EQ(s().light_placements, 2);
  EXPECT_TRUE(has(458));
  EXPECT_EQ(held(88), 1);
  EXPECT_EQ(s().track_time, -1);
  EXPECT_EQ(world.events.border_status, 22);
  EXPECT_EQ(count(4471), 1u);  // the message's first page, its voice once
  EXPECT_TRUE(asked.end() != std::find(asked.begin(), asked.end(), "cutscenes/UFO3"));
}

// The player is held all through the light over the water, so the scene
// counts the play time itself: each call's real time (not the world's
// slowed one), up to the call that gives him back (play counts that one).
TEST_F(Map5S01Scene, TheLightOverTheWaterCountsThePlayTimeOfEveryCallItHoldsThePlayer) {
  step_time = 136;
  real_step_time = 200;
  world.save.play_time = 1000;
  const int calls = run_out(LIGHT);
  ASSERT_EQ(world.play_state, PlayState::Gameplay) << dump();
  ASSERT_GT(calls, 100);
  EXPECT_EQ(world.save.play_time, 1000u + static_cast<std::uint32_t>(calls - 1) * 200u);
}

// The hum's pitch offset wobbles on three sines of its phase, and the phase
// moves on by the world's step time (not the real one).
TEST_F(Map5S01Scene, TheHumsPitchWobblesOnItsPhase) {
  struct Case {
    std::uint32_t phase;
    std::int32_t pitch;  // 2 x sin(p >> 2) + sin(p >> 3) + sin(sin(p / 16 + 1024)), >> 8
  };
  // The hum playing on voice 3, its start pitch 0x1000.
  data->sounds.sound_effects.resize(HUM - data::FIRST_EFFECT + 1);
  auto& voices = world.sound.voices.voices;
  voices.resize(24);
  world.sound.requests.effect_numbers.assign(24, 0);
  world.sound.requests.effect_numbers[3] = static_cast<std::uint16_t>(HUM);
  world.sound.requests.start_pitches.assign(24, 0);
  world.sound.requests.start_pitches[3] = 0x1000;
  step_time = 136;
  real_step_time = 200;
  // At 33736 the sum lies so near a step of 256 that the inner sine's own
  // turn, or its index, moved by one would change it.
  for (const Case c : {Case{0, 0}, Case{4096, 35}, Case{10000, -13}, Case{33736, 14}, Case{36000, 44},
                       Case{123456, -39}, Case{4000000000u, -14}}) {
    world.play_state = PlayState::EventCall;
    world.steps.fill(0);
    world.steps[5] = 1;
    s().hum_phase = c.phase;
    voices[3].last_pitch = 0;
    tick(LIGHT);
    EXPECT_EQ(voices[3].last_pitch, 0x1000 + 2 * c.pitch) << c.phase;
    EXPECT_EQ(s().hum_phase, c.phase + 136u) << c.phase;
  }
}

// The hum swells by a quarter of the world's step time in steps 1 to 9 (up
// to 4080) and dies away by half of it from step 10 on (down to 0); before
// step 1 it is left as it is. The real time, longer, moves it not at all.
TEST_F(Map5S01Scene, TheHumFallsFromStepTenOfTheLightOverTheWater) {
  step_time = 136;
  real_step_time = 200;
  struct Case {
    std::int32_t step;
    std::uint16_t level, after;
  };
  const Case cases[] = {
      {0, 2000, 0},  // the start sets it to 0 after the hum has run
      {1, 2000, 2034}, {9, 2000, 2034}, {9, 4070, 4080},
      {10, 2000, 1932}, {11, 2000, 1932}, {10, 50, 0},
  };
  for (const Case& c : cases) {
    world.play_state = PlayState::EventCall;
    world.steps.fill(0);
    world.steps[5] = c.step;
    world.steps[9] = 0;
    s().hum_level = c.level;
    s().track_time = -1;
    ::testing::internal::CaptureStderr();  // the end names the hum the short sound table lacks
    tick(LIGHT);
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(s().hum_level, c.after) << "step " << c.step << " from " << c.level;
  }
}

TEST_F(Map5S01Scene, ATrackWithoutItsHeroLeavesThePlayerAtTheMovedOrigin) {
  game::testing::write_track(root / "data", "cutscenes/UFO3", game::testing::track({"DRO"}, 100));
  world.corve.x = 5000;
  world.corve.z = 7000;
  world.corve.angles[1] = 300;
  for (int n = 0; n < 200 && s().track_time < 0; ++n) tick(LIGHT);
  ASSERT_EQ(s().track_time, 0) << dump();
  EXPECT_EQ(world.corve.x, -81920);
  EXPECT_EQ(world.corve.z, 0);
  EXPECT_EQ(world.corve.angles[1], 0);
}

TEST_F(Map5S01Scene, TheLightsEndGivesItem88AndNamesItsHumWhenTheSoundTableIsShort) {
  ASSERT_LT(data->sounds.sound_effects.size(), 188u);  // no entry for 1467
  world.steps[5] = 11;
  s().track_time = 5;
  ::testing::internal::CaptureStderr();
  tick(LIGHT);
  const std::string said = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(said.find("1467"), std::string::npos) << said;
  EXPECT_EQ(world.play_state, PlayState::Gameplay);
  EXPECT_TRUE(has(458));
  EXPECT_EQ(held(88), 1);
  EXPECT_EQ(s().track_time, -1);
}

TEST_F(Map5S01Scene, ThePaperMapWaitsForItsPictureThenAsksAndAYesKeepsIt) {
  for (int n = 0; n < 200 && world.track.paper.display[0] == 0; ++n) tick(4);
  EXPECT_EQ(world.track.paper.display, (std::array<std::int32_t, 2>{1, 4}));
  EXPECT_EQ(world.track.paper.marker, 88);
  run_out(4);
  ASSERT_EQ(world.play_state, PlayState::Gameplay) << dump();
  EXPECT_TRUE(has(370));
  EXPECT_NE(world.save.paper_maps & (1u << 4), 0u);
}

TEST_F(Map5S01Scene, TheKeypadsOpeningWaitsBeyond2457) {
  for (const std::int32_t time : {2457, 2458}) {
    EXPECT_EQ(step_after_wait(KEYPAD, 5, time), time > 2457 ? 6 : 5) << time;
  }
}

TEST_F(Map5S01Scene, TheLocksResumeCountsItsOwnCallTowardTheWaitBeyond4096) {
  for (const std::int32_t delta : {4096, 4097}) {
    world.play_state = PlayState::EventCall;
    world.steps = {};
    frame(LOCK);  // the lock's files asked: its wait begun
    ASSERT_EQ(world.track.waiting, 1u) << dump();
    world.clock.delta_time = world.clock.delta_time_uncapped = delta;
    for (int i = 0; i < 20 && world.track.waiting == 1; ++i) {
      loads.settle();
      resume(world, io);
    }
    ASSERT_EQ(world.track.waiting, 0u);
    EXPECT_EQ(world.steps[5] == 2, delta > 4096) << delta;
  }
}

}  // namespace
}  // namespace game::maps::places::map5_s01
