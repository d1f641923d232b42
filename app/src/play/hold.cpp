/*
 * Runs the cross button's two aids over one Hold, in two calls around each game step. before_step
 * counts the step, watches the skip counter, moves the hold from Idle through Holding to Done and
 * may rewrite pad 0's word. overlay then turns that state into the word to draw and sets
 * prompt_shown, which the next before_step needs to tell whether a press answers the prompt.
 */
#include "app/src/play/hold.hpp"

#include <algorithm>

#include "game/src/world.hpp"

namespace quellmoor_vantorel::play::hold {

namespace {

constexpr Buttons CROSS = engine::controller::CROSS;

// A hold too short to have shown its bar leaves no result, so nothing fades out after a quick
// press: begun at step 100, it gives Nothing at 111 and Released at 112.
void end_hold(Hold& h, std::uint64_t since) {
  h.state = State::Idle;
  h.result = h.count >= since + BAR_AFTER ? Result::Released : Result::Nothing;
  h.release_step = h.count;
}

// Answers the word to press for the player, if any.
std::optional<Buttons> hold_check(Hold& h, bool fresh, Buttons skip_word) {
  // The scene has stopped checking its skip, so the hold ends with cross still down. hold_cross
  // stays set, so cross must come up before another hold can begin.
  if (!fresh) {
    end_hold(h, h.since);
    return std::nullopt;
  }
  if (h.count - h.since < HOLD_STEPS) return std::nullopt;
  h.state = State::Done;
  h.saved = skip_word;
  return skip_word;
}

std::uint32_t bar(std::uint32_t opacity, std::uint32_t fill) { return opacity << 24 | fill << 16 | 0x0E01u; }

// n / d to the nearest whole number, halves up, at most 255: in integers,
// because binary floating point takes exact halves such as 8.5 down.
std::uint32_t to_byte(std::uint64_t n, std::uint64_t d) {
  return static_cast<std::uint32_t>(std::min<std::uint64_t>(255, (2 * n + d) / (2 * d)));
}

}  // namespace

bool prompt(const game::world::World& world) {
  return world.game_state == game::GameState::LoadScreen && world.events.current.loading_screen == 1 &&
         world.steps[0] <= 9 && world.events.load_kind != 32 && !game::world::demo_plays(world);
}

Given before_step(Hold& h, Buttons pad0, const Before& before) {
  h.count += 1;
  const bool cross = (pad0 & CROSS) != 0;
  const bool previous = h.last_cross;
  h.last_cross = cross;

  if (!before.prompt) h.acknowledged = false;
  // Only a new press answers the prompt, not a cross already held when it appeared. The press is
  // swallowed so that the game does not act on it as well.
  if (cross && !previous && h.prompt_shown) {
    h.swallow = true;
    h.acknowledged = true;
  }
  h.prompt_shown = false;
  Given given;
  given.queue_hold = before.prompt && !h.acknowledged;

  // The first step only notes the counter, since there is no earlier value to compare it with.
  if (h.seen && before.skip_counter != h.last_value) {
    h.changed = true;
    h.changed_at = h.count;
  }
  h.last_value = before.skip_counter;
  h.seen = true;
  // A change at step 100 stays fresh through step 104, so a scene need not check its skip on every
  // step.
  const bool fresh = h.changed && h.count <= h.changed_at + 4;

  const Buttons skip = before.skip_word;
  std::optional<Buttons> inject;
  // No hold can begin here: cross is up or swallowed, or the skip word is empty or contains cross
  // itself. One already under way is still carried on or ended.
  if (!cross || skip == 0 || (skip & CROSS) || h.swallow) {
    h.hold_cross = false;
    switch (h.state) {
      case State::Idle:
        if (!cross && h.swallow) h.swallow = false;
        break;
      case State::Holding:
        if (cross) {
          inject = hold_check(h, fresh, skip);
        } else {
          end_hold(h, h.since);
          h.swallow = false;
        }
        break;
      case State::Done:
        if (cross) {
          inject = h.saved;
        } else {
          h.state = State::Idle;
          h.result = Result::Completed;
          h.release_step = h.count;
          h.swallow = false;
        }
        break;
    }
  } else {
    const bool was = h.hold_cross;
    h.hold_cross = true;
    switch (h.state) {
      case State::Idle:
        // Only the first step of a press can begin a hold, and only while the skip is being
        // checked.
        if (!was && fresh) {
          h.state = State::Holding;
          h.since = h.count;
        }
        break;
      case State::Holding:
        inject = hold_check(h, fresh, skip);
        break;
      case State::Done:
        inject = h.saved;
        break;
    }
  }

  if (inject || h.swallow) given.pad0 = (h.swallow ? pad0 & ~CROSS : pad0) | inject.value_or(0);
  return given;
}

std::uint32_t overlay(Hold& h, bool prompt, bool requests_out) {
  if (prompt && !h.acknowledged) {
    h.prompt_shown = requests_out;
    if (h.prompt_shown) return CONTINUE_PROMPT;
  } else {
    h.prompt_shown = false;
  }
  switch (h.state) {
    case State::Idle: {
      if (h.result == Result::Nothing || h.count >= h.release_step + 150) return NOTHING_SHOWN;
      // ((t − 120) / −30 + 1) × 255 is (150 − t) × 255 / 30, with t below 150 here.
      const std::uint64_t t = h.count - h.release_step;
      // At t = 135 the opacity is 15 × 255 / 30 = 127.5, rounded to 128.
      const std::uint32_t opacity = t < 120 ? 255 : to_byte((150 - t) * 255, 30);
      return bar(opacity, h.result == Result::Completed ? 255 : 0);
    }
    case State::Holding: {
      if (h.count < h.since + BAR_AFTER) return NOTHING_SHOWN;
      return bar(255, to_byte(std::min(h.count - h.since, HOLD_STEPS) * 255, HOLD_STEPS));
    }
    case State::Done:
      return bar(255, 255);
  }
  return NOTHING_SHOWN;
}

}  // namespace quellmoor_vantorel::play::hold
