#include "game/src/frame.hpp"

#include <array>
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "game/src/sound/requests/tasks.hpp"

#include "engine/core/src/controller.hpp"
#include "engine/core/src/log.hpp"
#include "game/src/camera/follow.hpp"
#include "game/src/effects/flare.hpp"
#include "game/src/fade.hpp"
#include "game/src/maps/flashlight.hpp"
#include "game/tests/boot_fixture.hpp"

// A recording stand-in for the sound requests, linked in place of the
// not-built module, so the tests see what the loop asks of sound.
namespace game::sound::requests::tasks {
std::vector<std::uint16_t> asked;
int resets = 0;
void request(world::World&, std::uint16_t code) { asked.push_back(code); }
void reset(world::World&) { ++resets; }
}  // namespace game::sound::requests::tasks

namespace {

using game::GameState;
using game::PlayState;
using game::testing::Host;

// A World past its boot, in a plain state with the pass head free to run.
void in_title(Host& h) {
  h.world.warning.stage = 3;
  h.world.game_state = GameState::MainMenu;
}

TEST(Pacing, FramesDeltaAndGravityFromTheElapsedFrames) {
  struct Case {
    std::uint64_t host_frames;
    std::int32_t frames, uncapped, delta, gravity;
  };
  const Case cases[] = {
      {1, 1, 1, 68, 668},  // one frame: 68 and 668, by the formula (the text's 669 is a slip)
      {2, 2, 2, 136, 1337},
      {4, 4, 4, 273, 2675},
      {9, 4, 9, 273, 2675},
  };
  for (const auto& c : cases) {
    Host h(false);
    in_title(h);
    auto& clock = h.world.clock;
    clock.waiting = 1;
    clock.frame_sum = c.host_frames;
    EXPECT_EQ(game::frame::tick_top(h.world, h.io, {}), 2);
    EXPECT_EQ(clock.frames, c.frames) << c.host_frames;
    EXPECT_EQ(clock.uncapped_frames, c.uncapped) << c.host_frames;
    EXPECT_EQ(clock.delta_time, c.delta) << c.host_frames;
    EXPECT_EQ(clock.gravity, c.gravity) << c.host_frames;
    EXPECT_EQ(clock.ticks, 1);
  }
}

TEST(Pacing, AMinimumOfTwoFramesHoldsThePassUntilTheSecondFrame) {
  Host h(false);
  in_title(h);
  auto& clock = h.world.clock;
  clock.minimum_frames = 2;
  clock.waiting = 1;
  clock.frame_sum = 1;
  EXPECT_EQ(game::frame::tick_top(h.world, h.io, {}), 1);
  EXPECT_EQ(clock.waited, 1);
  EXPECT_EQ(clock.ticks, 0);
  clock.frame_sum = 2;
  EXPECT_EQ(game::frame::tick_top(h.world, h.io, {}), 2);
  EXPECT_EQ(clock.frames, 2);
  EXPECT_EQ(clock.waiting, 0u);
}

TEST(Pacing, ForcedFramesCountInsteadOfTheRealOnes) {
  Host h(false);
  in_title(h);
  auto& clock = h.world.clock;
  clock.waiting = 1;
  clock.forced = 1;
  clock.forced_frames = 3;
  clock.frame_sum = 1;  // fewer than forced: the pass waits
  EXPECT_EQ(game::frame::tick_top(h.world, h.io, {}), 1);
  clock.frame_sum = 5;
  EXPECT_EQ(game::frame::tick_top(h.world, h.io, {}), 2);
  EXPECT_EQ(clock.frames, 3);
  EXPECT_EQ(clock.uncapped_frames, 5);
  EXPECT_EQ(clock.delta_time, 3 * 279569 >> 12);
  EXPECT_EQ(clock.delta_time_uncapped, 5 * 279569 >> 12);
  EXPECT_EQ(clock.forced, 0u);
}

TEST(Pacing, TheFrameSumSaturates) {
  Host h(false);
  in_title(h);
  h.world.clock.frame_sum = std::numeric_limits<std::uint64_t>::max() - 1;
  h.elapsed = 5;
  game::step(h.world, h.io, {});
  EXPECT_EQ(h.world.clock.frame_sum, std::numeric_limits<std::uint64_t>::max());
  EXPECT_EQ(h.elapsed, 0u);
}

TEST(Pacing, TheEndOfAPassInPlayWaitsForTheMinimum) {
  Host h(false);
  in_title(h);
  h.world.game_state = GameState::InGame;
  h.world.fade.status = game::fade::IDLE;
  auto& c = h.world.clock;
  c.minimum_frames = 2;
  c.frame_sum = 10;
  c.last_frame_sum = 9;
  game::frame::pacing_end(h.world);
  EXPECT_EQ(c.waiting, 1u);
  EXPECT_EQ(c.waited, 1);
  EXPECT_FALSE(h.world.run_again);
  c.last_frame_sum = 7;  // three frames behind: catch up at once
  game::frame::pacing_end(h.world);
  EXPECT_TRUE(h.world.run_again);
  EXPECT_EQ(c.waiting, 0u);
  EXPECT_EQ(c.frames, 3);
  EXPECT_EQ(c.last_frame_sum, 10u);
  // Outside ordinary play the next pass is not held.
  h.world.play_state = PlayState::ReadMessage;
  c.last_frame_sum = 8;
  game::frame::pacing_end(h.world);
  EXPECT_EQ(c.waiting, 0u);
  EXPECT_EQ(c.frames, 2);
  EXPECT_FALSE(h.world.run_again);
}

TEST(Pacing, AButtonEndsADemoButTheStickAloneDoesNot) {
  struct Case {
    std::uint32_t buttons;
    float stick;
    bool ends;
  };
  const Case cases[] = {
      {0, 0.9f, false},
      {engine::controller::CROSS, 0, true},
      {engine::controller::UP, 0, true},
      {engine::controller::TOUCH_PAD, 0, true},
      {engine::controller::HOME, 0, false},
  };
  for (const auto& c : cases) {
    Host h(false);
    in_title(h);
    h.world.run_flags.set(game::flag_words::run::DEMO_PLAYS);
    h.world.demo.current.use = 0;
    h.world.demo.current.connected = 1;
    h.world.demo.current.buttons = engine::controller::SQUARE;
    h.world.demo.step_counter = 5;
    game::input::PadReading live{c.buttons, c.stick, 0, 0, 0, 1};
    game::frame::tick_top(h.world, h.io, std::span(&live, 1));
    if (c.ends) {
      EXPECT_EQ(h.world.demo.step_counter, game::input::demo::ENDED) << c.buttons;
      EXPECT_EQ(h.world.pads[0].held & 0xFFFF, c.buttons & 0xFFFF);
    } else {
      EXPECT_EQ(h.world.demo.step_counter, 0) << c.buttons;
      // Pad 0 reads the recorded frame.
      EXPECT_EQ(h.world.pads[0].held & 0xFFFF, engine::controller::SQUARE);
    }
  }
}

TEST(Fade, OutAndBackInAtTheDefaultSpeed) {
  Host h(false);
  in_title(h);
  auto& f = h.world.fade;
  h.world.clock.delta_time_uncapped = 68;
  f.status = game::fade::OUT;
  for (int step = 1; step <= 20; ++step) {
    game::fade::update_fade(h.world, h.canvas);
    EXPECT_EQ(f.progress, 204 * step) << step;
    EXPECT_EQ(f.status, 3);
  }
  game::fade::update_fade(h.world, h.canvas);
  EXPECT_EQ(f.status, 4);
  EXPECT_EQ(f.progress, 4095);
  game::fade::update_fade(h.world, h.canvas);
  EXPECT_EQ(f.status, 5);
  EXPECT_TRUE(game::fade::held(f));
  f.status = game::fade::IN;
  int steps = 0;
  while (f.status != 0 && steps < 100) {
    game::fade::update_fade(h.world, h.canvas);
    ++steps;
  }
  EXPECT_EQ(steps, 21);
  EXPECT_EQ(f.progress, 0);
  game::fade::update_fade(h.world, h.canvas);
  EXPECT_EQ(f.status, game::fade::IDLE);
}

TEST(Fade, SlowsWhileLoadsArePendingAndDrawsWhiteWithBitThree) {
  Host h(false);
  in_title(h);
  auto& f = h.world.fade;
  h.world.clock.delta_time_uncapped = 4096;  // one second
  h.world.files.requested = 3;  // three requests out
  f.status = game::fade::OUT;
  game::fade::update_fade(h.world, h.canvas);
  EXPECT_EQ(f.progress, 3072);  // 12288 / 4 a second
  EXPECT_EQ(h.canvas.draws.back().blend, engine::draw2d::Blend::Subtract);
  f.status = 10;
  f.progress = 0;
  h.world.files.requested = 0;
  game::fade::update_fade(h.world, h.canvas);
  const auto& d = h.canvas.draws.back();
  EXPECT_EQ(d.blend, engine::draw2d::Blend::Add);
  EXPECT_EQ(d.tag, 5);
  EXPECT_EQ(d.order, 3);
  EXPECT_EQ(d.rect.width, 640);
  EXPECT_EQ(d.rect.x, 160 - 320);
}

TEST(LoadWait, RunsZeroOneThreeZeroAndAnswersTrueOnce) {
  Host h(false);
  in_title(h);
  auto& w = h.world;
  EXPECT_FALSE(game::frame::wait_for_loads(w, h.loads, h.textures));
  EXPECT_EQ(w.load_wait, 1);
  EXPECT_EQ(w.skip_count, 1);
  EXPECT_EQ(w.files.waiting, 1);
  EXPECT_FALSE(game::frame::wait_for_loads(w, h.loads, h.textures));
  EXPECT_EQ(w.load_wait, 3);  // the queue is empty
  EXPECT_TRUE(game::frame::wait_for_loads(w, h.loads, h.textures));
  EXPECT_EQ(w.load_wait, 0);
  EXPECT_FALSE(game::frame::wait_for_loads(w, h.loads, h.textures));
}

TEST(LoadWait, AQueueStillOutWaitsInStateTwo) {
  Host h(false);
  in_title(h);
  auto& w = h.world;
  w.files.requested = 1;  // one ticket out that never comes
  game::frame::wait_for_loads(w, h.loads, h.textures);
  EXPECT_FALSE(game::frame::wait_for_loads(w, h.loads, h.textures));
  EXPECT_EQ(w.load_wait, 2);
  EXPECT_FALSE(game::frame::wait_for_loads(w, h.loads, h.textures));
  EXPECT_EQ(w.load_wait, 2);
}

// While the game's programs are still being prepared, the automatic load's
// choosing step shows the preparing view on a 448-line canvas and nothing
// else; once they are made, the canvas goes back to 224 lines.
TEST(AutoLoad, ThePreparingViewWhileTheProgramsAreMade) {
  Host h(false);
  h.world.warning.stage = 3;
  h.world.game_state = GameState::AutoLoadSavegame;
  h.world.steps[0] = 1;
  h.world.title.preparing = {true, 3, 12};
  h.step();
  EXPECT_EQ(h.world.game_state, GameState::AutoLoadSavegame);
  EXPECT_EQ(h.world.steps[0], 1);
  EXPECT_EQ(h.canvas.width, 320u);
  EXPECT_EQ(h.canvas.height, 448u);
  std::vector<std::array<std::int32_t, 4>> rects;
  for (const auto& d : h.canvas.draws)
    if (d.kind == engine::draw2d::Kind::Rectangle) rects.push_back({d.rect.x, d.rect.y, d.rect.width, d.rect.height});
  // The black canvas, then the bar's dark and done parts (3 of 12: 40 wide).
  ASSERT_GE(rects.size(), 3u);
  EXPECT_EQ(rects[0], (std::array<std::int32_t, 4>{0, 0, 320, 448}));
  EXPECT_EQ(rects[rects.size() - 2], (std::array<std::int32_t, 4>{78, 360, 160, 4}));
  EXPECT_EQ(rects.back(), (std::array<std::int32_t, 4>{78, 360, 40, 4}));
  h.world.title.preparing = {true, 12, 12};
  h.step();
  EXPECT_EQ(h.canvas.height, 224u);
}

TEST(ShownScreen, NamesByState) {
  struct Case {
    GameState state;
    PlayState play;
    std::int32_t word1;
    std::optional<std::string> name;
    engine::draw2d::ScreenKind kind;
  };
  using K = engine::draw2d::ScreenKind;
  const Case cases[] = {
      {GameState::Init, PlayState::Gameplay, 0, "warning", K::Logo},
      {GameState::TorvanLogo, PlayState::Gameplay, 0, "torvan", K::Logo},
      {GameState::BrylLogo, PlayState::Gameplay, 0, "bryl", K::Logo},
      {GameState::MovieIntroFadeIn, PlayState::Gameplay, 0, "memory-card", K::Logo},
      {GameState::AutoLoadSavegame, PlayState::Gameplay, 0, "auto-load", K::Logo},
      {GameState::Credits, PlayState::Gameplay, 0, "credits", K::Logo},
      {GameState::MainMenu, PlayState::Gameplay, 0, "title", K::Menu},
      {GameState::LoadSavegameScreen, PlayState::Gameplay, 0, "load", K::Menu},
      {GameState::SaveScreen, PlayState::Gameplay, 0, "save", K::Menu},
      {GameState::InventoryScreen, PlayState::Gameplay, 21, "results", K::Item},
      {GameState::InventoryScreen, PlayState::Gameplay, 25, "results", K::Item},
      {GameState::InventoryScreen, PlayState::Gameplay, 26, "items", K::Item},
      {GameState::InventoryScreen, PlayState::Gameplay, 20, "items", K::Item},
      {GameState::InGame, PlayState::GameOver, 0, "game-over", K::Logo},
      {GameState::InGame, PlayState::Gameplay, 0, std::nullopt, K::Play},
  };
  for (const auto& c : cases) {
    Host h(false);
    h.world.game_state = c.state;
    h.world.play_state = c.play;
    h.world.steps[1] = c.word1;
    game::frame::shows(h.world, h.canvas);
    EXPECT_EQ(h.canvas.shown_screen, c.name) << game::name(c.state);
    EXPECT_EQ(h.canvas.screen_kind, c.kind) << game::name(c.state);
  }
}

// An options page with the kept game shown behind it names no screen: the
// frame is the game's. Each condition of the rule taken away names the page.
TEST(ShownScreen, OptionsWithTheGameBehindThemNameNone) {
  using K = engine::draw2d::ScreenKind;
  struct Case {
    std::int32_t page;
    std::uint8_t backdrop;
    bool kept;
    GameState previous;
    std::optional<std::string> name;
    K kind;
  };
  const Case cases[] = {
      {1, 0, true, GameState::InGame, std::nullopt, K::Play},
      {17, 3, true, GameState::InventoryScreen, std::nullopt, K::Play},
      {14, 1, true, GameState::InGame, std::nullopt, K::Play},
      {3, 2, true, GameState::InGame, std::nullopt, K::Play},
      {16, 0, true, GameState::InGame, std::nullopt, K::Play},
      {1, 1, true, GameState::InGame, "options", K::Menu},  // not the page's own backdrop
      {2, 2, true, GameState::InGame, "options-screen-position", K::Menu},  // page 2 never shows it
      {14, 1, false, GameState::InGame, "options-extra", K::Menu},  // no kept frame
      {17, 3, true, GameState::MainMenu, std::nullopt, K::NoRoomAboveWhite},  // from the title
      {3, 0, true, GameState::InGame, std::nullopt, K::NoRoomAboveWhite},
      {4, 0, true, GameState::InGame, "options-controller", K::Menu},
  };
  for (const auto& c : cases) {
    Host h(false);
    h.world.game_state = GameState::Options;
    h.world.previous = c.previous;
    h.world.steps[0] = c.page;
    h.world.options_screen.token = c.backdrop;
    if (c.kept) h.world.show_game.emplace().frame.emplace();
    game::frame::shows(h.world, h.canvas);
    EXPECT_EQ(h.canvas.shown_screen, c.name) << c.page << " " << int(c.backdrop) << " " << c.kept;
    EXPECT_EQ(h.canvas.screen_kind, c.kind) << c.page << " " << int(c.backdrop) << " " << c.kept;
  }
}

TEST(ShownScreen, TheHighestNamedPictureOfAGameOver) {
  Host h(false);
  h.world.game_state = GameState::InGame;
  h.world.play_state = PlayState::GameOver;
  h.world.files.named_pictures = {{7, "pictures/ETC-OVER"}, {8, "pictures/ETC-TIP"}};
  engine::draw2d::Draw small;
  small.kind = engine::draw2d::Kind::Picture;
  small.texture = 8;
  small.rect = {0, 0, 100, 100};  // too small to be a named picture
  small.tag = 50;
  engine::draw2d::Draw big = small;
  big.texture = 7;
  big.rect = {0, 0, 320, 240};
  big.tag = 10;
  h.canvas.draws = {big, small};
  game::frame::shows(h.world, h.canvas);
  EXPECT_EQ(h.canvas.shown_screen, std::optional<std::string>("OVER"));
}

TEST(Init, SendsTheStartUpSoundsOneAPassThenAsksForTheTitlesPictures) {
  Host h(false);
  h.world.warning.stage = 3;
  game::sound::requests::tasks::asked.clear();
  std::vector<std::size_t> counts;
  for (int i = 0; i < 5; ++i) {
    h.step();
    counts.push_back(game::sound::requests::tasks::asked.size());
  }
  EXPECT_EQ(game::sound::requests::tasks::asked, (std::vector<std::uint16_t>{1, 2}));
  EXPECT_EQ(counts[1] - counts[0], 1u);
  EXPECT_EQ(h.world.steps[0], 3);
  EXPECT_TRUE(h.world.title_picture.requested);
  EXPECT_EQ(h.world.fade.status & 7, game::fade::GOING_OUT);
  EXPECT_EQ(h.canvas.width, 320u);
  EXPECT_TRUE(h.world.frame_flags.has(game::flag_words::frame::FULL_SCREEN_2D));
}

TEST(States, UnservedStatesGoBackToTheTitleWithTheirName) {
  for (GameState s : {GameState::MovieIntroFadeIn, GameState::MovieIntroAlternate, GameState::MapEvent,
                      GameState::DebugMoviePlayer, GameState::LoadMapScreen, static_cast<GameState>(30)}) {
    Host h(false);
    in_title(h);
    h.world.game_state = s;
    engine::log::Capture log;
    game::frame::main_pass(h.world, h.io, {});
    EXPECT_EQ(h.world.game_state, GameState::MainMenu);
    EXPECT_EQ(h.world.previous, s);
    EXPECT_TRUE(log.contains(fmt::format(
        "[game] the game state {}, which the retail game never reaches: back to the title", game::name(s))))
        << game::name(s);
  }
}

TEST(States, TheExitMovieGoesStraightBackToPlay) {
  Host h(false);
  in_title(h);
  h.world.game_state = GameState::ExitMovie;
  engine::log::Capture log;
  game::frame::main_pass(h.world, h.io, {});
  EXPECT_EQ(h.world.game_state, GameState::InGame);
  EXPECT_EQ(h.world.previous, GameState::ExitMovie);
  EXPECT_TRUE(log.contains("[game] the exit movie's state: straight back to play"));
}

TEST(InGame, EnteringPlayFadesInThenRunsAtOnePassPerTwoFrames) {
  Host h(false);
  in_title(h);
  game::states::go_to(h.world, GameState::InGame);
  h.step();
  EXPECT_EQ(h.world.steps[0], 2);
  EXPECT_EQ(h.world.clock.minimum_frames, 2);
  EXPECT_TRUE(h.world.frame_flags.has(game::flag_words::frame::FIRST_PLAY_PASS));
  EXPECT_EQ(h.world.fade.status, game::fade::IN + 1);
  EXPECT_EQ(h.world.fade.speed, 12288) << "the fade-in takes a third of a second";
  const auto ticks = h.world.clock.ticks;
  for (int i = 0; i < 10; ++i) h.step();
  EXPECT_EQ(h.world.clock.ticks - ticks, 5);
  EXPECT_EQ(h.world.clock.frames, 2);
}

}  // namespace

