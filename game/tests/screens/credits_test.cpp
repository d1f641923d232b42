// The credits: the roll's timing, the glyphs of a laid line with its
// alignment codes, a plane's stand-in glyphs, skipping and the screen's way
// from opening to play.
#include "game/src/screens/credits.hpp"

#include <gtest/gtest.h>

#include "engine/core/src/log.hpp"
#include "game/src/screens/skip_counter.hpp"
#include "game/tests/screens/menu_fixture.hpp"

namespace game::screens::credits {
namespace {

using testing::Menu;

// Widths of 10 for every code but the newline and the shift codes.
std::vector<std::uint16_t> widths() {
  std::vector<std::uint16_t> w(256, 10);
  w[10] = 0;
  for (std::size_t c = 224; c < 256; ++c) w[c] = 0;
  return w;
}

struct Credits : Menu {
  Credits() : Menu(GameState::Credits, GameState::InGame) {
    auto& c = data->credits;
    c.rolls = {{4200, 12, 300}, {4201, 30, 300}, {4202, 0, 252}};
    c.lines.assign(24, {33, 34});
    c.bryl_line = {40};
    c.widths = widths();
    c.letters.assign(16, 50);
    c.marks.assign(7, 60);
    world.options.control(Action::Skip) = testing::OPTION;
  }
  // The sound side with nothing under way: the song has ended.
  void quiet() {
    auto& r = world.sound.requests;
    r.line_in_effect = 0;
    r.task_pending = false;
    r.seek_step = 0;
    r.line_requested = false;
    r.head_kind = 0;
  }
  void credits_step() {
    canvas.clear_step();
    update(world, io);
    pad(0);
  }
};

TEST(Roll, TimingFromLengthAndLines) {
  Credits c;
  ASSERT_TRUE(prepare_roll(c.world, 1));
  const Roll& r = c.world.credits;
  EXPECT_EQ(r.line_time, 4);
  EXPECT_EQ(r.total, 576);
  EXPECT_EQ(r.speed, 16384);
  EXPECT_EQ(r.index, 1);
  EXPECT_EQ(r.song_step, 1);
}

TEST(Roll, DataFaultsStartNothingWithOneLine) {
  struct Case {
    std::int32_t roll;
    std::size_t lines;
  };
  for (const Case k : {Case{3, 24}, Case{-1, 24}, Case{0, 0}, Case{2, 24}}) {
    Credits c;
    c.data->credits.lines.resize(k.lines);
    engine::log::Capture log;
    EXPECT_FALSE(prepare_roll(c.world, k.roll)) << k.roll;
    ASSERT_EQ(log.lines().size(), 1u) << k.roll;
    EXPECT_EQ(log.lines()[0].rfind("[credits] ", 0), 0u);
    EXPECT_FALSE(start_song(c.world, c.io));
    // The screen runs on without a roll: black, no glyphs.
    c.world.steps[0] = 1;
    c.credits_step();
    EXPECT_EQ(c.canvas.draws.size(), 1u);
  }
}

TEST(Roll, StartSongAsksTheSongThenWaitsForItsVoiceLineToBegin) {
  // The line's start still queued holds the roll; a line that cannot play
  // (no line table, no sound heard here) has begun at once and says so once.
  for (const bool start_queued : {true, false}) {
    Credits c;
    ASSERT_TRUE(prepare_roll(c.world, 0));
    c.requests();
    engine::log::Capture log;
    EXPECT_FALSE(start_song(c.world, c.io));
    EXPECT_EQ(c.requests(), (std::vector<std::uint16_t>{4200}));
    c.world.credits.time = 99;
    if (start_queued) {
      c.world.sound.requests.queue = {2, 1};
      EXPECT_FALSE(start_song(c.world, c.io));
      c.world.sound.requests.queue = {2};
    }
    EXPECT_TRUE(start_song(c.world, c.io)) << start_queued;
    EXPECT_EQ(c.world.credits.time, 12);
    EXPECT_EQ(log.lines(), std::vector<std::string>{"[sound] voice line 4200 cannot play: not waited for"});
  }
}

TEST(Lay, GlyphsOfTheRollPictureLettersMarksAndNewlines) {
  auto w = widths();
  w[33] = 20;
  w[160] = 12;
  std::vector<Glyph> g;
  const std::vector<std::uint8_t> text = {33, 132, 160, 184, 190, 10, 42, 1};
  ASSERT_TRUE(lay_flat(w, text, 100, 1, g, 48));
  const std::vector<Glyph> want = {
      {0, 100, 0, 0, 24, 24, 48, 1},       {20, 100, 216, 216, 24, 24, 48, 1},
      {30, 104, 240, 0, 16, 16, 48, 1},    {42, 104, 128, 240, 16, 16, 48, 1},
      {52, 104, 224, 240, 16, 16, 48, 1},  {0, 124, 216, 0, 24, 24, 48, 1},
  };
  EXPECT_EQ(g, want);
}

TEST(Lay, AlignmentCodesMeasureUpToTheirCloseOrTheLineEnd) {
  struct Case {
    std::vector<std::uint8_t> text;
    std::uint8_t code;
    std::int32_t sum;
  };
  const Case cases[] = {
      {{208, 33, 34, 35, 216, 33}, 208, 30},        // closed by code + 8
      {{209, 33, 34, 217, 33}, 209, 20},            // closed by code + 8
      {{210, 33, 10, 33, 33}, 210, 10},             // closed by a newline
      {{211, 33, 34, 35, 36}, 211, 40},             // to the end of the text
      {{212, 33, 230, 34}, 212, 20},                // shift codes do not count
  };
  for (const auto& k : cases) {
    auto w = widths();
    std::vector<Glyph> g;
    ASSERT_TRUE(lay_flat(w, k.text, 0, 0, g, 64));
    EXPECT_EQ(w[k.code + 16], k.sum / 2) << int(k.code);
    EXPECT_EQ(static_cast<std::int16_t>(w[k.code + 32]), -(k.sum / 2));
    EXPECT_EQ(w[k.code + 24], k.sum);
    EXPECT_EQ(static_cast<std::int16_t>(w[k.code + 40]), -k.sum);
  }
  // A centring shift placed in the text moves what follows back by half.
  auto w = widths();
  std::vector<Glyph> g;
  ASSERT_TRUE(lay_flat(w, std::vector<std::uint8_t>{208, 240, 33, 34}, 0, 0, g, 64));
  ASSERT_EQ(g.size(), 2u);
  EXPECT_EQ(g[0].x, 10 - 10);
  EXPECT_EQ(g[1].x, 10);
}

TEST(Lay, ACodeWithoutAWidthStopsTheLineWithOneLogLine) {
  std::vector<std::uint16_t> w(100, 10);
  std::vector<Glyph> g;
  engine::log::Capture log;
  EXPECT_FALSE(lay_flat(w, std::vector<std::uint8_t>{33, 200, 34}, 0, 0, g, 64));
  EXPECT_EQ(g.size(), 1u);
  ASSERT_EQ(log.lines().size(), 1u);
  EXPECT_EQ(log.lines()[0].rfind("[credits] ", 0), 0u);
}

TEST(Lay, APlaneTakesTheStandInCodesAtTwoThirdsOfTheirWidth) {
  Credits c;
  auto w = widths();
  w[50] = 20;
  w[60] = 14;
  std::vector<PlaneGlyph> g;
  ASSERT_TRUE(lay_plane(*c.data, w, std::vector<std::uint8_t>{33, 165, 186, 34}, 8, g));
  const std::vector<PlaneGlyph> want = {
      {0, 0, 10, 24, 0, 8, 10, 24},
      {((50 - 33) % 10) * 24, ((50 - 33) / 10) * 24, 20, 24, 10, 8, 13, 16},
      {((60 - 33) % 10) * 24, ((60 - 33) / 10) * 24, 14, 24, 23, 8, 9, 16},
      {24, 0, 10, 24, 32, 8, 10, 24},
  };
  EXPECT_EQ(g, want);
  // The alignment sum uses the same two-thirds widths.
  ASSERT_TRUE(lay_plane(*c.data, w, std::vector<std::uint8_t>{211, 165, 33}, 0, g));
  EXPECT_EQ(w[211 + 24], 13 + 10);
}

TEST(Screen, OpensRollsSkipsFadesAndReturnsToPlay) {
  Credits c;
  load_roll(c.world, c.io);
  EXPECT_EQ(c.world.credits.widths, c.data->credits.widths);
  ASSERT_TRUE(prepare_roll(c.world, 1));
  c.requests();
  c.world.clock.frames = 2;
  c.credits_step();
  EXPECT_EQ(c.requests(), (std::vector<std::uint16_t>{18, 16}));
  c.credits_step();
  c.credits_step();
  EXPECT_EQ(c.canvas.width, 512u);
  EXPECT_EQ(c.canvas.height, 448u);
  EXPECT_EQ(c.world.credits.counter, 60);
  // The wait ends once the count has run out and the roll's voice line plays.
  for (int i = 0; i < 70 && c.world.steps[0] == 0; ++i) c.credits_step();
  EXPECT_EQ(c.world.steps[0], 0);
  c.world.credits.time = 0;
  c.world.sound.requests.line_in_effect = 4201;
  c.credits_step();
  EXPECT_EQ(c.world.steps[0], 1);

  // Roll 1's extra not unlocked: the skip button does nothing.
  const auto seen = skip_counter::value();
  c.world.fade.status = 5;
  c.pad(testing::OPTION);
  c.credits_step();
  EXPECT_EQ(skip_counter::value(), seen);
  EXPECT_EQ(c.world.fade.status, 6);
  EXPECT_EQ(c.world.credits.counter, 180);
  EXPECT_EQ(c.world.steps[1], 1);
  // Unlocked: each look raises the counter; the press jumps past half the total.
  c.world.options.extras_unlocked = 1;
  c.credits_step();
  EXPECT_EQ(skip_counter::value(), seen + 1);
  c.pad(testing::OPTION);
  c.requests();
  c.credits_step();
  EXPECT_EQ(c.world.credits.time, 300 + 288);
  EXPECT_EQ(c.requests(), (std::vector<std::uint16_t>{19}));
  // c = 576 − 2t < −263 from here: the counter runs, and the sub-step moves on once the song has ended.
  EXPECT_EQ(c.world.steps[1], 1);
  c.quiet();
  c.credits_step();
  EXPECT_EQ(c.world.steps[1], 2);
  c.world.credits.counter = 1;
  c.credits_step();
  EXPECT_EQ(c.world.fade.status, 2);
  EXPECT_EQ(c.world.steps[1], 3);
  c.credits_step();
  EXPECT_EQ(c.world.steps[1], 3);
  c.world.fade.status = 5;
  c.credits_step();
  EXPECT_EQ(c.world.steps[0], 2);
  EXPECT_EQ(c.world.steps[1], 0);
  c.credits_step();
  EXPECT_EQ(c.canvas.width, 320u);
  EXPECT_EQ(c.world.fade.status, 0);
  for (int i = 0; i < 9; ++i) c.credits_step();
  EXPECT_EQ(c.world.game_state, GameState::Credits);
  c.credits_step();
  EXPECT_EQ(c.world.game_state, GameState::InGame);
  EXPECT_EQ(c.world.previous, GameState::Credits);
}

TEST(Screen, TheLinesInViewAreLaidThriceAndDrawnInReverseOnceThePictureCame) {
  Credits c;
  ASSERT_TRUE(prepare_roll(c.world, 1));  // d 4, speed 16384
  c.world.credits.widths = c.data->credits.widths;
  c.world.steps[0] = 1;
  c.world.steps[1] = 1;
  c.world.credits.time = 260;  // 2t = 520: lines 4 to 23 (first = 16 × 16384 >> 16)
  c.world.credits.picture_asked = true;
  c.world.credits.picture_ticket = 0;
  c.world.files.requested = 1;
  c.world.files.answered = 1;
  c.world.files.answered_pictures.push_back({0, 77});
  c.world.clock.frames = 0;
  c.credits_step();
  // Black, then 20 lines × 3 copies × 2 glyphs, reversed: the last laid (line 23's own copy) first.
  ASSERT_EQ(c.canvas.draws.size(), 1u + 20 * 3 * 2);
  const auto& top = c.canvas.draws[1];
  EXPECT_EQ(top.texture, 77u);
  const auto cx = static_cast<std::int32_t>(c.canvas.width / 2), cy = static_cast<std::int32_t>(c.canvas.height / 2);
  EXPECT_EQ(top.rect.y, 23 * 4 - 520 + 240 + cy);
  EXPECT_EQ(top.rect.x, 10 + cx);
  EXPECT_EQ(top.dither, 0);
  EXPECT_FLOAT_EQ(top.tint[0], 0.5f);
  const auto& shadow = c.canvas.draws.back();
  EXPECT_EQ(shadow.rect.y, 4 * 4 - 520 + 240 - 1 + cy);
  EXPECT_EQ(shadow.dither, 1);
  EXPECT_FLOAT_EQ(shadow.tint[0], 0.375f);
  // Past the total the closing line rises and rests at −24.
  c.world.credits.time = 600;
  c.credits_step();
  EXPECT_EQ(c.canvas.draws[1].rect.y, -24 + cy);
}

}  // namespace
}  // namespace game::screens::credits
