// The courtyard's scripts call by call: the fire lit and its light rising
// and settling, its skip (the fire out, no flicker, the same end), and the
// fire dying down with its sound restarting by stage and its frames shown.
#include <gtest/gtest.h>

#include "game/src/effects.hpp"
#include "game/src/effects/starters.hpp"
#include "game/src/maps/places/map1_s05.hpp"
#include "game/tests/maps/places/scenes.hpp"

namespace game::maps::places::map1_s05 {
namespace {

using game::testing::SKIP;

struct Map1S05Scene : ::testing::Test, game::testing::SceneRun {
  Map1S05Scene() : SceneRun(MODULE, {}) {}
  std::int16_t light() const { return world.environment.spot_gain; }
  bool autosaved() const {
    const auto* kept = world.save_list.for_continuing();
    return kept != nullptr && kept->story_flag(130);
  }
};

TEST_F(Map1S05Scene, TheFireIsLitTheLightFlaresTo9216AndSettlesAt5670) {
  std::int16_t peak = 0;
  int calls = 0;
  for (; calls < 3000 && world.play_state == PlayState::EventCall; ++calls) {
    frame(2);
    peak = std::max(peak, light());
    if (world.steps[5] == 3) {
      EXPECT_EQ(world.effects.fire.mode, 3);
    }
  }
  EXPECT_EQ(world.play_state, PlayState::Gameplay) << dump();
  EXPECT_EQ(steps_seen, (std::vector<std::int32_t>{1, 2, 3, 4, 5, -1, 0}));
  EXPECT_EQ(peak, 9216);
  EXPECT_EQ(light(), LIT);
  EXPECT_TRUE(has(129));
  EXPECT_TRUE(has(130));
  EXPECT_TRUE(autosaved());
  EXPECT_EQ(world.events.border_status, 22);
  EXPECT_EQ(world.camera.flags & 3u, 0u);
  // Waits of 6144 and 819, then 9216 at 921 a second and down to 5670 at 1843.
  EXPECT_GT(calls, (6144 + 819) / 136 + 9216 * 4096 / 921 / 136 + (9216 - 5670) * 4096 / 1843 / 136);
}

// The lighting's waits: step 1 moves on once its timer passes 6144, step 3
// (the fire caught) once it passes 819.
TEST_F(Map1S05Scene, TheLightingWaitsPass6144And819) {
  struct Row {
    std::int32_t step, reaches, then;
  };
  const Row rows[] = {{1, 6144, 1}, {1, 6145, 2}, {3, 818, 3}, {3, 819, 3}, {3, 820, 4}};
  for (const Row& r : rows) EXPECT_EQ(step_after_wait(2, r.step, r.reaches), r.then) << r.step << " " << r.reaches;
}

TEST_F(Map1S05Scene, ASkipPutsTheFireOutAtOnceAndEndsWithoutTheFlicker) {
  for (const std::int32_t at : {3, 5}) {
    world.save.story_flags.clear();
    world.save_list.saves.clear();
    world.play_state = PlayState::EventCall;
    world.steps = {};
    world.effects.fire = courtyard_fire(2);
    effects::fire::start(world);
    ASSERT_TRUE(run_to(2, at)) << dump();
    frame(2, SKIP);
    EXPECT_EQ(world.steps[5], -1) << at;
    EXPECT_EQ(world.effects.fire.mode, 0);
    EXPECT_EQ(world.effects.fire.strength, 0);
    for (const auto& slot : world.effects.slots) {
      if (const auto* bit = std::get_if<effects::FireBit>(&slot)) {
        EXPECT_EQ(bit->kind, 12);
      }
    }
    frame(2);
    EXPECT_EQ(world.play_state, PlayState::Gameplay) << at;
    EXPECT_FALSE(has(129)) << at;
    EXPECT_TRUE(has(130)) << at;
    EXPECT_TRUE(autosaved()) << at;
    EXPECT_EQ(light(), LIT);
  }
}

TEST_F(Map1S05Scene, ASkipBeforeTheFireCatchesIsIgnored) {
  ASSERT_TRUE(run_to(2, 2)) << dump();
  frame(2, SKIP);
  EXPECT_EQ(world.steps[5], 3);
  EXPECT_EQ(world.effects.fire.mode, 3);
}

TEST_F(Map1S05Scene, TheDyingFireRestartsItsSoundAtStages135AsTheLightPasses8192And4096) {
  world.save.set_story_flag(129);
  world.environment.spot_gain = 12000;
  std::vector<std::pair<std::uint8_t, std::int16_t>> restarts;  // the stage and light at each request
  std::int16_t top = 0;
  for (int n = 0; n < 3000 && world.play_state == PlayState::EventCall; ++n) {
    const std::size_t before = count(1359);
    const std::uint8_t stage = st(world).fade_stage;
    const std::int16_t was = light();
    frame(3);
    top = std::max(top, light());
    if (count(1359) != before) restarts.emplace_back(stage, was);
  }
  EXPECT_EQ(world.play_state, PlayState::Gameplay) << dump();
  EXPECT_FALSE(has(129));
  EXPECT_TRUE(has(132));
  EXPECT_EQ(top, 0x3000);  // raised toward 12288 over the first wait
  ASSERT_EQ(restarts.size(), 3u) << dump();
  EXPECT_EQ(restarts[0], (std::pair<std::uint8_t, std::int16_t>{1, 0x3000}));
  EXPECT_EQ(restarts[1].first, 3);
  EXPECT_EQ(restarts[2].first, 5);
  EXPECT_GE(restarts[1].second, 8192 - 136 * 614 / 4096 - 1);
  EXPECT_LT(restarts[1].second, 8192);
  EXPECT_LT(restarts[2].second, 4096);
  EXPECT_EQ(light(), 0);
  EXPECT_EQ(world.effects.fire.mode, 1);
  EXPECT_EQ(world.effects.fire.rate, 3);
  EXPECT_TRUE(fade::held(world.fade));
}

// Each frame of the dying fire's steps 1 to 4 is shown; the lighting's
// frames and those of steps 0 and 5 may be passed over.
TEST_F(Map1S05Scene, TheDyingFiresStepsOneToFourHaveEachOfTheirFramesShown) {
  EXPECT_EQ(frames_unlike(2, [](bool, std::int32_t) { return false; }), "") << dump();
  world.play_state = PlayState::EventCall;
  world.steps = {};
  world.environment.spot_gain = 12000;
  EXPECT_EQ(frames_unlike(3, [](bool, std::int32_t s) { return s >= 1 && s <= 4; }), "") << dump();
  for (const std::int32_t s : {1, 4, 5}) EXPECT_TRUE(visited(s)) << s;
}

TEST_F(Map1S05Scene, OtherScriptsEndAtOnce) {
  frame(4);
  EXPECT_EQ(world.play_state, PlayState::Gameplay);
}

TEST_F(Map1S05Scene, TheDyingFiresStagePassesEach2048DownFrom12288) {
  struct Case {
    std::uint8_t stage;
    std::int16_t after;  // the light after this call's fall of 10
    std::uint8_t stage_after;
  };
  const Case cases[] = {{0, 12288, 0}, {0, 12287, 1}, {2, 8192, 2}, {2, 8191, 3}, {4, 4096, 4}, {4, 4095, 5}};
  for (const Case& c : cases) {
    world.play_state = PlayState::EventCall;
    world.steps = {};
    world.steps[5] = 3;
    world.clock.delta_time = world.clock.delta_time_uncapped = 68;  // 614 a second: 10 a step
    st(world).fade_stage = c.stage;
    world.environment.spot_gain = static_cast<std::int16_t>(c.after + 10);
    pad(0);
    event(world, io, 3);
    EXPECT_EQ(world.environment.spot_gain, c.after);
    EXPECT_EQ(st(world).fade_stage, c.stage_after) << int{c.stage} << " " << c.after;
  }
}

}  // namespace
}  // namespace game::maps::places::map1_s05