namespace {

std::vector<std::int16_t> sine_table() {
  std::vector<std::int16_t> t(4096);
  for (int i = 0; i < 4096; ++i) t[i] = static_cast<std::int16_t>(std::lround(4096 * std::sin(i * 2 * M_PI / 4096)));
  return t;
}

TEST(Glow, BuiltUpTo512UnitsOffTheScreen) {
  const auto t = sine_table();
  EXPECT_EQ(game::frame::glow_pieces(t, 160 + 512, 0, 0, 0, 0, 1000, 320, 224, false).size(), 22u);
  EXPECT_TRUE(game::frame::glow_pieces(t, 160 + 513, 0, 0, 0, 0, 1000, 320, 224, false).empty());
  EXPECT_TRUE(game::frame::glow_pieces(t, 0, -112 - 513, 0, 0, 0, 1000, 320, 224, false).empty());
}

TEST(Glow, AnUnlitGlowEndsAfterThreePiecesAndADimOneCarriesItsWord) {
  const auto t = sine_table();
  const auto pieces = game::frame::glow_pieces(t, 10, 20, 0, 0, 512, 0, 320, 224, true);
  ASSERT_EQ(pieces.size(), 3u);
  EXPECT_EQ(pieces[0].dim, std::optional<std::uint32_t>(56));
  EXPECT_EQ(pieces[1].dim, std::optional<std::uint32_t>(56));
  EXPECT_FALSE(pieces[2].dim.has_value());
  const auto far = game::frame::glow_pieces(t, 10, 20, 0, 0, 1025, 0, 320, 224, true);
  EXPECT_EQ(far[0].dim, std::optional<std::uint32_t>(0));
  // Piece 2: a square of side 22 about the flare, grey 16.
  EXPECT_EQ(pieces[1].corners[0][0], -1);
  EXPECT_EQ(pieces[1].corners[3][1], 31);
  EXPECT_EQ(pieces[1].colour[0], 16);
  // Piece 1 with e = 0: W = 12288, A = 3072, half side 22, grey (12288 + 3072) >> 9 = 30.
  EXPECT_EQ(pieces[0].colour[0], 30);
}

TEST(Glow, PiecesLieWhereTheirFormulasPutThem) {
  const auto t = sine_table();
  const std::int32_t x = 10, y = 20, a = 100, b = 300, g = 700, e = 2000;
  const auto pieces = game::frame::glow_pieces(t, x, y, a, b, g, e, 320, 224, false);
  ASSERT_EQ(pieces.size(), 22u);
  const auto sin = [&](std::int32_t i) { return std::int32_t{t[static_cast<std::size_t>(i & 4095)]}; };
  const auto cos = [&](std::int32_t i) { return sin(i + 1024); };
  const std::int32_t u = (16 * sin(g) * cos(b)) >> 16, v = (16 * sin(g) * sin(b)) >> 16;
  const std::int32_t W = e + 12288, A = W >> 2;
  // A square: its first corner at the centre less the half side, its last at the centre plus it.
  const auto square = [&](std::size_t i, std::int32_t cx, std::int32_t cy, std::int32_t half) {
    EXPECT_EQ(pieces[i].corners[0][0], cx - half) << "piece " << i + 1;
    EXPECT_EQ(pieces[i].corners[0][1], cy - half) << "piece " << i + 1;
    EXPECT_EQ(pieces[i].corners[3][0], cx + half) << "piece " << i + 1;
    EXPECT_EQ(pieces[i].corners[3][1], cy + half) << "piece " << i + 1;
  };
  square(0, x + ((5 * u) >> 12), y + ((5 * v) >> 12), (30 * A) >> 12);
  square(1, x, y, 11);
  square(2, x + ((9 * u) >> 11), y + ((9 * v) >> 11), (3 * A) >> 8);
  square(19, (819 * x) >> 12, (819 * y) >> 12, W >> 10);
  square(20, (-1228 * x) >> 12, (-1228 * y) >> 12, (28 * A) >> 12);
  square(21, x, y, 10);
  // The kites of the first and last angle offsets.
  for (const auto& [i, offset] : {std::pair{3, -1991}, std::pair{18, 1763}}) {
    const std::int32_t X = offset + ((-g) >> 1) + 4 * (x + y) + 682;
    const std::int32_t dx = cos(X), dy = sin(X), nx = sin(X), ny = -cos(X);
    const auto& k = pieces[static_cast<std::size_t>(i)];
    EXPECT_EQ(k.corners[0][0], x + ((-4 * dx) >> 12)) << offset;
    EXPECT_EQ(k.corners[0][1], y + ((-4 * dy) >> 12)) << offset;
    EXPECT_EQ(k.corners[1][0], x + ((43 * dx) >> 12) + ((47 * nx) >> 12)) << offset;
    EXPECT_EQ(k.corners[2][1], y + ((43 * dy) >> 12) - ((47 * ny) >> 12)) << offset;
    EXPECT_EQ(k.corners[3][0], x + ((90 * dx) >> 12)) << offset;
    EXPECT_EQ(k.corners[3][1], y + ((90 * dy) >> 12)) << offset;
  }
}

TEST(Glow, TheLastPieceAndAMissingTable) {
  const auto pieces = game::frame::glow_pieces({}, 0, 0, 0, 0, 0, 4096, 320, 224, false);
  ASSERT_EQ(pieces.size(), 22u);
  EXPECT_EQ(pieces[21].mode, 5);
  EXPECT_EQ(pieces[21].page, 6u);
  EXPECT_EQ(pieces[21].colour[0], 64);  // 4096 >> 6
  EXPECT_EQ(pieces[3].page, 5u);
  EXPECT_EQ(pieces[19].page, 7u);
}

}  // namespace

