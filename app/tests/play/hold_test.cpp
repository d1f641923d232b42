/*
 * Steps a Hold through presses and releases of cross and checks two outputs per step: what the
 * game gets from the pad and the queue, and the word the overlay shows. The skip tests hold cross
 * while a scene keeps checking for its skip action; the prompt tests stop that checking, so only
 * the load screen's prompt is at work. One test checks the condition for the prompt against a
 * World.
 */
#include "app/src/play/hold.hpp"

#include <gtest/gtest.h>

#include "game/src/world.hpp"

namespace quellmoor_vantorel::play::hold {
namespace {

constexpr Buttons CROSS = engine::controller::CROSS;
constexpr Buttons SKIP = engine::controller::START;

// An empty `pad0` in the answer means the pad goes through unchanged; a value replaces it, even
// when that value is no buttons at all.
struct Scene {
  Hold hold;
  std::uint64_t counter = 0;
  bool checking = true;  // the scene checks its skip action each step
  Buttons skip = SKIP;

  // One step with cross down or up; answers what the game gets and the overlay.
  std::pair<Given, std::uint32_t> step(bool cross, bool prompt = false, bool requests_out = false) {
    // A counter that stands still is how before_step learns that the scene no longer checks for a
    // skip.
    if (checking) ++counter;
    const Given given = before_step(hold, cross ? CROSS : 0, Before{prompt, counter, skip});
    // Asked after before_step on the same Hold, so the word already reflects this step's press or
    // release.
    return {given, overlay(hold, prompt, requests_out)};
  }
};

TEST(Hold, SkipOnCrossOrUnboundNeverHolds) {
  // With cross in the skip word, or no skip word at all, there is nothing for a hold to add.
  for (Buttons skip : {CROSS, Buttons{0}, CROSS | SKIP}) {
    Scene s;
    s.skip = skip;
    s.step(false);
    s.step(false);
    // Longer than the 90 steps that complete a hold, so one wrongly begun would show itself.
    for (int i = 0; i < 120; ++i) {
      auto [given, word] = s.step(true);
      EXPECT_FALSE(given.pad0) << "cross reaches the game as it is";
      EXPECT_EQ(word, NOTHING_SHOWN);
    }
    EXPECT_EQ(s.hold.state, State::Idle);
  }
}

TEST(Hold, EarlyReleases) {
  // Released after 10 steps: nothing shown. After 50: an empty bar that
  // stays 120 steps, then fades over 30.
  struct Case {
    int held;
    // The top byte of the word is the opacity and the next the filling. Seven steps into the fade
    // leave 255 x 23 / 30 = 195.5, rounded to 196, which is 0xC4; at 30 steps nothing is left to
    // show.
    std::vector<std::pair<int, std::uint32_t>> after;  // steps after release → word
  } cases[] = {
      {10, {{0, NOTHING_SHOWN}, {5, NOTHING_SHOWN}}},
      // The fade's halves round up, exactly: 195.5, 59.5 and 8.5 (which
      // binary floating point would take down) give 196, 60 and 9.
      {50,
       {{0, 0xFF000E01u},
        {119, 0xFF000E01u},
        {120, 0xFF000E01u},
        {127, 0xC4000E01u},
        {135, 0x80000E01u},
        {143, 0x3C000E01u},
        {149, 0x09000E01u},
        {150, NOTHING_SHOWN}}},
  };
  for (const auto& k : cases) {
    Scene s;
    s.step(false);
    s.step(false);
    for (int i = 0; i < k.held; ++i) {
      auto [given, word] = s.step(true);
      EXPECT_FALSE(given.pad0);
    }
    std::vector<std::uint32_t> words;
    // Index 0 is the step of the release itself, so `words[t]` is t steps after it, and 151
    // entries are needed to reach index 150.
    for (int i = 0; i <= 150; ++i) words.push_back(s.step(false).second);
    for (auto [t, word] : k.after) EXPECT_EQ(words[t], word) << k.held << " held, " << t << " after";
  }
}

TEST(Hold, NinetyStepsPressTheSkipWordUntilRelease) {
  Scene s;
  s.step(false);
  s.step(false);
  for (int i = 0; i < 90; ++i) {
    auto [given, word] = s.step(true);
    EXPECT_FALSE(given.pad0) << i;
    // The bar stays hidden at first, so a short press of cross shows nothing.
    if (i < 12) {
      EXPECT_EQ(word, NOTHING_SHOWN) << i;
    }
    // `i` counts from 0, so this is the 46th step with cross down, 45 steps after the press: 255 x
    // 45 / 90 = 127.5 rounds up to 0x80.
    if (i == 45) {
      EXPECT_EQ(word, 0xFF800E01u) << "half full";
    }
  }
  // The word is given on every step, not once, and cross stays in it beside the skip button.
  for (int i = 0; i < 30; ++i) {
    auto [given, word] = s.step(true);
    ASSERT_TRUE(given.pad0) << i;
    EXPECT_EQ(*given.pad0, CROSS | SKIP);
    EXPECT_EQ(word, 0xFFFF0E01u);
  }
  s.checking = false;  // the scene is over; the word goes on while cross is down
  EXPECT_EQ(*s.step(true).first.pad0, CROSS | SKIP);
  auto [given, word] = s.step(false);
  EXPECT_FALSE(given.pad0);
  EXPECT_EQ(word, 0xFFFF0E01u) << "a full bar fades";
  EXPECT_EQ(s.hold.result, Result::Completed);
}

TEST(Hold, SceneThatStopsCheckingEndsTheHold) {
  Scene s;
  s.step(false);
  s.step(false);
  // Twenty steps are past the 12 that show the bar but short of the 90 that complete the hold.
  for (int i = 0; i < 20; ++i) s.step(true);
  s.checking = false;
  int steps = 0;
  // The limit of 10 keeps a hold that never ends from looping for ever; the count below would then
  // fail instead.
  while (s.hold.state == State::Holding && steps < 10) {
    s.step(true);
    ++steps;
  }
  EXPECT_EQ(steps, 5) << "ends at the first step more than four after the last check";
  EXPECT_EQ(s.hold.result, Result::Released) << "held past 12 steps";
}

TEST(Hold, PromptHoldsTheQueueUntilCross) {
  Scene s;
  s.checking = false;
  auto [first, word] = s.step(false, true, true);
  EXPECT_TRUE(first.queue_hold);
  EXPECT_EQ(word, CONTINUE_PROMPT);
  EXPECT_TRUE(s.step(false, true, true).first.queue_hold);
  // The press acknowledges: the queue lets go, the game does not see cross.
  auto [press, after] = s.step(true, true, true);
  EXPECT_FALSE(press.queue_hold);
  ASSERT_TRUE(press.pad0);
  // A present but empty word hides cross from the game, unlike an empty `pad0`, which would let it
  // through.
  EXPECT_EQ(*press.pad0, Buttons{0});
  EXPECT_EQ(after, NOTHING_SHOWN);
  EXPECT_EQ(*s.step(true, true, true).first.pad0, Buttons{0}) << "still swallowed while held";
  EXPECT_FALSE(s.step(false, true, true).first.pad0) << "released: passes again";
  EXPECT_FALSE(s.step(true, true, true).first.pad0) << "a new press reaches the game";
  // The next load screen asks again.
  s.step(false, false, false);
  EXPECT_TRUE(s.step(false, true, true).first.queue_hold);
}

TEST(Hold, ACrossAlreadyHeldDoesNotAcknowledgeThePrompt) {
  Scene s;
  s.checking = false;
  // What acknowledges is cross going down while the prompt shows, so a press from before must
  // first be released.
  s.step(true);  // cross goes down before the prompt shows
  EXPECT_EQ(s.step(true, true, true).second, CONTINUE_PROMPT);
  auto [held, word] = s.step(true, true, true);
  EXPECT_TRUE(held.queue_hold) << "still held down: no acknowledgement";
  EXPECT_FALSE(held.pad0);
  EXPECT_EQ(word, CONTINUE_PROMPT);
  s.step(false, true, true);
  EXPECT_FALSE(s.step(true, true, true).first.queue_hold) << "a fresh press acknowledges";
}

TEST(Hold, ThePromptConditionOfTheLoadScreen) {
  struct Case {
    const char* what;
    game::GameState state;
    std::uint8_t screen;
    std::int32_t step;
    std::uint8_t kind;
    bool demo;
    bool prompt;
  };
  using game::GameState;
  // From the step 0 row on, each row changes one thing, so a failure points at its field. The step
  // counts up to and including 9, the screen byte must be exactly 1, and of the kinds around it
  // only 32 is shut out.
  const Case cases[] = {
      {"the load screen of byte 1 at step 9", GameState::LoadScreen, 1, 9, 1, false, true},
      {"step 10", GameState::LoadScreen, 1, 10, 1, false, false},
      {"step 0", GameState::LoadScreen, 1, 0, 1, false, true},
      {"byte 0", GameState::LoadScreen, 0, 0, 1, false, false},
      {"byte 2", GameState::LoadScreen, 2, 0, 1, false, false},
      {"a load of kind 32", GameState::LoadScreen, 1, 0, 32, false, false},
      {"a load of kind 31", GameState::LoadScreen, 1, 0, 31, false, true},
      {"a load of kind 33", GameState::LoadScreen, 1, 0, 33, false, true},
      {"a demo", GameState::LoadScreen, 1, 0, 1, true, false},
      {"in play", GameState::InGame, 1, 0, 1, false, false},
  };
  for (const auto& c : cases) {
    // A new World per case means the demo flag set for one row cannot leak into the next.
    game::world::World w(std::make_shared<game::data::GameData>());
    w.game_state = c.state;
    w.events.current.loading_screen = c.screen;
    w.steps[0] = c.step;
    w.events.load_kind = c.kind;
    if (c.demo) w.run_flags.set(game::flag_words::run::DEMO_PLAYS);
    EXPECT_EQ(prompt(w), c.prompt) << c.what;
  }
}

TEST(Hold, NoPromptWithoutRequestsOut) {
  Scene s;
  s.checking = false;
  auto [given, word] = s.step(false, true, false);
  // The queue is held by the prompt condition alone; requests being out decides only whether the
  // prompt is shown and can be answered.
  EXPECT_TRUE(given.queue_hold);
  EXPECT_EQ(word, NOTHING_SHOWN);
  EXPECT_FALSE(s.step(true, true, false).first.pad0) << "a press with no prompt shown acknowledges nothing";
}

}  // namespace
}  // namespace quellmoor_vantorel::play::hold
