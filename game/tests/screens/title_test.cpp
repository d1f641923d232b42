#include "game/src/screens/title.hpp"

#include <gtest/gtest.h>

#include <numeric>

#include "game/src/states.hpp"
#include "game/tests/boot_fixture.hpp"

namespace game_screens_title_test {
namespace {

namespace title = game::screens::title;
namespace ctl = engine::controller;
using game::GameState;

TEST(Fog, OneRiseFromAKnownSeed) {
  title::Title t;
  t.fog_generator = 1;
  t.fog.assign(title::FOG_CELLS, 0);
  t.fog[21] = 40;  // row 1, cell 0
  t.fog[1] = 4;
  // Past the wave table: the source row is 134 where no picked cell lands.
  title::spread_fog(t, {});
  std::uint32_t g = 1;
  g = g * 1664525u + 1013904223u;
  EXPECT_EQ(t.fog_phase, static_cast<std::int32_t>(((g >> 17) & 7) + 4));
  std::vector<std::uint8_t> source(21, 134);
  for (int i = 0; i < 25; ++i) {
    g = g * 1664525u + 1013904223u;
    source[(g >> 17) % 21] = i < 16 ? 255 : 0;
  }
  EXPECT_EQ(t.fog_generator, g);
  EXPECT_EQ(std::vector<std::uint8_t>(t.fog.begin() + 441, t.fog.end()), source);
  // Cell 0 from the cell below, itself and its right: (40 + 0 + 4) / 4 - 1.
  EXPECT_EQ(t.fog[0], 10);
  // Cell 1 from below (0), its left's new value (10), itself (4), its right (0): 14 / 4 - 1.
  EXPECT_EQ(t.fog[1], 2);
  // Cell 2: 0 + 2 + 0 + 0 is below 8.
  EXPECT_EQ(t.fog[2], 0);
}

TEST(Fog, TheWaveSetsTheSourceLevel) {
  title::Title t;
  const std::vector<std::int16_t> wave(4096, 0x2000);  // 8192 * 5 >> 11 = 20; 20 - 122 as a byte
  title::spread_fog(t, wave);
  EXPECT_EQ(t.fog.size(), title::FOG_CELLS);
  const auto level = static_cast<std::uint8_t>(20 - 122);
  EXPECT_GE(std::count(t.fog.begin() + 441, t.fog.end(), level), 1);
}

TEST(Fog, ThirtyRisesThenTwoHundredTwentyQuadsLastFirst) {
  title::Title t;
  t.fog_generator = 12345;
  std::vector<std::int16_t> wave(4096);
  for (std::size_t i = 0; i < wave.size(); ++i) wave[i] = static_cast<std::int16_t>((i * 37) % 8192 - 4096);
  for (int i = 0; i < 30; ++i) title::spread_fog(t, wave);
  // A digest of the buffer, pinned so that a changed rule shows.
  std::uint32_t digest = 2166136261u;
  for (auto b : t.fog) digest = (digest ^ b) * 16777619u;
  EXPECT_EQ(digest, 1432100686u);

  std::vector<std::array<std::uint8_t, 3>> palette(256);
  for (std::size_t i = 0; i < 256; ++i) palette[i] = {static_cast<std::uint8_t>(i), 0, 1};
  engine::draw2d::Canvas canvas;
  canvas.width = 320;
  canvas.height = 448;
  title::draw_fog(t, palette, canvas);
  ASSERT_EQ(canvas.draws.size(), 220u);
  const auto& last = canvas.draws.front();  // row 20, column 19
  EXPECT_EQ(last.kind, engine::draw2d::Kind::Shaded);
  EXPECT_EQ(last.blend, engine::draw2d::Blend::Add);
  EXPECT_EQ(last.corners[0].x, 160.0f - 160 + 16 * 19);
  EXPECT_EQ(last.corners[0].y, 224.0f + 24 * 20 - 232);
  EXPECT_EQ(last.corners[3].y, 224.0f + 24 * 20 - 232 + 24);
  EXPECT_EQ(last.colours[2][0], t.fog[20 * 21 + 19]);
  EXPECT_EQ(last.colours[1][0], t.fog[19 * 21 + 20]);
  const auto& first = canvas.draws.back();  // row 10, column 0: black on top
  EXPECT_EQ(first.corners[0].x, 0.0f);
  EXPECT_EQ(first.colours[0], (engine::scene::Rgb{0, 0, 0}));
  EXPECT_EQ(first.colours[1], (engine::scene::Rgb{0, 0, 0}));
  EXPECT_EQ(first.colours[2][0], t.fog[10 * 21]);
}

TEST(VersionLine, AsTabled) {
  struct Case {
    std::optional<std::pair<std::uint16_t, std::uint16_t>> version;
    std::uint8_t way;
    std::optional<std::string> line;
  };
  const Case cases[] = {
      {std::nullopt, 3, std::nullopt},
      {std::pair{1, 2}, 0, "Version_1.2__|__Carried_compilation"},
      {std::pair{1, 2}, 3, "Version_1.2"},
      {std::nullopt, 1, "Mixed_compilation"},
      {std::pair{10, 0}, 2, "Version_10.0__|__Compiled_on_Linux"},
  };
  for (const auto& c : cases) {
    title::Title t;
    t.version = c.version;
    t.programs_way = c.way;
    EXPECT_EQ(title::version_line(t), c.line);
  }
}

// The title over the synthetic data folder, stepped as the play driver
// steps the game, with pad 0 scripted step by step.
struct Rig {
  game::testing::Host host;