namespace {

struct ChunkCase {
  const char* what;
  std::int32_t state;  // 0 unasked, 1 waiting, 2 waiting with its ticket answered
  bool answered, has_model, loaded, shown;
  std::int32_t counters[2];  // near_look, near_view
  std::int32_t cell_x, cell_z;
  bool neighbours;  // nine cells held
  std::int32_t point_x, point_z;  // the view point, grid units
  bool needs;
};

TEST(ChunkWait, ASlotNeedsItsChunk) {
  // The view cell is (1, 1): the square 10240 … 20480 on each axis.
  const ChunkCase cases[] = {
      {"no state", 0, false, false, false, false, {0, 0}, 1, 1, false, 15000, 15000, false},
      {"model in and shown", 2, true, true, true, true, {0, 0}, 1, 1, false, 15000, 15000, false},
      {"no model", 2, true, false, false, false, {0, 0}, 1, 1, false, 15000, 15000, true},
      {"ticket out", 1, false, true, true, true, {0, 0}, 1, 1, false, 15000, 15000, true},
      {"not yet shown", 2, true, true, true, false, {0, 0}, 1, 1, false, 15000, 15000, true},
      {"both counters positive", 2, true, false, false, false, {1, 1}, 1, 1, false, 15000, 15000, false},
      {"one counter positive", 2, true, false, false, false, {1, 0}, 1, 1, false, 15000, 15000, true},
      {"another cell", 2, true, false, false, false, {0, 0}, 2, 1, false, 15000, 15000, false},
      {"another cell, neighbours admitted, near", 2, true, false, false, false, {0, 0}, 2, 1, true, 20000, 15000,
       true},
      {"1152 from the square's edge", 2, true, false, false, false, {0, 0}, 1, 1, false, 20480 + 1152, 15000, true},
      // The console's root keeps only the top bits: 1153 still reads as within.
      {"1153 from the square's edge", 2, true, false, false, false, {0, 0}, 1, 1, false, 20480 + 1153, 15000, true},
      {"1200 from the square's edge", 2, true, false, false, false, {0, 0}, 1, 1, false, 20480 + 1200, 15000, false},
      {"a diagonal within 1152", 2, true, false, false, false, {0, 0}, 1, 1, false, 20480 + 800, 20480 + 800, true},
      {"a diagonal past 1152", 2, true, false, false, false, {0, 0}, 1, 1, false, 20480 + 820, 20480 + 820, false},
  };
  for (const auto& c : cases) {
    game::files::Queue queue;
    queue.requested = 1;
    queue.answered = c.answered ? 1 : 0;
    game::map::chunks::Chunks chunks;
    game::map::chunks::Active slot;
    if (c.state != 0) {
      slot.asked.state = game::map::chunks::Asked::State::Waiting;
      slot.asked.request.ticket = 0;
    }
    if (c.has_model) {
      slot.content.emplace();
      slot.content->library.pictures_ready = c.loaded;
      slot.content->library.shown = c.shown;
    }
    slot.near_look = c.counters[0];
    slot.near_view = c.counters[1];
    slot.cell_x = c.cell_x;
    slot.cell_z = c.cell_z;
    chunks.view_cell_x = chunks.view_cell_z = 1;
    chunks.nine_cells = c.neighbours;
    chunks.view_x = c.point_x * 16;
    chunks.view_z = c.point_z * 16;
    EXPECT_EQ(game::map::chunks::needs_chunk(chunks, queue, slot), c.needs) << c.what;
  }
}

// The renderer's answers to the flare's question, in the order asked.
struct ScriptedAnswers : game::effects::flare::Answers {
  std::optional<Answer> ready;
  Answer waited{};
  int waits = 0;
  Answer now() override { return std::exchange(ready, std::nullopt).value_or(Answer{0, 255}); }
  Answer wait() override {
    ++waits;
    return waited;
  }
};

TEST(Flare, AnAnswerAlreadyInIsNotWaitedFor) {
  Host h(false);
  in_title(h);
  auto answers = std::make_unique<ScriptedAnswers>();
  auto* a = answers.get();
  h.world.answers = std::move(answers);
  auto& f = h.world.flare;
  f.previous_asked = 1;  // the question the last frame carried
  f.previous_id = 7;
  f.answer_state = 0;
  a->ready = game::effects::flare::Answers::Answer{7, 1};
  h.step();  // the step's start finds the answer: seen
  EXPECT_EQ(f.answer_state, 2);
  EXPECT_EQ(f.seen, 1);
  // At the finish, a placed flare settles without waiting and glows toward its target.
  f.previous_asked = 1;
  f.placed = 1;
  f.target = 1000;
  f.asked = 1;
  game::frame::finish_pass(h.world, h.io);
  EXPECT_EQ(a->waits, 0);
  EXPECT_EQ(f.level, 500);
  EXPECT_FALSE(f.pieces.empty());
  EXPECT_TRUE(f.fresh);
}

TEST(Flare, WithoutAnAnswerTheFinishWaitsForOne) {
  struct Case {
    std::uint32_t id;
    std::uint8_t answer;
    bool seen;
  };
  const Case cases[] = {{7, 1, true}, {8, 1, false}, {7, 2, false}, {7, 0, false}, {7, 3, true}};
  for (const auto& c : cases) {
    Host h(false);
    in_title(h);
    auto answers = std::make_unique<ScriptedAnswers>();
    auto* a = answers.get();
    h.world.answers = std::move(answers);
    auto& f = h.world.flare;
    f.previous_asked = 1;  // carried by the last frame, not answered at the step's start
    f.answer_state = 1;
    f.copied_id = 7;
    f.placed = 1;
    f.target = 1000;
    a->waited = {c.id, c.answer};
    game::frame::finish_pass(h.world, h.io);
    EXPECT_EQ(a->waits, 1);
    EXPECT_EQ(f.seen, c.seen ? 1 : 0) << c.id << " " << int(c.answer);
    EXPECT_EQ(f.level, c.seen ? 500 : 0);
  }
}

TEST(Flare, NotReadyAtTheStepsStartIsWaitedForAtTheFinishForItsOwnStamp) {
  using Answer = game::effects::flare::Answers::Answer;
  struct Case {
    bool installed;
    Answer waited;
    bool seen;
  };
  // 255 at the start of the step, then `wait`: its own stamp, a stale one, none held; no implementor.
  const Case cases[] = {{true, {7, 1}, true}, {true, {6, 1}, false}, {true, {7, 2}, false}, {false, {}, false}};
  for (const auto& c : cases) {
    Host h(false);
    in_title(h);
    ScriptedAnswers* a = nullptr;
    if (c.installed) {
      auto answers = std::make_unique<ScriptedAnswers>();
      a = answers.get();
      a->waited = c.waited;
      h.world.answers = std::move(answers);
    }
    auto& f = h.world.flare;
    f.previous_asked = 1;  // the last frame carried the question stamped 7
    f.previous_id = 7;
    h.step();  // the step's start: not ready, the question kept for the finish
    if (a) {
      EXPECT_EQ(f.answer_state, 1);
      EXPECT_EQ(f.copied_id, 7u);
    }
    // The finish pass of a placed flare, the question it replaces still pending.
    f.previous_asked = 1;
    f.placed = 1;
    f.target = 1000;
    game::frame::finish_pass(h.world, h.io);
    if (a) { EXPECT_EQ(a->waits, 1); }
    EXPECT_EQ(f.seen, c.seen ? 1 : 0) << c.waited.stamp << " " << int(c.waited.answer);
    EXPECT_EQ(f.level, c.seen ? 500 : 0);
  }
}

// The flare's draws among a canvas's: pictures on free corners of the texture pages.
std::vector<engine::draw2d::Draw> flare_draws(const engine::draw2d::Canvas& canvas) {
  std::vector<engine::draw2d::Draw> out;
  for (const auto& d : canvas.draws) {
    if (d.kind == engine::draw2d::Kind::FreePicture && d.texture >= engine::draw2d::PAGES) out.push_back(d);
  }
  return out;
}

TEST(Flare, TheMainPassHandsThePiecesBuiltInThisStepToTheCanvas) {
  using engine::draw2d::Blend;
  using engine::draw2d::Point;
  struct Case {
    const char* what;
    std::int32_t x;  // beyond half the screen width when `past_edge` is set
    bool past_edge;
    bool placed;
    std::size_t draws;
  };
  // Pieces are built up to half the screen width plus 512 from the centre.
  const Case cases[] = {{"built on screen", 10, false, true, 22},
                        {"built at the edge", 512, true, true, 22},
                        {"past the edge: an empty list", 513, true, true, 0},
                        {"not placed: none built", 10, false, false, 0}};
  for (const auto& c : cases) {
    Host h(false);
    in_title(h);
    auto& f = h.world.flare;
    f.placed = c.placed ? 1 : 0;
    const std::int32_t at = c.past_edge ? h.world.screen_width / 2 + c.x : c.x;
    f.x = at;
    f.y = 20;
    f.level = 2000;  // unseen: halved to 1000
    h.canvas.clear_step();
    game::frame::finish_pass(h.world, h.io);
    game::frame::hand_over(h.world, h.io);
    const auto draws = flare_draws(h.canvas);
    ASSERT_EQ(draws.size(), c.draws) << c.what;
    if (draws.empty()) continue;
    // The canvas's centre is (160, 112).
    const float x = 160.0f + static_cast<float>(at), y = 112.0f + 20.0f;
    // The second piece: an 11-unit square, grey 16, added.
    const auto& two = draws[1];
    EXPECT_EQ(two.corners, (std::array<Point, 4>{Point{x - 11, y - 11}, {x + 11, y - 11}, {x - 11, y + 11},
                                                 {x + 11, y + 11}}));
    EXPECT_EQ(two.places, (std::array<Point, 4>{Point{0, 0}, {63, 0}, {0, 63}, {63, 63}}));
    // Its page, 6, and each piece's own: 6, 6, 6, then 5 for the sixteen rays, 7, 7 and 6.
    for (std::size_t i = 0; i < draws.size(); ++i) {
      const std::uint32_t page = i < 3 ? 6 : i < 19 ? 5 : i < 21 ? 7 : 6;
      EXPECT_EQ(draws[i].texture, engine::draw2d::PAGES + page) << c.what << " piece " << i + 1;
    }
    EXPECT_EQ(two.tint, (std::array<float, 3>{16 / 128.0f, 16 / 128.0f, 16 / 128.0f}));
    EXPECT_EQ(two.blend, Blend::Add);
    // The last: a 10-unit square in its own colour for a glow of 1000, in mode 5.
    const auto& last = draws.back();
    EXPECT_EQ(last.corners, (std::array<Point, 4>{Point{x - 10, y - 10}, {x + 10, y - 10}, {x - 10, y + 10},
                                                  {x + 10, y + 10}}));
    EXPECT_EQ(last.tint, (std::array<float, 3>{15 / 128.0f, 5 / 128.0f, 22 / 128.0f}));
    EXPECT_EQ(static_cast<int>(last.blend), 5);
    // The next pass builds none: the list kept from this one is stale.
    const std::int32_t stamp = f.step;
    const auto handed = [&] {
      return h.world.clock.ticks != stamp && h.frame.step == static_cast<std::uint64_t>(h.world.clock.ticks);
    };
    for (int i = 0; i < 32 && !handed(); ++i) h.step();
    ASSERT_TRUE(handed()) << c.what;
    EXPECT_FALSE(f.pieces.empty());
    EXPECT_TRUE(flare_draws(h.canvas).empty()) << c.what;
  }
}

// The finish pass moves the glow half-way with a shift, which rounds down:
// an unseen flare goes out, and then only its three halo pieces are built.
TEST(Flare, TheGlowMovesHalfWayRoundedDownAndAnUnseenOneGoesOut) {
  struct Case {
    const char* what;
    bool seen;
    std::int16_t level, target, next;
  };
  const Case cases[] = {{"unseen 1 goes out", false, 1, 3000, 0},
                        {"unseen 3", false, 3, 3000, 1},
                        {"unseen 2001", false, 2001, 3000, 1000},
                        {"seen, below its target", true, 0, 3001, 1500},
                        {"seen, above its target", true, 5, 2, 3},
                        {"seen at the most", true, 6144, 6144, 6144}};
  for (const auto& c : cases) {
    Host h(false);
    in_title(h);
    auto answers = std::make_unique<ScriptedAnswers>();
    answers->waited = {7, static_cast<std::uint8_t>(c.seen ? 1 : 0)};
    h.world.answers = std::move(answers);
    auto& f = h.world.flare;
    f.previous_asked = 1;  // carried by the last frame, waited for at the finish
    f.answer_state = 1;
    f.copied_id = 7;
    f.placed = 1;
    f.level = c.level;
    f.target = c.target;
    game::frame::finish_pass(h.world, h.io);
    EXPECT_EQ(f.level, c.next) << c.what;
    EXPECT_EQ(f.pieces.size(), c.next == 0 ? 3u : 22u) << c.what;
  }
  // Passes that never see the flare bring the brightest glow down to 0 in
  // thirteen halvings (6144 = 3 · 2^11), and the rays stop being built.
  Host h(false);
  in_title(h);
  auto& f = h.world.flare;
  f.level = 6144;
  f.target = 6144;
  int passes = 0;
  for (; passes < 20 && f.level != 0; ++passes) {
    f.placed = 1;
    game::frame::finish_pass(h.world, h.io);
  }
  EXPECT_EQ(passes, 13);
  EXPECT_EQ(f.level, 0);
  EXPECT_EQ(f.pieces.size(), 3u);
}

// The hand-over carries the flare's question of this very pass: the scene
// point on the view ray through its screen place, two units of 16 past the
// flashlight; the console's view puts it back there.
TEST(Flare, TheHandOverAsksAboutThePointBehindTheFlaresPlace) {
  struct Camera {
    const char* name;
    game::maths::Matrix turn;  // camera to world, its columns right, down and ahead
  };
  const Camera cameras[] = {{"straight", {{{4096, 0, 0}, {0, 4096, 0}, {0, 0, 4096}}}},
                            {"a quarter turn", {{{0, 0, 4096}, {0, 4096, 0}, {-4096, 0, 0}}}},
                            {"pitched down", {{{4096, 0, 0}, {0, 3547, 2048}, {0, -2048, 3547}}}}};
  const game::camera::Point eye{300, -200, 500};  // units of 16
  for (const auto& cam : cameras) {
    Host h(false);
    in_title(h);
    auto& w = h.world;
    game::maps::flashlight::set(w, true);
    w.environment.flashlight_weight = 4096;
    game::camera::follow::publish(w.view, game::camera::ViewRecord{cam.turn, eye}, true);
    w.projection_distance = 256;
    w.screen_width = 320;
    w.screen_height = 224;
    // The flashlight 1000 ahead, 120 right and 40 up, pointing back along the view.
    std::array<std::int64_t, 3> at{};
    for (std::size_t k = 0; k < 3; ++k) {
      at[k] = eye[k] + (std::int64_t{cam.turn[k][0]} * 120 - std::int64_t{cam.turn[k][1]} * 40 +
                        std::int64_t{cam.turn[k][2]} * 1000) / 4096;
      w.scene_light.position[k] = static_cast<std::int32_t>(at[k] * 16);
      w.scene_light.direction[k] = static_cast<std::int16_t>(-cam.turn[k][2]);
    }
    game::effects::flare::place(w);
    const auto& f = w.flare;
    ASSERT_EQ(f.asked, 1) << cam.name;
    game::frame::finish_pass(w, h.io);
    game::frame::hand_over(w, h.io);
    ASSERT_TRUE(h.frame.sight_question) << cam.name;
    // Back through the view the flare is placed with (units of 16 from the
    // eye, turned by its rows), then onto the screen.
    std::array<double, 3> d{};
    for (std::size_t k = 0; k < 3; ++k) d[k] = (*h.frame.sight_question)[k] * 256.0 - eye[k];
    std::array<double, 3> view{};
    for (std::size_t r = 0; r < 3; ++r) {
      for (std::size_t k = 0; k < 3; ++k) view[r] += w.view.console[r][k] * d[k] / 4096;
    }
    EXPECT_NEAR(view[2], f.a + 2, 0.01) << cam.name;
    EXPECT_NEAR(view[0] * 256 / view[2], f.x, 0.01) << cam.name;
    EXPECT_NEAR(view[1] * 256 / view[2], f.y, 0.01) << cam.name;
    // A pass that does not place the flare asks nothing: the question it
    // left pending is no longer this pass's.
    h.frame.clear();
    w.clock.ticks += 1;
    game::frame::finish_pass(w, h.io);
    game::frame::hand_over(w, h.io);
    EXPECT_FALSE(h.frame.sight_question) << cam.name;
  }
  // A flashlight turned from the camera is not asked about.
  Host h(false);
  in_title(h);
  auto& w = h.world;
  game::maps::flashlight::set(w, true);
  w.environment.flashlight_weight = 4096;
  game::camera::follow::publish(w.view, game::camera::ViewRecord{{{{4096, 0, 0}, {0, 4096, 0}, {0, 0, 4096}}}, {}},
                                true);
  w.projection_distance = 256;
  w.scene_light.position = {0, 0, 16000};
  w.scene_light.direction = {0, 0, 4096};
  game::effects::flare::place(w);
  ASSERT_EQ(w.flare.placed, 1);
  ASSERT_EQ(w.flare.asked, 0);
  game::frame::finish_pass(w, h.io);
  game::frame::hand_over(w, h.io);
  EXPECT_FALSE(h.frame.sight_question);
}

}  // namespace

