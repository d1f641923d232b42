/*
 * Drives the change of game state, the soft-reset decision and the warm boot, on worlds built from
 * the boot fixture's data. The sound task functions defined here only record what they are asked,
 * so a test can compare the requests with the expected list. warm_reset_step answers whether a
 * reset fires, and warm_boot carries it out in stages kept in warm_boot_stage. A warm boot can
 * therefore span several calls, with loads settled between them, before the new state is in place.
 */
#include "game/src/states.hpp"

#include <gtest/gtest.h>

#include "game/src/sound/requests/tasks.hpp"

#include "game/src/fade.hpp"
#include "game/tests/boot_fixture.hpp"

// A recording stand-in for the sound requests, linked in place of the
// not-built module, so the tests see what the loop asks of sound.
namespace game::sound::requests::tasks {
// These two outlive a single test, and a warm boot in another test adds to them as well. A test
// that compares them has to clear both first.
std::vector<std::uint16_t> asked;
int resets = 0;
void request(world::World&, std::uint16_t code) { asked.push_back(code); }
void reset(world::World&) { ++resets; }
}  // namespace game::sound::requests::tasks

namespace {

namespace ctl = engine::controller;
using game::GameState;
using game::PlayState;
using game::testing::Host;

// The inner list ends with f itself, so entering the state already held is covered too: it still
// sets previous, resets the play state and zeroes the step words.
TEST(Transitions, KeepThePreviousStateAndZeroTheStepWords) {
  const GameState from[] = {GameState::Init, GameState::InGame, GameState::MainMenu, GameState::Options};
  for (GameState f : from) {
    for (GameState to : {GameState::MainMenu, GameState::InGame, f}) {
      game::world::World w(game::testing::boot_data());
      w.game_state = f;
      w.play_state = PlayState::ReadMessage;
      // A value other than zero, so that a word the transition leaves untouched shows up.
      w.steps.fill(7);
      w.held_reset = 33;
      game::states::go_to(w, to);
      EXPECT_EQ(w.previous, f);
      EXPECT_EQ(w.game_state, to);
      EXPECT_EQ(w.play_state, PlayState::Gameplay);
      for (auto word : w.steps) EXPECT_EQ(word, 0);
      EXPECT_EQ(w.held_reset, 33);  // not one of the step words
    }
  }
}

// The high byte is the game state and the low byte the play state: 0x0700 gives 7 and 0, and
// 0x0B07 gives 11 and 7, the latter being ReadMessage. Changing an enumerator's value breaks this
// packing.
TEST(Transitions, TheStatePairIsOneSixteenBitWord) {
  game::world::World w(game::testing::boot_data());
  game::states::set_pair(w, 0x0700);
  EXPECT_EQ(w.game_state, GameState::MainMenu);
  EXPECT_EQ(w.play_state, PlayState::Gameplay);
  EXPECT_EQ(static_cast<int>(w.play_state), 0);
  EXPECT_EQ(static_cast<int>(w.game_state), 7);
  game::states::set_pair(w, 0x0B07);
  EXPECT_EQ(game::states::pair(w), 0x0B07);
  EXPECT_EQ(w.play_state, PlayState::ReadMessage);
}

TEST(Transitions, DebugNamesAreTheVariantNames) {
  EXPECT_EQ(game::name(GameState::MapEvent), "MapEvent");
  EXPECT_EQ(game::name(GameState::Credits), "Credits");
  EXPECT_EQ(game::name(PlayState::Paused), "Paused");
  EXPECT_EQ(fmt::format("{}", GameState::LoadStatusScreen), "LoadStatusScreen");
  // A value without an enumerator still gets a printable name, made of the type and the number.
  EXPECT_EQ(game::name(static_cast<GameState>(22)), "GameState(22)");
}

// One row of the soft-reset table: the world and pad as they stand before a single pass, and
// whether that pass fires. word0 goes into steps[0], which tells the phases of the save and load
// screens apart; held and before are button masks.
struct ResetCase {
  const char* what;
  GameState state;
  std::int32_t word0;
  std::uint32_t held;
  std::uint32_t before;  // held at the previous pass
  std::int32_t counter;
  std::uint8_t request;
  bool demo;
  std::int32_t demo_counter;
  bool fires;
};

// The rows sit on both sides of each limit: a hold counter of 121 fires and 120 does not, a demo
// counter of 1801 fires and 1800 does not. They also show which rule a state blocks: the title
// stops the button holds but not the request or an ended demo, while a save in progress stops the
// request too.
TEST(SoftReset, TheRulesInOrder) {
  constexpr std::uint32_t SS = ctl::SELECT | ctl::START;
  // Six bits are set, four in 0x0F00 and two in 0x0009. The rows using it take R1 out of the
  // previous mask, which makes R1 the button newly pressed in this pass.
  constexpr std::uint32_t SIX = 0x0F09;
  const ResetCase cases[] = {
      {"held 121 steps", GameState::InGame, 0, SS, SS, 121, 0, false, 0, true},
      {"held 120 steps", GameState::InGame, 0, SS, SS, 120, 0, false, 0, false},
      {"held, on the title", GameState::MainMenu, 0, SS, SS, 500, 0, false, 0, false},
      {"held, in a logo", GameState::BrylLogo, 0, SS, SS, 500, 0, false, 0, false},
      {"held, while saving", GameState::SaveScreen, 2, SS, SS, 500, 0, false, 0, false},
      {"held, while loading", GameState::LoadSavegameScreen, 4, SS, SS, 500, 0, false, 0, false},
      {"held, on the save screen's list", GameState::SaveScreen, 1, SS, SS, 500, 0, false, 0, true},
      {"the request", GameState::InGame, 0, 0, 0, 0, 1, false, 0, true},
      {"the request on the title", GameState::MainMenu, 0, 0, 0, 0, 1, false, 0, true},
      {"the request while saving", GameState::SaveScreen, 3, 0, 0, 0, 1, false, 0, false},
      {"an ended demo", GameState::InGame, 0, 0, 0, 0, 0, true, 59940, true},
      {"an ended demo on the title", GameState::MainMenu, 0, 0, 0, 0, 0, true, 1801, true},
      {"a demo playing", GameState::InGame, 0, 0, 0, 0, 0, true, 1800, false},
      {"start with triangle and square, start pressed", GameState::InGame, 0, 0x9008, 0x9000, 0, 0, false, 0, true},
      {"start with triangle and square, start held before", GameState::InGame, 0, 0x9008, 0x9008, 0, 0, false, 0,
       false},
      {"the six, the last pressed", GameState::InGame, 0, SIX, SIX & ~ctl::R1, 0, 0, false, 0, true},
      {"the six and one more", GameState::InGame, 0, SIX | ctl::CROSS, SIX & ~ctl::R1, 0, 0, false, 0, false},
      {"the six with a stick pushed", GameState::InGame, 0, SIX, SIX & ~ctl::R1, 0, 0, false, 0, true},
      {"the six on the title", GameState::MainMenu, 0, SIX, SIX & ~ctl::R1, 0, 0, false, 0, false},
  };
  for (const auto& c : cases) {
    game::world::World w(game::testing::boot_data());
    w.game_state = c.state;
    w.steps[0] = c.word0;
    w.held_reset = c.counter;
    w.reset_request = c.request;
    if (c.demo) w.run_flags.set(game::flag_words::run::DEMO_PLAYS);
    w.demo.step_counter = c.demo_counter;
    std::vector<game::input::PadState> pads(1);
    // The pad is updated twice because a press is the difference between two updates. With 0x9000
    // and then 0x9008 the bit 0x0008 is newly pressed; with 0x9008 both times nothing is, and the
    // row expects no reset.
    game::input::update_pad(pads[0], {c.before, 0, 0, 0, 0, 1}, 1);
    // The stick is pushed only for a row whose description contains "stick", so rewording that
    // row's text changes what it tests.
    const float stick = std::string(c.what).find("stick") != std::string::npos ? 0.9f : 0.0f;
    game::input::update_pad(pads[0], {c.held, stick, 0, 0, 0, 1}, 1);
    w.pads = pads;
    EXPECT_EQ(game::states::warm_reset_step(w), c.fires) << c.what;
  }
}

// The counter starts at 500, far past the limit of 120, so the result shows that a missing pad
// drops the hold instead of leaving it to fire later.
TEST(SoftReset, NoPadClearsTheCounterAndFiresNothing) {
  game::world::World w(game::testing::boot_data());
  w.game_state = GameState::InGame;
  w.held_reset = 500;
  EXPECT_FALSE(game::states::warm_reset_step(w));
  EXPECT_EQ(w.held_reset, 0);
}

// Runs the warm boot on as later steps do until it has ended: it waits for
// the title picture it asks for.
void finish_warm_boot(Host& h) {
  // The bound keeps a boot that cannot end from hanging the test; callers check the stage or the
  // state afterwards.
  for (int i = 0; i < 20 && h.world.warm_boot_stage != 0; ++i) {
    // Loads settle before the call, so that it can find the picture an earlier call asked for.
    h.loads.settle();
    game::states::warm_boot(h.world, h.io);
  }
}

TEST(WarmBoot, BackToTheTitleWithTheOptionsADemoChanged) {
  Host h(false);
  auto& w = h.world;
  w.warning.stage = 3;
  w.game_state = GameState::InGame;
  w.options.music_volume = 100;
  w.random.state = 77;
  // A demo started: its options and seed put in, the player's held aside.
  game::input::demo::start(w);
  // These two values play the part of the demo's own. The boot has to put back the 100 and 77 that
  // were set before the demo started.
  w.options.music_volume = 0;
  w.random.state = 5;
  w.demo.step_counter = game::input::demo::ENDED;
  w.title_movie = 0;
  ASSERT_TRUE(game::states::warm_reset_step(w));
  game::states::warm_boot(w, h.io);
  // The first call stops at this stage with the old state still in place; the state changes only
  // once the picture has come.
  EXPECT_EQ(w.warm_boot_stage, 5);  // the title picture asked for
  EXPECT_EQ(w.game_state, GameState::InGame);
  finish_warm_boot(h);
  EXPECT_EQ(w.warm_boot_stage, 0);
  EXPECT_EQ(w.game_state, GameState::MainMenu);
  EXPECT_EQ(w.previous, GameState::InGame);
  EXPECT_FALSE(game::world::demo_plays(w));
  EXPECT_EQ(w.options.music_volume, 100);
  EXPECT_EQ(w.random.state, 77u);
  EXPECT_EQ(w.sound.master, 128);
  EXPECT_EQ(w.sound.music, 100);
  EXPECT_EQ(w.fade.status, game::fade::IN);
}

// A single call is enough here: the three requests and the one reset are all made in it, without
// any later step of the boot.
TEST(WarmBoot, AsksSoundToStopThenRestartsTheStartUpSound) {
  Host h(false);
  h.world.game_state = GameState::InGame;
  game::sound::requests::tasks::asked.clear();
  game::sound::requests::tasks::resets = 0;
  game::states::warm_boot(h.world, h.io);
  // 19, 20, then entry 1 of the start-up sounds (the synthetic list is 1, 2).
  EXPECT_EQ(game::sound::requests::tasks::asked, (std::vector<std::uint16_t>{19, 20, 2}));
  EXPECT_EQ(game::sound::requests::tasks::resets, 1);
  // Vibration pattern 4 started, after the first update.
  EXPECT_TRUE(h.world.vibration.initialised);
}

// With the flag set the boot ends in the intro movie instead of the title. Clearing the flag makes
// it count for one boot only.
TEST(WarmBoot, TheTitleMovieFlagEndsInTheIntroAndIsCleared) {
  Host h(false);
  auto& w = h.world;
  w.game_state = GameState::Options;
  w.title_movie = 1;
  game::states::warm_boot(w, h.io);
  finish_warm_boot(h);
  EXPECT_EQ(w.game_state, GameState::MovieIntro);
  EXPECT_EQ(w.title_movie, 0);
}

TEST(WarmBoot, WaitsForTheFileQueueAndGoesOnInLaterSteps) {
  Host h(false);
  auto& w = h.world;
  w.warning.stage = 3;
  w.game_state = GameState::InGame;
  game::states::warm_boot(w, h.io);
  finish_warm_boot(h);
  EXPECT_EQ(w.warm_boot_stage, 0);
  // A title picture that never comes holds stage 5.
  Host held(false);
  held.world.warning.stage = 3;
  held.world.game_state = GameState::InGame;
  held.world.files.requested = 1;
  // The stage is entered by hand, with one file requested and none answered, so the queue's counts
  // alone hold the boot.
  held.world.warm_boot_stage = 5;
  game::states::warm_boot(held.world, held.io);
  EXPECT_EQ(held.world.warm_boot_stage, 5);
  EXPECT_EQ(held.world.game_state, GameState::InGame);
  held.world.files.answered = 1;
  // An ordinary game step goes on with the boot once the counts agree; no direct call to warm_boot
  // is needed.
  held.step();
  EXPECT_EQ(held.world.warm_boot_stage, 0);
  EXPECT_EQ(held.world.game_state, GameState::MainMenu);
}

}  // namespace
