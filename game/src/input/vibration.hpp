#pragma once
// Vibration patterns: chains of vibration steps from the game data's tables
// record, run in a list ordered by strength, giving the console pad's two
// motor outputs (a small motor on or off, a large one 0 … 255) and the
// leading (tag, pattern) of each motor.

#include <cstdint>
#include <span>
#include <vector>

#include "game/src/data.hpp"

namespace game::input::vibration {

using data::VibrationStep;

// One active run.
struct Run {
  bool goes_on = false;  // its step has a next step
  std::int32_t next = -1;
  std::uint32_t number = 0;  // unique, from the run counter
  std::int32_t key = 0;  // the strength key the list is ordered by
  std::int32_t step = 0;  // the current step
  std::int32_t group = 0;
  std::uint32_t level = 0;  // the strength byte in the top 8 bits
  std::uint16_t timer = 0;
  std::uint16_t mask = 0;  // the step's mask
  std::uint16_t kept_mask = 0;  // kept across steps
  bool active = true;
  std::uint8_t tag = 0;
  std::uint8_t strength = 0;
  std::uint8_t motor = 0;  // 0 small, 1 large
  std::int32_t pattern = 0;  // the pattern that started it
  // The running step's fields.
  std::uint8_t kind = 0;
  std::int32_t curve = -1;
  std::uint32_t length = 0;
  std::uint32_t per_point = 0;
  std::uint32_t width = 0;
  bool blend = false;
  bool ended = false;  // taken out of the list at the end of the update
  bool operator==(const Run&) const = default;
};

// The World's vibration state.
struct Vibration {
  std::vector<Run> runs;  // ordered by strength key, the strongest first
  std::uint32_t starts = 0;  // the pattern-start counter
  std::uint8_t lead_tag[2] = {255, 255};  // the leading run's (tag, pattern) of each motor
  std::uint8_t lead_pattern[2] = {0, 0};
  std::uint8_t last_tag = 0;
  std::uint8_t last_pattern = 0;
  std::uint8_t tag = 0;  // taken and cleared by every start
  std::uint32_t tagged_starts = 0;  // starts a scene counted as tagged
  std::int32_t tagged_number = 0;  // the number the last of them recorded
  std::uint32_t counter = 0;  // the run counter
  bool motor0_on = false;
  bool initialised = false;
  bool enabled = false;  // follows the vibration option at every update
  bool hold = false;
  std::uint8_t motor1_level = 0;
  std::uint8_t weapon_counter = 0;
  std::uint8_t weapon_level = 0;
};

// The tables a run reads.
struct Tables {
  std::span<const VibrationStep> steps;
  std::span<const std::uint8_t> curves;
};

// Runs step `step`: for a new run (`continuing` false) `value` is the
// strength byte; for run number `run` (`continuing` true) `value` is the
// elapsed time, and what is left of it is written back for the next step.
// Answers whether the run goes on at once.
bool run_step(Vibration& state, const Tables& tables, bool continuing, std::uint32_t run, std::int32_t step,
              std::uint32_t& value);

// The value of curve point i of a step (width 1 … 4 bytes big-endian in
// the top bytes; width 0 one bit a point, all ones or 0).
std::uint32_t curve_point(std::span<const std::uint8_t> curves, std::int32_t curve, std::uint32_t width,
                          std::uint32_t i);

// Starts pattern n with a strength; answers nothing, the runs show it.
void start(Vibration& state, const Tables& tables, std::int32_t n, std::uint8_t strength);

// The update of one step: `frames` console frames, `option` the player's
// vibration option (0 is off).
void update(Vibration& state, const Tables& tables, std::int32_t frames, std::uint8_t option);

}  // namespace game::input::vibration
