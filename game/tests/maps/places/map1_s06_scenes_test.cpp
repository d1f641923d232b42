// The school after the fight, its events call by call: the waking scene
// played out and skipped at its first and last skippable steps, the key's
// answers, the picture by the key, and the town map played out and skipped
// from each part, with the picture size and the paper map given back on
// every way out and the map's drawing calls.
#include <gtest/gtest.h>

#include "game/src/maps/paper.hpp"
#include "game/src/maps/places/map1_s06.hpp"
#include "game/src/world.hpp"
#include "game/tests/maps/places/scenes.hpp"

namespace game::maps::places::map1_s06 {
namespace {

using game::testing::CANCEL;
using game::testing::ENTER;
using game::testing::message;
using game::testing::SKIP;

struct Map1S06Scene : ::testing::Test, game::testing::SceneRun {
  Map1S06Scene() : SceneRun(MODULE, {18, 27}) {
    // The waking scene's messages: 15 two pages with a voice line each, 17 one.
    map().messages[15] = message("One");
    map().messages[16] = message("Two~E");
    map().messages[17] = message("Three~E");
    world.screen_width = 320;
    world.screen_height = 224;
    world.map.light_on = 1;
  }
  void restart(std::int32_t step = 0) {
    // The sound side's tasks asked before are taken as done.
    world.sound.requests = {};
    world.sound.requests.recording = true;
    world.play_state = PlayState::EventCall;
    world.steps = {};
    world.steps[5] = step;
    trace.clear();
    steps_seen.clear();
    sounds.clear();
  }
  std::vector<std::uint16_t> voices() const {
    std::vector<std::uint16_t> out;
    for (const auto s : sounds) {
      if (s == 4165 || s == 4168 || s == 0) out.push_back(s);
    }
    return out;
  }
  bool autosaved(std::int32_t f) const {
    const auto* kept = world.save_list.for_continuing();
    return kept != nullptr && kept->story_flag(f);
  }
  bool on_end_mark() const { return world.corve.x == END_MARK_X && world.corve.z == END_MARK_Z; }
  bool light_on() const { return (world.map.light_on & 1) != 0; }
};

// The waking scene's waits (script 4) move on once their timer exceeds n,
// those begun in a step counting that call's own time.
TEST_F(Map1S06Scene, TheWakingScenesWaitsPassTheirTimes) {
  struct Wait {
    std::int32_t step, n;
  };
  for (const Wait w : {Wait{5, 6144}, Wait{8, 4096}, Wait{10, 4096}, Wait{12, 8192}}) {
    for (const std::int32_t d : {-1, 0, 1}) {
      EXPECT_EQ(step_after_wait(4, w.step, w.n + d) != w.step, d > 0) << "step " << w.step << " at " << w.n + d;
    }
  }
  for (const Wait o : {Wait{4, 6144}, Wait{7, 4096}, Wait{9, 4096}}) {
    for (const std::int32_t d : {-1, 0, 1}) {
      world.play_state = PlayState::EventCall;
      world.steps = {};
      world.steps[5] = o.step;
      rate(o.n + d);
      frame(4);
      EXPECT_EQ(world.steps[5], o.step + (d > 0 ? 2 : 1)) << "step " << o.step << " at " << o.n + d;
    }
  }
}

TEST_F(Map1S06Scene, TheWakingScenePlayedOutSpeaksTwiceAndEndsWithoutAFade) {
  const int calls = run(4, 5000);
  EXPECT_LT(calls, 5000);
  EXPECT_EQ(world.play_state, PlayState::Gameplay) << dump();
  EXPECT_EQ(voices(), (std::vector<std::uint16_t>{4165, 4168, 0}));  // a third ask is sound 0
  EXPECT_EQ(st(world).voice_count, 3);
  EXPECT_FALSE(visited(14) || visited(15));
  EXPECT_TRUE(has(143) && has(134));
  EXPECT_TRUE(autosaved(134));
  EXPECT_TRUE(on_end_mark());
  EXPECT_EQ(world.corve.shown, 1);
  EXPECT_TRUE(light_on());
  EXPECT_EQ(world.events.border_status, 22);
  EXPECT_EQ(world.camera.goal, (std::array<std::int32_t, 3>{90562, -21217, -83763}));
  EXPECT_EQ(world.camera.flags & 3u, 0u);
  // 409 a second over the 6144 wait: about 614.
  EXPECT_GT(st(world).sound_level, 560);
  EXPECT_LT(st(world).sound_level, 680);
  EXPECT_EQ(world.environment.preset_off, 7u);
  EXPECT_EQ(world.environment.preset_on, 4u);
}

TEST_F(Map1S06Scene, ASkipAtTheFirstOrLastSkippableStepFadesAndPutsThePlayerOnTheEndMark) {
  for (const std::int32_t at : {3, 12}) {
    world.save.story_flags.clear();
    world.save_list.saves.clear();
    restart();
    st(world).sound_level = 0;
    ASSERT_TRUE(run_to(4, at)) << at << "\n" << dump();
    EXPECT_FALSE(on_end_mark() && at == 3);
    const auto stops = count(19);  // each spoken message's close asks one too
    frame(4, SKIP);
    EXPECT_EQ(world.steps[5], 14) << at;
    EXPECT_EQ(world.fade.status, fade::HELD);  // the fixture's fades end at once
    const int calls = run(4, 20);
    EXPECT_LT(calls, 20);
    EXPECT_TRUE(visited(15)) << at;
    EXPECT_GT(count(19), stops) << at;  // the skip's stop of the voice
    EXPECT_TRUE(has(143) && has(134)) << at;
    EXPECT_EQ(st(world).sound_level, 614);
    EXPECT_TRUE(light_on());
    EXPECT_TRUE(on_end_mark());
    EXPECT_EQ(world.corve.shown, 1);
    EXPECT_TRUE(autosaved(134)) << at;
  }
}

TEST_F(Map1S06Scene, ASkipBeforeTheFirstMessageIsNotTested) {
  restart();
  frame(4, SKIP);  // step 0 runs into step 1 and on
  EXPECT_NE(world.steps[5], 14);
  EXPECT_FALSE(has(143));
}

TEST_F(Map1S06Scene, TheKeyTakenIsHeldAndANoLeavesItLyingWithItsFlagClear) {
  for (const int answer : {1, 2}) {
    world.save.story_flags.clear();
    restart();
    ASSERT_TRUE(run_to(5, 4)) << dump();
    for (int i = 0; i < 100 && world.events.item_view.zoom == 0; ++i) frame(5);
    EXPECT_TRUE(has(137));
    this->answer(5, answer);
    EXPECT_EQ(world.steps[5], answer == 1 ? 5 : 6) << dump();
    frame(5);
    // A yes goes on to the stand-up at the next call; a no starts it in the
    // same one.
    EXPECT_EQ(world.steps[5], 7) << dump();
    EXPECT_EQ(world.steps[6], answer == 1 ? 0 : 1);
    EXPECT_EQ(has(137), answer == 1);
    run(5, 200);
    EXPECT_EQ(world.play_state, PlayState::Gameplay) << dump();
    EXPECT_EQ(has(137), answer == 1);
  }
  EXPECT_EQ(held(71), 1);  // taken once
}

TEST_F(Map1S06Scene, AThirdAnswerToTheKeyStartsItOver) {
  restart();
  ASSERT_TRUE(run_to(5, 4)) << dump();
  for (int i = 0; i < 100 && world.events.item_view.zoom == 0; ++i) frame(5);
  answer(5, 3);
  EXPECT_EQ(world.steps[5], 0);
}

TEST_F(Map1S06Scene, ThePictureShowsMessage24WithoutTheKeyAnd25WithIt) {
  for (const bool with_key : {false, true}) {
    world.save.story_flags.clear();
    if (with_key) world.save.set_story_flag(137);
    restart();
    world.events.message.asked = 0;
    std::vector<std::int32_t> asked;
    for (int n = 0; n < 400 && world.play_state == PlayState::EventCall; ++n) {
      frame(7, n % 2 ? ENTER : 0);
      const std::int32_t m = world.events.message.asked;
      if (m != 0 && (asked.empty() || asked.back() != m)) asked.push_back(m);
    }
    EXPECT_EQ(world.play_state, PlayState::Gameplay) << dump();
    EXPECT_EQ(asked, (std::vector<std::int32_t>{with_key ? 25 : 24}));
    EXPECT_EQ(has(932), with_key);
    EXPECT_EQ(world.events.picture.brightness, 112);
  }
}

TEST_F(Map1S06Scene, TheSchoolMapComesUpStillWithItsQuestionAndAYesTakesIt) {
  bool still = false;
  for (int n = 0; n < 400 && world.play_state == PlayState::EventCall; ++n) {
    frame(8, n % 2 ? ENTER : 0);
    still = still || world.track.paper.display == std::array<std::int32_t, 2>{1, 6};
  }
  EXPECT_EQ(world.play_state, PlayState::Gameplay) << dump();
  EXPECT_TRUE(still);
  EXPECT_TRUE(has(67));
}

// ---- the town map ----

struct TownMap : Map1S06Scene {
  TownMap() { world.save.paper_map = 6; }
  std::int32_t height() const { return world.screen_height; }
  // Runs the map to its end, pressing `pad` on the first call at step `at`.
  int play_to_end(std::int32_t at = -2, input::Buttons pad = 0, int most = 3000) {
    int n = 0;
    bool pressed = false;
    for (; n < most && world.play_state == PlayState::EventCall; ++n) {
      const bool now = !pressed && world.steps[5] == at;
      pressed = pressed || now;
      frame(6, now ? pad : n % 2 ? ENTER : 0);
      if (world.steps[5] >= 7 && world.steps[5] <= 12) tall_seen = tall_seen || height() == 448;
    }
    return n;
  }
  bool tall_seen = false;
};

TEST_F(TownMap, PlayedOutTheMapScrollsInAHundredAndTwentyTwoCallsAndTheCircleStays) {
  real_step_time = 4096;  // long calls: the scroll still counts calls
  int pan_calls = 0, circle_calls = 0;
  std::vector<paper::Draw> at_circle;
  for (int n = 0; n < 3000 && world.play_state == PlayState::EventCall; ++n) {
    const std::int32_t before = world.steps[5];
    frame(6, before == 3 && n % 2 ? ENTER : 0);
    if (before == 9) ++pan_calls;
    if (before == 11) {
      ++circle_calls;
      at_circle = world.track.paper.handed;
    }
    tall_seen = tall_seen || height() == 448;
  }
  EXPECT_EQ(world.play_state, PlayState::Gameplay) << dump();
  EXPECT_EQ(pan_calls, 122);
  EXPECT_EQ(circle_calls, 128 + 1);  // full on the 128th, then the timer's one long call
  EXPECT_TRUE(tall_seen);
  EXPECT_EQ(height(), 224);
  EXPECT_EQ(world.screen_width, 320);
  EXPECT_EQ(world.save.paper_map, 6);
  EXPECT_TRUE(has(136) && has(926));
  EXPECT_EQ(world.events.border_status, 22);
  using paper::Kind;
  const std::vector<paper::Draw> want{
      {Kind::Map, {122, 120, 2048}},
      {Kind::Corve, {1, 122, 120, 2048}},
      {Kind::Markings, {1, 1, 0, 0, 122, 120, 2048}},
      {Kind::Markings, {2, 1, 926, 128, 122, 120, 2048}},
  };
  EXPECT_EQ(at_circle, want);
  EXPECT_FALSE(asked.empty());
}

TEST_F(TownMap, ConfirmAndCancelDoNothingBeforeTheCircleIsFull) {
  ASSERT_TRUE(run_to(6, 11)) << dump();
  for (int i = 0; i < 127; ++i) {
    frame(6, i % 2 ? ENTER : CANCEL);
    ASSERT_EQ(world.steps[5], 11) << i;
  }
  EXPECT_EQ(st(world).circle_brightness, 127);
  frame(6, ENTER);
  EXPECT_EQ(st(world).circle_brightness, 128);
  EXPECT_EQ(world.steps[5], 12);
}

TEST_F(TownMap, ASkipInTheFirstPartEndsWithoutTheTallPicture) {
  for (const std::int32_t at : {1, 5}) {
    world.save.story_flags.clear();
    restart();
    world.save.paper_map = 6;
    tall_seen = false;
    const int calls = play_to_end(at, SKIP);
    EXPECT_LT(calls, 3000);
    EXPECT_EQ(world.play_state, PlayState::Gameplay) << at << "\n" << dump();
    EXPECT_TRUE(visited(14)) << at;
    EXPECT_FALSE(visited(7)) << at;
    EXPECT_FALSE(tall_seen);
    EXPECT_EQ(height(), 224);
    EXPECT_EQ(world.save.paper_map, 6);
    EXPECT_TRUE(has(136) && has(926)) << at;
  }
}

TEST_F(TownMap, ASkipOnTheMapFadesWhileItDrawsThenGivesThePictureBack) {
  for (const std::int32_t at : {7, 11}) {
    world.save.story_flags.clear();
    restart();
    world.save.paper_map = 6;
    ASSERT_TRUE(run_to(6, at)) << dump();
    for (int i = 0; i < 10 && MODULE.waits_for_loads(world); ++i) frame(6);  // the map comes up
    ASSERT_EQ(world.steps[5], at);
    quick_fades = false;  // the map keeps drawing while the skip's fade runs
    frame(6, SKIP);
    EXPECT_EQ(st(world).skip_fade, 1) << at;
    EXPECT_EQ(world.fade.status, fade::GOING_OUT);
    frame(6);
    EXPECT_EQ(world.steps[5], at) << at;  // still drawing
    EXPECT_FALSE(world.track.paper.handed.empty());
    world.fade.status = fade::HELD;
    frame(6);
    EXPECT_EQ(st(world).skip_fade, 0);
    EXPECT_EQ(world.steps[5], 14) << at;  // step 13's work ran at once
    EXPECT_EQ(height(), 224);
    quick_fades = true;
    run(6, 20);
    EXPECT_EQ(world.play_state, PlayState::Gameplay) << at << "\n" << dump();
    EXPECT_EQ(world.save.paper_map, 6);
    EXPECT_TRUE(has(136) && has(926)) << at;
  }
}

TEST_F(TownMap, ASkipWhileThePicturesComeOrAsTheMapGoesIsIgnored) {
  ASSERT_TRUE(run_to(6, 6)) << dump();
  frame(6, SKIP);
  EXPECT_EQ(st(world).skip_fade, 0);
  ASSERT_TRUE(run_to(6, 12)) << dump();
  frame(6, SKIP);
  EXPECT_EQ(st(world).skip_fade, 0);
  EXPECT_NE(world.steps[5], 14);
  play_to_end();
  EXPECT_EQ(height(), 224);
  EXPECT_TRUE(has(926));
}

TEST_F(TownMap, TheFullCircleStaysUntilItsTimePasses6144) {
  ASSERT_TRUE(run_to(6, 11)) << dump();
  for (const std::int32_t time : {6144, 6145}) {
    world.steps[5] = 11;
    st(world).circle_brightness = CIRCLE_FULL;
    world.clock.delta_time = world.clock.delta_time_uncapped = 68;
    world.steps[9] = time - 68;
    pad(0);
    event(world, io, 6);
    EXPECT_EQ(world.steps[5], time > 6144 ? 12 : 11) << time;
  }
}

}  // namespace
}  // namespace game::maps::places::map1_s06
