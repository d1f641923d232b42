// The results page: the finished game's score from the save's statistics,
// its line colours, the next game's save and the question page's choice.
#include "game/src/screens/results.hpp"

#include <gtest/gtest.h>

#include "engine/core/src/log.hpp"
#include "game/src/files/queue.hpp"
#include "game/src/screens/inventory/flow.hpp"
#include "game/tests/screens/menu_fixture.hpp"

namespace game::screens::results {
namespace {

using game::saves::record::Save;
using testing::Menu;

// Play time runs at 4096 units a second, so a minute is 60 * 4096 = 245760.
constexpr std::uint32_t MINUTE = 245760;

// Each case changes one part of an untouched save, so the distance from 42 is that part's own
// effect. One save more than a limit costs a point: 30 saves give 38, 31 give 37.
TEST(Score, PointsByStatisticsWithTheirThresholds) {
  struct Case {
    const char* what;
    // A plain function pointer is enough because the lambdas capture nothing; each one edits the
    // Save it is handed.
    void (*set)(Save&);
    std::int32_t score;
  };
  // With nothing done the game scores 42: 5 saves, 5 continues, 10 time, 2
  // games, 10 shooting (no shots) and 10 kills (100 / 5 halved).
  const Case cases[] = {
      {"nothing", [](Save&) {}, 42},
      {"the first ending", [](Save& s) { s.stats.ending_reached = 1; }, 52},
      {"the second ending", [](Save& s) { s.stats.ending_reached = 2; }, 47},
      {"the fourth ending", [](Save& s) { s.stats.ending_reached = 8; }, 43},
      {"two endings", [](Save& s) { s.stats.ending_reached = 3; }, 42},
      {"2 saves", [](Save& s) { s.stats.saves_made = 2; }, 42},
      {"3 saves", [](Save& s) { s.stats.saves_made = 3; }, 41},
      {"30 saves", [](Save& s) { s.stats.saves_made = 30; }, 38},
      {"31 saves", [](Save& s) { s.stats.saves_made = 31; }, 37},
      {"1 continue", [](Save& s) { s.stats.continues = 1; }, 42},
      {"2 continues", [](Save& s) { s.stats.continues = 2; }, 41},
      {"10 continues", [](Save& s) { s.stats.continues = 10; }, 37},
      {"89 minutes", [](Save& s) { s.play_time = 89 * MINUTE; }, 42},
      {"90 minutes", [](Save& s) { s.play_time = 90 * MINUTE; }, 37},
      {"719 minutes", [](Save& s) { s.play_time = 719 * MINUTE; }, 33},
      {"720 minutes", [](Save& s) { s.play_time = 720 * MINUTE; }, 32},
      {"149 items", [](Save& s) { s.stats.items_picked_up = 149; }, 51},
      {"200 items", [](Save& s) { s.stats.items_picked_up = 200; }, 52},
      {"5 games", [](Save& s) { s.stats.games_cleared = 5; }, 50},
      {"4 special items", [](Save& s) { s.special_items = 4; }, 50},
      {"7 special items", [](Save& s) { s.special_items = 15; }, 52},
      {"shots, no kills", [](Save& s) {
         // One hit at each range and no miss keeps the 10 shooting points, but once shots are
         // fired without a kill the 10 kill points go: 42 - 10 = 32.
         s.stats.shots = 3;
         s.stats.close_shots = s.stats.middle_shots = s.stats.far_shots = 1;
       }, 32},
      {"all missed", [](Save& s) { s.stats.shots = 10; }, 22},
      {"kills", [](Save& s) {
         // A shot that hit keeps shooting at 10, and 150 kills of both kinds raise the kill points
         // from 10 to 30: 42 + 20 = 62.
         s.stats.shots = 1;
         s.stats.close_shots = 1;
         s.stats.shot_kills = s.stats.fight_kills = 150;
       }, 62},
      {"strong attacks", [](Save& s) { s.stats.strong_attacks = 25; }, 37},  // d 10: a 10, halved
      {"easy", [](Save& s) { s.difficulty = -1; }, 37},
  };
  for (const auto& k : cases) {
    // A fresh Save for each case, or one case's statistics would leak into the next score.
    Save s;
    k.set(s);
    const Record r = score(s, 0, false);
    EXPECT_EQ(r.score, k.score) << k.what;
    // The rank is the score held to the range 0 to 100; the score itself may lie outside it.
    EXPECT_EQ(r.rank, std::clamp(k.score, 0, 100)) << k.what;
  }
}

// The record holds values ready for display: shares as whole percentages, times and distances
// split into units, and counts capped to fit their digits.
TEST(Score, SharesColoursAndRecordFields) {
  Save s;
  s.stats.shots = 3;
  s.stats.close_shots = 1;
  s.stats.middle_shots = 1;
  s.stats.far_shots = 1;
  s.stats.ending_reached = 1;
  s.stats.saves_made = 1200;
  // 14745600 is an hour (3600 * 4096), so this is 2 hours, 5 minutes and 7 seconds on top of the
  // lap set below.
  s.play_time = 2 * 14745600 + 5 * MINUTE + 7 * 4096;
  s.play_time_laps = 1;
  // Distances count 4096 to the metre: 1005 m splits into 1 km and 5 m.
  s.walk_distance = 4096 * 1005;
  s.run_distance = 4096 * 99;
  Record r = score(s, 0, false);
  // Each share is cut to a whole number, 100 / 3 = 33, and the missed share takes what is left,
  // 100 - 99 = 1. The four add up to 100 even though no shot missed here.
  EXPECT_EQ((std::array{r.close, r.middle, r.far, r.missed}), (std::array{33, 33, 33, 1}));
  // 1200 saves are shown as 999, the most the record holds.
  EXPECT_EQ(r.saves, 999);
  EXPECT_EQ(r.hours, 290 + 2);  // a lap is 290 hours
  EXPECT_EQ(r.minutes, 5);
  EXPECT_EQ(r.seconds, 7);
  EXPECT_EQ(r.walk_km, 1);
  EXPECT_EQ(r.walk_m, 5);
  EXPECT_EQ(r.run_km, 0);
  EXPECT_EQ(r.run_m, 99);
  EXPECT_TRUE(r.shots_fired);
  // Here colour 0 goes with the lines that earn their full points (the first ending, three hits in
  // three shots) and 7 with those that earn none.
  EXPECT_EQ(r.colours[ENDING], 0);
  EXPECT_EQ(r.colours[SAVES], 7);
  EXPECT_EQ(r.colours[TIME], 7);
  EXPECT_EQ(r.colours[SHOOTING], 0);
  EXPECT_EQ(r.colours[KILLS], 7);
  // 3 is two ending bits at once, which scores no ending points, so the line's colour changes from
  // 0 to 7.
  s.stats.ending_reached = 3;
  r = score(s, 0, false);
  EXPECT_EQ(r.colours[ENDING], 7);
  // The extras' flags.
  EXPECT_EQ(score(s, 0, false).flags, 7);
  // The save is the same as above; the second argument alone, 5 in place of 0, adds 8 and 16 to
  // the 7.
  EXPECT_EQ(score(s, 5, false).flags, 15 + 16);
  EXPECT_EQ(score(s, 2, true).flags, 7 + 32);
  // Ending value 16 with a second argument of 12 reaches the same 39 as the call before it, this
  // time with the third argument false.
  s.stats.ending_reached = 16;
  EXPECT_EQ(score(s, 12, false).flags, 7 + 32);
}

TEST(Score, EasyLosesFiveBeforeTheClamp) {
  Save s;
  s.difficulty = -1;
  s.stats.saves_made = 100;
  s.stats.continues = 20;
  s.play_time = 800 * MINUTE;
  s.stats.shots = 10;          // all missed: no shooting points, no kills
  s.stats.ending_reached = 8;  // 1 point; games 2: score 3 − 5
  const Record r = score(s, 0, false);
  // 1 + 2 - 5 = -2 stays in the score while the rank stops at 0. Taking the five after the clamp
  // would let the rank go negative.
  EXPECT_EQ(r.score, -2);
  EXPECT_EQ(r.rank, 0);
}

// A save worth exactly 100: 10 each for ending, time, items, games, special items and shooting, 5
// each for saves and continues, and 30 for kills. Having no shots still counts as full shooting
// points.
Save perfect() {
  Save s;
  s.stats.ending_reached = 1;
  s.stats.items_picked_up = 150;
  s.stats.games_cleared = 5;
  s.special_items = 5;
  s.stats.shot_kills = s.stats.fight_kills = 500;
  return s;
}

TEST(NextGame, TheSaveIsMadeOneStepHarderAndMarked) {
  struct Case {
    std::int32_t difficulty, next;
  };
  // Difficulty rises by one step from -1 or 0 and stops at 1.
  for (const Case k : {Case{-1, 0}, Case{0, 1}, Case{1, 1}}) {
    Menu m(GameState::InventoryScreen, GameState::InGame);
    m.world.save.difficulty = k.difficulty;
    m.world.save.stats.ending_reached = 2 | 16;
    m.world.save.stats.games_cleared = 3;
    m.world.save.location = 9;
    m.world.save.set_story_flag(61);
    m.world.save.set_story_flag(99);
    m.world.options.extras_unlocked = 1 | 8;
    // The page is reached through the inventory's flow. This one update scores the finished game,
    // rewrites the save and leaves the page at step 22 with a 448-high canvas.
    inventory::flow::update(m.world, m.io);
    EXPECT_EQ(m.world.steps[0], 22);
    EXPECT_EQ(m.canvas.height, 448u);
    const auto& s = m.world.save;
    EXPECT_EQ(s.difficulty, k.next) << k.difficulty;
    // The finished game's ending bits 2 and 16 are replaced by the marks, not added to them.
    EXPECT_EQ(s.stats.ending_reached, 64 + 128);
    EXPECT_EQ(s.stats.games_cleared, 3);
    EXPECT_EQ(s.location, 9);
    EXPECT_EQ(s.renfold, 1);
    EXPECT_EQ(s.map, 1);
    // The test set flags 61 and 99 itself: 61 is carried into the new save beside 57, 58 and 62,
    // while 99 is dropped.
    for (const std::int32_t f : {57, 58, 61, 62}) EXPECT_TRUE(s.story_flag(f)) << f;
    EXPECT_FALSE(s.story_flag(99));
    EXPECT_FALSE(s.story_flag(183));
    // The results keep the difficulty that was played, since the save's own value has already
    // moved on to the next game's.
    EXPECT_EQ(m.world.results.difficulty, k.difficulty);
  }
  // 100 points: sixteen special items and bit 5; 80: eight.
  Menu m(GameState::InventoryScreen, GameState::InGame);
  // The perfect save is used just for its record and is not put into the world, so the special
  // items below follow from the record passed to next_game.
  Record r = score(perfect(), 0, false);
  EXPECT_EQ(r.score, 100);
  EXPECT_EQ(r.rank, 100);
  next_game(m.world, r);
  EXPECT_EQ(m.world.save.special_items, 16);
  EXPECT_EQ(m.world.save.stats.ending_reached, 64 + 32);
  // The rank stays at 100 while the score changes, which shows that next_game goes by the score.
  // The count is set anew on each call: 16, then 8, then 0 at 79.
  r.score = 80;
  next_game(m.world, r);
  EXPECT_EQ(m.world.save.special_items, 8);
  r.score = 79;
  next_game(m.world, r);
  EXPECT_EQ(m.world.save.special_items, 0);
}

TEST(Page, TheQuestionFlipsAndLeavesForTheSaveScreenOrTheTitle) {
  Menu m(GameState::InventoryScreen, GameState::InGame);
  m.world.options.control(Action::Skip) = testing::OPTION;
  m.world.save.stats.ending_reached = 1;
  // The page looks its labels up by number, so the list is filled before the first update draws
  // from it.
  m.data->credits.results.labels.assign(34, "A");
  inventory::flow::update(m.world, m.io);
  // The button bound to Skip above takes the page from step 22 to the question at step 23.
  m.pad(testing::OPTION);
  inventory::flow::update(m.world, m.io);
  EXPECT_EQ(m.world.steps[0], 23);
  // Reading the effects also empties them, so the check further down sees just the sounds of the
  // two flips.
  m.effects();
  m.pad(input::GO_LEFT);
  inventory::flow::update(m.world, m.io);
  EXPECT_EQ(m.world.results.choice, 1);
  m.pad(input::GO_RIGHT);
  inventory::flow::update(m.world, m.io);
  EXPECT_EQ(m.world.results.choice, 0);
  EXPECT_EQ(m.effects(), (std::vector<std::uint16_t>{1305, 1305}));
  // Confirming with choice 0 plays 1307 and starts the fade at step 24; the state changes later,
  // once the fade is over.
  m.pad(testing::ENTER);
  inventory::flow::update(m.world, m.io);
  EXPECT_EQ(m.world.steps[0], 24);
  EXPECT_EQ(m.world.fade.status, 2);
  EXPECT_EQ(m.effects(), (std::vector<std::uint16_t>{1307}));
  m.pad(0);
  // Set by hand to stand for a finished fade, as no fade is run in this test.
  m.world.fade.status = 5;
  // The count of 100 ends the loop if the page never leaves, so the state check below fails
  // instead of the test hanging. Each pass settles the loads, steps the page and then works the
  // file queue, so that what the page asks for can arrive by the next pass.
  for (int i = 0; i < 100 && m.world.game_state == GameState::InventoryScreen; ++i) {
    m.loads.settle();
    inventory::flow::update(m.world, m.io);
    files::queue::update_from(m.world.files, m.loads, m.textures, files::queue::Mode::AtOnce);
  }
  EXPECT_EQ(m.world.game_state, GameState::SaveScreen);
  EXPECT_EQ(m.world.previous, GameState::InventoryScreen);
  EXPECT_TRUE(m.world.save_picture.requested);
}

TEST(Page, TheQuestionsTwoBoxesFollowTheChoiceAndThePageSitsOnItsBackground) {
  Menu m(GameState::InventoryScreen, GameState::InGame);
  m.world.save.stats.ending_reached = 1;
  m.data->credits.results.labels.assign(34, "A");
  m.canvas.clear_step();
  inventory::flow::update(m.world, m.io);
  ASSERT_FALSE(m.canvas.draws.empty());
  EXPECT_EQ(m.canvas.draws[0].kind, engine::draw2d::Kind::Rectangle);  // behind everything
  EXPECT_EQ(m.canvas.draws[0].rect.height, 448);
  const auto shaded = std::count_if(m.canvas.draws.begin(), m.canvas.draws.end(),
                                    [](const auto& d) { return d.kind == engine::draw2d::Kind::Shaded; });
  EXPECT_EQ(shaded, 8);  // two frames of four bands
  // Goes straight to the question, with no button press needed.
  m.world.steps[0] = 23;
  // Draws the question once with the given choice and returns the first corner's x of each line,
  // in drawing order.
  const auto lines = [&](std::int32_t choice) {
    m.world.results.choice = choice;
    m.canvas.clear_step();
    inventory::flow::update(m.world, m.io);
    std::vector<float> lefts;
    for (const auto& d : m.canvas.draws) {
      if (d.kind == engine::draw2d::Kind::Line) lefts.push_back(d.corners[0].x);
    }
    return lefts;
  };
  const auto save = lines(0), skip = lines(1);
  ASSERT_EQ(save.size(), 24u);
  ASSERT_EQ(skip.size(), 24u);
  // Each box takes 12 lines. The first box stays where it is whatever the choice, and the second
  // moves from x 84 to x 186.
  EXPECT_EQ(std::vector<float>(save.begin(), save.begin() + 12), std::vector<float>(skip.begin(), skip.begin() + 12));
  EXPECT_FLOAT_EQ(save[12], 160 - 76);
  EXPECT_FLOAT_EQ(skip[12], 160 + 26);
}

TEST(Page, TheBackgroundPaintsFirstThenTheFramesThenTheText) {
  Menu m(GameState::InventoryScreen, GameState::InGame);
  m.world.save.stats.ending_reached = 1;
  // The played difficulty picks the frame's colour; -1 gives the easy one checked at the end.
  m.world.save.difficulty = -1;
  m.data->credits.results.labels.assign(34, "A");
  m.canvas.clear_step();
  inventory::flow::update(m.world, m.io);
  std::vector<engine::draw2d::Painted> order;
  m.canvas.painting_order_with_kinds(order);
  std::string kinds;  // b background, f frame band, t text
  for (const auto& p : order) {
    const auto& d = *p.draw;
    if (d.kind == engine::draw2d::Kind::Rectangle) kinds += 'b';
    else if (d.kind == engine::draw2d::Kind::Shaded) kinds += 'f';
    else if (d.kind == engine::draw2d::Kind::Picture && d.texture == m.world.text.texture) kinds += 't';
    else kinds += '?';
  }
  // Without text after the nine shapes the search from index 9 would find nothing and pass without
  // proving anything.
  ASSERT_GT(kinds.size(), 9u);
  EXPECT_EQ(kinds.substr(0, 9), "bffffffff");
  EXPECT_EQ(kinds.find_first_not_of('t', 9), std::string::npos) << kinds;
  // The bands shade inward from the easy colour at their outer edges: top,
  // bottom, left, right of the scored lines' frame.
  const engine::scene::Rgb easy{128, 192, 0}, dim{42, 64, 0};
  // Colours run top left, top right, bottom left, bottom right, and dim is a third of easy (128 /
  // 3 = 42, 192 / 3 = 64). Index 0 is the background, so the bands start at 1.
  EXPECT_EQ(order[1].draw->colours, (std::array{easy, easy, dim, dim}));
  EXPECT_EQ(order[2].draw->colours, (std::array{dim, dim, easy, easy}));
  EXPECT_EQ(order[3].draw->colours, (std::array{easy, dim, easy, dim}));
  EXPECT_EQ(order[4].draw->colours, (std::array{dim, easy, dim, easy}));
}

// The rank is drawn as one tall mark for each ten and one small mark for each unit: 45 gives four
// tall and five small. Each kind sits on a different row when the other is absent, such as 86
// against 82 for the tall ones.
TEST(Page, TheRankMarksByTensAndUnits) {
  struct Case {
    std::int32_t rank;
    std::int32_t tall, tall_y, small, small_y;
    bool best;
  };
  constexpr std::int32_t NONE = -999;  // a row no glyph is on
  const Case cases[] = {
      {0, 0, NONE, 0, NONE, false},    {1, 0, NONE, 1, 180, false},     {9, 0, NONE, 9, 180, false},
      {10, 1, 86, 0, NONE, false},     {11, 1, 82, 1, 188, false},      {45, 4, 82, 5, 188, false},
      {99, 9, 82, 9, 188, false},      {100, 10, 86, 0, NONE, true},
  };
  for (const Case& k : cases) {
    Menu m(GameState::InventoryScreen, GameState::InGame);
    m.data->credits.results.labels.assign(34, "");
    m.data->credits.results.labels[26] = "ABCDEFG";  // longer than five glyphs: every mark is whole
    // Tints are colour / 128, so a rank of 100 in colour 0 gives 160 / 128 = 1.25 in red and the
    // other ranks in colour 7 give 1.0.
    m.world.text.colours[0] = {160, 128, 64};
    m.world.text.colours[7] = {128, 128, 128};
    // Starting at step 22 passes over the first step, so the rank set by hand is the one drawn.
    m.world.steps[0] = 22;
    m.world.results.rank = k.rank;
    m.canvas.clear_step();
    m.canvas.height = 448;  // as the page's first step leaves it
    inventory::flow::update(m.world, m.io);
    std::int32_t tall = 0, small = 0;
    for (const auto& d : m.canvas.draws) {
      // Counts text glyphs from x 160 rightwards; other pictures and the text left of it are
      // passed over.
      if (d.kind != engine::draw2d::Kind::Picture || d.texture != m.world.text.texture || d.rect.x < 160) continue;
      // Tall rows are doubled for the 448-high canvas and small ones are not: row 82 lands at 2 *
      // 82 + 224 = 388, row 188 at 188 + 224 = 412.
      const bool is_tall = d.rect.height == 30 && d.rect.y == 2 * k.tall_y + 224;
      const bool is_small = d.rect.height == 16 && d.rect.y == k.small_y + 224;
      tall += is_tall ? 1 : 0;
      small += is_small ? 1 : 0;
      if (is_tall || is_small) { EXPECT_FLOAT_EQ(d.tint[0], k.best ? 160 / 128.0f : 1.0f) << k.rank; }
    }
    // Each mark is the seven letters of label 26, so rank 45 must give 28 tall and 35 small
    // glyphs.
    EXPECT_EQ(tall, 7 * k.tall) << k.rank;
    EXPECT_EQ(small, 7 * k.small) << k.rank;
  }
}

TEST(Page, ALabelPastTheListDrawsNothingWithOneLine) {
  Menu m(GameState::InventoryScreen, GameState::InGame);
  m.data->credits.results.labels.assign(3, "AB");
  engine::log::Capture log;
  const auto before = m.canvas.draws.size();
  // Three labels have indices 0 to 2, so 3 is the first one past the end.
  write(m.world, m.canvas, 24, 10, 3, 99);
  EXPECT_EQ(m.canvas.draws.size(), before);
  ASSERT_EQ(log.lines().size(), 1u);
  EXPECT_EQ(log.lines()[0].rfind("[results] ", 0), 0u);
  write(m.world, m.canvas, 24, 10, 2, 99);
  // The text cursor counts from the centre of a 320 by 224 screen, so 24 and 10 become -136 and
  // -102.
  EXPECT_EQ(m.world.text.line_start, 24 - 160);
  EXPECT_EQ(m.world.text.y, 10 - 112);
  EXPECT_EQ(m.world.text.layer, 6u);
  EXPECT_GT(m.canvas.draws.size(), before);
}

}  // namespace
}  // namespace game::screens::results
