/*
 * Checks how the state of a World is turned into named values and text, and which of those names
 * are watched. The small tests compare single names and texts directly. The last two build whole
 * moment lines from the values and hand them to the golden helper under a file name, so a renamed,
 * added or reordered value shows up there. Times in those lines are fixed numbers or come from the
 * step count, not from a clock.
 */
#include "game/src/moments.hpp"

#include <cstdlib>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "engine/core/src/files.hpp"
#include "game/tests/golden.hpp"
#include "game/tests/play_fixture.hpp"

namespace game_moments_test {
namespace {

using engine::named::Value;
using game::GameState;
using game::PlayState;
namespace mo = game::moments;
using game::testing::golden;

// Gives null for a name that is not listed, which the tests use to check absence. The pointer
// leads into the list passed in, so that list must outlive any use of the value.
const Value* find(const engine::named::Values& values, std::string_view name) {
  for (const auto& [n, v] : values) {
    if (n == name) return &v;
  }
  return nullptr;
}

TEST(moments, game_states_are_named_by_the_table) {
  struct Case {
    std::uint8_t state;
    const char* text;
  };
  // A state without a name of its own falls back to its number, as 3 and 200 do.
  const Case cases[] = {{0, "init"},          {1, "torvan_logo"},      {2, "bryl_logo"},
                        {3, "state_3"},       {4, "autoload"},          {5, "movie_intro_alternate"},
                        {6, "movie_intro"},   {7, "main_menu"},         {8, "load_save_screen"},
                        {9, "movie_opening"}, {10, "main_load_screen"}, {11, "in_game"},
                        {12, "state_12"},     {14, "inventory"},        {16, "save_screen"},
                        {18, "options"},      {21, "state_21"},         {200, "state_200"}};
  for (const auto& c : cases) EXPECT_EQ(mo::game_state(static_cast<GameState>(c.state)), c.text);
}

TEST(moments, controls_name_their_buttons_in_bit_order) {
  struct Case {
    std::uint32_t mask;
    const char* text;
  };
  // Bits without a button add nothing: bit 29 alone reads as none, and with bit 0 it reads as
  // SELECT only. 0x9008 sets bits 3, 12 and 15, hence START, TRIANGLE, SQUARE in that order.
  const Case cases[] = {{0, "none"},
                        {(1u << 10) | (1u << 11), "L1+R1"},
                        {1u << 29, "none"},
                        {(1u << 29) | 1u, "SELECT"},
                        {0x9008, "START+TRIANGLE+SQUARE"},
                        {1u << 16, "none"}};
  for (const auto& c : cases) EXPECT_EQ(mo::controls_text(c.mask), c.text);
}

TEST(moments, the_options_values_come_only_in_the_options) {
  game::testing::Play p;
  auto outside = mo::values(p.world);
  EXPECT_EQ(find(outside, "options.step"), nullptr);
  p.world.game_state = GameState::Options;
  p.world.steps = {0};
  // A temporary list is enough here because the pointer is only compared with null; the values
  // read further down need the named list.
  EXPECT_NE(find(mo::values(p.world), "options.step"), nullptr);
  EXPECT_EQ(find(mo::values(p.world), "options.main_chosen"), nullptr);
  // The step decides which chosen entry is listed: step 14 gives the extra options, where steps[2]
  // = 3 picks retreat_turn.
  p.world.steps[0] = 14;
  p.world.steps[2] = 3;
  const auto in = mo::values(p.world);
  ASSERT_NE(find(in, "options.extra_chosen"), nullptr);
  EXPECT_EQ(*find(in, "options.step"), Value("extra_options"));
  EXPECT_EQ(*find(in, "options.extra_chosen"), Value("retreat_turn"));
}

TEST(moments, the_watched_names_start_with_the_torvan_logo) {
  // Adding or removing a watched name changes both counts, since the last values are kept one to a
  // name.
  const auto m = mo::moments();
  EXPECT_EQ(m.watched.size(), 35u);
  EXPECT_EQ(m.last.size(), 35u);
  EXPECT_EQ(m.start_name, "game_state");
  EXPECT_EQ(m.start_value, Value("torvan_logo"));
  EXPECT_EQ(m.watched.front(), "game_state");
  EXPECT_EQ(m.watched.back(), "movie.frame");
}

// The values of a fixed World in several states, one moment line each.
TEST(moments, a_fixed_world_names_its_values_as_the_golden_list) {
  game::testing::Play p;
  auto& w = p.world;
  w.random.state = 1;
  w.corve.x = 1000;
  w.corve.angles[1] = static_cast<std::int16_t>(512);
  w.options.controls = {1u << 14, 1u << 12, 0, 1u << 13, (1u << 10) | (1u << 11)};
  w.save.story_flags = {0, 1, 0, 1};
  w.flags_recorded = {0, 0, 1};
  // One character in play: its slot and its kind's fields are listed.
  auto& dimmet = game::chars::spawn::fresh(w.chars, 0);
  dimmet.kind = 3;
  dimmet.health = 4096;
  dimmet.extras.as<game::chars::extras::Dimmet>().timer = 12;
  w.chars.map_anims = {{{0, 4096, 0, 7, 1, 0, 0}, {1, 0, 8, 9, 0, 1, 0}}};
  std::vector<std::string> lines;
  // Reads the World as it stands at the call, so changes pile up from line to line and the order
  // of the blocks below matters. The load screen's line, for example, is taken with the play state
  // still at Movie.
  const auto line = [&](std::string_view moment) {
    lines.push_back(engine::named::moment_line(moment, 0.5, mo::values(w)));
  };
  line("in_game");
  w.play_state = PlayState::Paused;
  w.events.pause.blink = 300;
  line("paused");
  w.play_state = PlayState::GameOver;
  w.events.game_over = {4, 2, 1, 9};
  line("game_over");
  w.play_state = PlayState::Movie;
  w.events.message_step = 1;
  w.events.message.index = 3;
  line("movie");
  w.game_state = GameState::LoadScreen;
  line("load_screen");
  w.game_state = GameState::Options;
  w.play_state = PlayState::Gameplay;
  w.steps[0] = 13;
  line("options");
  // The results page is the inventory screen's steps 21 to 25.
  w.game_state = GameState::InventoryScreen;
  w.steps[0] = 22;
  line("results");
  w.game_state = GameState::PaperMapScreen;
  line("paper_map");
  w.game_state = GameState::SaveScreen;
  line("save_screen");
  golden("named_values.jsonl", lines);
}

// A short scripted run from a new World: a moment line every eight steps.
TEST(moments, a_short_run_gives_the_golden_lines) {
  game::testing::Host h;
  std::vector<std::string> lines;
  // Counting from 1 puts the first line after eight whole steps; 96 steps give 12 lines, the last
  // at 96 / 60 = 1.6 seconds.
  for (int i = 1; i <= 96; ++i) {
    h.step();
    if (i % 8 == 0) {
      lines.push_back(engine::named::moment_line(fmt::format("step_{}", i), i / 60.0, mo::values(h.world)));
    }
  }
  golden("named_run.jsonl", lines);
}

}  // namespace
}  // namespace game_moments_test
