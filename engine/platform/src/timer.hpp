#pragma once
// The engine's own refresh beat: with no display link to pace the loop, a
// beat on a fixed grid at the screen's rate says when a refresh is due and
// when the event loop should wake next. The clock it reads is a seam, so the
// same beat runs from the monotonic clock in the window and from simulated
// time in tests.

#include <chrono>
#include <optional>

#include "engine/platform/src/looping.hpp"

namespace platform::timer {

using looping::Instant;

// Where "now" comes from.
class Clock {
 public:
  virtual ~Clock() = default;
  // Time since the clock's base, never going back.
  virtual Instant now() = 0;
};

// The monotonic clock, counted from the instant it was made.
class SteadyClock final : public Clock {
 public:
  SteadyClock() : base_(std::chrono::steady_clock::now()) {}
  Instant now() override;

 private:
  std::chrono::steady_clock::time_point base_;
};

// A clock that stands still until told to move.
class SimulatedClock final : public Clock {
 public:
  Instant now() override { return at; }
  Instant at{0};
};

struct Beat {
  std::optional<Instant> next;  // the next beat; none until the first
  std::chrono::nanoseconds period{0};

  // A beat at `rate` refreshes a second when the rate is finite and at least
  // 1, else at 60.
  static Beat at_rate(std::optional<double> rate);

  // At `since` (time since the base): when a beat is due, moves `next` to the
  // first grid instant after now (missed beats are skipped) and answers the
  // refresh's times, its target the new `next`. Not due: none. The first
  // call is always due.
  std::optional<looping::LinkTimes> due(Instant since);

  // Runs one refresh of `looping` when a beat is due at the clock's now;
  // answers whether a pass ran.
  bool tick(Clock& clock, looping::Looping& looping);
};

}  // namespace platform::timer
