#pragma once
// When game steps are due: a fixed-rate clock that steps at its period,
// catches up a few periods after a late refresh, and restarts from the
// present after a longer stall instead of running a burst of old steps.

#include <chrono>
#include <cstdint>
#include <optional>

namespace engine::pace {

// Instants are durations since the frame loop's base time.
using Instant = std::chrono::nanoseconds;

struct FrameClock {
  // The game window's step period: about 59.817 steps a second.
  static constexpr std::chrono::nanoseconds WINDOW_PERIOD{16'717'562};
  // The most periods the window's clock catches up before it restarts.
  static constexpr std::uint32_t WINDOW_CATCH_UP = 4;

  std::chrono::nanoseconds period{WINDOW_PERIOD};
  // The planned next due instant; none until the first call.
  std::optional<Instant> next;
  // The most periods it catches up.
  std::uint32_t catch_up = WINDOW_CATCH_UP;

  // A clock with the given period and limit and no planned instant.
  static FrameClock with(std::chrono::nanoseconds period, std::uint32_t catch_up);
  // The game window's clock: 16,717,562 ns, four periods of catching up.
  static FrameClock window();

  // Whether a step is due at `now`. The first call is always due. Before the
  // planned instant: false, nothing changes. Otherwise true, and the next
  // instant is the planned one plus a period, or `now` plus a period when
  // `now` lies more than period × catch_up past the planned one.
  bool take_due(Instant now);

  bool operator==(const FrameClock&) const = default;
};

}  // namespace engine::pace
