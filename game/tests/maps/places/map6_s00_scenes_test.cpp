// The lighthouse grounds' events call by call: the common pickups by event
// point, and the crack scene on a synthetic RSU played whole (its stage
// flags, its spoken messages, the ground opening all the way, its end) and
// skipped (402 set and 414 cleared either way), its load wait carried on by
// the resume, and each frame of its middle steps shown.
#include <gtest/gtest.h>

#include "game/src/maps/places/map6_s00.hpp"
#include "game/tests/maps/places/scenes.hpp"
#include "game/tests/maps/places/tracks.hpp"

namespace game::maps::places::map6_s00 {
namespace {

using game::testing::ENTER;
using game::testing::SKIP;

constexpr std::uint32_t PICKUP = 2, CRACKS = 3;

struct Map6S00Scene : ::testing::Test, game::testing::SceneRun {
  Map6S00Scene() : SceneRun(MODULE, {}) {
    world.events.running = 0;  // an event at a point
    game::testing::write_track(root / "data", "cutscenes/RSU", game::testing::track({"HERO"}, 600));
  }
  void tick(std::uint32_t script, input::Buttons pressed = 0) {
    ++world.clock.ticks;
    frame(script, pressed);
  }
  // The scene begun and its track read: at step 1 or past it.
  void begin() {
    for (int i = 0; i < 20 && world.steps[5] == 0; ++i) tick(CRACKS);
    ASSERT_GE(world.steps[5], 1) << dump();
  }
  int run_out(int most = 8000) {
    int n = 0;
    for (; n < most && world.play_state == PlayState::EventCall; ++n) tick(CRACKS, n % 2 ? ENTER : 0);
    return n;
  }
  std::vector<std::uint16_t> voices() const {
    std::vector<std::uint16_t> out;
    for (const auto s : sounds) {
      if (s >= 4096 && s <= 5887) out.push_back(s);
    }
    return out;
  }
};

TEST_F(Map6S00Scene, TheCommonPickupsByEventPoint) {
  struct Case {
    std::uint8_t running, point;
    std::int32_t difficulty, more;
    std::uint8_t item;
    std::int32_t count, flag;
  };
  const Case cases[] = {
      {0, 22, 0, 0, 32, 1, 719},   {0, 23, 0, 0, 194, 6, 720}, {0, 23, -1, 0, 194, 12, 720},
      {0, 23, 0, 1, 194, 12, 720}, {0, 24, 0, 0, 33, 1, 721},  {0, 25, 0, 0, 33, 1, 0},
      {0, 21, 0, 0, 33, 1, 0},     {2, 22, 0, 0, 33, 1, 0},
  };
  for (const Case& c : cases) {
    world.save.items = {};
    world.save.story_flags.clear();
    world.save.difficulty = c.difficulty;
    world.options.more_ammo = static_cast<std::int8_t>(c.more);
    world.play_state = PlayState::EventCall;
    world.events.running = c.running;
    world.events.point = c.point;
    world.steps = {};
    run(PICKUP);
    EXPECT_EQ(held(c.item), c.count) << int{c.point} << " " << c.difficulty;
    if (c.flag != 0) {
      EXPECT_TRUE(has(c.flag)) << int{c.point};
    }
  }
}

TEST_F(Map6S00Scene, ScriptsWithoutASceneEndAtOnce) {
  for (const std::uint32_t script : {0u, 1u, 4u, 200u}) {
    world.play_state = PlayState::EventCall;
    frame(script);
    EXPECT_EQ(world.play_state, PlayState::Gameplay) << script;
  }
}

TEST_F(Map6S00Scene, TheGroundCracksOpenThroughTheWholeScene) {
  world.held.weapon = 3;
  tick(CRACKS);
  EXPECT_EQ(asked.front(), "cutscenes/RSU");
  EXPECT_EQ(world.corve.scripted, 1);
  EXPECT_EQ(world.events.border_status, 20);
  begin();
  EXPECT_TRUE(world.track.track.has_value());
  EXPECT_EQ(world.held.hidden, 1);
  EXPECT_TRUE(played(CRACK_SOUND));
  EXPECT_TRUE(played(RUMBLE_SOUND));
  std::int32_t most_open = 0, time_at_19 = -2;
  bool raining_flag_seen = false, rumbled = false;
  vibration_steps(10);
  int n = 0;
  for (; n < 8000 && world.play_state == PlayState::EventCall; ++n) {
    const auto starts = world.vibration.tagged_starts;
    tick(CRACKS, n % 2 ? ENTER : 0);
    rumbled = rumbled || world.vibration.tagged_starts != starts;
    most_open = std::max(most_open, st(world).crack_progress);
    raining_flag_seen = raining_flag_seen || has(414);
    if (world.steps[5] == 19 && time_at_19 == -2) time_at_19 = world.track.time;
    if (world.steps[5] == 11) {
      EXPECT_TRUE(has(402));
      EXPECT_EQ(world.corve.control_state, 114);
    }
  }
  ASSERT_EQ(world.play_state, PlayState::Gameplay) << dump();
  for (std::int32_t s = 1; s <= 19; ++s) EXPECT_TRUE(visited(s)) << s;
  for (const std::int32_t f : {402, 413, 415}) EXPECT_TRUE(has(f)) << f;
  EXPECT_TRUE(raining_flag_seen);
  EXPECT_FALSE(has(414));
  EXPECT_TRUE(rumbled);
  EXPECT_GT(most_open, 21299);  // opened on from the last set stage
  EXPECT_GE(time_at_19, 0x44000);
  EXPECT_LE(time_at_19, 0x8f000);
  // The end: the track stopped, the borders out, the weapon back, the camera
  // following, song request 19, the rain on.
  EXPECT_EQ(world.track.time, -1);
  EXPECT_EQ(world.events.border_status, 22);
  EXPECT_EQ(world.held.weapon, 3);
  EXPECT_EQ(world.held.hidden, 0);
  EXPECT_EQ(world.camera.flags & 0x1Fu, 0x1Cu);
  EXPECT_TRUE(last_call_asked(19));
  // Besides the end's, one stop a spoken message's close: one a voice.
  EXPECT_EQ(count(19), 1u + voices().size());
  EXPECT_EQ(world.effects.particles.room_weather, 6);
  EXPECT_EQ(world.steps[5], 0);
  // The spoken messages speak the list in order, one page each.
  EXPECT_EQ(voices(), (std::vector<std::uint16_t>{4544, 4564, 4566, 4555}));
}

TEST_F(Map6S00Scene, TheLastMessagesStepOpensTheGroundToItsEndAndNoFurther) {
  begin();
  world.steps[5] = 18;
  step_time = 4096;
  st(world).crack_progress = 65000;
  tick(CRACKS);
  EXPECT_EQ(st(world).crack_progress, 65536);
  EXPECT_EQ(world.track.time, 0x44000 + 10240);  // from its floor at 2.5 keyframes a second
}

TEST_F(Map6S00Scene, SkippingGoesToTheFadeOutAndStillCracksTheGroundAndStopsTheRain) {
  struct Case {
    std::int32_t at;
    bool skips;
  };
  const Case cases[] = {{1, false}, {2, true}, {10, true}, {18, true}, {19, false}};
  for (const Case& c : cases) {
    world.play_state = PlayState::EventCall;
    world.steps = {};
    world.save.story_flags.clear();
    world.place = start_map_state();
    world.track = {};
    trace.clear();
    steps_seen.clear();
    begin();
    world.steps[5] = c.at;
    world.steps[7] = 1;  // the fade of steps 1 and 19 begun
    world.track.time = 0x17000;
    world.fade.status = 7;
    world.fade.speed = 999;
    world.save.set_story_flag(414);
    tick(CRACKS, SKIP);
    if (!c.skips) {
      EXPECT_EQ(world.fade.speed, 999) << c.at;  // no skip's fade begun
      EXPECT_LE(world.steps[5], std::max(c.at, 2)) << c.at;
      continue;
    }
    EXPECT_EQ(world.steps[5], 19) << c.at;
    EXPECT_EQ(world.fade.status, fade::HELD) << c.at;  // going out, ended at once here
    run_out();
    ASSERT_EQ(world.play_state, PlayState::Gameplay) << c.at;
    EXPECT_TRUE(has(402)) << c.at;
    EXPECT_FALSE(has(414)) << c.at;
    EXPECT_FALSE(has(415)) << c.at;  // stage 17 never reached
    EXPECT_FALSE(visited(17)) << c.at;
  }
}

TEST_F(Map6S00Scene, WhileTheTrackIsOutTheResumeCarriesTheSceneOn) {
  quick_fades = true;
  // The first call asks for the track; the loads are not done in that call.
  world.steps = {};
  event(world, io, CRACKS);
  ASSERT_EQ(world.track.waiting, 1u);  // the track is asked in this call
  EXPECT_EQ(world.steps[5], 0);
  EXPECT_TRUE(waits_for_loads(world));
  bool resumed = false;
  for (int i = 0; i < 20 && !resumed; ++i) {
    loads.settle();
    ++world.clock.ticks;
    resumed = resume(world, io);
  }
  ASSERT_TRUE(resumed);
  EXPECT_EQ(world.track.waiting, 0u);
  EXPECT_EQ(world.steps[5], 1);
  EXPECT_TRUE(world.track.track.has_value());
  EXPECT_EQ(world.fade.status, 7);
  EXPECT_EQ(world.steps[7], 1);
  EXPECT_GT(world.track.time, 0);
  ASSERT_TRUE(st(world).cracks.has_value());  // the rest ran: the mesh is built
  // Without the mark the resume does nothing.
  EXPECT_FALSE(resume(world, io));
}

// Each frame of steps 5 to 12 is shown, the frames before and after them
// may be passed over; a call that skips is not one of them.
TEST_F(Map6S00Scene, StepsFiveToTwelveHaveEachOfTheirFramesShown) {
  begin();
  EXPECT_EQ(frames_unlike(CRACKS, [](bool, std::int32_t s) { return s >= 5 && s <= 12; }), "") << dump();
  for (const std::int32_t s : {4, 5, 12, 13}) EXPECT_TRUE(visited(s)) << s;
  struct Case {
    std::int32_t step;
    input::Buttons pressed;
    bool shown;
  };
  for (const Case& c : {Case{8, 0, true}, Case{8, SKIP, false}}) {
    world.play_state = PlayState::EventCall;
    world.steps = {};
    world.steps[5] = c.step;
    EXPECT_EQ(shown_for_sure(CRACKS, c.pressed), c.shown) << c.step << " " << c.pressed;
  }
}

// The scene's timed steps at their times, one below and one above: the
// track's stretches move on once the time passes their end (held there), the
// wait of step 16 once its timer reaches 9012.
TEST_F(Map6S00Scene, TheCracksTimedStepsMoveOnAtTheirTimes) {
  begin();
  struct Stretch {
    std::int32_t step, to, by;  // by: the growth of a call of 68
  };
  const Stretch stretches[] = {
      {2, 0x16000, (25 * 68) >> 1}, {7, 0x2b000, 18 * 68}, {9, 0x2f000, (17203 * 68) >> 12},
      {12, 0x39000, 4 * 68},        {15, 0x43000, 4 * 68},
  };
  for (const Stretch& t : stretches) {
    for (const std::int32_t d : {-1, 0, 1}) {
      world.play_state = PlayState::EventCall;
      world.steps = {};
      world.steps[5] = t.step;
      world.track.time = t.to + d - t.by;
      rate(68);
      frame(CRACKS);
      EXPECT_EQ(world.steps[5] != t.step, d > 0) << "step " << t.step << " at " << t.to + d;
      EXPECT_EQ(world.track.time, std::min(t.to + d, t.to)) << "step " << t.step << " at " << t.to + d;
    }
  }
  for (const std::int32_t d : {-1, 0, 1}) {
    EXPECT_EQ(step_after_wait(CRACKS, 16, 9012 + d) != 16, d >= 0) << "at " << 9012 + d;
  }
}

}  // namespace
}  // namespace game::maps::places::map6_s00
