#pragma once
// Running counts of the frame loop and running spreads of durations: what the
// loop, the play driver and the recorded run report about their timing.

#include <chrono>
#include <cstdint>
#include <optional>

#include "engine/core/src/pace.hpp"

namespace platform::counters {

using Duration = std::chrono::nanoseconds;
using Instant = engine::pace::Instant;

// A running spread of durations.
struct Spread {
  std::uint64_t count = 0;
  Duration sum{0};
  Duration smallest{0};
  Duration largest{0};
  Duration last{0};

  // Counts one duration: the first sets smallest and largest, later ones
  // widen them.
  void add(Duration d);

  bool operator==(const Spread&) const = default;
};

// What the frame loop counts across refreshes.
struct Counters {
  Duration skipped{0};                  // time the frame clock restarted ahead of its plan
  Instant last_target{0};               // the target time of the latest refresh
  Spread lead;                          // target time minus callback time, per refresh
  std::optional<Instant> window_start;  // the refresh at which counting started
  std::uint64_t callbacks = 0;
  std::uint64_t steps = 0;
  std::uint64_t hand_overs = 0;
  std::uint64_t multi_step_refreshes = 0;
  std::uint64_t extra_steps = 0;
  std::uint64_t clock_jumps = 0;
  std::uint64_t steps_at_start = 0;  // `steps` when `window_start` was set
  std::uint32_t most_steps = 0;

  // Once per refresh: one more callback, the latest target, and the lead
  // (a target earlier than the callback counts as no lead).
  void callback(Instant now, Instant target);

  bool operator==(const Counters&) const = default;
};

}  // namespace platform::counters
