/*
 * Drives the pause menu through the play states, one step per key, and checks where each row
 * leads, the hidden way to the save menu, the play clock and the blinking word. Every test goes
 * through paused first, whose opening step already counts as time and drawing.
 */
#include "game/src/play/pause.hpp"

#include <gtest/gtest.h>

#include "game/src/play/play_states.hpp"
#include "game/tests/play_fixture.hpp"

namespace game_play_pause_test {
namespace {

using game::PlayState;
using game::testing::Play;

// The canvas is emptied before the run, so its draws afterwards are those of this step alone.
void step(Play& p, game::input::Buttons pressed = 0, game::input::Buttons held = 0) {
  p.pad(pressed, held);
  p.canvas.clear_step();
  game::play::play_states::run(p.world, p.io);
}

Play& paused(Play& p) {
  p.world.play_state = PlayState::Paused;
  step(p);  // the menu opens on row 0, the highlight still
  return p;
}

TEST(pause, the_rows_and_their_answers) {
  struct Case {
    const char* what;
    std::vector<game::input::Buttons> keys;
    PlayState state;
    bool quit;
  };
  using namespace game::testing;
  const auto down = game::input::GO_DOWN, up = game::input::GO_UP, right = game::input::GO_RIGHT;
  // The eight idle steps after a move let the bar come to rest, as ENTER is ignored while it
  // slides. The question opens on No, so a second ENTER declines and only right then ENTER asks
  // for the reset; the state stays Paused in both cases.
  const Case cases[] = {
      {"pause resumes", {PAUSE}, PlayState::Gameplay, false},
      {"enter on Resume", {ENTER}, PlayState::Gameplay, false},
      {"cancel resumes", {CANCEL}, PlayState::Gameplay, false},
      {"Brightness opens the options", {down, 0, 0, 0, 0, 0, 0, 0, 0, ENTER}, PlayState::OptionsMenu, false},
      {"up wraps to Return to Title; No returns", {up, 0, 0, 0, 0, 0, 0, 0, 0, ENTER, ENTER}, PlayState::Paused,
       false},
      {"Return to Title, Yes", {up, 0, 0, 0, 0, 0, 0, 0, 0, ENTER, right, ENTER}, PlayState::Paused, true},
      {"a key while the bar slides waits", {down, ENTER}, PlayState::Paused, false},
  };
  for (const auto& c : cases) {
    Play p;
    paused(p);
    for (auto k : c.keys) step(p, k);
    EXPECT_EQ(p.world.play_state, c.state) << c.what;
    EXPECT_EQ(p.world.reset_request, c.quit ? 1 : 0) << c.what;
  }
}

TEST(pause, the_held_chord_and_l3_open_the_save_menu) {
  Play p;
  paused(p);
  // The chord is held while the last button is newly pressed. The argument 0 it leaves is one of
  // the two with which the save menu asks no question.
  step(p, game::input::Buttons{1u << 1}, game::play::pause::SAVE_CHORD);
  EXPECT_EQ(p.world.play_state, PlayState::SaveMenu);
  EXPECT_EQ(p.world.events.argument, 0);
}

TEST(pause, the_play_clock_runs_wraps_and_stops_at_the_third_lap) {
  struct Case {
    std::uint32_t time;
    std::uint8_t laps;
    std::uint32_t after;
    std::uint8_t laps_after;
  };
  // The opening step adds 136. From 4276223900 that makes 4276224036, which passes the lap length
  // and leaves 36 and one more lap; with 3 laps done the time is held at 1916928000 instead.
  const Case cases[] = {{1000, 0, 1136, 0},
                        {4276224000u - 100, 0, 36, 1},  // adding 18743296 wraps past 2^32
                        {1916928000u - 10, 3, 1916928000u, 3}};
  for (const auto& c : cases) {
    Play p;
    p.world.save.play_time = c.time;
    p.world.save.play_time_laps = c.laps;
    paused(p);
    EXPECT_EQ(p.world.save.play_time, c.after) << c.time;
    EXPECT_EQ(p.world.save.play_time_laps, c.laps_after) << c.time;
  }
}

TEST(pause, paused_blinks_with_its_clock) {
  Play p;
  paused(p);
  const auto drawn = p.canvas.draws.size();
  EXPECT_GT(drawn, 0u);
  // 1 << 11 is 2048, and a step's 136 on top gives 2184, which still has bit 11 set.
  p.world.events.pause.blink = 1 << 11;
  step(p);
  EXPECT_LT(p.canvas.draws.size(), drawn);  // PAUSED left out while bit 11 is set
}

}  // namespace
}  // namespace game_play_pause_test
