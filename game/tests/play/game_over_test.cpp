/*
 * Checks the game over from the choice of its tip to the arrival at the title. expected_tip works
 * out the weighted choice a second time, apart from the game's code, and the first test holds the
 * two against each other. run_to_title drives whole passes of step, fade and file loading, and the
 * sequence tests then read what the run left in the world.
 */
#include "game/src/play/game_over.hpp"

#include <gtest/gtest.h>

#include "game/src/files/queue.hpp"
#include "game/src/play/play_states.hpp"
#include "game/tests/carry.hpp"
#include "game/tests/play_fixture.hpp"

namespace game_play_game_over_test {
namespace {

using game::GameState;
using game::PlayState;
using game::testing::Play;
namespace go = game::play::game_over;

// The tip the weighted choice gives for a seed, by the rule written out.
std::uint8_t expected_tip(std::uint32_t seed, std::uint16_t seen, bool bare) {
  // At least one tip must be unseen, or sum stays 0 and the modulo below divides by zero.
  std::uint32_t w[go::TIPS], sum = 0;
  for (int k = 0; k < go::TIPS; ++k) {
    // A seen tip weighs nothing. Bare, the weights add up to 13 * 3 + 2 * 1 = 41; otherwise to 13
    // * 1 + 2 * 3 = 19.
    w[k] = (seen >> k & 1u) ? 0 : (k < 13 ? (bare ? 3 : 1) : (bare ? 1 : 3));
    sum += w[k];
  }
  const std::uint32_t r = ((seed * 1664525u + 1013904223u) >> 17) % sum;
  std::uint32_t reach = 0;
  for (int k = 0; k < go::TIPS; ++k) {
    reach += w[k];
    // A weight of 0 never wins, as it does not move reach: r = 27 is not below 27 at tip 8, but is
    // below 30 at tip 9.
    if (r < reach) return static_cast<std::uint8_t>(k);
  }
  return 255;
}

TEST(game_over, the_tip_is_chosen_by_weight_with_the_games_generator) {
  struct Case {
    std::uint32_t seed;
    std::uint16_t seen;
    std::uint8_t items;
  };
  // 0x1FFF leaves only tips 13 and 14, 0x6000 only the first 13, and 0x7FFE tip 0 alone, whatever
  // the draw.
  const Case cases[] = {{0, 0, 0}, {12345, 0, 3}, {999, 0x1FFF, 0}, {7, 0x6000, 2}, {42, 0x7FFE, 0}};
  for (const auto& c : cases) {
    Play p;
    p.world.random.state = c.seed;
    p.world.options.tips_seen = c.seen;
    game::testing::carry(p.world, c.items);
    const auto tip = go::choose_tip(p.world);
    EXPECT_EQ(tip, expected_tip(c.seed, c.seen, (c.items & 3) == 0)) << c.seed;
    EXPECT_EQ((c.seen >> tip) & 1u, 0u);
    EXPECT_EQ(p.world.random.state, c.seed * 1664525u + 1013904223u);
  }
  // A fixed seed gives a known tip: seed 0 draws 1013904223 >> 17 = 7735, 7735 mod 41 = 27 → tip 9.
  Play p;
  EXPECT_EQ(go::choose_tip(p.world), 9);
}

TEST(game_over, all_tips_seen_are_cleared_before_the_choice) {
  Play p;
  p.world.options.tips_seen = 0x7FFF;
  go::choose_tip(p.world);
  EXPECT_EQ(p.world.options.tips_seen, 0);
  EXPECT_TRUE(p.world.options_changed);
}

// Runs the game over with the fade until the warm boot has ended in the title.
int run_to_title(Play& p, bool press) {
  // The result is the number of passes run, or -1 if 3000 were not enough, so callers ask for more
  // than 0.
  for (int i = 0; i < 3000; ++i) {
    if (p.world.game_state == GameState::MainMenu && p.world.warm_boot_stage == 0) return i;
    p.canvas.clear_step();
    p.frame.word = 0;
    // ENTER goes down on even passes only, so each press is a new one.
    if (press && (i % 2) == 0) {
      p.pad(game::testing::ENTER);
    } else {
      p.no_pad();
    }
    if (p.world.warm_boot_stage != 0) {
      game::states::warm_boot(p.world, p.io);
    } else {
      game::play::play_states::run(p.world, p.io);
    }
    game::fade::update_fade(p.world, p.canvas);
    p.loads.settle();
    game::files::queue::update_from(p.world.files, p.loads, p.textures, game::files::queue::Mode::AtOnce);
  }
  return -1;
}

TEST(game_over, the_sequence_shows_a_tip_and_ends_in_the_warm_boot) {
  Play p;
  p.world.play_state = PlayState::GameOver;
  p.world.fade.status = game::fade::IDLE;
  ASSERT_GT(run_to_title(p, true), 0);
  EXPECT_EQ(p.world.play_state, PlayState::Gameplay);
  EXPECT_EQ(p.world.events.game_over.continues, 1);
  EXPECT_EQ(p.world.title.selected, 1u);
  EXPECT_NE(p.world.options.tips_seen & (1u << p.world.events.game_over.tip), 0u);
  EXPECT_EQ(p.world.previous, GameState::InGame);
}

TEST(game_over, hard_difficulty_ends_without_a_tip) {
  Play p;
  p.world.save.difficulty = 1;
  p.world.play_state = PlayState::GameOver;
  p.world.fade.status = game::fade::IDLE;
  ASSERT_GT(run_to_title(p, true), 0);
  // A shown tip leaves its bit here, as the test above checks, so 0 means that none came up.
  EXPECT_EQ(p.world.options.tips_seen, 0);
}

TEST(game_over, the_tip_hides_the_world) {
  Play p;
  go::draw_tip(p.world, p.io);
  EXPECT_TRUE(p.world.frame_flags.has(game::flag_words::frame::FULL_SCREEN_2D));
  EXPECT_TRUE(p.canvas.draws.empty());
}

}  // namespace
}  // namespace game_play_game_over_test
