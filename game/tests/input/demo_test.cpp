/*
 * Plays recorded demos through the game's own calls and checks what each pass does to the world.
 * Selection runs next_demo, load_state and take_save, and demo::start then swaps the player's
 * options and seed for the demo's. After that, after_state picks the recorded frame for the pass,
 * pacing_end forces its frame count, and tick_top turns it into pad zero, so those three are
 * called in that order. The passes share world.demo, where frame_index tells how far playback has
 * come.
 */
#include "game/src/input/demo.hpp"

#include <gtest/gtest.h>

#include "game/src/frame.hpp"
#include "game/src/map/chunks.hpp"
#include "game/tests/boot_fixture.hpp"

namespace game_input_demo_test {
namespace {

using game::GameState;
using game::PlayState;
using game::records::demos::DemoFrame;
using game::testing::Host;
namespace demo = game::input::demo;

// The recorded state matters as much as the buttons: a frame whose state differs from the world's
// is used up without being played.
DemoFrame frame_in(GameState s, std::uint32_t buttons, std::uint32_t seed) {
  DemoFrame f;
  f.connected = true;
  f.buttons = buttons;
  f.analog = false;
  f.game_state = static_cast<std::int32_t>(s);
  f.frames = 2;
  f.random_seed = seed;
  return f;
}

// A World playing a demo of three frames in play.
void playing(Host& h) {
  auto& w = h.world;
  w.warning.stage = 3;
  w.game_state = GameState::InGame;
  w.demo.start.emplace();
  // Seed 99 differs from the seeds of the three frames, so random.state tells whether a pass
  // played a frame or fell back to the demo's own seed.
  w.demo.start->random_seed = 99;
  w.demo.play.emplace();
  // The middle frame is recorded in the main menu while the world is in play, which gives one
  // frame to skip between two to use.
  w.demo.play->frames = {frame_in(GameState::InGame, 0x10, 1000), frame_in(GameState::MainMenu, 0x20, 2000),
                         frame_in(GameState::InGame, 0x40, 3000)};
  // Called once both records are in place, since it takes the seed from the start record.
  demo::start(w);
}

// With nothing selected, load_state has no entry to ask for and leaves no load pending.
TEST(Demo, AnEmptyListSelectsNothing) {
  Host h(false);
  h.data->tables.demos.clear();
  demo::next_demo(h.world);
  EXPECT_FALSE(h.world.demo.selected);
  demo::load_state(h.world, h.loads);
  EXPECT_FALSE(h.world.demo.pending);
}

TEST(Demo, TheIndexWrapsRoundTheList) {
  Host h(false);
  h.data->tables.demos = {{10, 11}, {12, 13}, {14, 15}};
  std::vector<std::int32_t> seen;
  for (int i = 0; i < 4; ++i) {
    demo::next_demo(h.world);
    seen.push_back(h.world.demo.index);
  }
  // The index moves on before the entry is taken, so the first call gives 1 and the third wraps to
  // 0. The fourth is at 1 again, whose entry {12, 13} has start 12.
  EXPECT_EQ(seen, (std::vector<std::int32_t>{1, 2, 0, 1}));
  EXPECT_EQ(h.world.demo.entry.start, 12u);
}

TEST(Demo, ItsRecordsComeThroughTheLoaderAndItsSaveReplacesTheWorlds) {
  Host h(false);
  h.data->tables.demos = {{10, 11}, {12, 13}};
  game::records::demos::DemoStart start;
  start.save.map = 17;
  start.random_seed = 4321;
  start.options.music_volume = 90;
  start.options.brightness = 9;
  game::records::demos::DemoPlay play;
  play.frames = {frame_in(GameState::InGame, 0x10, 5)};
  // One call of next_demo selects entry 1, {12, 13}: the first number names the start record and
  // the second the play record. Both are written as real files so that the loader has something to
  // read.
  ASSERT_TRUE(engine::named::write_record(h.root / "data", h.data->record_name(12), start).ok());
  ASSERT_TRUE(engine::named::write_record(h.root / "data", h.data->record_name(13), play).ok());
  demo::next_demo(h.world);
  demo::load_state(h.world, h.loads);
  EXPECT_FALSE(demo::take_save(h.world, h.loads));  // asked at the queue's current tick: not yet
  h.loads.settle();
  ++h.world.files.tick;
  ASSERT_TRUE(demo::take_save(h.world, h.loads));
  EXPECT_EQ(h.world.save.map, 17);
  ASSERT_TRUE(h.world.demo.play.has_value());
  EXPECT_EQ(h.world.demo.play->frames.size(), 1u);

  // The player's values all differ from the record's (music 70 against 90, brightness 2 against 9,
  // seed 555 against 4321), so each check below shows whose value won. They are set before
  // demo::start because it keeps them in player_options and player_seed as it takes over.
  h.world.options.music_volume = 70;
  h.world.options.brightness = 2;
  h.world.options.vibration = 128;
  h.world.random.state = 555;
  demo::start(h.world);
  EXPECT_TRUE(game::world::demo_plays(h.world));
  EXPECT_EQ(h.world.options.music_volume, 0);  // the music is muted
  EXPECT_EQ(h.world.options.vibration, 0);
  EXPECT_EQ(h.world.options.brightness, 2);  // the player's own
  EXPECT_EQ(h.world.random.state, 4321u);
  EXPECT_EQ(h.world.demo.player_seed, 555u);
  EXPECT_EQ(h.world.demo.player_options.music_volume, 70);
}

TEST(Demo, FramesAreTakenOnePerPassAndSetTheGenerator) {
  Host h(false);
  playing(h);
  auto& w = h.world;
  game::frame::after_state(w, h.loads);
  EXPECT_EQ(w.demo.current.use, 0);
  EXPECT_EQ(w.demo.current.buttons, 0x10u);
  EXPECT_EQ(w.random.state, 1000u);
  EXPECT_EQ(w.demo.frame_index, 1u);
  // A frame recorded in another state feeds a neutral pad but is used up.
  game::frame::after_state(w, h.loads);
  EXPECT_EQ(w.demo.current.use, demo::NO_FRAME);
  EXPECT_EQ(w.random.state, 99u);  // the demo's seed
  EXPECT_EQ(w.demo.frame_index, 2u);
  game::frame::after_state(w, h.loads);
  EXPECT_EQ(w.demo.current.buttons, 0x40u);
  // The frames run out: the demo ends.
  game::frame::after_state(w, h.loads);
  EXPECT_EQ(w.demo.step_counter, demo::ENDED);
  EXPECT_EQ(w.demo.frame_index, 0u);
}

TEST(Demo, AFadeHoldsTheIndex) {
  for (std::int32_t status : {2, 3, 4, 5, 10, 11, 12, 13}) {
    // A new host for each status, because the fade remembered from the last pass would otherwise
    // reach into the next case.
    Host h(false);
    playing(h);
    h.world.fade.status = status;
    game::frame::after_state(h.world, h.loads);
    EXPECT_EQ(h.world.demo.frame_index, 0u) << status;
    EXPECT_EQ(h.world.demo.current.use, demo::NO_FRAME);
    // The fade seen by the previous pass still holds it.
    h.world.fade.status = 1;
    game::frame::after_state(h.world, h.loads);
    EXPECT_EQ(h.world.demo.frame_index, 0u) << status;
    // Two passes in a row without a fade are needed before a frame is taken, so a fade holds the
    // demo one pass longer than it lasts.
    game::frame::after_state(h.world, h.loads);
    EXPECT_EQ(h.world.demo.frame_index, 1u) << status;
  }
}

// A pass whose work asked whether the chunks are ready waited on loading:
// it takes no recorded frame, and the next pass takes the frame it left.
TEST(Demo, APassThatMadeAReadyTestTakesNoFrame) {
  Host h(false);
  playing(h);
  auto& w = h.world;
  // Called only for the mark it leaves, so its result is dropped. It has to come before
  // after_state, which reads the mark and clears it.
  game::map::chunks::chunks_loaded(w, h.loads);
  game::frame::after_state(w, h.loads);
  EXPECT_EQ(w.demo.frame_index, 0u);
  EXPECT_EQ(w.demo.current.use, demo::NO_FRAME);
  EXPECT_EQ(w.random.state, 99u);  // the demo's seed
  // No ready test in this pass: the mark was read and cleared.
  game::frame::after_state(w, h.loads);
  EXPECT_EQ(w.demo.frame_index, 1u);
  EXPECT_EQ(w.demo.current.buttons, 0x10u);
  EXPECT_EQ(w.random.state, 1000u);
}

// Either condition ends the demo in a single pass, although all three frames are still unused.
TEST(Demo, AGameOverOrAStartFromTheSaveScreenEndsIt) {
  Host over(false);
  playing(over);
  over.world.play_state = PlayState::GameOver;
  game::frame::after_state(over.world, over.loads);
  EXPECT_EQ(over.world.demo.step_counter, demo::ENDED);
  Host saved(false);
  playing(saved);
  saved.world.previous = GameState::SaveScreen;
  game::frame::after_state(saved.world, saved.loads);
  EXPECT_EQ(saved.world.demo.step_counter, demo::ENDED);
}

TEST(Demo, OutsidePlayAndTheMenusNoFrameIsUsed) {
  Host h(false);
  playing(h);
  h.world.game_state = GameState::MainMenu;
  game::frame::after_state(h.world, h.loads);
  // The index stays at 0 here: the world's own state takes no frames, unlike a frame recorded in
  // another state, which is skipped and counted.
  EXPECT_EQ(h.world.demo.frame_index, 0u);
  EXPECT_EQ(h.world.demo.current.use, demo::NO_FRAME);
}

TEST(Demo, TheRecordedFrameReplacesPadZeroAndForcesItsFrames) {
  Host h(false);
  playing(h);
  auto& w = h.world;
  game::frame::after_state(w, h.loads);
  game::frame::pacing_end(w);
  // The 2 comes from the frame's own count, set in frame_in, so the step runs as long as it did
  // when recorded.
  EXPECT_EQ(w.clock.forced, 1u);
  EXPECT_EQ(w.clock.forced_frames, 2);
  w.clock.frame_sum = 2;
  // The real pad reports nothing held, so the 0x10 found in pad zero can only come from the demo.
  game::input::PadReading idle{0, 0, 0, 0, 0, 1};
  EXPECT_EQ(game::frame::tick_top(w, h.io, std::span(&idle, 1)), 2);
  // The low 16 bits are the console buttons; the stick directions are further bits of the same
  // word.
  EXPECT_EQ(w.pads[0].held & 0xFFFF, 0x10u);
  EXPECT_EQ(w.clock.frames, 2);
}

TEST(Demo, TheFrameInUseGivesPadZero) {
  // Buttons 0x10 and the left stick to the right and up, in each kind of frame.
  struct Case {
    const char* what;
    bool connected;
    std::uint8_t analog;
    GameState recorded;
    std::uint32_t held;  // pad 0's console buttons
    float left_x, left_y;
  };
  // The analog flag makes no difference to the result. A pad recorded as not connected gives zeros
  // even though its state matches, and a frame from another state gives zeros even though its pad
  // is connected.
  const Case cases[] = {
      {"connected, digital: its buttons and its sticks", true, 0, GameState::InGame, 0x10, 127 / 128.0f, -1.0f},
      {"connected, analog: the same", true, 1, GameState::InGame, 0x10, 127 / 128.0f, -1.0f},
      {"not connected: a pad that is not there", false, 1, GameState::InGame, 0, 0, 0},
      {"recorded in another state: a neutral pad", true, 1, GameState::MainMenu, 0, 0, 0},
  };
  for (const auto& c : cases) {
    Host h(false);
    auto& w = h.world;
    w.warning.stage = 3;
    w.game_state = GameState::InGame;
    w.demo.start.emplace();
    w.demo.play.emplace();
    DemoFrame f = frame_in(c.recorded, 0x10, 7);
    f.connected = c.connected;
    f.analog = c.analog;
    // The ends of the signed byte range, scaled by 128: 127 gives 127/128, just short of 1, and
    // -128 gives exactly -1, which is up.
    f.left_x = 127;
    f.left_y = -128;
    w.demo.play->frames = {f};
    demo::start(w);
    game::frame::after_state(w, h.loads);
    game::frame::pacing_end(w);
    w.clock.frame_sum = 2;
    game::input::PadReading idle{0, 0, 0, 0, 0, 1};
    game::frame::tick_top(w, h.io, std::span(&idle, 1));
    const auto& pad = w.pads[0];
    EXPECT_EQ(pad.held & 0xFFFF, c.held) << c.what;
    EXPECT_FLOAT_EQ(pad.left_x, c.left_x) << c.what;
    EXPECT_FLOAT_EQ(pad.left_y, c.left_y) << c.what;
    // One test on left_x serves both axes, since in each case above the two are either both zero
    // or both pushed.
    const bool sticks = c.left_x != 0;
    EXPECT_EQ((pad.held & game::input::LEFT_STICK_RIGHT) != 0, sticks) << c.what;
    EXPECT_EQ((pad.held & game::input::LEFT_STICK_UP) != 0, sticks) << c.what;
  }
}

}  // namespace
}  // namespace game_input_demo_test
