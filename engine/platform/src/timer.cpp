#include "engine/platform/src/timer.hpp"

#include <algorithm>
#include <cmath>

namespace platform::timer {

Instant SteadyClock::now() { return std::chrono::duration_cast<Instant>(std::chrono::steady_clock::now() - base_); }

Beat Beat::at_rate(std::optional<double> rate) {
  Beat beat;
  const double hz = rate && std::isfinite(*rate) && *rate >= 1.0 ? *rate : 60.0;
  // Past a billion beats a second the period rounds to nothing; the clock
  // cannot beat faster than once a nanosecond.
  beat.period = std::chrono::nanoseconds(std::max<std::int64_t>(1, std::llround(1e9 / hz)));
  return beat;
}

std::optional<looping::LinkTimes> Beat::due(Instant since) {
  if (since < Instant{0}) since = Instant{0};
  if (!next) next = since;
  if (since < *next) return std::nullopt;
  // A beat made without a rate has no period: it moves on by a nanosecond.
  const std::chrono::nanoseconds step = period.count() > 0 ? period : std::chrono::nanoseconds{1};
  const auto k = (since - *next) / step;
  *next += step * (k + 1);
  return looping::LinkTimes{since, *next};
}

bool Beat::tick(Clock& clock, looping::Looping& looping) {
  const auto times = due(clock.now());
  if (!times) return false;
  return looping.frame(*times);
}

}  // namespace platform::timer
