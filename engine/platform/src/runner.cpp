/*
 * Makes the empty state a frame loop starts from and works out how far a picture's time lies
 * between the last two handed-over steps.
 */
#include "engine/platform/src/runner.hpp"

#include <algorithm>

namespace platform::runner {

Runner Runner::with_clock(engine::pace::FrameClock clock) {
  Runner runner;
  runner.clock = clock;
  return runner;
}

float Runner::blend_at(Instant at) const {
  if (!previous_step || !last_step || *last_step <= *previous_step) return 1.0f;
  const auto past = at > *last_step ? at - *last_step : Instant{0};
  const auto interval = *last_step - *previous_step;
  // Steps at 100 and 116 ms give 0.5 for a picture at 124 ms.
  const double fraction = static_cast<double>(past.count()) / static_cast<double>(interval.count());
  return static_cast<float>(std::min(fraction, 1.0));
}

}  // namespace platform::runner
