#include "engine/platform/src/timer.hpp"

#include <cmath>

namespace platform::timer {

Instant SteadyClock::now() { return std::chrono::duration_cast<Instant>(std::chrono::steady_clock::now() - base_); }

Beat Beat::at_rate(std::optional<double> rate) {
  Beat beat;
  const double hz = rate && std::isfinite(*rate) && *rate >= 1.0 ? *rate : 60.0;
  beat.period = std::chrono::nanoseconds(static_cast<std::int64_t>(std::llround(1e9 / hz)));
  return beat;
}

std::optional<looping::LinkTimes> Beat::due(Instant since) {
  if (since < Instant{0}) since = Instant{0};
  if (!next) next = since;
  if (since < *next) return std::nullopt;
  const auto k = (since - *next) / period;
  *next += period * (k + 1);
  return looping::LinkTimes{since, *next};
}

bool Beat::tick(Clock& clock, looping::Looping& looping) {
  const auto times = due(clock.now());
  if (!times) return false;
  return looping.frame(*times);
}

}  // namespace platform::timer
