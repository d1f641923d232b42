// The lighthouse's scenes at the steps that decide them: Brinne's scene and
// the only steps it can be skipped from, the lights going out one by one in
// their order (or staying lit on the way to the closing, which then fades out
// in the second blend), the closing's voice waits and its end after the roll.
#include "game/src/maps/places/map6_s02.hpp"

#include <algorithm>
#include <gtest/gtest.h>

#include "game/src/chars.hpp"
#include "game/src/effects.hpp"
#include "game/src/sound.hpp"
#include "game/src/sound/requests.hpp"
#include "game/src/world.hpp"
#include "game/tests/play_fixture.hpp"

namespace game::maps::places::map6_s02 {
namespace {

using game::testing::ENTER;
using game::testing::SKIP;

struct Scenes : ::testing::Test {
  game::testing::Play host;
  world::World& world = host.world;
  Scenes() {
    world.map.name = "map6_s02";
    start_state(world);
    world.play_state = PlayState::EventCall;
    world.clock.delta_time = world.clock.delta_time_uncapped = 68;
    world.sound.requests.recording = true;
    host.data->sounds.sound_effects.resize(1700);
    host.map().messages.assign(40, game::testing::message("Text~E"));
    // The player's poses: play-once rows that stand on their end at once.
    for (auto& rows : world.corve.status_rows) {
      rows.assign(256, anim::playback::StatusRow{0, 4096, 0, 0, anim::playback::ONCE, 0, 0});
    }
  }
  void at_step(std::int32_t step) {
    world.steps[5] = step;
    for (std::size_t i = 6; i <= 9; ++i) world.steps[i] = 0;
  }
  void run(std::uint32_t script, std::uint32_t pressed = 0) {
    host.pad(pressed);
    host.loads.settle();
    world.clock.delta_time = 68;
    ++world.clock.ticks;
    event(world, host.io, script);
  }
  // Runs the script (its resume while it waits), every fade over at once and
  // every message answered, until play is given back.
  void run_to_end(std::uint32_t script, int most = 3000) {
    for (int i = 0; i < most && world.play_state == PlayState::EventCall; ++i) {
      if (waits_for_loads(world)) {
        host.loads.settle();
        resume(world, host.io);
        continue;
      }
      if (world.fade.status != 0 && (world.fade.status & 7) != 5 && (world.fade.status & 7) != 1) {
        world.fade.status = (world.fade.status & 4) ? 1 : (world.fade.status & 8) | 5;
      }
      run(script, i % 2 ? ENTER : 0);
    }
  }
  // One call of `script` at `step` whose timer reaches `time` in that call
  // (a step's time of 68); answers the step after the call.
  std::int32_t step_after_wait(std::uint32_t script, std::int32_t step, std::int32_t time) {
    world.play_state = PlayState::EventCall;
    at_step(step);
    world.steps[9] = time - 68;
    world.clock.delta_time_uncapped = 68;
    run(script);
    return world.steps[5];
  }
  std::size_t requested(std::uint16_t n) const {
    const auto& r = world.sound.requests.recorded;
    return static_cast<std::size_t>(std::count(r.begin(), r.end(), n));
  }
};

TEST_F(Scenes, BrinneCanBeSkippedOnlyFromStepTwoToNineteen) {
  struct Case {
    std::int32_t step;
    bool skips;
  };
  for (const Case c : {Case{0, false}, Case{1, false}, Case{2, true}, Case{19, true}}) {
    at_step(c.step);
    world.fade.status = 0;
    run(3, SKIP);
    if (c.skips) {
      EXPECT_EQ(world.steps[5], 20) << c.step;
      EXPECT_EQ(world.fade.status, 3) << c.step;
      EXPECT_EQ(world.steps[7], 1) << c.step;
    } else {
      EXPECT_LT(world.steps[5], 3) << c.step;
      EXPECT_NE(world.fade.status, 3) << c.step;
    }
  }
  // The skipped scene ends through the fade and the loads: the player by the lamp.
  at_step(2);
  world.fade.status = 0;
  run(3, SKIP);
  run_to_end(3);
  EXPECT_EQ(world.play_state, PlayState::Gameplay);
  EXPECT_TRUE(world.save.story_flag(410));
  EXPECT_TRUE(world.save.story_flag(1025));
  EXPECT_EQ(world.corve.x, 241664);
  EXPECT_EQ(world.corve.angles[1], 1867);
}

TEST_F(Scenes, BrinneComesFadesInVanishesAndThePlayerSpeaksLast) {
  std::int32_t most_alpha = 0, cuts = 0, last_step = -2;
  bool spawned = false;
  for (int i = 0; i < 4000 && world.play_state == PlayState::EventCall; ++i) {
    if (waits_for_loads(world)) {
      host.loads.settle();
      resume(world, host.io);
      continue;
    }
    if (world.fade.status == 7) world.fade.status = 1;
    if ((world.fade.status & 7) == 3) world.fade.status = 5;
    run(3, i % 2 ? ENTER : 0);
    if (!world.chars.slots.empty() && world.chars.slots[0].kind == 34) {
      spawned = true;
      most_alpha = std::max<std::int32_t>(most_alpha, world.chars.slots[0].anim.alpha);
    }
    if (world.save.story_flag(412) && world.steps[5] != last_step) ++cuts;
    last_step = world.steps[5];
  }
  EXPECT_EQ(world.play_state, PlayState::Gameplay);
  EXPECT_TRUE(spawned);
  EXPECT_EQ(most_alpha, 4096);
  EXPECT_EQ(cuts, 4);  // one step on each of the four views
  EXPECT_TRUE(world.chars.slots.empty() || world.chars.slots[0].kind == 0);
  EXPECT_TRUE(world.save.story_flag(410));
  EXPECT_TRUE(world.save.story_flag(1025));
  EXPECT_FALSE(world.save.story_flag(412));
}

// Which of the fifteen lights moved in the last call.
std::vector<std::size_t> moved(const std::array<Point, 15>& before, const std::array<Point, 15>& after) {
  std::vector<std::size_t> lit;
  for (std::size_t j = 0; j < 15; ++j) {
    if (before[j] != after[j]) lit.push_back(j);
  }
  return lit;
}

TEST_F(Scenes, WithoutTheFourFlagsTheLightsGoOutInTheirOrderAndThePlayerIsGivenBack) {
  at_step(10);
  st(world).ufo_time = 27000;
  world.track.time = -1;
  std::int32_t first_out = 0, last_out = 0;
  while (world.steps[5] == 10) {
    const auto before = st(world).ufo_lights;
    world.effects.slots.clear();
    run(4);
    const std::int32_t t = st(world).ufo_time;
    const auto lit = moved(before, st(world).ufo_lights);
    std::vector<std::size_t> want;
    for (std::size_t j = 0; j < 15; ++j) {
      if (t < LIGHTS_OUT[j]) want.push_back(j);
    }
    EXPECT_EQ(lit, want) << t;
    EXPECT_EQ(world.effects.slots.size(), want.size()) << t;
    if (want.size() < 15 && first_out == 0) first_out = t;
    if (want.empty() && last_out == 0) last_out = t;
  }
  EXPECT_GE(first_out, 28672);  // 7.0 s
  EXPECT_LT(first_out, 28672 + 68);
  EXPECT_GE(last_out, 32358);  // 7.9 s
  EXPECT_LT(last_out, 32358 + 68);
  EXPECT_EQ(world.steps[5], 11);
  for (int i = 0; i < 400 && world.play_state == PlayState::EventCall; ++i) {
    run(4);
    EXPECT_NE(world.fade.status, 11);
  }
  EXPECT_EQ(world.play_state, PlayState::Gameplay);
  EXPECT_TRUE(world.save.story_flag(460));
  EXPECT_EQ(world.corve.scripted, 0);
  EXPECT_EQ(world.events.border_status, 22);
  EXPECT_EQ(requested(LAMP_HUM), 1u);
}

TEST_F(Scenes, WithTheFourFlagsTheLightsStayLitAndTheSceneFadesOutForTheClosing) {
  for (const std::int32_t f : {456, 457, 458, 459}) world.save.set_story_flag(f);
  at_step(0);
  run(4);
  EXPECT_TRUE(world.save.story_flag(469));
  EXPECT_TRUE(world.save.story_flag(417));
  at_step(10);
  st(world).ufo_time = 27000;
  world.track.time = -1;
  for (int i = 0; i < 400 && world.steps[5] == 10; ++i) {
    const auto before = st(world).ufo_lights;
    run(4);
    EXPECT_EQ(moved(before, st(world).ufo_lights).size(), 15u);
  }
  EXPECT_EQ(world.steps[5], 12);
  for (int i = 0; i < 400 && world.steps[5] == 12; ++i) run(4);
  EXPECT_EQ(world.events.border_status, 22);
  run(4);
  EXPECT_EQ(world.fade.status, 11);
  EXPECT_EQ(world.fade.speed, 4096);
  world.fade.status = 13;
  run(4);
  run(4);
  EXPECT_EQ(world.play_state, PlayState::Gameplay);
  EXPECT_EQ(world.corve.scripted, 1);  // held for the closing
  EXPECT_TRUE(world.save.story_flag(460));
  EXPECT_EQ(world.effects.systems & effects::PLACE_STEP_RUNS, 0);
}

TEST_F(Scenes, TheClosingsVoiceWaitsEndAtOnceForALineThatCannotPlay) {
  for (const std::int32_t s : {7, 18}) {
    at_step(s);
    run(5);
    EXPECT_GE(world.steps[5], s + 1) << s;
  }
}

TEST_F(Scenes, TheClosingWaitsInSteps7And18UntilTheVoiceLineHasBegun) {
  for (const std::int32_t s : {7, 18}) {
    at_step(s);
    world.sound.requests.queue.assign(1, 1);  // the line's start still waits in the tasks
    world.fade.status = 0;
    for (int i = 0; i < 50; ++i) run(5);
    EXPECT_EQ(world.steps[5], s) << s;
    EXPECT_EQ(world.fade.status, 0) << s;
    world.sound.requests.queue.clear();  // it has begun
    run(5);
    EXPECT_EQ(world.steps[5], s == 7 ? 8 : 20) << s;
    if (s == 18) {
      // Straight on to step 20: the fade in at 8192.
      EXPECT_EQ(world.fade.status, 7);
      EXPECT_EQ(world.fade.speed, 8192);
    }
  }
}

TEST_F(Scenes, TheClosingAsksPicture1988IntoTheFirstSlotInStep4) {
  at_step(4);
  run(5);
  const auto& slot = world.closing.pictures[0];
  EXPECT_EQ(slot.asked, 1u);
  const auto& entries = world.files.entries;
  const auto asked = std::find_if(entries.begin(), entries.end(), [&](const auto& e) { return e.ticket == slot.ticket; });
  ASSERT_NE(asked, entries.end());
  EXPECT_EQ(asked->name, world.data->record_name(1988));
  EXPECT_EQ(requested(1612), 1u);
  EXPECT_EQ(world.steps[5], 5);
}

TEST_F(Scenes, TheClosingsHumFallsBy3InStep2AndRisesBy3InStep3) {
  struct Case {
    std::int32_t step;
    std::uint8_t before, after;
  };
  const Case cases[] = {{2, 255, 252}, {2, 3, 0}, {2, 2, 0}, {2, 0, 0},
                        {3, 250, 253}, {3, 252, 255}, {3, 253, 255}, {3, 255, 255}};
  for (const Case& c : cases) {
    at_step(c.step);
    world.closing.hum = c.before;
    world.fade.status = 0;
    run(5);
    EXPECT_EQ(world.closing.hum, c.after) << c.step << " " << int{c.before};
    EXPECT_EQ(world.steps[5], c.step);
  }
}

TEST_F(Scenes, TheClosingEndsOnlyOnceTheRollIsOverAndFourSecondsMore) {
  auto& c = world.closing;
  c.credits_on = 1;
  c.line_step = 30;
  c.end = 330;
  c.position = 0;
  at_step(25);
  world.fade.status = 0;
  world.clock.frames = 1;
  run(5);
  EXPECT_EQ(c.timer, 0);  // the roll is still on
  c.position = c.end + 168 + 480;
  for (int i = 0; i < 400 && world.fade.status != 2; ++i) run(5);
  EXPECT_EQ(world.fade.status, 2);
  EXPECT_GE(c.timer, 0x4000);
  EXPECT_LT(c.timer, 0x4000 + 68);
  EXPECT_FALSE(world.save.story_flag(588));
  world.fade.status = 5;
  run(5);
  EXPECT_TRUE(world.save.story_flag(588));
  EXPECT_EQ(world.play_state, PlayState::Gameplay);
}

TEST_F(Scenes, BrinnesTimedStepsByTheirThresholds) {
  world.chars.slots.assign(1, chars::Character{});
  world.chars.slots[0].kind = 34;
  struct Case {
    std::int32_t step, value, step_after;
  };
  // Step 12 waits beyond 1228 while message 16 stays; step 15 ends once
  // Brinne's fade-in passes 4096 (17 a call of 68).
  const Case cases[] = {{12, 1228, 12}, {12, 1229, 13}, {15, 4096, 15}, {15, 4097, 16}};
  for (const Case& c : cases) {
    at_step(c.step);
    world.play_state = PlayState::EventCall;
    if (c.step == 12) world.steps[9] = c.value - 68;
    if (c.step == 15) world.chars.slots[0].anim.alpha = static_cast<std::int16_t>(c.value - 17);
    world.clock.delta_time_uncapped = 68;
    run(3);
    EXPECT_EQ(world.steps[5], c.step_after) << c.step << " " << c.value;
    if (c.step == 15 && c.step_after == 16) {
      EXPECT_LE(world.chars.slots.empty() ? 4096 : world.chars.slots[0].anim.alpha, 4096);
    }
  }
}

TEST_F(Scenes, TheLightsOverTheLighthouseEndTheirLastStepFrom32769) {
  for (const std::int32_t time : {32768, 32769}) {
    at_step(10);
    world.play_state = PlayState::EventCall;
    st(world).ufo_time = time - 68;
    run(4);
    EXPECT_EQ(world.steps[5] > 10, time >= 32769) << time;
  }
}

TEST_F(Scenes, TheLastPictureHoldsThrough13SecondsAndTheRollStartsAt14) {
  for (const std::int32_t s : {13, 14}) {
    at_step(24);
    world.play_state = PlayState::EventCall;
    world.closing.timer = (s == 13 ? (14 << 12) - 1 : 14 << 12) - 68;  // its time after the call
    run(5);
    EXPECT_EQ(world.steps[5], s == 14 ? 25 : 24) << s;
  }
}

// Each timed wait of the lighthouse's scenes at its time, one below and one
// above: the waits that pass n move on above it, the ones that reach n at it.
// Brinne's scene (script 3), the lights (4) and the closing (5).
TEST_F(Scenes, TheLighthousesTimedWaitsMoveOnAtTheirTimes) {
  world.chars.slots.assign(1, chars::Character{});
  world.chars.slots[0].kind = 34;
  struct Wait {
    std::uint32_t script;
    std::int32_t step, n;
    bool reached;  // moves on when the timer reaches n, else once it passes
  };
  const Wait waits[] = {
      {3, 6, 6144, false},   {3, 9, 8193, true},    {3, 11, 2049, true},   {3, 12, 1228, false},
      {4, 1, 4096, false},   {4, 9, 10241, true},   {4, 11, 10241, true},  {4, 12, 16385, true},
      {5, 2, 20480, false},  {5, 5, 10240, false},  {5, 8, 4096, false},   {5, 10, 26624, false},
      {5, 12, 7372, false},  {5, 14, 17203, false}, {5, 20, 16384, false}, {5, 22, 15564, false},
  };
  for (const Wait& w : waits) {
    for (const std::int32_t d : {-1, 0, 1}) {
      world.corve.speed = 300;  // the lights' first wait: the player still moving
      world.fade.status = 0;
      const bool moves = w.reached ? d >= 0 : d > 0;
      EXPECT_EQ(step_after_wait(w.script, w.step, w.n + d) != w.step, moves)
          << "script " << w.script << " step " << w.step << " at " << w.n + d;
    }
  }
  // Brinne's walk counts the frame time: it ends once its count reaches 6404.
  for (const std::int32_t d : {-1, 0, 1}) {
    world.play_state = PlayState::EventCall;
    at_step(2);
    world.steps[8] = 6404 + d - 68;
    run(3);
    EXPECT_EQ(world.steps[5] != 2, d >= 0) << "count " << 6404 + d;
  }
  // The lights' track moves on once its time passes 0x1e000, held there.
  for (const std::int32_t d : {-1, 0, 1}) {
    world.play_state = PlayState::EventCall;
    at_step(6);
    world.track.time = 0x1e000 + d - 40 * 68;
    run(4);
    EXPECT_EQ(world.steps[5] != 6, d > 0) << "track " << 0x1e000 + d;
    EXPECT_EQ(world.track.time, std::min(0x1e000 + d, 0x1e000)) << "track " << 0x1e000 + d;
  }
  // The lights' last step ends once their time reaches 32769.
  for (const std::int32_t d : {-1, 0, 1}) {
    world.play_state = PlayState::EventCall;
    at_step(10);
    st(world).ufo_time = 32769 + d - 68;
    run(4);
    EXPECT_EQ(world.steps[5] > 10, d >= 0) << "time " << 32769 + d;
  }
}

// After the roll the closing darkens once its time reaches 0x4000.
TEST_F(Scenes, TheClosingDarkensOnceItsTimeAfterTheRollReaches0x4000) {
  auto& c = world.closing;
  for (const std::int32_t d : {-1, 0, 1}) {
    c.credits_on = 1;
    c.line_step = 30;
    c.end = 330;
    c.position = c.end + 168 + 480;  // the roll over
    world.play_state = PlayState::EventCall;
    at_step(25);
    world.fade.status = 0;
    world.clock.frames = 1;
    c.timer = 0x4000 + d - 68;
    run(5);
    EXPECT_EQ(world.fade.status == 2, d >= 0) << "time " << 0x4000 + d;
  }
}

}  // namespace
}  // namespace game::maps::places::map6_s02
