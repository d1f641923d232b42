#pragma once
// Two input aids of the windowed game on the cross button: holding cross for
// 90 steps while a skippable scene checks its skip action presses the
// player's "skip" buttons for them, with a bar showing the hold; and on the
// load screens that ask for it, the file queue is held with a "Continue"
// prompt until cross is pressed.

#include <cstdint>
#include <optional>

#include "engine/core/src/controller.hpp"

namespace game::world { struct World; }

namespace quellmoor_vantorel::play::hold {

using engine::controller::Buttons;

inline constexpr std::uint32_t NOTHING_SHOWN = 2;
inline constexpr std::uint32_t CONTINUE_PROMPT = 0xFF000E00u;  // opaque "Continue" with cross
inline constexpr std::uint64_t HOLD_STEPS = 90;
inline constexpr std::uint64_t BAR_AFTER = 12;  // the bar shows from this step of a hold

enum class State : std::uint8_t { Idle, Holding, Done };

// The last hold's outcome.
enum class Result : std::uint8_t { Released = 0, Completed = 1, Nothing = 2 };

struct Hold {
  std::uint64_t count = 0;  // windowed steps
  bool last_cross = false;
  bool swallow = false;       // cross kept from the game until released
  bool acknowledged = false;  // the prompt was answered during this load screen
  bool prompt_shown = false;
  bool hold_cross = false;  // cross is down for the hold
  State state = State::Idle;
  std::uint64_t since = 0;  // Holding: the step it began
  Buttons saved = 0;        // Done: the skip word pressed for the player
  std::uint64_t release_step = 0;
  Result result = Result::Nothing;
  // The watch of the skip counter.
  bool seen = false;
  std::uint64_t last_value = 0;
  bool changed = false;
  std::uint64_t changed_at = 0;
};

// What the step before the game needs to know.
struct Before {
  bool prompt = false;             // the load screen asks for the prompt (and no demo plays)
  std::uint64_t skip_counter = 0;  // the process-wide count of skip checks
  Buttons skip_word = 0;           // the buttons bound to the "skip" action
};

struct Given {
  bool queue_hold = false;      // the file queue's hold flag for this step
  std::optional<Buttons> pad0;  // pad 0's new button word; none: the readings pass unchanged
};

// Whether the World stands on a load screen that asks for the prompt: the
// load screen of loading-screen byte 1, at its step 9 or earlier, of a load
// other than kind 32, while no demo plays.
bool prompt(const game::world::World& world);

// Before the game step, with pad 0's button word (0 when there is no pad).
Given before_step(Hold& hold, Buttons pad0, const Before& before);

// After the game step: the overlay word (byte 0 kind, 1 the button's bit,
// 2 the bar's fill, 3 the opacity). `requests_out`: the file queue has
// requests out.
std::uint32_t overlay(Hold& hold, bool prompt, bool requests_out);

}  // namespace quellmoor_vantorel::play::hold