namespace {

// A World in play past its entry steps, with a pass due.
void in_play(Host& h) {
  in_title(h);
  game::states::go_to(h.world, GameState::InGame);
  h.world.steps[0] = 2;
  h.world.corve.health = 409600;
  h.world.fade.status = game::fade::IDLE;
}

TEST(InGame, AnOpenOverlayStopsTheWorldsClock) {
  Host h(false);
  in_play(h);
  h.world.play_state = PlayState::ReadMessage;
  h.step();
  EXPECT_EQ(h.world.play_state, PlayState::ReadMessage);
  EXPECT_EQ(h.world.clock.delta_time, 0);
  EXPECT_GT(h.world.clock.delta_time_uncapped, 0);
}

TEST(InGame, WithoutHealthEveryOverlayGivesWayToPlay) {
  Host h(false);
  in_play(h);
  h.world.corve.health = 0;
  h.world.play_state = PlayState::StatusMenu;
  h.world.steps[5] = h.world.steps[10] = 9;
  h.step();
  EXPECT_EQ(h.world.play_state, PlayState::Gameplay);
  EXPECT_EQ(h.world.steps[5], 0);
  EXPECT_EQ(h.world.steps[10], 0);  // raised at the step's start, then zeroed
}

TEST(InGame, ASoftResetInPlayKeepsThePassFromBeingHandedOver) {
  namespace ctl = engine::controller;
  Host h(false);
  in_play(h);
  h.world.options.control(game::Action::Pause) = 0;
  h.world.options.control(game::Action::Item) = 0;
  // Select and Start held past 120 steps.
  const game::input::PadReading both{ctl::SELECT | ctl::START, 0, 0, 0, 0, 1};
  std::uint64_t handed = 0;
  for (int i = 0; i < 200 && h.world.warm_boot_stage == 0 && h.world.game_state == GameState::InGame; ++i) {
    handed = h.frame.step;
    h.step(std::span(&both, 1));
  }
  ASSERT_NE(handed, 0u);
  EXPECT_EQ(h.frame.step, handed);
  // The warm boot waits for the title picture it asked for, then the title.
  for (int i = 0; i < 20 && h.world.warm_boot_stage != 0; ++i) h.step();
  EXPECT_EQ(h.world.game_state, GameState::MainMenu);
  EXPECT_EQ(h.world.previous, GameState::InGame);
}

// Pause, Return to Title, Yes: the answer asks for the soft reset, which
// fires at the next pass head, and the warm boot ends on the title.
TEST(InGame, ReturnToTitleFromThePauseMenuWarmBootsToTheTitle) {
  namespace ctl = engine::controller;
  Host h(false);
  in_play(h);
  h.world.options.control(game::Action::Enter) = ctl::CROSS;
  h.world.options.control(game::Action::Pause) = ctl::START;
  const auto with = [&](ctl::Buttons buttons) {
    const game::input::PadReading pad{buttons, 0, 0, 0, 0, 1};
    h.step(std::span(&pad, 1));
  };
  const auto press = [&](ctl::Buttons buttons) {
    with(buttons);
    for (int i = 0; i < 9; ++i) with(0);  // the highlight's slide
  };
  press(0);
  press(ctl::START);
  ASSERT_EQ(h.world.play_state, PlayState::Paused);
  press(ctl::UP);  // up wraps to Return to Title
  ASSERT_EQ(h.world.events.pause.row, 3);
  press(ctl::CROSS);  // the question, No chosen
  press(ctl::RIGHT);  // Yes
  ASSERT_EQ(h.world.events.pause.mode, 1);
  with(0);
  with(ctl::CROSS);  // Yes: the request is taken at the next pass head
  EXPECT_EQ(h.world.game_state, GameState::InGame);
  with(0);
  EXPECT_TRUE(h.world.warm_boot_stage != 0 || h.world.game_state == GameState::MainMenu);
  // The warm boot waits for the title picture it asked for, then the title.
  for (int i = 0; i < 20 && h.world.warm_boot_stage != 0; ++i) with(0);
  EXPECT_EQ(h.world.game_state, GameState::MainMenu);
  EXPECT_EQ(h.world.previous, GameState::InGame);
  EXPECT_EQ(h.world.reset_request, 0) << "taken by the reset";
}

}  // namespace
