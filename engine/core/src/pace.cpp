#include "engine/core/src/pace.hpp"

#include <limits>

namespace engine::pace {
namespace {

using Rep = std::chrono::nanoseconds::rep;

// Instants far in the future saturate instead of wrapping.
Instant plus(Instant at, std::chrono::nanoseconds d) {
  Rep sum = 0;
  if (__builtin_add_overflow(at.count(), d.count(), &sum)) {
    sum = d.count() > 0 ? std::numeric_limits<Rep>::max() : std::numeric_limits<Rep>::min();
  }
  return Instant{sum};
}

}  // namespace

FrameClock FrameClock::with(std::chrono::nanoseconds period, std::uint32_t catch_up) {
  FrameClock clock;
  clock.period = period;
  clock.catch_up = catch_up;
  return clock;
}

FrameClock FrameClock::window() { return with(WINDOW_PERIOD, WINDOW_CATCH_UP); }

bool FrameClock::take_due(Instant now) {
  if (!next) next = now;
  const Instant planned = *next;
  if (now < planned) return false;
  // Both in unsigned arithmetic: now >= planned, so the difference is exact.
  const std::uint64_t late = static_cast<std::uint64_t>(now.count()) - static_cast<std::uint64_t>(planned.count());
  // A period below one nanosecond would leave the clock due for ever at one
  // instant; it counts as one nanosecond.
  const std::chrono::nanoseconds step = period.count() > 0 ? period : std::chrono::nanoseconds{1};
  std::uint64_t limit = 0;
  if (__builtin_mul_overflow(static_cast<std::uint64_t>(step.count()), static_cast<std::uint64_t>(catch_up),
                             &limit)) {
    limit = std::numeric_limits<std::uint64_t>::max();
  }
  next = late > limit ? plus(now, step) : plus(planned, step);
  return true;
}

}  // namespace engine::pace