  explicit Rig(std::int8_t attract = 2) {
    auto& w = host.world;
    w.warning.stage = 3;
    w.game_state = GameState::MainMenu;
    w.options.control(game::Action::Enter) = ctl::CROSS;
    w.options.control(game::Action::Cancel) = ctl::CIRCLE;
    w.sound.requests.recording = true;
    w.title.attract = attract;
    host.saves = engine::save_files::Saves();
    host.saves.put(engine::save_files::Listing{true, {}});
    title::load_title_image(w, host.io);
  }
  void step(std::uint32_t buttons = 0) {
    const game::input::PadReading pad{buttons, 0, 0, 0, 0, 1};
    host.step(std::span(&pad, 1));
  }
  // Steps until the title is up and choosing (its two starting steps).
  void open() {
    for (int i = 0; i < 4 && title().state != title::MAIN; ++i) step();
    ASSERT_EQ(title().state, title::MAIN);
  }
  // A new press: one step held, one step released.
  void press(std::uint32_t buttons) {
    step(buttons);
    step();
  }
  // Steps until the top-level state leaves the title (at most n steps).
  GameState run_out(int n = 600) {
    for (int i = 0; i < n && host.world.game_state == GameState::MainMenu; ++i) step();
    return host.world.game_state;
  }
  void list_saves(std::vector<std::uint32_t> numbers) {
    engine::save_files::Listing l{true, {}};
    for (auto n : numbers) l.entries.push_back({n, {1, 2, 3}, std::nullopt});
    host.saves.put(std::move(l));
  }
  title::Title& title() { return host.world.title; }
  const std::vector<std::uint16_t>& requested() { return host.world.sound.requests.recorded; }
  std::vector<std::uint16_t> effects() {
    std::vector<std::uint16_t> out;
    for (const auto& [at, n] : host.world.sound.requests.recorded_effects) out.push_back(n);
    return out;
  }
  std::size_t count(engine::draw2d::Kind kind) const {
    return static_cast<std::size_t>(std::count_if(host.canvas.draws.begin(), host.canvas.draws.end(),
                                                  [&](const auto& d) { return d.kind == kind; }));
  }
};

TEST(Title, OpensWithStartOptionAndExitOnOfferOverItsPictureAndFog) {
  Rig r;
  r.step();
  EXPECT_EQ(r.title().state, title::STARTING);
  EXPECT_TRUE(r.title().pause_start);
  EXPECT_EQ(r.host.world.skip_count, 0);  // counted down by the main pass
  r.step();
  EXPECT_EQ(r.title().state, title::MAIN);
  EXPECT_EQ(r.host.canvas.height, 448u);
  EXPECT_EQ(r.host.world.fade.status & 7, 7);  // started in, and coming in by the step's end
  EXPECT_EQ(r.host.world.fade.speed, 8192);
  EXPECT_TRUE(r.host.world.started);
  EXPECT_EQ(r.title().shown, 12u);
  EXPECT_EQ(r.title().selected, title::START);
  r.step();
  // The picture over the whole width, 480 high for a 448 canvas; the fog's 220 quads.
  const auto texture = r.host.world.files.picture(r.host.world.title_picture.ticket);
  ASSERT_TRUE(texture.has_value());
  const auto picture = std::find_if(r.host.canvas.draws.begin(), r.host.canvas.draws.end(),
                                    [&](const auto& d) { return d.texture == *texture; });
  ASSERT_NE(picture, r.host.canvas.draws.end());
  EXPECT_EQ(picture->rect, (engine::draw2d::Rect{0, -16, 320, 480}));
  EXPECT_EQ(r.count(engine::draw2d::Kind::Shaded), 220u);
  EXPECT_TRUE(r.host.world.frame_flags.has(game::flag_words::frame::FULL_SCREEN_2D));
  EXPECT_EQ(r.host.world.game_state, GameState::MainMenu);
}

TEST(Title, HoldingDownStopsShortOfExitAndFreshPressesWrap) {
  Rig r;
  r.open();
  // Held for 80 steps: the press and the repeats walk on, never onto EXIT.
  for (int i = 0; i < 80; ++i) r.step(ctl::DOWN);
  EXPECT_EQ(r.title().selected, title::OPTION);
  EXPECT_EQ(r.requested(), (std::vector<std::uint16_t>{1305}));
  r.step();
  r.press(ctl::DOWN);
  EXPECT_EQ(r.title().selected, title::EXIT);
  EXPECT_EQ(r.effects(), (std::vector<std::uint16_t>{1305}));  // onto EXIT: played directly
  // From EXIT a fresh press wraps to the first entry on offer, and up from
  // there reaches EXIT again at once.
  r.press(ctl::DOWN);
  EXPECT_EQ(r.title().selected, title::START);
  EXPECT_EQ(r.effects(), (std::vector<std::uint16_t>{1305, 1305}));
  r.press(ctl::UP);
  EXPECT_EQ(r.title().selected, title::EXIT);
  EXPECT_EQ(r.requested(), (std::vector<std::uint16_t>{1305}));
  r.press(ctl::CROSS);
  EXPECT_TRUE(r.title().exit_request);
  EXPECT_EQ(r.effects().back(), 1307);
  EXPECT_EQ(r.host.world.game_state, GameState::MainMenu);
}

TEST(Title, ASaveListedWhileShownOffersLoadAndContinueAndMovesTheHighlight) {
  Rig r;
  r.open();
  r.list_saves({3, 7, 7});
  r.step();
  r.step();
  EXPECT_EQ(r.title().shown, 15u);
  EXPECT_EQ(r.title().selected, title::CONTINUE);
  EXPECT_EQ(r.host.world.save_choice.cursor, 1u);  // the highest number, the first of equals
  // On "load" a further save leaves the highlight alone.
  r.press(ctl::UP);
  EXPECT_EQ(r.title().selected, title::LOAD);
  r.list_saves({3, 7, 7, 9});
  r.step();
  r.step();
  EXPECT_EQ(r.title().selected, title::LOAD);
  // Every save gone: the highlight moves on to the next entry on offer.
  r.list_saves({});
  r.step();
  r.step();
  EXPECT_EQ(r.title().shown, 12u);
  EXPECT_EQ(r.title().selected, title::START);
}

TEST(Title, ChoosingLeadsWhereEachEntrySays) {
  struct Case {
    const char* what;
    bool saves, snapshot;
    int ups;
    GameState to;
    std::uint16_t sound;
  };
  const Case cases[] = {
      {"load", true, false, 2, GameState::LoadSavegameScreen, 1281},
      {"continue from the listing", true, false, 1, GameState::AutoLoadSavegame, 1281},
      {"continue from the kept game", false, true, 1, GameState::LoadScreen, 1281},
      {"options", false, false, -1, GameState::Options, 1307},
  };
  for (const auto& c : cases) {
    Rig r;
    game::saves::record::Save kept;
    kept.health = c.snapshot ? 100 : 0;
    kept.map = 5;
    r.host.world.save_list.keep(kept);
    if (c.saves) r.list_saves({1});
    r.open();
    r.step();
    r.title().selected = title::START;
    for (int i = 0; i < c.ups; ++i) r.press(ctl::UP);
    if (c.ups < 0) r.press(ctl::DOWN);
    r.press(ctl::CROSS);
    EXPECT_EQ(r.title().state, title::LOADING) << c.what;
    EXPECT_EQ(r.requested().back(), c.sound) << c.what;
    EXPECT_EQ(r.run_out(), c.to) << c.what;
    EXPECT_EQ(r.host.world.previous, GameState::MainMenu) << c.what;
    EXPECT_EQ(r.host.canvas.height, 224u) << c.what;
    if (c.snapshot) {
      EXPECT_EQ(r.host.world.save.map, 5) << c.what;
      EXPECT_EQ(r.host.world.entry_mode, 16) << c.what;
    }
    if (c.to == GameState::Options) {
      // The options picture is asked into the slot the options screen draws from.
      EXPECT_TRUE(r.host.world.options_screen.background.asked) << c.what;
    }
  }
}

TEST(Title, TheDifficultyWrapsAndEnterWithCancelStartsTheGame) {
  Rig r;
  r.open();
  r.press(ctl::CROSS);
  EXPECT_EQ(r.title().state, title::DIFFICULTY);
  EXPECT_EQ(r.requested(), (std::vector<std::uint16_t>{1307}));
  EXPECT_EQ(r.title().difficulty, 1u);
  r.press(ctl::UP);
  r.press(ctl::UP);
  EXPECT_EQ(r.title().difficulty, 2u);  // 0 wraps to 2
  r.press(ctl::DOWN);
  EXPECT_EQ(r.title().difficulty, 0u);  // 2 wraps to 0
  // Three difficulty entries drawn, the chosen one marked ("<").
  r.press(ctl::CIRCLE);
  EXPECT_EQ(r.title().state, title::MAIN);
  EXPECT_EQ(r.requested().back(), 1306);
  r.press(ctl::CROSS);
  r.press(ctl::CROSS | ctl::CIRCLE);
  EXPECT_EQ(r.title().state, title::NEW_GAME);
  EXPECT_EQ(r.requested().back(), 1281);
  EXPECT_EQ(r.host.world.entry_mode, 4);
  EXPECT_EQ(r.run_out(), GameState::MovieOpening);
}

// A new game places the player at the World's pending place when there is
// one, else at the map's start place; with neither he is left where he is.
TEST(Title, ANewGamePlacesThePlayerAtThePendingPlaceElseTheMapsStart) {
  struct Case {
    const char* what;
    bool pending, start;
    std::int32_t x, z;
  };
  const Case cases[] = {
      {"pending", true, true, 4096, 8192},
      {"the map's start", false, true, -20480, 40960},
      {"neither", false, false, 777, 999},
  };
  for (const Case& c : cases) {
    Rig r;
    auto& w = r.host.world;
    for (auto& map : r.host.data->maps.maps) {
      if (c.start) map.start_place = game::records::maps::MapPoint{.x = -20480, .z = 40960, .paper_map = 3};
    }
    if (c.pending) w.pending_place = game::events::Point{.x = 4096, .z = 8192};
    r.open();
    r.press(ctl::CROSS);
    r.press(ctl::CROSS);
    ASSERT_EQ(r.title().state, title::NEW_GAME) << c.what;
    w.corve.x = 777;
    w.corve.z = 999;
    EXPECT_EQ(r.run_out(), GameState::MovieOpening) << c.what;
    EXPECT_EQ(w.corve.x, c.x) << c.what;
    EXPECT_EQ(w.corve.z, c.z) << c.what;
    if (c.start && !c.pending) {
      EXPECT_EQ(w.save.paper_map, 3) << c.what;
    }
  }
}

TEST(Title, IdleStepsInAMenuTurnLeadToTheIntroMovie) {
  Rig r;
  r.open();
  r.step(ctl::DOWN);  // the last held step zeroes the idle count
  int steps = 0;
  while (r.host.world.game_state == GameState::MainMenu && steps < 3000) {
    r.step();
    ++steps;
  }
  EXPECT_EQ(r.host.world.game_state, GameState::MovieIntro);
  EXPECT_EQ(steps, 1741);
  EXPECT_EQ(r.title().attract, 3);
  EXPECT_EQ(r.host.world.previous, GameState::MainMenu);
}

TEST(Title, WhilePreparingTheMenuIsNeitherDrawnNorWorked) {
  Rig r;
  r.title().preparing = {true, 3, 4};
  r.title().first_start = true;
  r.open();
  r.press(ctl::DOWN);
  EXPECT_EQ(r.title().selected, title::START);
  r.step();
  // The bar: 160 dark, then 3 / 4 of it grey, under the text's row.
  std::vector<engine::draw2d::Draw> bars;
  for (const auto& d : r.host.canvas.draws)
    if (d.kind == engine::draw2d::Kind::Rectangle && d.rect.height == 4) bars.push_back(d);
  ASSERT_EQ(bars.size(), 2u);
  EXPECT_EQ(bars[0].rect, (engine::draw2d::Rect{160 - 82, 224 + 204 - 68, 160, 4}));
  EXPECT_EQ(bars[0].colour, (engine::scene::Rgb{32, 32, 32}));
  EXPECT_EQ(bars[1].rect.width, 120);
  EXPECT_EQ(bars[1].colour, (engine::scene::Rgb{128, 128, 128}));
  // Done: the menu is back.
  r.title().preparing = {true, 4, 4};
  r.press(ctl::DOWN);
  EXPECT_EQ(r.title().selected, title::OPTION);
}

TEST(Title, AFreshVisitInADemoTurnRunsTheStartUpAndCountsItsTurns) {
  Rig r(0);
  r.open();
  EXPECT_EQ(r.host.world.entry_mode, 32);
  EXPECT_EQ(r.host.world.steps[0], 1);  // the start-up's first step
  EXPECT_EQ(r.title().attract, 0);
  // A step of the start-up's first step with no idle step counted yet counts
  // a turn; with idle steps it does not.
  r.host.world.idle_steps = 5;
  title::update(r.host.world, r.host.io);
  EXPECT_EQ(r.title().attract, 0);
  r.host.world.idle_steps = 0;
  title::update(r.host.world, r.host.io);
  EXPECT_EQ(r.title().attract, 1);
  // Two turns on, the next visit is a menu turn: no start-up.
  r.title().attract = 2;
  r.host.world.entry_mode = 0;
  r.host.world.steps[0] = 0;
  r.step();
  EXPECT_EQ(r.host.world.steps[0], 1);
  EXPECT_EQ(r.host.world.entry_mode, 0);
}

TEST(DrawEntry, CursorPrefixTextMarkerAndSuffix) {
  game::testing::Host h;
  auto& w = h.world;
  w.text.loaded = true;
  w.text.widths.assign(84, 10);
  w.text.x = 5;
  w.text.y = 9;
  const auto glyphs = [&] {
    std::vector<engine::draw2d::Rect> out;
    for (const auto& d : h.canvas.draws) out.push_back(d.rect);
    h.canvas.draws.clear();
    return out;
  };
  // Plain: "_" (a space), "AB", "_": two glyphs from x = -3 - 2 + 6.
  title::draw_entry(w, h.canvas, "AB", 3, 184, false);
  auto plain = glyphs();
  ASSERT_EQ(plain.size(), 2u);
  EXPECT_EQ(plain[0].x, 160 - 5 + 6);
  EXPECT_EQ(plain[0].y, 112 + 184 - 112);
  EXPECT_EQ(w.text.colour, 99u);
  // Highlighted: ">" "AB" "<" "_"; half width 159 and row -1 keep the cursor.
  w.text.x = 40;
  w.text.y = 2;
  title::draw_entry(w, h.canvas, "AB", 159, -1, true);
  auto lit = glyphs();
  ASSERT_EQ(lit.size(), 4u);
  EXPECT_EQ(lit[0].x, 160 + 40);
  EXPECT_EQ(lit[0].y, 112 + 2);
}

TEST(DrawPreparing, TextCentredAndTheBarAsTabled) {
  struct Case {
    title::Progress progress;
    bool first_start;
    std::optional<std::int32_t> grey;  // none: no bar
    std::size_t glyphs;
  };
  // "Preparing_the_game": 16 glyphs of 10 and two spaces of 6, 172 wide;
  // "First_start_only" at three quarters adds its 14 glyphs.
  const Case cases[] = {
      {{false, 1, 2}, false, std::nullopt, 16},
      {{true, 0, 0}, false, 0, 16},
      {{true, 1, 2}, true, 80, 30},
      {{true, 3, 4}, false, 120, 16},
      {{true, 4, 4}, false, 160, 16},
      {{true, 9, 4}, false, 160, 16},  // more done than asked: never past the track
  };
  for (const auto& c : cases) {
    game::testing::Host h;
    auto& w = h.world;
    w.text.loaded = true;
    w.text.widths.assign(84, 10);
    w.text.layer = 40;
    h.canvas.width = 320;
    h.canvas.height = 448;
    title::draw_preparing(w, h.canvas, c.progress, 204, c.first_start);
    std::vector<engine::draw2d::Draw> glyphs, bars;
    for (const auto& d : h.canvas.draws) (d.kind == engine::draw2d::Kind::Picture ? glyphs : bars).push_back(d);
    ASSERT_EQ(glyphs.size(), c.glyphs);
    EXPECT_EQ(glyphs[0].rect.x, 160 - 86 - 2);
    EXPECT_EQ(glyphs[0].rect.y, 224 + 204 - 112);
    if (!c.grey) {
      EXPECT_TRUE(bars.empty());
      continue;
    }
    ASSERT_EQ(bars.size(), 2u);
    EXPECT_EQ(bars[0].rect, (engine::draw2d::Rect{160 - 82, 224 + 204 - 68, 160, 4}));
    EXPECT_EQ(bars[1].rect.width, *c.grey);
    EXPECT_EQ(bars[1].order, 15);
  }
}

}  // namespace
}  // namespace game_screens_title_test
