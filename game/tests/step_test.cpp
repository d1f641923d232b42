#include "game/src/step.hpp"

#include <chrono>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/src/log.hpp"
#include "engine/core/src/pace.hpp"
#include "game/src/records/models.hpp"
#include "game/tests/boot_fixture.hpp"

namespace game_step_test {
namespace {

using game::GameState;
using game::testing::Host;

struct Trace {
  std::vector<GameState> states;  // the state after each step
  std::vector<std::int32_t> warning_levels;  // the level drawn by each warning step
};

// Runs the host at `hz` refreshes a second for up to `seconds`, stepping the
// game whenever the window's frame clock says a step is due, until the title.
Trace boot_at(Host& host, int hz, double seconds, int press_start_at = -1) {
  Trace trace;
  auto clock = engine::pace::FrameClock::window();
  const auto refresh = std::chrono::nanoseconds(1'000'000'000LL / hz);
  const long refreshes = static_cast<long>(seconds * hz);
  for (long r = 0; r < refreshes; ++r) {
    const engine::pace::Instant now = refresh * r;
    while (clock.take_due(now)) {
      std::vector<game::input::PadReading> pads(1);
      pads[0].connected = 1;
      const auto n = static_cast<int>(trace.states.size());
      if (press_start_at >= 0 && n >= press_start_at && n < press_start_at + 3) {
        pads[0].buttons = engine::controller::START;
      }
      const std::int32_t level = host.world.warning.level;
      host.step(pads);
      if (host.world.warning.level == level - 4) trace.warning_levels.push_back(level);
      trace.states.push_back(host.world.game_state);
      if (host.world.game_state == GameState::MainMenu) return trace;
    }
  }
  return trace;
}

std::size_t first(const Trace& t, GameState s) {
  for (std::size_t i = 0; i < t.states.size(); ++i) {
    if (t.states[i] == s) return i;
  }
  return t.states.size();
}

TEST(Boot, FromTheWarningThroughTheLogosToTheTitleAtEveryHostRate) {
  std::vector<std::size_t> title_steps;
  for (int hz : {60, 120, 30}) {
    Host host;
    const Trace t = boot_at(host, hz, 60.0);
    ASSERT_EQ(t.states.back(), GameState::MainMenu) << hz << " Hz: the title was not reached";
    // The warning fades in over 64 steps, levels 255, 251, … 3.
    ASSERT_EQ(t.warning_levels.size(), 64u) << hz;
    EXPECT_EQ(t.warning_levels.front(), 255);
    EXPECT_EQ(t.warning_levels.back(), 3);
    // Then Init, the two logos and the intro, in this order.
    const auto torvan = first(t, GameState::TorvanLogo);
    const auto bryl = first(t, GameState::BrylLogo);
    const auto intro = first(t, GameState::MovieIntro);
    const auto title = first(t, GameState::MainMenu);
    EXPECT_LT(torvan, bryl) << hz;
    EXPECT_LT(bryl, intro) << hz;
    EXPECT_LT(intro, title) << hz;
    // A logo waits at least 181 steps before it fades out.
    EXPECT_GT(bryl - torvan, 181u) << hz;
    EXPECT_EQ(host.world.previous, GameState::MovieIntro);
    // The logo states gave the options their first-start values.
    EXPECT_EQ(host.world.options.vibration, 128);
    EXPECT_EQ(host.world.options.brightness, 3);
    EXPECT_EQ(host.world.options.controls[11], 1u | (1u << 29));  // item: Select, so the touch pad too
    EXPECT_EQ(host.world.options.controls[13], 1u << 3);
    // The first logo asked for the global model library and the blood pictures once.
    ASSERT_TRUE(host.world.map.global_library.has_value());
    EXPECT_TRUE(host.world.files.is_answered(*host.world.map.global_library));
    EXPECT_TRUE(host.loads.holds<game::records::models::Models>(host.world.map.global_library->load));
    EXPECT_EQ(host.world.effects.named_pictures.size(), 7u);
    title_steps.push_back(title);
  }
  // The game counts console frames, not refreshes: every host rate takes the
  // same number of game steps.
  EXPECT_EQ(title_steps[0], title_steps[1]);
  EXPECT_EQ(title_steps[0], title_steps[2]);
}

TEST(Boot, PressingStartEarlyBringsTheLogoFadeForward) {
  Host waiting;
  const Trace left = boot_at(waiting, 60, 60.0);
  Host pressing;
  // Start pressed once the first logo has faded in, well before its 181 steps.
  const std::size_t torvan = first(left, GameState::TorvanLogo);
  const Trace pressed = boot_at(pressing, 60, 60.0, static_cast<int>(torvan) + 120);
  ASSERT_EQ(pressed.states.back(), GameState::MainMenu);
  EXPECT_LT(first(pressed, GameState::BrylLogo), first(left, GameState::BrylLogo));
  EXPECT_LT(pressed.states.size(), left.states.size());
}

TEST(Boot, AWorldJustBuiltStartsInInitAndShowsTheWarning) {
  Host host;
  EXPECT_EQ(host.world.game_state, GameState::Init);
  host.step();
  EXPECT_EQ(host.world.game_state, GameState::Init);
  EXPECT_EQ(host.canvas.shown_screen, std::optional<std::string>("warning"));
  EXPECT_EQ(host.world.warning.stage, 1);  // the picture is asked for
  host.step();
  EXPECT_EQ(host.world.warning.stage, 1);  // the queue takes it in, the canvas stays black
  host.step();
  EXPECT_EQ(host.world.warning.stage, 2);
  EXPECT_EQ(host.world.warning.level, 251);
}

TEST(Step, AnswersWhetherThePassIsStillToCome) {
  Host host;
  EXPECT_FALSE(host.step());  // a warning step
  host.world.warning.stage = 3;
  host.world.game_state = GameState::MainMenu;
  // The title already up in a menu turn: its step holds no pass back.
  host.world.steps[0] = 1;
  host.world.title.state = game::screens::title::MAIN;
  host.world.title.attract = 2;
  host.world.clock.minimum_frames = 2;
  host.world.clock.waiting = 1;
  host.world.clock.last_frame_sum = host.world.clock.frame_sum;
  EXPECT_TRUE(host.step());  // one frame of two: waiting
  EXPECT_FALSE(host.step());  // the pass completed
  // A logo state's change of state finishes in the next call, without a pass.
  game::states::go_to(host.world, GameState::TorvanLogo);
  host.world.finish_half = true;
  host.world.fade.status = game::fade::HELD;  // no catching up in the same step
  EXPECT_TRUE(host.step());
}

TEST(Boot, DroppingAWorldReleasesTheGameData) {
  auto data = game::testing::boot_data();
  {
    game::world::World world(data);
    EXPECT_EQ(data.use_count(), 2);
  }
  EXPECT_EQ(data.use_count(), 1);
}

TEST(Boot, ANewWorldHoldsTheGivenStartingValues) {
  game::world::World w(game::testing::boot_data());
  EXPECT_EQ(w.game_state, GameState::Init);
  EXPECT_EQ(w.play_state, game::PlayState::Gameplay);
  EXPECT_EQ(w.previous, GameState::Init);
  EXPECT_EQ(w.clock.minimum_frames, 1);
  EXPECT_EQ(w.warning.level, 255);
  EXPECT_EQ(w.warning.previous, 255);
  EXPECT_EQ(w.flare.answer_state, 2);
  EXPECT_EQ(w.title.state, 0u);
  EXPECT_EQ(w.title.selected, 2u);
  EXPECT_EQ(w.title.shown, 12u);
  EXPECT_EQ(w.title.difficulty, 1u);
  EXPECT_EQ(w.held.weapon, -1);
  EXPECT_EQ(w.events.requested_play_state, 255);
  EXPECT_EQ(w.events.running, 2);
  EXPECT_EQ(w.events.pause.mode, 2);
  EXPECT_EQ(w.vibration.lead_tag[0], 255);
  EXPECT_EQ(w.vibration.lead_tag[1], 255);
  EXPECT_EQ(w.vibration.lead_pattern[0], 0);
  EXPECT_EQ(w.movie.phase, 2u);
  EXPECT_FALSE(w.movie.playing);
  EXPECT_EQ(w.effects.particles.particles.size(), 300u);
  EXPECT_EQ(w.effects.particles.marks.size(), 300u);
  EXPECT_EQ(w.effects.particles.look, 2);
  EXPECT_EQ(w.random.state, 0u);
  EXPECT_FALSE(w.show_game.has_value());
  EXPECT_EQ(w.place.variant, 0);
  EXPECT_EQ(w.place.state, nullptr);
  EXPECT_EQ(w.answers, nullptr);
}

}  // namespace

namespace {

TEST(Step, AStoppedGameTakesNoMoreStepsAndKeepsItsFirstMessage) {
  game::testing::Host h;
  h.step();
  const auto ticks = h.world.clock.ticks;
  const auto state = h.world.game_state;
  game::world::stop(h.world, "the running map map1_s03 holds no locker body");
  game::world::stop(h.world, "a second message");
  for (int i = 0; i < 5; ++i) EXPECT_TRUE(h.step());
  EXPECT_EQ(h.world.clock.ticks, ticks);
  EXPECT_EQ(h.world.game_state, state);
  EXPECT_EQ(h.world.stopped, "the running map map1_s03 holds no locker body");
}

}  // namespace
}  // namespace game_step_test
